/*
 * Finds the formulas whose mass lies within a tolerance of a target. Compute copies the usable
 * ranges into m_elements and sets the window, then Enumerate recursively tries the counts of each
 * element except carbon and hydrogen. For each full combination SolveCarbonHydrogen derives those
 * two from the mass still missing, and Accept and Store filter and keep the hits. The helpers work
 * on members that Compute sets, including pointers to the caller's parameters and results, so they
 * are valid only during a Compute call and one object cannot run two searches at once.
 */
#include "toolkit/core/CCompositionSearch.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "toolkit/core/CElementData.h"
#include "toolkit/core/CElementIO.h"
#include "toolkit/core/KernelLimits.h"

namespace {

// A mode other than the two tested gives the monoisotopic mass.
double ModeMass(const CElementData& d, int32_t mode) {
  if (mode == CCompositionParameters::ChemicalMass) return d.chemicalMass;
  if (mode == CCompositionParameters::NominalMass) return static_cast<double>(d.nominalMass);
  return d.monoisotopicMass;
}

// trunc() of a double into a count, kept inside [lo, hi] before conversion so huge values cannot overflow.
int64_t TruncClamped(double v, int64_t lo, int64_t hi) {
  if (!(v >= static_cast<double>(lo))) return lo;  // NaN included
  if (v >= static_cast<double>(hi)) return hi;
  return static_cast<int64_t>(std::trunc(v));
}

// Far above any 32-bit count, yet small enough that later int64_t arithmetic on it cannot
// overflow.
constexpr int64_t kHuge = int64_t(1) << 40;

}  // namespace

bool CCompositionSearch::Compute(CElementIO& table, const CCompositionParameters& p,
                                 std::vector<CCompositionResult>& results, Progress progress, void* user) {
  results.clear();
  m_results = &results;
  m_params = &p;
  m_progress = progress;
  m_user = user;
  m_total = 0;
  m_tries = 0;
  m_continue = true;
  m_elements.clear();

  CElementData d;
  for (const auto& r : p.ranges) {
    bool found = r.isSuperatom ? table.GetSuperatom(r.symbol, d) : table.GetElementBySymbol(r.symbol, d);
    // A symbol the table does not know is skipped; the search goes on without it.
    if (!found) continue;
    SearchElement e;
    e.symbol = r.isSuperatom ? d.alias : r.symbol;
    e.isSuperatom = r.isSuperatom;
    e.orderKey = d.orderKey;
    e.dbe = d.dbeContribution;
    e.mass = ModeMass(d, p.massMode);
    e.maximum = r.maximum;
    e.minimum = std::min(r.minimum, r.maximum);
    // Two ranges can end up with the same symbol, as a superatom takes its alias from the table.
    // The later one replaces the earlier in place.
    auto same = std::find_if(m_elements.begin(), m_elements.end(),
                             [&](const SearchElement& x) { return x.symbol == e.symbol; });
    if (same != m_elements.end())
      *same = e;
    else
      m_elements.push_back(e);
  }
  std::stable_sort(m_elements.begin(), m_elements.end(),
                   [](const SearchElement& a, const SearchElement& b) { return a.orderKey < b.orderKey; });

  int64_t z = std::llabs(static_cast<int64_t>(p.chargeState));
  bool positive = p.chargeState >= 0;

  CElementData hd, cd;
  // Needed even when no range names them, because SolveCarbonHydrogen divides by their masses.
  if (!table.GetElementBySymbol("H", hd) || !table.GetElementBySymbol("C", cd)) {
    m_results = nullptr;
    return false;
  }
  m_mH = ModeMass(hd, p.massMode);
  m_mC = ModeMass(cd, p.massMode);
  if (!(m_mC + 2 * m_mH > 0)) {
    m_results = nullptr;
    return false;
  }
  m_cIndex = m_hIndex = -1;
  for (int i = 0; i < static_cast<int>(m_elements.size()); ++i) {
    if (m_hIndex < 0 && m_elements[i].orderKey == hd.orderKey) m_hIndex = i;
    if (m_cIndex < 0 && m_elements[i].orderKey == cd.orderKey) m_cIndex = i;
  }
  // Without a range the count is pinned to 0, so the same solver covers searches without carbon or
  // hydrogen.
  m_cMin = m_cIndex >= 0 ? m_elements[m_cIndex].minimum : 0;
  m_cMax = m_cIndex >= 0 ? m_elements[m_cIndex].maximum : 0;
  m_hMin = m_hIndex >= 0 ? m_elements[m_hIndex].minimum : 0;
  m_hMax = m_hIndex >= 0 ? m_elements[m_hIndex].maximum : 0;

  // The search runs on the mass of the whole ion, so the tolerance is scaled as well: 400 at
  // charge 2 with 5 ppm gives a target of 800 and t = 0.002 * 2 = 0.004.
  m_target = z > 1 ? p.mass * static_cast<double>(z) : p.mass;
  // The carbon walk of each combination grows with the mass: a mass beyond any molecule is refused at once.
  if (std::fabs(m_target) > ztlimits::kMaxModelMass) {
    m_results = nullptr;
    return false;
  }
  double t = p.tolerance;
  if (!p.toleranceInDa) t = p.tolerance * p.mass * 1e-6;
  if (z > 0) t *= static_cast<double>(z);
  // Keeps the window open for a zero, negative or NaN tolerance.
  if (!(t >= 1e-9)) t = 1e-9;
  m_upper = m_target + t;
  m_lower = m_target - t;

  // The count of rings and double bonds starts at 1, and each atom adds its contribution. A
  // positive ion lacks z electrons, so its mass starts below zero.
  double m0 = 0.0, d0 = 1.0;
  if (p.accountForElectrons) m0 = (positive ? -1.0 : 1.0) * static_cast<double>(z) * 0.000548447;
  for (int i = 0; i < static_cast<int>(m_elements.size()); ++i) {
    if (i == m_cIndex || i == m_hIndex) continue;
    // Minimum counts are included up front, so Enumerate adds only the atoms beyond them and its
    // mass test already covers the elements still to come.
    m0 += m_elements[i].minimum * m_elements[i].mass;
    d0 += m_elements[i].minimum * m_elements[i].dbe;
  }
  Enumerate(-1, m0, d0);

  std::stable_sort(results.begin(), results.end(), [](const CCompositionResult& a, const CCompositionResult& b) {
    return a.absoluteError < b.absoluteError;
  });
  // Returns masses and errors to the per-charge scale; ppmError is a ratio and needs no change.
  if (z > 1) {
    for (auto& r : results) {
      r.calculatedMass /= static_cast<double>(z);
      r.absoluteError /= static_cast<double>(z);
      r.mDaError /= static_cast<double>(z);
    }
  }
  return true;
}

