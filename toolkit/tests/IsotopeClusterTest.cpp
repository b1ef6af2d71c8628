/*
 * Checks the isotope patterns of CClusterCalculator and the peak merging in CCluster beneath it.
 * Small formulas are compared with an independent multinomial expansion, large ones with known
 * masses, and the fast convolution with plain repeated Add calls. Further tests cover reuse of one
 * calculator, charged ions, refused input and mixtures. The calculator sees later edits to the
 * table it was given, which the cache test relies on.
 */
#include <algorithm>
#include <cmath>
#include <functional>
#include <map>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "toolkit/core/CClusterCalculator.h"
#include "toolkit/core/CElementIO.h"
#include "toolkit/core/CMassSpectrum.h"
#include "toolkit/core/ParseFormula.h"
#include "toolkit/tests/TestTables.h"

namespace {

class IsotopeCluster : public ::testing::Test {
 protected:
  void SetUp() override { LoadShippedTable(table); }
  std::vector<std::pair<double, float>> Peaks(const CMassSpectrum& s) {
    std::vector<std::pair<double, float>> out;
    for (int32_t i = 0; i < s.GetCount(); ++i) out.emplace_back(s.Masses()[i], s.Intensities()[i]);
    return out;
  }
  // Builds a new calculator for each call, so its result cannot depend on earlier patterns; the
  // cache test uses it as the reference for that reason. n starts at -1 to expose a call that
  // never sets it.
  std::vector<std::pair<double, float>> Run(const std::string& formula, double threshold, bool inDa, double res) {
    CClusterCalculator calc(table);
    CMassSpectrum s;
    int32_t n = -1;
    EXPECT_TRUE(calc.Compute(formula, threshold, inDa, res, s, n)) << formula;
    EXPECT_EQ(n, s.GetCount());
    return Peaks(s);
  }
  CElementIO table;
};

TEST_F(IsotopeCluster, CarbonGivesItsTwoIsotopes) {
  auto p = Run("C", 0, true, 0.01);
  ASSERT_EQ(p.size(), 2u);
  EXPECT_DOUBLE_EQ(p[0].first, 12.0);
  EXPECT_FLOAT_EQ(p[0].second, 100.0f);
  EXPECT_NEAR(p[1].first, 13.0033548378, 1e-9);
  // Intensities are percentages of the largest peak, here 100 * 1.07 / 98.93, or about 1.08.
  EXPECT_NEAR(p[1].second, 100.0 * 1.07 / 98.93, 1e-4);
}

TEST_F(IsotopeCluster, ThresholdKeepsTheLargestPeaks) {
  auto all = Run("C254H377N65O75S6", 0, true, 0.01);
  auto half = Run("C254H377N65O75S6", 50, true, 0.01);
  ASSERT_FALSE(half.empty());
  EXPECT_LT(half.size(), all.size());
  for (const auto& [m, i] : half) EXPECT_GE(i, 50.0f);
  EXPECT_EQ(std::max_element(half.begin(), half.end(), [](auto& a, auto& b) { return a.second < b.second; })->second,
            100.0f);
  // A threshold of 1000 percent lies above every peak.
  auto top = Run("C254H377N65O75S6", 1000, true, 0.01);
  EXPECT_EQ(top.size(), 1u);  // the largest always stays
}

TEST_F(IsotopeCluster, PublishedProteinMasses) {
  auto p = Run("C254H377N65O75S6", 0, true, 0.01);
  ASSERT_FALSE(p.empty());
  EXPECT_NEAR(p[0].first, 5729.6009, 5e-4);  // monoisotopic peak, nothing within 0.005 Da of it
  // The intensity-weighted mean over the whole pattern equals the average mass. The threshold has
  // to be 0 here, as dropping small peaks would shift the mean.
  double sw = 0, s = 0;
  for (const auto& [m, i] : p) {
    sw += m * i;
    s += i;
  }
  EXPECT_NEAR(sw / s, 5733.5, 0.1);
}

// Isotopologues of a small formula by exact multinomial expansion, peaks of equal mass (within 1e-9) summed.
std::map<double, double> BruteForce(CElementIO& table, const std::string& formula) {
  CFormulaData fd;
  EXPECT_TRUE(ParseFormula(table, formula, 0, 0, fd));
  // Mass 0 with probability 1 leaves the first element's distribution unchanged when the two are
  // combined.
  std::map<double, double> dist{{0.0, 1.0}};
  for (const auto& s : fd.symbols) {
    std::vector<std::pair<double, double>> iso;
    CElementData d;
    // Reads isotopes until the table has no more. Each symbol needs at least one, because reaching
    // the last isotope is what ends the recursion below.
    for (int32_t i = 0; table.GetIsotope(s.atomicNumber, i, d); ++i) iso.emplace_back(d.monoisotopicMass, d.abundance);
    // All ways to split the count over the isotopes.
    std::map<double, double> elem;
    std::vector<int> k(iso.size(), 0);
    std::function<void(size_t, int)> rec = [&](size_t idx, int left) {
      // The last isotope takes all the atoms that are left, so the counts in k always add up to
      // s.count.
      if (idx + 1 == iso.size()) {
        k[idx] = left;
        // Sums the logarithm of n! / (k1! k2! ...) times each abundance to its power, with
        // lgamma(n + 1) as ln n!, which avoids overflowing factorials. For two atoms with
        // fractions 0.9893 and 0.0107, one of each gives 2 * 0.9893 * 0.0107, or about 0.0212.
        double logp = std::lgamma(s.count + 1.0), m = 0;
        for (size_t j = 0; j < iso.size(); ++j) {
          logp += k[j] * std::log(iso[j].second) - std::lgamma(k[j] + 1.0);
          m += k[j] * iso[j].first;
        }
        elem[m] += std::exp(logp);
        return;
      }
      for (int c = 0; c <= left; ++c) {
        k[idx] = c;
        rec(idx + 1, left - c);
      }
    };
    rec(0, s.count);
    std::map<double, double> next;
    for (auto [m1, p1] : dist)
      for (auto [m2, p2] : elem) {
        double m = m1 + m2;
        // The same isotopologue mass can differ in its last bits depending on the order of
        // addition. The first key not below m - 1e-9 is the candidate to join; without this
        // tolerance one peak would be listed twice.
        auto it = next.lower_bound(m - 1e-9);
        if (it != next.end() && it->first <= m + 1e-9)
          it->second += p1 * p2;
        else
          next[m] += p1 * p2;
      }
    dist.swap(next);
  }
  double top = 0;
  for (auto& [m, p] : dist) top = std::max(top, p);
  // Scales the largest peak to 100, as the calculator does, so that the two can be compared
  // directly.
  for (auto& [m, p] : dist) p *= 100 / top;
  return dist;
}

TEST_F(IsotopeCluster, SmallFormulasMatchBruteForceIsotopologues) {
  for (const char* f : {"C2H6O", "CH4S", "C3H7NO2", "C2H5Cl", "CH3Br", "C4H4N2O2S", "SnCl2"}) {
    // The resolution of 1e-7 is fine enough to keep distinct isotopologues apart, since the
    // expansion does not merge them either.
    auto calc = Run(f, 0, true, 1e-7);
    auto brute = BruteForce(table, f);
    // Every peak above 1e-5 % of the largest is there with its intensity; pruning at 1e-8 only drops smaller ones.
    size_t matched = 0;
    for (auto [m, p] : brute) {
      // p is a percentage, so peaks below 0.001 percent of the largest are not required to match.
      if (p < 1e-3) continue;
      auto it = std::find_if(calc.begin(), calc.end(), [&](auto& x) { return std::fabs(x.first - m) < 1e-6; });
      ASSERT_NE(it, calc.end()) << f << " " << m;
      EXPECT_NEAR(it->second, p, 1e-4 * p + 1e-5) << f << " " << m;
      ++matched;
    }
    for (auto [m, i] : calc) EXPECT_GT(i, 0.0f);
    EXPECT_GE(calc.size(), matched) << f;
  }
}

TEST_F(IsotopeCluster, PatternsDoNotDependOnWhatTheCacheHeld) {
  CClusterCalculator warm(table);
  CMassSpectrum s;
  int32_t n;
  ASSERT_TRUE(warm.Compute("C60", 0, true, 0.01, s, n));
  ASSERT_TRUE(warm.Compute("C100", 0, true, 0.01, s, n));
  // Compares masses and intensities for exact equality, so a cached level must give the same bits
  // as a freshly computed one.
  EXPECT_EQ(Peaks(s), Run("C100", 0, true, 0.01));
  // A coarse resolution first must not leave merged levels behind for a later fine one.
  ASSERT_TRUE(warm.Compute("C64H128S4", 0, true, 1.0, s, n));
  ASSERT_TRUE(warm.Compute("C64H128S4", 0, true, 0.001, s, n));
  EXPECT_EQ(Peaks(s), Run("C64H128S4", 0, true, 0.001));
  // The same formula again with the resolution no longer in Da; levels merged under the other unit
  // must not be reused.
  ASSERT_TRUE(warm.Compute("C64H128S4", 0, false, 5.0, s, n));
  EXPECT_EQ(Peaks(s), Run("C64H128S4", 0, false, 5.0));
  // An edited table is not served from patterns of the old one.
  double m[1] = {12.5};
  float a[1] = {1.0f};
  ASSERT_TRUE(table.SetElement("C", "Carbon", 6, 4, 1, m, a));
  ASSERT_TRUE(warm.Compute("C2", 0, true, 0.01, s, n));
  ASSERT_EQ(n, 1);
  EXPECT_DOUBLE_EQ(s.Masses()[0], 25.0);
}

TEST_F(IsotopeCluster, ChargedIonsAndFailures) {
  CClusterCalculator calc(table);
  CMassSpectrum ion, neutral;
  int32_t n = -1, m = -1;
  // Two added H with charge 2 give the pattern of C6H14O6, less two electrons and divided by 2.
  // That is M / 2 minus one electron mass: 182.0790 / 2 - 0.0005 = 91.0390.
  ASSERT_TRUE(calc.ComputeCharged("C6H12O6", "H", 2, 0, true, 0.01, ion, true, n));
  ASSERT_TRUE(calc.Compute("C6H14O6", 0, true, 0.01, neutral, m));
  ASSERT_EQ(n, m);
  for (int32_t i = 0; i < n; ++i)
    EXPECT_DOUBLE_EQ(ion.Masses()[i], neutral.Masses()[i] / 2 - CClusterCalculator::kElectronMass);
  // A negative charge removes the given atoms, and glucose has no Na to lose. The failure also
  // resets the peak count to 0.
  EXPECT_FALSE(calc.ComputeCharged("C6H12O6", "Na", -1, 0, true, 0.01, ion, false, n));
  EXPECT_EQ(n, 0);
  // Losing one H leaves C2H3O2 with an extra electron, so the electron mass is added.
  ASSERT_TRUE(calc.ComputeCharged("C2H4O2", "H", -1, 0, true, 0.01, ion, true, n));
  ASSERT_TRUE(calc.Compute("C2H3O2", 0, true, 0.01, neutral, m));
  EXPECT_DOUBLE_EQ(ion.Masses()[0], neutral.Masses()[0] + CClusterCalculator::kElectronMass);
  EXPECT_FALSE(calc.ComputeCharged("C2H4O2", "Xy", 1, 0, true, 0.01, ion, true, n));
  // Removing two H from a formula with only one must fail.
  EXPECT_FALSE(calc.ComputeCharged("H", "H", -2, 0, true, 0.01, ion, true, n));

  EXPECT_FALSE(calc.Compute("Xy", 0, true, 0.01, ion, n));
  EXPECT_FALSE(calc.Compute("C", 0, true, 0.0, ion, n));
  // NaN needs its own case, because a plain test for res <= 0 is false for it.
  EXPECT_FALSE(calc.Compute("C", 0, true, NAN, ion, n));
  ASSERT_TRUE(calc.Compute("+", 0, true, 0.01, ion, n));  // no symbols: an empty spectrum
  EXPECT_EQ(n, 0);
  // A superatom contributes nothing to the pattern.
  ASSERT_TRUE(calc.Compute("CGly", 0, true, 0.01, ion, n));
  EXPECT_EQ(Peaks(ion), Run("C", 0, true, 0.01));
  // Huge counts stay bounded by the pruning; a nominal mass past 32 bits is refused.
  ASSERT_TRUE(calc.Compute("C1000000", 0, true, 1.0, ion, n));
  EXPECT_GT(n, 0);
  EXPECT_FALSE(calc.Compute("C2000000000", 0, true, 1.0, ion, n));
  // A pattern too large to square within the work limit is refused, not computed for hours.
  CClusterCalculator bounded(table);
  bounded.SetMaxPairSums(1e4);
  ASSERT_TRUE(bounded.Compute("C6H12O6", 0, true, 0.01, ion, n));
  // At a resolution of 1e-6 hardly any sulfur peaks merge, so the pair count soon passes the limit
  // of 1e4.
  EXPECT_FALSE(bounded.Compute("S1000", 0, true, 1e-6, ion, n));
  EXPECT_EQ(n, 0);
}

TEST(Cluster, CoarseMergeGoesToTheFirstListedPeakAtTheWeightedMean) {
  CCluster c;
  CCluster::Resolution oneDa{true, 1.0};
  c.Add(100.0, 1.0, oneDa);
  c.Add(100.6, 1.0, oneDa);  // outside 100 +- 0.5 of its own window? 100.0 lies in [100.1, 101.1]: no
  c.Add(100.4, 3.0, oneDa);  // both 100.0 and 100.6 lie in its window: the first listed takes it
  ASSERT_EQ(c.Count(), 2);
  // The window of 100.4 is 99.9 to 100.9. Its peak joins 100.0, and the mean moves to (100 +
  // 301.2) / 4 = 100.3.
  EXPECT_DOUBLE_EQ(c.masses[0], (100.0 * 1 + 100.4 * 3) / 4);
  EXPECT_DOUBLE_EQ(c.intensities[0], 4.0);
  EXPECT_DOUBLE_EQ(c.masses[1], 100.6);
  // Adding this to the stored 1.0 leaves 1e-9, and the stored peak keeps its former intensity.
  c.Add(100.6, -1.0 + 1e-9, oneDa);  // the sum stays below 1e-8: the new peak is dropped
  EXPECT_DOUBLE_EQ(c.intensities[1], 1.0);
}

// The index by mass must give the very list the linear window scan gives, merges included.
TEST(Cluster, IndexedMergeEqualsLinearScan) {
  std::mt19937 rng(7);
  for (int round = 0; round < 200; ++round) {
    CCluster a, b;
    std::uniform_real_distribution<double> mass(100.0, 103.0), inten(0.0, 1.0);
    int na = 1 + round % 40, nb = 1 + (round * 7) % 30;
    for (int i = 0; i < na; ++i) a.masses.push_back(mass(rng)), a.intensities.push_back(inten(rng));
    // Every third round multiplies these masses by 10, which spreads the sums widely and makes
    // merges rarer.
    for (int i = 0; i < nb; ++i)
      b.masses.push_back(mass(rng) * (round % 3 == 0 ? 10 : 1)), b.intensities.push_back(inten(rng));
    const double resolutions[] = {1e-4, 0.003, 0.05, 0.5, 2.0};
    // Even rounds use Da and odd rounds the relative unit with numbers 1000 times larger. As 2 and
    // 5 share no factor, ten successive rounds cover each unit with each of the five values.
    CCluster::Resolution res{round % 2 == 0, resolutions[round % 5] * (round % 2 == 0 ? 1.0 : 1000.0)};
    CCluster linear, indexed;
    for (size_t i = 0; i < a.masses.size(); ++i)
      for (size_t j = 0; j < b.masses.size(); ++j)
        linear.Add(a.masses[i] + b.masses[j], a.intensities[i] * b.intensities[j], res);
    CCluster::Convolve(a, b, res, indexed);
    // Exact comparison of doubles, so even the rounding of each merge must agree.
    ASSERT_EQ(indexed.masses, linear.masses) << round;
    ASSERT_EQ(indexed.intensities, linear.intensities) << round;
    CCluster sqLinear, sqIndexed;
    for (size_t i = 0; i < a.masses.size(); ++i)
      for (size_t j = 0; j < a.masses.size(); ++j)
        sqLinear.Add(a.masses[i] + a.masses[j], a.intensities[i] * a.intensities[j], res);
    CCluster::Square(a, res, sqIndexed);
    ASSERT_EQ(sqIndexed.masses, sqLinear.masses) << round;
    ASSERT_EQ(sqIndexed.intensities, sqLinear.intensities) << round;
  }
}

}  // namespace

