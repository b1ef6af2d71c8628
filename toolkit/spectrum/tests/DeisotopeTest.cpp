/*
 * Checks the three deisotoping methods against isotope patterns computed from the same element
 * table the deisotoper uses. Spectra are built from those patterns or from shares worked out of
 * them, so the expected intensities follow the table instead of being fixed numbers. Each method
 * is also given unusable formulas or adducts.
 */
#include <gtest/gtest.h>

#include "toolkit/core/CClusterCalculator.h"
#include "toolkit/core/CElementIO.h"
#include "toolkit/spectrum/CDeisotoper.h"
#include "toolkit/spectrum/tests/SpectrumTestUtil.h"
#include "toolkit/tests/TestTables.h"

namespace {

// Gives each test a freshly loaded table and the computed pattern of C6H12O6. A failed assertion
// in SetUp keeps the test body from running, so the bodies can index the first two pattern points
// without checking.
class Deisotope : public ::testing::Test {
 protected:
  void SetUp() override {
    LoadShippedTable(table, false);
    CClusterCalculator calc(table);
    int32_t peaks = 0;
    ASSERT_TRUE(calc.ComputeCharged("C6H12O6", "", 1, 0, true, 0.02, pattern, false, peaks));
    ASSERT_GE(pattern.GetCount(), 2);
  }
  CElementIO table;
  CMassSpectrum pattern;
};

TEST_F(Deisotope, IsotopePointGivesItsExpectedShareToTheMonoisotopicPoint) {
  const double m0 = pattern.Masses()[0], m1 = pattern.Masses()[1];
  // The isotope intensity that belongs to a monoisotopic point of 100. A pattern of 80 and 4 would
  // give 5.
  const double share = 100.0 / pattern.Intensities()[0] * pattern.Intensities()[1];
  CDeisotoper d(table);
  struct Case {
    const char* what;
    float isotope;
    Points want;
  } cases[] = {
      {"isotope above its share keeps the excess",
       static_cast<float>(share + 5),
       {{m0, static_cast<float>(100 + share)}, {m1, 5}}},
      {"isotope holding exactly its share disappears",
       static_cast<float>(share),
       {{m0, static_cast<float>(100 + share)}}},
  };
  for (const Case& c : cases) {
    // Intensity is moved, not lost: with a share of 5, an isotope of 10 leaves 105 and 5, while an
    // isotope of 5 leaves 105 alone.
    CMassSpectrum s = MakeSpectrum({{m0, 100}, {m1, c.isotope}});
    ASSERT_TRUE(d.DeisotopeGeneric("", "C6H12O6", 1, s, 0.02, false)) << c.what;
    const Points got = PointsOf(s);
    // Must be an ASSERT, because the loop below indexes the wanted points by the size of the
    // result.
    ASSERT_EQ(got.size(), c.want.size()) << c.what;
    for (size_t i = 0; i < got.size(); ++i) {
      EXPECT_NEAR(got[i].first, c.want[i].first, 1e-9) << c.what;
      EXPECT_NEAR(got[i].second, c.want[i].second, 1e-3) << c.what;
    }
  }
}

TEST_F(Deisotope, BadFormulasFailAndEmptySpectraSucceed) {
  CDeisotoper d(table);
  CMassSpectrum s = MakeSpectrum({{180.06, 100}});
  EXPECT_FALSE(d.DeisotopeGeneric("", "Xx9", 1, s, 0.02, false));
  EXPECT_FALSE(d.DeisotopeGeneric("Qq", "C6H12O6", 1, s, 0.02, false));
  CMassSpectrum empty;
  // An empty spectrum counts as done here, whereas DeisotopeModel reports failure for one.
  EXPECT_TRUE(d.DeisotopeGeneric("", "C6H12O6", 1, empty, 0.02, false));
}

TEST_F(Deisotope, ModelGathersAClusterIntoItsFirstPeakAndDropsNoise) {
  // The cluster as measured, a far-off point below 0.1 % of the base peak, and a lone peak with no isotopes.
  Points points = PointsOf(pattern);
  double total = 0;
  for (const auto& p : points) total += p.second;
  // Mass and total are taken before the extra points go in, since the insertion at the front
  // shifts the cluster along and neither extra point may count towards the total.
  const double m0 = points[0].first;
  // Inserted at the front and appended at the end to keep the masses ascending.
  points.insert(points.begin(), {100.0, 0.01f});
  points.push_back({400.0, 50});
  CMassSpectrum s = MakeSpectrum(points);
  CDeisotoper d(table);
  ASSERT_TRUE(d.DeisotopeModel("", "C6H12O6", 1, s, true, 0.02, true, 0.01));
  const Points got = PointsOf(s);
  ASSERT_EQ(got.size(), 2u);
  EXPECT_NEAR(got[0].first, m0, 1e-6);              // the gathered isotopes, shifted back, weigh in at the first mass
  EXPECT_NEAR(got[0].second, total, total * 2e-3);  // isotopes of 0.1 % of the base peak or less are dropped
  // Compared exactly: a peak without isotopes must come through with mass and intensity untouched.
  EXPECT_EQ(got[1].first, 400.0);
  EXPECT_EQ(got[1].second, 50.0f);

  CMassSpectrum bad = MakeSpectrum({{180.06, 100}, {181.06, 7}});
  EXPECT_FALSE(d.DeisotopeModel("", "Xx9", 1, bad, true, 0.02, true, 0.01));
  EXPECT_FALSE(d.DeisotopeModel("Qq", "C6H12O6", 1, bad, true, 0.02, true, 0.01));
  CMassSpectrum empty;
  EXPECT_FALSE(d.DeisotopeModel("", "C6H12O6", 1, empty, true, 0.02, true, 0.01));
}

TEST_F(Deisotope, ExactFormulaGathersItsPatternAtTheExactMass) {
  const Points cluster = PointsOf(pattern);
  double total = 0;
  for (const auto& p : cluster) total += p.second;
  CDeisotoper d(table);
  struct Case {
    const char* what;
    size_t first;  // the cluster's points from this one on are measured
    float want;
  } cases[] = {
      {"with its monoisotopic point, the isotopes give their predicted share", 0, static_cast<float>(total)},
      {"without it, the first isotope point stands for it and gathers them all", 1,
       static_cast<float>(total - cluster[0].second)},
  };
  for (const Case& c : cases) {
    Points points(cluster.begin() + static_cast<std::ptrdiff_t>(c.first), cluster.end());
    // The shift stays well inside the 0.02 tolerance, yet the result is expected within 1e-9 of
    // the computed mass. This shows that the gathered point takes the exact mass and not the
    // measured one, even when the monoisotopic point is absent.
    points[0].first += 0.004;  // a measured mass off by a little
    points.push_back({400.0, 50});
    CMassSpectrum s = MakeSpectrum(points);
    ASSERT_TRUE(d.DeisotopeExactFormula("", "C6H12O6", 1, s, 0.02, false)) << c.what;
    const Points got = PointsOf(s);
    ASSERT_EQ(got.size(), 2u) << c.what;
    EXPECT_NEAR(got[0].first, cluster[0].first, 1e-9) << c.what;
    EXPECT_NEAR(got[0].second, c.want, c.want * 1e-4) << c.what;
    EXPECT_EQ(got[1].first, 400.0) << c.what;
  }
  CMassSpectrum s = MakeSpectrum({{180.06, 100}});
  EXPECT_FALSE(d.DeisotopeExactFormula("Qq", "C6H12O6", 1, s, 0.02, false));
  EXPECT_FALSE(d.DeisotopeExactFormula("", "Xx9", 1, s, 0.02, false));
  std::string many = "H";
  for (int i = 0; i < 50; ++i) many += ",H";  // 51 adducts
  EXPECT_FALSE(d.DeisotopeExactFormula(many, "C6H12O6", 1, s, 0.02, false));
  // Cutting the first two characters removes one "H,", which brings the list from 51 to 50.
  EXPECT_TRUE(d.DeisotopeExactFormula(many.substr(2), "C6H12O6", 1, s, 0.02, false));  // 50 are fine
  // A negative ion cannot lose sodium that the formula does not have.
  EXPECT_FALSE(d.DeisotopeExactFormula("Na", "C6H12O6", -1, s, 0.02, false));
}

TEST_F(Deisotope, ExactFormulaTakesOneShareFromAPointInTwoWindows) {
  // Triply charged: the pattern's peaks are a third of a Da apart, so windows of ±0.2 overlap.
  CClusterCalculator calc(table);
  CMassSpectrum triple;
  int32_t peaks = 0;
  ASSERT_TRUE(calc.ComputeCharged("C6H12O6", "H", 3, 0, true, 0.2, triple, false, peaks));
  ASSERT_GE(triple.GetCount(), 3);
  const double* pm = triple.Masses();
  const float* pi = triple.Intensities();
  // Confirms that the overlap exists. With a spacing near 0.334, the second window starts about
  // 0.134 above pm[1], so a point at 0.17 above it lies in both windows.
  ASSERT_LT(pm[2] - 0.2, pm[1] + 0.17);
  // The intensity of 1000 is far more than the share taken, so the point survives and its
  // remainder can be measured.
  CMassSpectrum s = MakeSpectrum({{pm[0], 100}, {pm[1] + 0.17, 1000}});
  CDeisotoper d(table);
  ASSERT_TRUE(d.DeisotopeExactFormula("H", "C6H12O6", 3, s, 0.2, false));
  const double share = 100.0 / pi[0] * pi[1];
  const Points got = PointsOf(s);
  ASSERT_EQ(got.size(), 2u);
  EXPECT_NEAR(got[0].second, 100 + share, 1e-3);
  // One share has gone, that of the first isotope. A second deduction for the overlapping window
  // would leave less than this.
  EXPECT_NEAR(got[1].second, 1000 - share, 1e-3);
}

}  // namespace