void CCompositionSearch::Enumerate(int after, double mass, double dbe) {
  int j = after + 1;
  while (j < static_cast<int>(m_elements.size()) && (j == m_cIndex || j == m_hIndex)) ++j;
  if (j >= static_cast<int>(m_elements.size())) {
    SolveCarbonHydrogen(mass, dbe);
    return;
  }
  SearchElement& e = m_elements[j];
  // The 64-bit counter can step past a maximum of INT32_MAX without overflow.
  for (int64_t count = e.minimum; count <= e.maximum; ++count) {
    if (count > e.minimum) {
      mass += e.mass;
      dbe += e.dbe;
    }
    // Another atom of positive mass only makes the combination heavier, so the remaining counts
    // are given up too.
    if (mass > m_upper) return;
    e.current = static_cast<int32_t>(count);
    Enumerate(j, mass, dbe);
    if (!m_continue) return;
  }
}

bool CCompositionSearch::CountTry() {
  ++m_tries;
  // A false return from the callback ends the walk. Hits found so far stay, and Compute still
  // sorts them and returns true.
  if (m_tries % kProgressStep == 0 && m_progress) m_continue = m_progress(m_user, Clamp32(m_tries), Clamp32(m_total));
  return m_continue;
}

void CCompositionSearch::SolveCarbonHydrogen(double mass, double dbe) {
  const CCompositionParameters& p = *m_params;
  double D = m_target - mass;
  // Hydrogens allowed at zero carbons, as each one lowers dbe by 0.5: dbe 1 and minimum -0.5 give
  // 3.1, cut to 3. The 0.1 absorbs rounding.
  int64_t hLimit = TruncClamped((dbe - p.dbeMinimum) * 2 + 0.1, -kHuge, kHuge);
  hLimit = std::min(std::max(hLimit, m_hMin), m_hMax);
  // Each carbon raises dbe by 1 and so admits two more hydrogens, hence the divisor. For D = 100
  // and hLimit 3 this is about 96.98 / 14.016 = 6.9, so the walk starts at 6 carbons.
  int64_t cLow = TruncClamped((D - static_cast<double>(hLimit) * m_mH) / (m_mC + 2 * m_mH), -kHuge, kHuge);
  cLow = std::min(std::max(cLow, m_cMin), m_cMax);
  // Carbon may fill the mass up to the tolerance's upper end: a composition without hydrogen that lies just above
  // the target (CS2 at 75.94414) is still inside the window.
  int64_t cHigh = m_mC > 0 ? TruncClamped((m_upper - mass) / m_mC, -kHuge, kHuge) : m_cMax;
  cHigh = std::min(cHigh, m_cMax);
  if (cLow > cHigh) {
    // A combination with no possible carbon count still counts as a try, so progress and
    // cancelling keep working.
    CountTry();
    return;
  }
  for (int64_t c = cLow; c <= cHigh; ++c) {
    double massC = mass + static_cast<double>(c) * m_mC;
    double dbeC = c <= 0 ? dbe : dbe + static_cast<double>(c) * 1.0;
    // One hydrogen count is tested per carbon count. The extra 0.5 makes the truncation act like
    // rounding: 3.98 left over gives 4.48 / 1.008, so h = 4.
    int64_t h = TruncClamped((m_target - massC + 0.5) / m_mH, -kHuge, kHuge);
    if (h < m_hMin || h > m_hMax) continue;
    double total = massC + static_cast<double>(h) * m_mH;
    double dbeTotal = dbeC + static_cast<double>(h) * -0.5;
    if (!CountTry()) return;
    if (Accept(total, dbeTotal)) Store(c, h, total, dbeTotal);
  }
}

