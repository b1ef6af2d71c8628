#include <gtest/gtest.h>

#include "toolkit/core/CClusterCalculator.h"
#include "toolkit/core/CElementIO.h"
#include "toolkit/spectrum/CDeisotoper.h"
#include "toolkit/spectrum/tests/SpectrumTestUtil.h"
#include "toolkit/tests/TestTables.h"

namespace {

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
  const double share = 100.0 / pattern.Intensities()[0] * pattern.Intensities()[1];
  CDeisotoper d(table);
  struct Case {
    const char* what;
    float isotope;
    Points want;
  } cases[] = {
      {"isotope above its share keeps the excess", static_cast<float>(share + 5),
       {{m0, static_cast<float>(100 + share)}, {m1, 5}}},
      {"isotope holding exactly its share disappears", static_cast<float>(share),
       {{m0, static_cast<float>(100 + share)}}},
  };
  for (const Case& c : cases) {
    CMassSpectrum s = MakeSpectrum({{m0, 100}, {m1, c.isotope}});
    ASSERT_TRUE(d.DeisotopeGeneric("", "C6H12O6", 1, s, 0.02, false)) << c.what;
    const Points got = PointsOf(s);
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
  EXPECT_TRUE(d.DeisotopeGeneric("", "C6H12O6", 1, empty, 0.02, false));
}

}  // namespace
