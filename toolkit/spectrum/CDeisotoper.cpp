/*
 * Folds isotope points into their monoisotopic point, in place, by three routes: a repeated unit,
 * one exact formula with several adducts, or a scaled model. Each route parses its formulas, lets
 * CClusterCalculator compute a theoretical pattern, and searches the mass-sorted points for the
 * windows where that pattern expects isotopes. During a walk, points are only lowered, zeroed or
 * marked with -1. RemoveNearZero drops them afterwards, so indices and the raw mass and intensity
 * pointers stay valid until then.
 */
#include "toolkit/spectrum/CDeisotoper.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "toolkit/core/CClusterCalculator.h"
#include "toolkit/core/KernelLimits.h"
#include "toolkit/core/ParseFormula.h"
#include "toolkit/spectrum/CSpectrumOps.h"

bool CDeisotoper::DeisotopeGeneric(const std::string& adduct, const std::string& genericFormula, int32_t z,
                                   CMassSpectrum& s, double tol, bool electrons) {
  CSpectrumOps::MergePoints(true, tol, s);
  // An empty spectrum succeeds before any formula is parsed, so a bad formula goes unreported
  // here.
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
  // Written as a negation so that NaN is refused along with zero and negative masses.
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
    // Rounds to the nearest whole number of units. With a unit of 14.01565 and no adduct, mass
    // 140.2 gives 10.003, hence 10; at charge 2 the unit is halved and the same mass gives 20.
    const double units = std::floor((mass - adductMass) / unit + 0.5);
    // A point whose formula would lie beyond any molecule is passed over before its formula is built.
    if (!(units >= 1) || !(units * generic.monoisotopicMass <= ztlimits::kMaxModelMass)) continue;
    const auto n = static_cast<int64_t>(units);
    // Neighbouring points often round to the same n, so the pattern is kept, and so is a failure
    // to compute it, until n changes.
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
      // Isotopes are looked for at their distance from the measured point, not at their
      // theoretical mass, so a calibration error common to both cancels out.
      const double expected = mass + (pm[k] - pm[0]);
      const int32_t j = static_cast<int32_t>(std::lower_bound(m + i + 1, m + count, expected - tol) - m);
      if (j >= count || m[j] > expected + tol) continue;
      // Moves the predicted share but never more than the point holds. With intensity 1000 and
      // pattern heights 100 and 10.8 the share is 108; a point of 80 gives only 80. `intensity` is
      // the value before any gathering, so earlier gains do not inflate later shares.
      const double share = std::min(intensity / pi[0] * pi[k], static_cast<double>(in[j]));
      in[i] = static_cast<float>(in[i] + share);
      in[j] = static_cast<float>(in[j] - share);
    }
  }
  CSpectrumOps::RemoveNearZero(s);
  return true;
}

