/*
 * Turns formulas into centroid isotope patterns. Compute parses a formula, gets a pattern for each
 * symbol from SymbolPattern, convolves them one after another and writes the result to the
 * spectrum in order of mass. ComputeCharged does the same for the text made by IonFormula and then
 * converts masses to mass per charge, and ComputeFormulae adds up the scaled patterns of the
 * entries stored by AddFormula. SymbolPattern keeps its levels in m_cache, which is shared by all
 * these calls and emptied when the element table's version changes.
 */
#include "toolkit/core/CClusterCalculator.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "toolkit/core/CElementData.h"
#include "toolkit/core/CElementIO.h"
#include "toolkit/core/CFormulaData.h"
#include "toolkit/core/CMassSpectrum.h"
#include "toolkit/core/KernelLimits.h"
#include "toolkit/core/ParseFormula.h"

namespace {
// Relative to the strongest peak; applied after each convolution so that the lists stay short
// enough for the next one.
constexpr double kPrune = 1e-8;
// Serves both as the abundance an isotope must exceed and as the smallest resolution accepted.
constexpr double kEpsilon = 2.220446e-16;
constexpr float kFloatMin = 1.1754944e-38f;
constexpr float kFloatMax = 3.4028235e38f;
// Cached symbols before the cache starts over; patterns are cheap to rebuild, memory is not unbounded.
constexpr size_t kMaxCachedSymbols = 200;

// Scales the intensities so that the largest becomes `top`, the smallest non-positive one 0.
bool NormalizeSpectrum(double top, CMassSpectrum& s) {
  if (!(top > 0) || s.GetCount() < 1) return false;
  float* in = s.Intensities();
  float mx = in[0], mn = in[0];
  for (int32_t i = 1; i < s.GetCount(); ++i) mx = std::max(mx, in[i]), mn = std::min(mn, in[i]);
  // Without a positive intensity there is nothing to scale by, so the points stay as they are and
  // the call still succeeds.
  if (!(mx > 0)) return true;
  // Only a negative or zero minimum shifts the scale. With top 100, intensities -1 and 3 use c =
  // -1 and factor 25, so 3 becomes 100 and -1 becomes 0, which the next step raises to kFloatMin.
  double c = mn > 0 ? 0.0 : mn;
  for (int32_t i = 0; i < s.GetCount(); ++i) {
    double v = top / (mx - c) * (in[i] - c);
    in[i] = v < kFloatMin ? kFloatMin : v > kFloatMax ? kFloatMax : static_cast<float>(v);
  }
  return true;
}

// Adds the centroid points of `add` into `into`: both lists merged by mass (into's point first on equal mass),
// then every run of points within the merge reach of its running centroid combined into one. Returns the count.
int32_t AddCentroids(bool byDa, double r, const CMassSpectrum& add, CMassSpectrum& into) {
  std::vector<double> m;
  std::vector<float> v;
  m.reserve(add.GetCount() + into.GetCount());
  v.reserve(m.capacity());
  int32_t i = 0, j = 0;
  while (i < add.GetCount() || j < into.GetCount()) {
    // Taking the lower head of the two lists gives a sorted sequence only if both are already in
    // ascending mass.
    bool takeInto = j < into.GetCount() && (i >= add.GetCount() || add.Masses()[i] >= into.Masses()[j]);
    if (takeInto) {
      m.push_back(into.Masses()[j]);
      v.push_back(into.Intensities()[j++]);
    } else {
      m.push_back(add.Masses()[i]);
      v.push_back(add.Intensities()[i++]);
    }
  }
  // Points arrive in rising mass, so only the upper half of the window matters: around 500 it ends
  // at 500.01 for 0.02 Da and at 500.0025 for 10 ppm.
  auto reach = [&](double c) { return byDa ? c + r * 0.5 : c * (1 + r * 5e-7); };
  std::vector<double> outM;
  std::vector<float> outV;
  for (size_t k = 0; k < m.size();) {
    double c = m[k], s = v[k], limit = reach(c);
    // The limit follows the centroid as points join, so a run can reach beyond the limit set by
    // its first point.
    for (++k; k < m.size() && m[k] <= limit; ++k) {
      if (v[k] > 0) {
        c = (m[k] * v[k] + s * c) / (s + v[k]);
        s += v[k];
        limit = reach(c);
      }
    }
    // A run without positive intensity yields no point.
    if (!(s > 0)) continue;
    outM.push_back(c);
    outV.push_back(s > kFloatMax ? kFloatMax : static_cast<float>(s));
  }
  int32_t n = static_cast<int32_t>(outM.size());
  into.Allocate(n);
  into.SetCount(n);
  std::copy(outM.begin(), outM.end(), into.Masses());
  std::copy(outV.begin(), outV.end(), into.Intensities());
  return n;
}

}  // namespace

