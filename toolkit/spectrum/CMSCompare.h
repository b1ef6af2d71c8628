// Scores how well a query spectrum matches a target spectrum: purity (both sides' unmatched peaks count),
// mixture (query peaks the target lacks are ignored), reverse (target peaks the query lacks are ignored).
#pragma once

#include <cstdint>

#include "toolkit/core/CMassSpectrum.h"

class CMSCompare {
 public:
  virtual ~CMSCompare() = default;

  bool toleranceInDa = true;
  double tolerance = 1.0;  // Da, or ppm
  bool massWeight = false;
  bool normalize = true;
  bool ignoreTarget = false;
  // When the query has colours: every query peak gets colorNotFound, a matched one colorFound.
  bool colorMatched = false;
  uint8_t colorFound = 0, colorNotFound = 1;

  // Both spectra sorted by mass; false when either has no point in [low, high] widened by half the tolerance.
  bool Compare(double low, double high, const CMassSpectrum& target, const CMassSpectrum& query) {
    return Run(low, high, target, query, nullptr);
  }
  // As above, and marks the query's colours when colorMatched is on.
  bool Compare(double low, double high, const CMassSpectrum& target, CMassSpectrum& query) {
    return Run(low, high, target, query, colorMatched ? query.Colors() : nullptr);
  }

  float PurityScore() const { return m_purity; }
  float MixtureScore() const { return m_mixture; }
  float ReverseScore() const { return m_reverse; }
  float MatchedIntensity() const { return m_matched; }

 private:
  bool Run(double low, double high, const CMassSpectrum& target, const CMassSpectrum& query, uint8_t* colors);

  float m_purity = 0, m_mixture = 0, m_reverse = 0, m_matched = 0;
};
