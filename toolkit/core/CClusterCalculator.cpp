#include "toolkit/core/CClusterCalculator.h"

#include <cmath>
#include <cstdlib>

#include "toolkit/core/CElementData.h"
#include "toolkit/core/CElementIO.h"
#include "toolkit/core/CFormulaData.h"
#include "toolkit/core/CMassSpectrum.h"
#include "toolkit/core/ParseFormula.h"

namespace {
constexpr double kPrune = 1e-8;
constexpr double kEpsilon = 2.220446e-16;
}  // namespace

bool CClusterCalculator::SymbolPattern(const std::string& symbol, int64_t n, const CCluster::Resolution& res,
                                       CCluster& pattern) {
  pattern.Clear();
  if (n <= 0) return false;
  if (m_table.Version() != m_tableVersion) {  // patterns of an edited table are stale
    m_cache.clear();
    m_tableVersion = m_table.Version();
  }
  int levelsNeeded = 0;
  while (levelsNeeded < 63 && (int64_t(1) << levelsNeeded) <= n) ++levelsNeeded;

  Key key{symbol, res.inDa, res.value};
  auto it = m_cache.find(key);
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
          level0.intensities.push_back(iso.abundance * 0.01);
        }
      }
      level0.Normalise(1);
    }
    it = m_cache.emplace(key, std::vector<CCluster>{std::move(level0)}).first;
  }
  std::vector<CCluster>& levels = it->second;
  while (static_cast<int>(levels.size()) < levelsNeeded) {
    CCluster next;
    CCluster::Square(levels.back(), res, next);
    next.Normalise(1);
    next.PruneRelative(kPrune);
    levels.push_back(std::move(next));
  }
  CCluster work;
  for (int k = levelsNeeded - 1; k >= 0 && n > 0; --k) {
    if (n >= (int64_t(1) << k)) {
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

bool CClusterCalculator::Compute(const std::string& formula, double threshold, bool resolutionInDa,
                                 double resolution, CMassSpectrum& spectrum, int32_t& peaks) {
  peaks = 0;
  if (!(resolution >= kEpsilon) || !std::isfinite(resolution)) return false;
  CCluster::Resolution res{resolutionInDa, resolution};
  CFormulaData parsed;
  if (!ParseFormula(m_table, formula, 0, 0, parsed)) return false;
  CCluster r, p, work;
  for (const auto& s : parsed.symbols) {
    if (!SymbolPattern(s.text, s.count, res, p)) return false;
    CCluster::Convolve(p, r, res, work);
    r.masses.swap(work.masses);
    r.intensities.swap(work.intensities);
    r.Normalise(1);
    r.PruneRelative(kPrune);
  }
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

bool CClusterCalculator::ComputeCharged(const std::string& formula, const std::string& adduct, int32_t chargeState,
                                        double threshold, bool resolutionInDa, double resolution,
                                        CMassSpectrum& spectrum, bool accountForElectrons, int32_t& peaks) {
  peaks = 0;
  int64_t k = std::llabs(static_cast<int64_t>(chargeState));
  bool positive = chargeState >= 0;
  CFormulaData parsed;
  if (!ParseFormula(m_table, formula, 0, 0, parsed)) return false;
  std::string ion;
  if (adduct.empty() || k == 0) {
    ion = formula;
  } else {
    CFormulaData add;
    if (!ParseFormula(m_table, adduct, 0, 0, add)) return false;
    for (const auto& s : parsed.symbols) {
      int64_t count = s.count;
      for (const auto& a : add.symbols)
        if (a.text == s.text) count += (positive ? 1 : -1) * k * a.count;
      if (count < 0 || count > INT32_MAX) return false;
      if (count > 0) ion += s.text + std::to_string(count) + " ";
    }
    for (const auto& a : add.symbols) {
      bool inFormula = false;
      for (const auto& s : parsed.symbols) inFormula = inFormula || s.text == a.text;
      if (inFormula) continue;
      if (!positive || k * a.count > INT32_MAX) return false;
      ion += a.text + std::to_string(k * a.count) + " ";
    }
  }
  if (!Compute(ion, threshold, resolutionInDa, resolution, spectrum, peaks)) return false;
  if (k > 0) {
    double* m = spectrum.Masses();
    for (int32_t i = 0; i < spectrum.GetCount(); ++i) {
      m[i] /= static_cast<double>(k);
      if (accountForElectrons) m[i] += positive ? -kElectronMass : kElectronMass;
    }
  }
  return true;
}

void CClusterCalculator::AddFormula(const std::string& formula, const std::string& adduct, int32_t chargeState,
                                    double amount) {
  m_formulae.push_back({formula, adduct, chargeState, amount});
}
