#include "toolkit/spectrum/CDeisotoper.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "toolkit/core/CClusterCalculator.h"
#include "toolkit/core/ParseFormula.h"
#include "toolkit/spectrum/CSpectrumOps.h"

bool CDeisotoper::DeisotopeGeneric(const std::string& adduct, const std::string& genericFormula, int32_t z,
                                   CMassSpectrum& s, double tol, bool electrons) {
  CSpectrumOps::MergePoints(true, tol, s);
  if (s.GetCount() < 1) return true;
  double adductMass = 0;
  if (!adduct.empty()) {
    CFormulaData parsed;
    if (!ParseFormula(m_table, adduct, 0, 0, parsed)) return false;
    adductMass = z < 0 ? -parsed.monoisotopicMass : parsed.monoisotopicMass;
  }
  CFormulaData generic;
  if (!ParseFormula(m_table, genericFormula, 0, 0, generic)) return false;
  double unit = generic.monoisotopicMass;
  if (std::abs(z) >= 2) unit /= std::abs(z);
  if (!(unit > 0)) return false;

  CClusterCalculator calculator(m_table);
  CMassSpectrum pattern;
  bool patternOk = false;
  int64_t previousN = -1;
  double* m = s.Masses();
  float* in = s.Intensities();
  const int32_t count = s.GetCount();
  for (int32_t i = 0; i < count; ++i) {
    const double mass = m[i], intensity = in[i];
    const double units = std::floor((mass - adductMass) / unit + 0.5);
    if (!(units >= 1) || units > std::numeric_limits<int32_t>::max()) continue;
    const auto n = static_cast<int64_t>(units);
    if (n != previousN) {
      previousN = n;
      int32_t peaks = 0;
      patternOk = calculator.ComputeCharged(FormatScaledFormula(generic, static_cast<int32_t>(n)), adduct, z, 0, true,
                                            tol, pattern, electrons, peaks) &&
                  CSpectrumOps::MergePoints(true, tol, pattern) >= 2;
    }
    if (!patternOk) continue;
    const double* pm = pattern.Masses();
    const float* pi = pattern.Intensities();
    if (!(pi[0] > 0)) continue;
    for (int32_t k = 1; k < pattern.GetCount(); ++k) {
      const double expected = mass + (pm[k] - pm[0]);
      const int32_t j = static_cast<int32_t>(std::lower_bound(m + i + 1, m + count, expected - tol) - m);
      if (j >= count || m[j] > expected + tol) continue;
      const double share = std::min(intensity / pi[0] * pi[k], static_cast<double>(in[j]));
      in[i] = static_cast<float>(in[i] + share);
      in[j] = static_cast<float>(in[j] - share);
    }
  }
  CSpectrumOps::RemoveNearZero(s);
  return true;
}