bool CCompositionSearch::Accept(double mass, double dbe) const {
  const CCompositionParameters& p = *m_params;
  if (!(mass >= m_lower && mass <= m_upper)) return false;
  if (!(dbe >= p.dbeMinimum && dbe <= p.dbeMaximum)) return false;
  if (p.electronMode == CCompositionParameters::OddEvenElectron) return true;
  // Looks at the first decimal: 4.0 gives 40 and is whole, 4.5 gives 45 and is not. Whole values
  // pass as odd-electron, the others as even-electron.
  bool whole = static_cast<int64_t>(std::trunc(dbe * 10)) % 10 == 0;
  return p.electronMode == CCompositionParameters::OddElectron ? whole : !whole;
}

void CCompositionSearch::Store(int64_t c, int64_t h, double mass, double dbe) {
  const CCompositionParameters& p = *m_params;
  std::vector<CCompositionResult>& results = *m_results;
  double diff = m_target - mass;
  double e = std::fabs(diff);
  // Counts every accepted hit, including those a full list turns away.
  ++m_total;
  CCompositionResult* slot = nullptr;
  if (p.maximumResults > 0 && static_cast<int64_t>(results.size()) >= p.maximumResults) {
    auto worst = std::max_element(
        results.begin(), results.end(),
        [](const CCompositionResult& a, const CCompositionResult& b) { return a.absoluteError < b.absoluteError; });
    // A full list gives up its worst entry only for a strictly smaller error, so on a tie the
    // earlier hit stays.
    if (!(e < worst->absoluteError)) return;
    slot = &*worst;
  } else {
    results.emplace_back();
    slot = &results.back();
  }
  slot->calculatedMass = mass;
  slot->absoluteError = e;
  slot->mDaError = diff * 1000;
  slot->ppmError = diff / m_target * 1e6;
  slot->dbe = static_cast<float>(dbe);
  // The solved counts are stored with the others so that the loop below writes all symbols in
  // orderKey order, for example "C2 H6 O", with a count of 1 left out.
  if (m_cIndex >= 0) m_elements[m_cIndex].current = static_cast<int32_t>(c);
  if (m_hIndex >= 0) m_elements[m_hIndex].current = static_cast<int32_t>(h);
  std::string text;
  char buf[32];
  for (const auto& el : m_elements) {
    if (el.current <= 0) continue;
    text += el.symbol;
    if (el.current != 1) {
      std::snprintf(buf, sizeof buf, "%d", el.current);
      text += buf;
    }
    text += ' ';
  }
  if (!text.empty()) text.pop_back();
  slot->formula = std::move(text);
}