bool CDeisotoper::DeisotopeExactFormula(const std::string& adducts, const std::string& formulaText, int32_t z,
                                        CMassSpectrum& s, double tol, bool electrons) {
  if (s.Capacity() < 1) return false;
  CSpectrumOps::MergePoints(true, tol, s);
  if (s.GetCount() < 1) return true;
  struct Adduct {
    std::string text;
    double mass = 0;
  };
  std::vector<Adduct> list;
  // Splits at commas and keeps empty items: "H,,Na" gives H, no adduct and Na, and an empty string
  // gives one item without adduct.
  for (size_t start = 0;;) {
    const size_t comma = adducts.find(',', start);
    Adduct a{adducts.substr(start, comma == std::string::npos ? std::string::npos : comma - start), 0.0};
    if (!a.text.empty()) {
      CFormulaData parsed;
      if (!ParseFormula(m_table, a.text, 0, 0, parsed)) return false;
      a.mass = parsed.monoisotopicMass;
    }
    if (list.size() == 50) return false;
    list.push_back(a);
    if (comma == std::string::npos) break;
    start = comma + 1;
  }
  std::stable_sort(list.begin(), list.end(), [](const Adduct& a, const Adduct& b) { return a.mass < b.mass; });
  CFormulaData formula;
  if (!ParseFormula(m_table, formulaText, 0, 0, formula)) return false;

  CClusterCalculator calculator(m_table);
  // The adducts work on the same spectrum in turn, lightest first, so each sees what the earlier
  // ones left. Pointers and count are fetched anew in each pass because the removal at its end
  // shortens the arrays.
  for (const Adduct& a : list) {
    double reference = formula.monoisotopicMass;
    if (z != 0 && !a.text.empty()) {
      // The ion must exist: a negative ion cannot lose atoms the formula lacks.
      std::string ionText;
      if (!calculator.IonFormula(formulaText, a.text, z, ionText)) return false;
      CFormulaData ion;
      if (!ParseFormula(m_table, ionText, 0, 0, ion)) continue;
      reference = ion.monoisotopicMass;
    }
    CMassSpectrum pattern;
    int32_t peaks = 0;
    if (!calculator.ComputeCharged(formulaText, a.text, z, 0, true, tol, pattern, electrons, peaks) ||
        CSpectrumOps::MergePoints(true, tol, pattern) < 1)
      continue;
    const double* pm = pattern.Masses();
    const float* pi = pattern.Intensities();
    // With several charges the pattern's first mass is the one to look for. Otherwise it replaces
    // the reference only when it is not clearly heavier: for a reference of 100.000, a first mass
    // of 100.0005 is taken, while 101.003 is an isotope and is not.
    if (std::abs(z) > 1 || pm[0] <= reference + 0.001) reference = pm[0];

    double* m = s.Masses();
    float* in = s.Intensities();
    const int32_t count = s.GetCount();
    int32_t pos = static_cast<int32_t>(std::lower_bound(m, m + count, reference - tol) - m);
    int32_t mono = -1;
    double gathered = 0;
    for (; pos < count && m[pos] <= reference + tol; ++pos) {
      // The first point in the window becomes the monoisotopic point and later receives the sum of
      // the whole window, which overwrites its own -1 mark.
      if (mono < 0) mono = pos;
      gathered += in[pos];
      in[pos] = -1;  // joined: removed below
    }
    const bool monoFound = mono >= 0;
    if (monoFound) {
      m[mono] = reference;
      in[mono] = static_cast<float>(gathered);
    }
    // Peak 0 was already gathered above if the monoisotopic point exists; without one, the search
    // starts at peak 0.
    for (int32_t k = monoFound ? 1 : 0; k < pattern.GetCount(); ++k) {
      // The walk only moves forward: a point inside two overlapping windows serves the first of them.
      pos = static_cast<int32_t>(std::lower_bound(m + pos, m + count, pm[k] - tol) - m);
      for (; pos < count && m[pos] <= pm[k] + tol; ++pos) {
        const int32_t i = pos;
        if (in[i] < 0) continue;
        if (mono < 0) mono = i;
        if (monoFound) {
          if (!(pi[0] > 0)) continue;
          // The prediction rests on the gathered monoisotopic intensity: 200 gathered with pattern
          // heights 100 and 5 predicts 10, so a point of 30 keeps 20.
          const double share = std::min(gathered / pi[0] * pi[k], static_cast<double>(in[i]));
          in[i] = static_cast<float>(in[i] - share);
          in[mono] = static_cast<float>(in[mono] + share);
        } else {
          // Without a monoisotopic point there is nothing to predict a share from, so the whole
          // intensity is taken.
          gathered += in[i];
          in[i] = -1;
        }
      }
    }
    if (!monoFound && mono >= 0) {
      m[mono] = reference;
      in[mono] = static_cast<float>(gathered);
    }
    CSpectrumOps::RemoveNearZero(s);
    if (!monoFound && mono >= 0) CSpectrumOps::SortSpectrum(0, s);
  }
  return true;
}

namespace {

// The model's symbols with their counts scaled by `c`, each rounded; empty when a count would be absurd or the
// formula larger than an isotope pattern is computed for.
std::string ScaledModel(const CFormulaData& model, double c) {
  std::string out;
  double atoms = 0;
  for (const auto& sym : model.symbols) {
    // Rounds half up: a count of 5 at scale 2.3 is 11.5 and becomes 12.
    const double n = std::floor(c * sym.count + 0.5);
    // Absolute values keep negative counts from offsetting positive ones in the size limit.
    atoms += std::abs(n);
    if (!(std::abs(n) <= 1e6) || atoms > static_cast<double>(ztlimits::kMaxPatternAtoms)) return std::string();
    out += sym.text;
    out += std::to_string(static_cast<int64_t>(n));
    out += ' ';
  }
  return out;
}

}  // namespace

