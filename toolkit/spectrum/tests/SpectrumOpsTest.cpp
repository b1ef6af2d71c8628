/*
 * Exercises the spectrum operations on small spectra with hand-computed results: arithmetic on two
 * spectra, merging, intensity and mass transforms, sorting, reduction, averages, gap filling and
 * thresholds. They work in place on the last spectrum passed, except for the averages, which fill
 * a result structure. The two-spectrum operations read the first spectrum and leave their result
 * in the second. Several operations return the number of points left, others whether the input was
 * accepted, so the tests check the return value together with the points.
 */
#include <cmath>
#include <limits>

#include <gtest/gtest.h>

#include "toolkit/spectrum/CSpectrumOps.h"
#include "toolkit/spectrum/tests/SpectrumTestUtil.h"

namespace {

// Normalising and scaling put this value where an intensity would be 0, so a point never ends up
// with a plain zero.
constexpr float kMin = CSpectrumOps::kFloatMin;

// One row of the arithmetic table. The second spectrum is both input and output of the operation,
// and want holds what it must contain afterwards.
struct TwoSpectraCase {
  const char* what;
  int32_t (*op)(bool, double, const CMassSpectrum&, CMassSpectrum&);
  double tolerance;
  Points s1, s2;
  Points want;
  bool inDa = true;  // false: the tolerance is in ppm of each point's mass
};

TEST(SpectrumOps, CentroidArithmetic) {
  const TwoSpectraCase cases[] = {
      {"add sums coinciding peaks", CSpectrumOps::AddSpectra, 0.01, {{500.0, 3}}, {{500.0, 4}}, {{500.0, 7}}},
      {"add merges close peaks to their centroid",
       CSpectrumOps::AddSpectra,
       0.01,
       {{500.0, 1}},
       {{500.004, 1}},
       {{500.002, 2}}},
      {"add interleaves distant peaks",
       CSpectrumOps::AddSpectra,
       0.01,
       {{100, 1}, {300, 3}},
       {{200, 2}},
       {{100, 1}, {200, 2}, {300, 3}}},
      {"and keeps a point within the window",
       CSpectrumOps::AndSpectra,
       0.1,
       {{100.0, 1}},
       {{100.05, 5}, {200, 1}},
       {{100.05, 5}}},
      {"and drops it outside a narrower window", CSpectrumOps::AndSpectra, 0.01, {{100.0, 1}}, {{100.05, 5}}, {}},
      // 10 ppm: +-0.01 at 1000.005 reaches 1000; +-0.02 at 2000.03 does not reach down to 2000.
      {"and in ppm keeps only points within their own window",
       CSpectrumOps::AndSpectra,
       10,
       {{1000.0, 1}, {2000.0, 1}},
       {{1000.005, 5}, {1500, 2}, {2000.03, 3}},
       {{1000.005, 5}},
       false},
      {"subtract removes a centroid point that reaches 0",
       CSpectrumOps::SubtractSpectra,
       0.1,
       {{100, 5}, {200, 1}},
       {{100, 5}, {200, 3}},
       {{200, 2}}},
      {"not removes every matched point",
       CSpectrumOps::NotSpectra,
       0.1,
       {{100, 1}},
       {{100.02, 50}, {150, 1}},
       {{150, 1}}},
  };
  for (const auto& c : cases) {
    const CMassSpectrum s1 = MakeSpectrum(c.s1);
    CMassSpectrum s2 = MakeSpectrum(c.s2);
    EXPECT_EQ(c.op(c.inDa, c.tolerance, s1, s2), static_cast<int32_t>(c.want.size())) << c.what;
    const Points got = PointsOf(s2);
    ASSERT_EQ(got.size(), c.want.size()) << c.what;
    for (size_t i = 0; i < got.size(); ++i) {
      EXPECT_NEAR(got[i].first, c.want[i].first, 1e-9) << c.what;
      EXPECT_FLOAT_EQ(got[i].second, c.want[i].second) << c.what;
    }
    EXPECT_EQ(PointsOf(s1), c.s1) << c.what << ": the first spectrum stays";
  }
}

TEST(SpectrumOps, MixedCentroidAndProfileAreRefused) {
  const CMassSpectrum centroid = MakeSpectrum({{100, 1}});
  CMassSpectrum profile = MakeSpectrum({{100, 1}, {100.1, 1}}, false);
  // A refusal returns 0, which an empty result would return too, so the unchanged count of 2 is
  // what proves that the target was not touched.
  EXPECT_EQ(CSpectrumOps::AddSpectra(true, 0.1, centroid, profile), 0);
  EXPECT_EQ(CSpectrumOps::AndSpectra(true, 0.1, centroid, profile), 0);
  EXPECT_EQ(profile.GetCount(), 2);
}

TEST(SpectrumOps, ProfileArithmetic) {
  // Subtract on profiles floors at 0 and keeps the point.
  CMassSpectrum s2 = MakeSpectrum({{100.0, 2}, {100.1, 9}, {100.2, 3}}, false);
  // 2 - 5 is floored to 0 and 9 - 1 gives 8, while 100.2 has no partner and stays. On a centroid
  // spectrum the point that reached 0 would have been removed.
  EXPECT_EQ(CSpectrumOps::SubtractSpectra(true, 0.01, MakeSpectrum({{100.0, 5}, {100.1, 1}}, false), s2), 3);
  EXPECT_EQ(PointsOf(s2), (Points{{100.0, 0}, {100.1, 8}, {100.2, 3}}));
  // Add on profiles splits each point of s1 between the two points of s2 that bracket it.
  CMassSpectrum sum = MakeSpectrum({{100.0, 1}, {100.1, 1}, {100.2, 1}}, false);
  // 100.025 lies a quarter of the way from 100.0 to 100.1, so three quarters of its 4 go to the
  // left point, 1 + 3 = 4, and one quarter to the right, 1 + 1 = 2. The point at 300 has no
  // bracketing pair and adds nothing.
  EXPECT_EQ(CSpectrumOps::AddSpectra(true, 0.01, MakeSpectrum({{100.025, 4}, {300, 7}}, false), sum), 3);
  const Points got = PointsOf(sum);
  EXPECT_FLOAT_EQ(got[0].second, 4.0f);
  EXPECT_FLOAT_EQ(got[1].second, 2.0f);
  EXPECT_FLOAT_EQ(got[2].second, 1.0f);
}

TEST(SpectrumOps, MergeInPpmUsesTheRunningCentroid) {
  CMassSpectrum joined = MakeSpectrum({{1000.000, 1}, {1000.004, 1}});
  // 10 ppm at 1000 is a window of 0.01 in total, 0.005 to either side: a distance of 0.004 joins
  // and 0.006 does not.
  EXPECT_EQ(CSpectrumOps::MergePoints(false, 10, joined), 1);
  CMassSpectrum apart = MakeSpectrum({{1000.000, 1}, {1000.006, 1}});
  EXPECT_EQ(CSpectrumOps::MergePoints(false, 10, apart), 2);
  // Groups whose intensity does not sum above 0 are dropped; a negative leader cancelled exactly never
  // divides by zero.
  CMassSpectrum odd = MakeSpectrum({{10, -1}, {10.1, 1}, {10.2, 2}, {50, 0}});
  // The running sum is -1 + 1 = 0 after the second point, where a weighted mean has no divisor.
  // The third point brings it to 2 and the group survives, while the lone point of intensity 0 is
  // dropped.
  EXPECT_EQ(CSpectrumOps::MergePoints(true, 1, odd), 1);
  EXPECT_TRUE(std::isfinite(odd.Masses()[0]));
  EXPECT_FLOAT_EQ(odd.Intensities()[0], 2);
  // A negative running sum still weighs in: 10 (-5) and 10.1 (3) give 9.85 (-2), then 10.2 (10) gives 10.2875.
  CMassSpectrum negative = MakeSpectrum({{10, -5}, {10.1, 3}, {10.2, 10}});
  EXPECT_EQ(CSpectrumOps::MergePoints(true, 1, negative), 1);
  EXPECT_NEAR(negative.Masses()[0], 10.2875, 1e-9);
  EXPECT_FLOAT_EQ(negative.Intensities()[0], 8);
}

TEST(SpectrumOps, IntensityTransforms) {
  CMassSpectrum s = MakeSpectrum({{1, 0}, {2, 5}, {3, 10}});
  // The largest intensity, 10, becomes 100, so 5 becomes 50.
  ASSERT_TRUE(CSpectrumOps::NormalizeSpectrum(100, s));
  EXPECT_EQ(PointsOf(s), (Points{{1, kMin}, {2, 50}, {3, 100}}));
  EXPECT_FALSE(CSpectrumOps::NormalizeSpectrum(0, s));
  EXPECT_FALSE(CSpectrumOps::ScaleSpectrum(-1, s));
  // A factor of 0 is accepted, unlike a negative one, and brings each intensity down to the
  // minimum.
  ASSERT_TRUE(CSpectrumOps::ScaleSpectrum(0, s));
  for (const auto& p : PointsOf(s)) EXPECT_EQ(p.second, kMin);
  CMassSpectrum w = MakeSpectrum({{4, 2}});
  ASSERT_TRUE(CSpectrumOps::MassWeight(w));
  EXPECT_EQ(w.Intensities()[0], 8);
  CMassSpectrum empty;
  EXPECT_FALSE(CSpectrumOps::NormalizeSpectrum(100, empty));
}

TEST(SpectrumOps, MassAxisTransforms) {
  CMassSpectrum loss = MakeSpectrum({{100, 1}, {200, 2}, {300, 3}, {400, 4}});
  // Each mass becomes 300 minus itself. 300 would give a loss of 0 and 400 a negative one, so both
  // go, and the remaining two swap places to keep the masses ascending.
  ASSERT_TRUE(CSpectrumOps::ConvertToLoss(300, loss));
  EXPECT_EQ(PointsOf(loss), (Points{{100, 2}, {200, 1}}));
  CMassSpectrum off = MakeSpectrum({{1, 1}, {5, 2}, {10, 3}});
  // Only masses from 0 to 6 are shifted: 1 would become -1 and is removed, 5 becomes 3, and 10 is
  // out of range and stays.
  ASSERT_TRUE(CSpectrumOps::OffsetMasses(-2, 0, 6, off));
  EXPECT_EQ(PointsOf(off), (Points{{3, 2}, {10, 3}}));
  CMassSpectrum scaled = MakeSpectrum({{1, 1}, {5, 2}, {10, 3}});
  ASSERT_TRUE(CSpectrumOps::ScaleMasses(3, 0, 4, scaled));  // 1 -> 3 stays first
  EXPECT_FALSE(CSpectrumOps::ScaleMasses(0, 0, 4, scaled));
  ASSERT_TRUE(CSpectrumOps::ScaleMasses(20, 0, 4, scaled));  // 3 -> 60 moves last
  EXPECT_EQ(PointsOf(scaled), (Points{{5, 2}, {10, 3}, {60, 1}}));
  CMassSpectrum logs = MakeSpectrum({{std::exp(1.0), 1}});
  CSpectrumOps::LinearToLog(logs);
  EXPECT_NEAR(logs.Masses()[0], 1.0, 1e-12);
  CSpectrumOps::LogToLinear(logs);
  EXPECT_NEAR(logs.Masses()[0], std::exp(1.0), 1e-12);
}

TEST(SpectrumOps, SortAndLargestPeaks) {
  CMassSpectrum s = MakeSpectrum({{100, 3}, {200, 9}, {300, 1}, {400, 5}});
  ASSERT_TRUE(CSpectrumOps::SortSpectrum(static_cast<int>(SpectrumSort::DescendingIntensity), s));
  EXPECT_EQ(PointsOf(s), (Points{{200, 9}, {400, 5}, {100, 3}, {300, 1}}));
  EXPECT_EQ(CSpectrumOps::KeepLargestPeaks(2, s), 2);
  EXPECT_EQ(PointsOf(s), (Points{{200, 9}, {400, 5}}));
  CMassSpectrum profile = MakeSpectrum({{1, 1}, {2, 2}}, false);
  EXPECT_EQ(CSpectrumOps::KeepLargestPeaks(1, profile), 0);
  // Asking for more peaks than there are is no error, and the count returned is the number
  // actually present.
  EXPECT_EQ(CSpectrumOps::KeepLargestPeaks(5, s), 2);
}

TEST(SpectrumOps, ReduceKeepsTheLargestPointsOfEachWindow) {
  CMassSpectrum s = MakeSpectrum({{100, 5}, {105, 9}, {112, 3}});
  EXPECT_EQ(CSpectrumOps::ReduceByWindow(false, 1, 10, s), 1);
  EXPECT_EQ(PointsOf(s), (Points{{105, 9}}));
  CMassSpectrum none = MakeSpectrum({{100, 5}, {105, 9}});
  EXPECT_EQ(CSpectrumOps::ReduceByWindow(false, 0, 10, none), 0);
  // Mass weighting favours the heavier of two equal intensities.
  CMassSpectrum weighted = MakeSpectrum({{100, 5}, {104, 5}});
  // The weighted ranking compares 5 * 100 = 500 with 5 * 104 = 520.
  EXPECT_EQ(CSpectrumOps::ReduceByWindow(true, 1, 10, weighted), 1);
  EXPECT_EQ(weighted.Masses()[0], 104);
  // A NaN intensity cannot be ranked: it is the first to go, and the ranking of the others holds.
  const float nan = std::numeric_limits<float>::quiet_NaN();
  CMassSpectrum damaged = MakeSpectrum({{100, 5}, {101, nan}, {102, 9}, {103, nan}, {104, 7}});
  // A comparison with NaN is false both ways, so an ordinary comparison would leave the ranking
  // inconsistent and could let a weak point displace 9 or 7.
  EXPECT_EQ(CSpectrumOps::ReduceByWindow(false, 2, 10, damaged), 2);
  EXPECT_EQ(PointsOf(damaged), (Points{{102, 9}, {104, 7}}));
}

TEST(SpectrumOps, PolymerAverages) {
  PolymerAverages a;
  ASSERT_TRUE(CSpectrumOps::ComputePolymerAverages(MakeSpectrum({{1000, 1}, {2000, 1}}), true, 0, 0.5, a));
  EXPECT_DOUBLE_EQ(a.mn, 1500);
  // The weight average is the sum of mass squared times intensity over the sum of mass times
  // intensity: (1e6 + 4e6) / 3000, about 1666.7.
  EXPECT_DOUBLE_EQ(a.mw, 5e6 / 3000);
  EXPECT_DOUBLE_EQ(a.pd, a.mw / a.mn);
  EXPECT_EQ(a.dpn, 0);  // a repeat mass below 1 gives no degrees of polymerisation
  ASSERT_TRUE(CSpectrumOps::ComputePolymerAverages(MakeSpectrum({{1023, 1}, {2023, 1}}), true, 23, 100, a));
  // The number average is 1523. Without the end mass of 23 it is 1500, or 15 repeats of 100.
  EXPECT_DOUBLE_EQ(a.dpn, 15);
}

TEST(SpectrumOps, FillProfileGapsRestoresMissingZeros) {
  // Sampling 0.1 around two peaks, with the baseline between them reduced to its two ends.
  Points p;
  for (int i = 0; i < 30; ++i) p.emplace_back(100 + 0.1 * i, i == 29 ? 0.0f : 1.0f + static_cast<float>(i % 3));
  p.emplace_back(104.0, 0.0f);  // 102.9 -> 104.0: ten points left out
  for (int i = 1; i < 30; ++i) p.emplace_back(104 + 0.1 * i, 2.0f);
  CMassSpectrum s = MakeSpectrum(p, false);
  s.SetDescription("scan 12");
  s.GetPrecursor().msOrder = 2;
  // 30 points, the one at 104.0 and 29 more make 60, and the gap takes the ten missing ones from
  // 103.0 to 103.9.
  EXPECT_EQ(CSpectrumOps::FillProfileGaps(s), 70);
  EXPECT_FALSE(s.IsCentroid());
  // The filled profile is a new spectrum: no description, default precursor.
  EXPECT_EQ(s.Description(), "");
  EXPECT_EQ(s.GetPrecursor().msOrder, 1);
  for (int32_t i = 1; i < s.GetCount(); ++i) EXPECT_NEAR(s.Masses()[i] - s.Masses()[i - 1], 0.1, 1e-9) << i;
  // Nothing to fill: unchanged.
  CMassSpectrum dense = MakeSpectrum({{1, 1}, {2, 1}, {3, 1}}, false);
  EXPECT_EQ(CSpectrumOps::FillProfileGaps(dense), 3);
  // A point repeated at one mass gives no step and no runaway insertion.
  CMassSpectrum flat = MakeSpectrum({{5, 0}, {5, 0}, {5, 0}}, false);
  EXPECT_EQ(CSpectrumOps::FillProfileGaps(flat), 3);
}

TEST(SpectrumOps, ThresholdsRemoveWeakPoints) {
  CMassSpectrum s = MakeSpectrum({{1, 1}, {2, 10}, {3, 5}});
  // With the relative flag set, 50 means half of the largest intensity, a limit of 5. The point at
  // exactly 5 goes too, so the comparison is strict.
  ASSERT_TRUE(CSpectrumOps::KeepAboveThreshold(true, 50, s));
  EXPECT_EQ(PointsOf(s), (Points{{2, 10}}));
  CMassSpectrum z = MakeSpectrum({{1, 0}, {2, 1e-8f}, {3, std::numeric_limits<float>::quiet_NaN()}, {4, 1}});
  // The zero, the tiny value and the NaN are all removed, leaving only the point of intensity 1.
  EXPECT_EQ(CSpectrumOps::RemoveNearZero(z), 1);
}

}  // namespace
