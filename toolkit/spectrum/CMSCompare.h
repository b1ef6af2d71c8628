// Scores how well a query spectrum matches a target spectrum: purity (both sides' unmatched peaks count),
// mixture (query peaks the target lacks are ignored), reverse (target peaks the query lacks are ignored).
#pragma once

#include "toolkit/core/CMassSpectrum.h"

class CMSCompare {
public:
  virtual ~CMSCompare() = default;

  bool toleranceInDa = true;
  double tolerance = 1.0;  // Da, or ppm
  bool massWeight = false;
  bool normalize = true;
  bool ignoreTarget = false;

  // Both spectra sorted by mass; false when either has no point in [low, high] widened by half the tolerance.
  bool Compare(double low, double high, const CMassSpectrum& target, const CMassSpectrum& query);

  float PurityScore() const { return m_purity; }
  float MixtureScore() const { return m_mixture; }
  float ReverseScore() const { return m_reverse; }
  float MatchedIntensity() const { return m_matched; }

private:
  float m_purity = 0, m_mixture = 0, m_reverse = 0, m_matched = 0;
};
