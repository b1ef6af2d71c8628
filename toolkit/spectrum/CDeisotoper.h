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

private:
  CElementIO& m_table;
};
