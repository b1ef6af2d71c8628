// Folds the isotope peaks of a centroid spectrum into their monoisotopic peak, using the pattern of a generic
// building-block formula scaled to each peak's mass.
#pragma once

#include <cstdint>
#include <string>

#include "toolkit/core/CMassSpectrum.h"

class CElementIO;

class CDeisotoper {
 public:
  // The table must outlive the deisotoper.
  explicit CDeisotoper(CElementIO& table) : m_table(table) {}
  virtual ~CDeisotoper() = default;

  // Merges the spectrum within `tolerance` Da, then moves from every isotope point the share its monoisotopic
  // point predicts (own intensity x pattern ratio) into that point. False for a formula or adduct that does
  // not parse.
  bool DeisotopeGeneric(const std::string& adduct, const std::string& genericFormula, int32_t chargeState,
                        CMassSpectrum& spectrum, double tolerance, bool accountForElectrons);

  // Gathers the isotope pattern of one exact formula, for each adduct of a comma-separated list (an empty item:
  // no adduct; at most 50), into its monoisotopic point, which takes the ion's exact mass. Isotope points give
  // the share the pattern predicts; with no monoisotopic point the first isotope point found stands for it.
  bool DeisotopeExactFormula(const std::string& adducts, const std::string& formula, int32_t chargeState,
                             CMassSpectrum& spectrum, double tolerance, bool accountForElectrons);
  // Scales a model formula to every peak of at least 0.1 % of the base peak and moves into it, from the points in
  // each predicted isotope window, at most the share the pattern predicts; the point's mass becomes the
  // intensity-weighted mass of what it gathered when that stays within its own window. Points of 0.1 % of the
  // base peak or less are removed first. False for a model or adduct that does not parse.
  bool DeisotopeModel(const std::string& adduct, const std::string& model, int32_t chargeState, CMassSpectrum& spectrum,
                      bool resolutionInDa, double resolution, bool toleranceInDa, double tolerance);

 private:
  CElementIO& m_table;
};