bool CDeisotoper::DeisotopeModel(const std::string& adduct, const std::string& modelText, int32_t z, CMassSpectrum& s,
                                 bool resInDa, double res, bool tolInDa, double tol) {
  if (s.Capacity() < 1) return false;
  float maxIntensity = 0;
  for (int32_t i = 0; i < s.GetCount(); ++i) maxIntensity = std::max(maxIntensity, s.Intensities()[i]);
  // Floor in the spectrum's own intensity units. Points below it start no pattern, points not
  // above it give nothing, and remainders under it are set to zero.
  const double t = 0.001 * maxIntensity;
  CSpectrumOps::KeepAboveThreshold(true, 0.1, s);
  if (s.GetCount() < 1) return true;

  // An added distance in Da, or a factor for ppm: 10 ppm gives 1.00001, so the window around 500
  // runs from about 499.995 to 500.005.
  const double c = tolInDa ? tol : 1 + tol * 1e-6;
  auto low = [&](double x) { return tolInDa ? x - c : x / c; };
  auto high = [&](double x) { return tolInDa ? x + c : x * c; };
  // Isotope spacing shrinks with the charge, so the tolerance for computing the pattern shrinks
  // with it.
  const double r = std::abs(z) > 1 ? tol / std::abs(z) : tol;

  CFormulaData model;
  if (!ParseFormula(m_table, modelText, 0, 0, model)) return false;
  double adductMass = 0;
  const bool useAdduct = std::abs(z) >= 1 && !adduct.empty();
  if (useAdduct) {
    CFormulaData parsed;
    if (!ParseFormula(m_table, adduct, 0, 0, parsed)) return false;
    adductMass = parsed.monoisotopicMass;
  }
  double unit = model.monoisotopicMass;
  if (std::abs(z) >= 2) unit /= std::abs(z);
  if (!(unit > 0)) return false;

  const int32_t count = s.GetCount();
  // A single point has nothing to fold, but the model and adduct have been checked by now.
  if (count < 2) {
    CSpectrumOps::RemoveNearZero(s);
    return true;
  }
  double* m = s.Masses();
  float* in = s.Intensities();
  CClusterCalculator calculator(m_table);
  CMassSpectrum pattern;
  std::string lastText;
  bool patternOk = false, needSort = false;
  // The last point has no successor to gather from; stopping before it also keeps m[i + 1] valid
  // below.
  for (int32_t i = 0; i + 1 < count; ++i) {
    const double L = in[i], mass = m[i];
    if (!(L >= t)) continue;
    const double scale = (mass - adductMass) / unit;
    if (!(scale * model.monoisotopicMass <= ztlimits::kMaxModelMass)) continue;  // beyond any molecule: passed over
    const std::string text = ScaledModel(model, scale);
    if (text.empty()) continue;
    // The scaled text serves as the cache key: points whose rounded counts agree share one
    // pattern.
    if (text != lastText) {
      lastText = text;
      int32_t peaks = 0;
      if (!calculator.ComputeCharged(text, useAdduct ? adduct : std::string(), z, 0.1, tolInDa, r, pattern, false,
                                     peaks))
        return false;
      patternOk = CSpectrumOps::MergePoints(resInDa, res, pattern) >= 2 && pattern.Intensities()[0] > 0;
    }
    if (!patternOk) continue;
    const double* pm = pattern.Masses();
    const float* pi = pattern.Intensities();
    double gathered = L, weighted = L * mass;
    int32_t j = i + 1;
    for (int32_t k = 1; k < pattern.GetCount(); ++k) {
      const double offset = pm[k] - pm[0], expected = mass + offset;
      // Each search starts where the previous window ended, so no point is drawn on twice for the
      // same i. Only masses up to i are ever moved, so the part searched is still sorted.
      j = static_cast<int32_t>(std::lower_bound(m + j, m + count, low(expected)) - m);
      double available = 0;
      int32_t end = j;
      for (; end < count && m[end] <= high(expected); ++end)
        if (in[end] > t) available += in[end];
      const double share = pi[k] / pi[0] * L;
      // Spreads the share evenly over the window. With L 1000 and pattern heights 100 and 20 the
      // share is 200; points of 300 and 100 give h = 0.5 and lose 150 and 50. With nothing
      // available h is 1, which avoids a division by zero.
      const double h = share < available ? share / available : 1.0;
      for (int32_t q = j; q < end; ++q) {
        if (!(in[q] > t)) continue;
        const double a = in[q] * h;
        // The isotope offset is taken off first, so each contribution votes for the monoisotopic
        // mass: 501.004 with an offset of 1.003 counts as 500.001.
        weighted += a * (m[q] - offset);
        const double rest = in[q] - a;
        // A remainder under the floor is dropped, not added to the gathered intensity.
        in[q] = rest < t ? 0.0f : static_cast<float>(rest);
        gathered += a;
      }
      j = end;
    }
    in[i] = static_cast<float>(gathered);
    const double y = weighted / gathered;
    if (y >= low(mass) && y <= high(mass)) {
      m[i] = y;
      // Notes whether the new mass passed a neighbour; the left one may itself have been moved
      // earlier.
      needSort = needSort || (i > 0 && y < m[i - 1]) || y > m[i + 1];
    }
  }
  // Sorted once at the end: re-sorting inside the walk would revisit points and cost a sort per peak.
  if (needSort) CSpectrumOps::SortSpectrum(0, s);
  CSpectrumOps::RemoveNearZero(s);
  return true;
}
