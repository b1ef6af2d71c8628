// The chemistry kernels whose work grows with a mass or a formula refuse inputs beyond any molecule at once,
// and the deisotoper passes such points over while it still folds the ones it can model.
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "toolkit/core/CClusterCalculator.h"
#include "toolkit/core/CCompositionSearch.h"
#include "toolkit/core/CElementIO.h"
#include "toolkit/core/KernelLimits.h"
#include "toolkit/spectrum/CDeisotoper.h"
#include "toolkit/spectrum/tests/SpectrumTestUtil.h"
#include "toolkit/tests/TestTables.h"

namespace {

class KernelLimits : public ::testing::Test {
 protected:
  void SetUp() override { LoadShippedTable(table, false); }

  bool Cluster(const std::string& formula, const std::string& adduct = "", int32_t charge = 0) {
    CClusterCalculator calc(table);
    CMassSpectrum s;
    int32_t peaks = -1;
    const bool ok = calc.ComputeCharged(formula, adduct, charge, 0, true, 1.0, s, false, peaks);
    EXPECT_EQ(ok, peaks > 0) << formula;
    return ok;
  }
  bool Composition(double mass, int32_t charge) {
    CCompositionParameters p;
    p.mass = mass;
    p.tolerance = 0.01;
    p.chargeState = charge;
    p.SetElement("C", 0, 1000000);
    p.SetElement("H", 0, 1000000);
    CCompositionSearch search;
    std::vector<CCompositionResult> results;
    const bool ok = search.Compute(table, p, results, nullptr, nullptr);
    if (!ok) {
      EXPECT_EQ(search.Tries(), 0) << mass;  // refused before the first candidate
    }
    return ok;
  }

  CElementIO table;
};

TEST_F(KernelLimits, InputsBeyondAnyMoleculeAreRefusedAndTheLargestRealOnesKept) {
  using ztlimits::kMaxModelMass;
  struct Case {
    const char* what;
    std::function<bool()> run;
    bool accepted;
  } cases[] = {
      {"pattern of a million atoms", [&] { return Cluster("C1000000"); }, true},
      {"pattern of one atom more", [&] { return Cluster("C1000001"); }, false},
      {"atoms counted over all symbols", [&] { return Cluster("C600000H400001"); }, false},
      {"the adduct's atoms count too", [&] { return Cluster("C1000000", "H", 1); }, false},
      {"the averagine formula of the miscalibrated spectrum", [&] { return Cluster("C23000000H36000000"); }, false},
      {"composition at the mass limit", [&] { return Composition(kMaxModelMass, 0); }, true},
      {"composition just above it", [&] { return Composition(kMaxModelMass + 1, 0); }, false},
      {"composition of a charged ion above it", [&] { return Composition(kMaxModelMass / 2 + 1, 2); }, false},
      {"composition at 4e8 Da", [&] { return Composition(4e8, 1); }, false},
  };
  for (const Case& c : cases) EXPECT_EQ(c.run(), c.accepted) << c.what;
}

// A point whose building-block formula would lie beyond the mass limit keeps its intensity; the points below
// are folded as before, by both variants that scale a formula to each point.
TEST_F(KernelLimits, DeisotopingPassesOverPointsBeyondTheMassLimit) {
  CClusterCalculator calc(table);
  CMassSpectrum pattern;
  int32_t peaks = 0;
  ASSERT_TRUE(calc.ComputeCharged("C6H12O6", "", 1, 0, true, 0.02, pattern, false, peaks));
  ASSERT_GE(peaks, 2);
  const double m0 = pattern.Masses()[0], m1 = pattern.Masses()[1];
  const float share = 100.0f / pattern.Intensities()[0] * pattern.Intensities()[1];
  // Two points one isotope spacing apart just beyond the limit: were they modelled, the first would take a share
  // of the second.
  const double far = ztlimits::kMaxModelMass * 2;
  const Points input = {{m0, 100}, {m1, share + 5}, {far, 100}, {far + 1.00336, 80}};
  CDeisotoper d(table);
  struct Variant {
    const char* what;
    std::function<bool(CMassSpectrum&)> run;
  } variants[] = {
      {"generic", [&](CMassSpectrum& s) { return d.DeisotopeGeneric("", "C6H12O6", 1, s, 0.02, false); }},
      {"model", [&](CMassSpectrum& s) { return d.DeisotopeModel("", "C6H12O6", 1, s, true, 0.02, true, 0.02); }},
  };
  for (const Variant& v : variants) {
    CMassSpectrum s = MakeSpectrum(input);
    ASSERT_TRUE(v.run(s)) << v.what;
    const Points got = PointsOf(s);
    ASSERT_EQ(got.size(), 4u) << v.what;
    EXPECT_NEAR(got[0].second, 100 + share, 0.5) << v.what;
    EXPECT_NEAR(got[1].second, 5, 0.5) << v.what;
    EXPECT_EQ(got[2], input[2]) << v.what;
    EXPECT_EQ(got[3], input[3]) << v.what;
  }
}

}  // namespace