bool CClusterCalculator::SymbolPattern(const std::string& symbol, int64_t n, const CCluster::Resolution& res,
                                       CCluster& pattern) {
  pattern.Clear();
  if (n <= 0 || n > ztlimits::kMaxPatternAtoms) return false;
  if (m_table.Version() != m_tableVersion) {  // patterns of an edited table are stale
    m_cache.clear();
    m_tableVersion = m_table.Version();
  }
  // Counts the binary digits of n, since level k stands for 2^k atoms: n = 5 needs 3 levels, for
  // 1, 2 and 4 atoms. The bound of 63 keeps the shift within int64_t.
  int levelsNeeded = 0;
  while (levelsNeeded < 63 && (int64_t(1) << levelsNeeded) <= n) ++levelsNeeded;

  Key key{symbol, res.inDa, res.value};
  auto it = m_cache.find(key);
  // Emptied only when the symbol is absent, so a pattern about to be used is not thrown away.
  if (it == m_cache.end() && m_cache.size() >= kMaxCachedSymbols) m_cache.clear();
  if (it == m_cache.end()) {
    CElementData data;
    if (!m_table.GetElementBySymbol(symbol, data) || data.isotopeCount < 1) return false;
    CCluster level0;
    if (data.isIsotope) {
      level0.masses.push_back(data.monoisotopicMass);
      level0.intensities.push_back(1.0);
    } else if (!data.isSuperatom) {
      CElementData iso;
      for (int32_t i = 0; i < data.isotopeCount; ++i) {
        if (!m_table.GetIsotope(data.atomicNumber, i, iso)) continue;
        if (iso.abundance > kEpsilon) {
          level0.masses.push_back(iso.monoisotopicMass);
          // Abundances are in percent; the factor makes them fractions before the strongest is
          // scaled to 1.
          level0.intensities.push_back(iso.abundance * 0.01);
        }
      }
      level0.Normalise(1);
    }
    it = m_cache.emplace(key, std::vector<CCluster>{std::move(level0)}).first;
  }
  std::vector<CCluster>& levels = it->second;
  // Each level is the square of the one before. Levels stay in the cache, so a later call extends
  // the list only when it needs more atoms than any before it.
  while (static_cast<int>(levels.size()) < levelsNeeded) {
    CCluster next;
    if (!Affordable(levels.back(), levels.back())) return false;
    CCluster::Square(levels.back(), res, next);
    next.Normalise(1);
    next.PruneRelative(kPrune);
    levels.push_back(std::move(next));
  }
  CCluster work;
  // Adds up the levels that match the set bits of n, highest first: n = 5 takes level 2, leaving
  // 1, skips level 1 and takes level 0. The first Convolve meets an empty pattern and so copies
  // the level.
  for (int k = levelsNeeded - 1; k >= 0 && n > 0; --k) {
    if (n >= (int64_t(1) << k)) {
      if (!Affordable(levels[k], pattern)) return false;
      CCluster::Convolve(levels[k], pattern, res, work);
      pattern.masses.swap(work.masses);
      pattern.intensities.swap(work.intensities);
      pattern.Normalise(1);
      pattern.PruneRelative(kPrune);
      n -= int64_t(1) << k;
    }
  }
  return true;
}

bool CClusterCalculator::Compute(const std::string& formula, double threshold, bool resolutionInDa, double resolution,
                                 CMassSpectrum& spectrum, int32_t& peaks) {
  peaks = 0;
  // Written as a negation so that NaN is refused too.
  if (!(resolution >= kEpsilon) || !std::isfinite(resolution)) return false;
  CCluster::Resolution res{resolutionInDa, resolution};
  CFormulaData parsed;
  if (!ParseFormula(m_table, formula, 0, 0, parsed)) return false;
  // Refused before any pattern is built: the work grows with the atoms, and beyond the limit no molecule is meant.
  int64_t atoms = 0;
  // Negative counts add nothing, so they cannot offset large ones and slip under the limit.
  for (const auto& s : parsed.symbols) atoms += std::max<int64_t>(s.count, 0);
  if (atoms > ztlimits::kMaxPatternAtoms) return false;
  CCluster r, p, work;
  for (const auto& s : parsed.symbols) {
    if (!SymbolPattern(s.text, s.count, res, p) || !Affordable(p, r)) return false;
    CCluster::Convolve(p, r, res, work);
    r.masses.swap(work.masses);
    r.intensities.swap(work.intensities);
    r.Normalise(1);
    r.PruneRelative(kPrune);
  }
  // With the strongest peak at 100, threshold is a percentage of it. The order matters:
  // PruneAbsolute needs the falling intensity left by PruneRelative, so sorting by mass comes
  // last.
  r.Normalise(100);
  r.PruneAbsolute(threshold);
  r.SortByMassAscending();
  if (!spectrum.Allocate(r.Count()) || !spectrum.SetCount(r.Count())) return false;
  for (int32_t i = 0; i < r.Count(); ++i) {
    spectrum.Masses()[i] = r.masses[i];
    spectrum.Intensities()[i] = static_cast<float>(r.intensities[i]);
  }
  peaks = r.Count();
  return true;
}