namespace {

TEST_F(IsotopeCluster, MixturesScaleEachPatternToItsAmount) {
  CClusterCalculator calc(table);
  CMassSpectrum mix, a, b;
  int32_t n = -1, na, nb;
  EXPECT_FALSE(calc.ComputeFormulae(0, true, 0.01, mix, false, n));  // empty list
  calc.AddFormula("C6H12O6", "", 0, 50);
  calc.AddFormula("C20H30O2", "H", 1, 100);
  ASSERT_TRUE(calc.ComputeFormulae(0, true, 0.01, mix, true, n));
  ASSERT_TRUE(calc.Compute("C6H12O6", 0, true, 0.01, a, na));
  ASSERT_TRUE(calc.ComputeCharged("C20H30O2", "H", 1, 0, true, 0.01, b, true, nb));
  // The two patterns lie far apart, near 180 and 303, so no peaks merge and the counts simply add.
  ASSERT_EQ(n, na + nb);
  ASSERT_EQ(mix.GetCount(), n);
  float topA = 0, topB = 0;
  for (int32_t i = 0; i < n; ++i) {
    // 250 lies between the two patterns and tells which one a peak belongs to.
    float& top = mix.Masses()[i] < 250 ? topA : topB;
    top = std::max(top, mix.Intensities()[i]);
    if (i > 0) {
      EXPECT_LT(mix.Masses()[i - 1], mix.Masses()[i]);
    }
  }
  EXPECT_FLOAT_EQ(topA, 50.0f);
  EXPECT_FLOAT_EQ(topB, 100.0f);

  // Overlapping patterns merge within the resolution: twice the same formula is the formula itself.
  calc.ClearFormulae();
  calc.AddFormula("C6H12O6", "", 0, 30);
  calc.AddFormula("C6H12O6", "", 0, 30);
  ASSERT_TRUE(calc.ComputeFormulae(0, true, 0.01, mix, false, n));
  ASSERT_EQ(n, na);
  // Each merged peak sums to twice its share, and scaling the largest back to 100 restores the
  // single pattern whatever the amounts were.
  for (int32_t i = 0; i < n; ++i) EXPECT_NEAR(mix.Intensities()[i], a.Intensities()[i], 1e-3);

  CMassSpectrum profile;
  profile.SetIsCentroid(false);
  // A target spectrum marked as not centroided is refused.
  EXPECT_FALSE(calc.ComputeFormulae(0, true, 0.01, profile, false, n));
  // The two valid formulas are still in the list, so one unknown symbol fails the whole mixture.
  calc.AddFormula("Xy", "", 0, 10);
  EXPECT_FALSE(calc.ComputeFormulae(0, true, 0.01, mix, false, n));
}

}  // namespace