bool CClusterCalculator::IonFormula(const std::string& formula, const std::string& adduct, int32_t chargeState,
                                    std::string& ion) {
  // Widened first, because the absolute value of INT32_MIN does not fit in 32 bits.
  const int64_t k = std::llabs(static_cast<int64_t>(chargeState));
  const bool positive = chargeState >= 0;
  CFormulaData parsed;
  if (!ParseFormula(m_table, formula, 0, 0, parsed)) return false;
  ion.clear();
  if (adduct.empty() || k == 0) {
    ion = formula;
    return true;
  }
  CFormulaData add;
  if (!ParseFormula(m_table, adduct, 0, 0, add)) return false;
  for (const auto& s : parsed.symbols) {
    int64_t count = s.count;
    // For C6 H12 O6 with adduct H, charge 2 gives H14 and charge -2 gives H10. Symbols that drop
    // to 0 are left out of the text.
    for (const auto& a : add.symbols)
      if (a.text == s.text) count += (positive ? 1 : -1) * k * a.count;
    if (count < 0 || count > INT32_MAX) return false;
    if (count > 0) ion += s.text + std::to_string(count) + " ";
  }
  // Adduct symbols the formula lacks are appended here; those it has were counted above and must
  // not appear twice.
  for (const auto& a : add.symbols) {
    bool inFormula = false;
    for (const auto& s : parsed.symbols) inFormula = inFormula || s.text == a.text;
    if (inFormula) continue;
    if (!positive || k * a.count > INT32_MAX) return false;
    ion += a.text + std::to_string(k * a.count) + " ";
  }
  return true;
}

bool CClusterCalculator::ComputeCharged(const std::string& formula, const std::string& adduct, int32_t chargeState,
                                        double threshold, bool resolutionInDa, double resolution,
                                        CMassSpectrum& spectrum, bool accountForElectrons, int32_t& peaks) {
  peaks = 0;
  const int64_t k = std::llabs(static_cast<int64_t>(chargeState));
  const bool positive = chargeState >= 0;
  std::string ion;
  if (!IonFormula(formula, adduct, chargeState, ion)) return false;
  if (!Compute(ion, threshold, resolutionInDa, resolution, spectrum, peaks)) return false;
  if (k > 0) {
    double* m = spectrum.Masses();
    for (int32_t i = 0; i < spectrum.GetCount(); ++i) {
      m[i] /= static_cast<double>(k);
      // One electron mass is enough after the division, since (M - k * e) / k = M / k - e. For M =
      // 1000 and charge 2 the result is 500 - 0.000548447.
      if (accountForElectrons) m[i] += positive ? -kElectronMass : kElectronMass;
    }
  }
  return true;
}

void CClusterCalculator::AddFormula(const std::string& formula, const std::string& adduct, int32_t chargeState,
                                    double amount) {
  // Nothing is checked here; a bad formula or amount shows up only when ComputeFormulae runs.
  m_formulae.push_back({formula, adduct, chargeState, amount});
}

bool CClusterCalculator::ComputeFormulae(double threshold, bool resolutionInDa, double resolution,
                                         CMassSpectrum& spectrum, bool accountForElectrons, int32_t& peaks) {
  peaks = 0;
  // A profile spectrum would receive nothing; that is a failure, not an empty success.
  if (m_formulae.empty() || !spectrum.IsCentroid()) return false;
  spectrum.Resize(spectrum.Capacity());  // the old points' handles go back to the client; the arrays go
  spectrum.SetCount(0);
  for (const auto& e : m_formulae) {
    if (!(e.amount > 0)) return false;
    CMassSpectrum one;
    int32_t n = 0;
    if (!ComputeCharged(e.formula, e.adduct, e.chargeState, threshold, resolutionInDa, resolution, one,
                        accountForElectrons, n))
      return false;
    // The amount sets the height of the strongest peak of each pattern, not its total intensity,
    // so amounts 1 and 3 give strongest peaks in the ratio 1 to 3 before merging.
    NormalizeSpectrum(e.amount, one);
    peaks = AddCentroids(resolutionInDa, resolution, one, spectrum);
  }
  NormalizeSpectrum(100, spectrum);
  return true;
}
