/*
 * Tests peak detection on synthetic traces, both through the list, which applies its segments'
 * settings, and directly on a table. Profile data go through a filter kernel and centroided data
 * take each point as a stick; isotope processing then assigns charges and flags. Further tests
 * cover repeated scans into one table, limits on widths and counts, and traces with missing or
 * infinite values. Detection adds to the table it is given, so tests that compare results use a
 * fresh table for each run.
 */
#include "peakutil/VXPeakTable.h"
#include "peakutil/VXPeakTableList.h"
#include "peakutil/tests/TestData.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>
#include <utility>

using peaktest::MakeTrace;
using peaktest::Trace;

namespace {
// A list with one table and one whole-trace segment of the given filter width and relative threshold.
VXPeakTableList OneSegmentList(int width, double relThreshold) {
  VXPeakTableList list;
  list.AddPeakTableToList();
  list.AddDetectionSetting(-1);
  // Range bounds of 0 and 0 stand for the whole trace. The absolute threshold is 0, so the
  // relative one, a percentage of the base value, does the work.
  list.SetDetectionSetting(0, 0, 0, relThreshold, 0, 0, width, 1, 0, 1.0, 3, 10000, 1, 0, 1, 50.0, 6, 40, 0.05, 0.99);
  return list;
}

// The trace must not be empty, since the result of max_element is dereferenced.
double MaxY(const Trace& t) { return *std::max_element(t.y.begin(), t.y.end()); }

// Runs the profile kernel over the whole trace with common settings.
int32_t Profile(VXPeakTable& table, const Trace& t, int width, double threshold, int massProcessing, int last) {
  // A last value of 0 means more segments follow, which holds back the post-processing.
  return table.FindPeaks(t.x.data(), t.y.data(), t.n(), 1.0, threshold, 0, width, 1, 0.0, 3, 10000, 0.0, 50.0, 1,
                         massProcessing, 6, 40, 0.05, 0.99, last, 0.0, 0.0, 0);
}
}  // namespace

TEST(ProfileKernel, ThreeNoisyGaussiansGiveThreePeaksAtTheirApexes) {
  const double centres[] = {500, 1000, 1500};
  for (unsigned seed : {1u, 2u, 3u}) {
    const Trace t = MakeTrace(2000, 0.0, 1.0, {{500, 1000, 8}, {1000, 800, 8}, {1500, 600, 8}}, 5.0, seed);
    VXPeakTableList list = OneSegmentList(15, 10.0);
    // The threshold is 10 percent of the maximum, about 100, which is far above noise of 5 and far
    // below the smallest peak of 600.
    ASSERT_EQ(list.FindPeaks(t.x.data(), t.y.data(), t.n(), MaxY(t), 1.0, 0), 3) << seed;
    const VXPeakTable* table = list.GetPeakTableFromList(0);
    for (int i = 0; i < 3; ++i) {
      const VXPeakTableElement* p = table->GetPeak(i);
      EXPECT_NEAR(p->apexX, centres[i], 2.0) << seed;
      EXPECT_LT(p->leftIndex, p->apexIndex);
      EXPECT_GT(p->rightIndex, p->apexIndex);
      EXPECT_GT(p->area, 0.0);
    }
    EXPECT_EQ(list.SettingsChanged(), 0);
  }
}

TEST(ProfileKernel, IsolatedPeakHasBoundsOnBothSidesAndARiseAtIndexZeroIsDropped) {
  const Trace t = MakeTrace(200, 0.0, 1.0, {{100, 50, 4}});
  VXPeakTable table;
  ASSERT_EQ(Profile(table, t, 3, 5.0, 0, 1), 1);
  const VXPeakTableElement* p = table.GetPeak(0);
  EXPECT_EQ(p->apexIndex, 100u);
  EXPECT_LT(p->leftIndex, 100u);
  EXPECT_GT(p->rightIndex, 100u);
  EXPECT_EQ(table.GetSortMethod(), 0);

  Trace falling;
  for (int i = 0; i < 100; ++i) {
    falling.x.push_back(i);
    // The signal starts at its maximum and falls to 0 by index 10, so the peak would have no left
    // side.
    falling.y.push_back(i < 10 ? 100.0 - 10.0 * i : 0.0);
  }
  VXPeakTable none;
  EXPECT_EQ(Profile(none, falling, 3, 5.0, 0, 1), 0);
}

TEST(ProfileKernel, PostProcessingRunsOnlyOnTheLastSegment) {
  const Trace t = MakeTrace(400, 0.0, 0.01, {{1.0, 100, 0.05}, {3.0, 100, 0.05}});
  VXPeakTable notLast;
  ASSERT_EQ(Profile(notLast, t, 5, 10.0, 1, 0), 2);
  // Mass processing was requested, but without the last segment the centroid stays 0 and the peak
  // carries no flag beyond being new.
  EXPECT_EQ(notLast.GetPeak(0)->centroidX, 0.0);
  EXPECT_EQ(notLast.GetPeak(0)->flags, VX_PEAK_NEW);
  VXPeakTable last;
  ASSERT_EQ(Profile(last, t, 5, 10.0, 1, 1), 2);
  EXPECT_NEAR(last.GetPeak(0)->centroidX, 1.0, 0.005);
  // A peak that belongs to no cluster counts as its own monoisotopic and most intense member, with
  // charge 0.
  EXPECT_EQ(last.GetPeak(1)->flags, VX_PEAK_NEW | VX_PEAK_MONOISOTOPIC | VX_PEAK_MOST_INTENSE);
  EXPECT_EQ(last.GetPeak(1)->charge, 0);
}

TEST(IsotopeProcessing, ClusterGetsChargeOneAndTheMonoisotopicAndMostIntenseFlags) {
  // The first three masses are 1.007825 apart, the spacing of charge 1; the fourth is too far away
  // to belong to them.
  const double x[] = {1000.0, 1001.007825, 1002.01565, 1010.0};
  const double y[] = {100.0, 60.0, 30.0, 50.0};
  VXPeakTable table;
  ASSERT_EQ(table.BuildCentroidPeakTable(x, y, 4, 1.0, 6, 40, 0.05, 0.99, 1, 0.0, 0.0), 4);
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(table.GetPeak(i)->charge, 1) << i;
    EXPECT_TRUE(table.GetPeak(i)->flags & VX_PEAK_IN_CLUSTER) << i;
    EXPECT_EQ(table.GetPeak(i)->area, table.GetPeak(i)->apexY);  // centroided: area = height
  }
  EXPECT_EQ(table.GetPeak(0)->flags & (VX_PEAK_MONOISOTOPIC | VX_PEAK_MOST_INTENSE),
            VX_PEAK_MONOISOTOPIC | VX_PEAK_MOST_INTENSE);
  EXPECT_FALSE(table.GetPeak(1)->flags & (VX_PEAK_MONOISOTOPIC | VX_PEAK_MOST_INTENSE));
  const VXPeakTableElement* lone = table.GetPeak(3);
  EXPECT_EQ(lone->charge, 0);
  EXPECT_EQ(lone->flags, VX_PEAK_NEW | VX_PEAK_MONOISOTOPIC | VX_PEAK_MOST_INTENSE);

  // The most intense member in the middle: the lowest mass is still the monoisotopic one.
  const double y2[] = {60.0, 100.0, 30.0, 50.0};
  VXPeakTable middle;
  middle.BuildCentroidPeakTable(x, y2, 4, 1.0, 6, 40, 0.05, 0.99, 1, 0.0, 0.0);
  EXPECT_TRUE(middle.GetPeak(0)->flags & VX_PEAK_MONOISOTOPIC);
  EXPECT_TRUE(middle.GetPeak(1)->flags & VX_PEAK_MOST_INTENSE);
  EXPECT_EQ(middle.GetPeak(2)->charge, 1);
}

TEST(IsotopeProcessing, ProfileClusterWithMassProcessingThroughTheDriver) {
  const Trace t =
      MakeTrace(10000, 995.0, 0.002, {{1000.0, 1000, 0.02}, {1001.007825, 600, 0.02}, {1002.01565, 300, 0.02}});
  // The step is 0.002 and the peaks have a standard deviation of 0.02, so each one spans many
  // samples and is well separated from the next.
  VXPeakTableList list = OneSegmentList(7, 5.0);
  list.SetMassProcessing(1);
  ASSERT_EQ(list.FindPeaks(t.x.data(), t.y.data(), t.n(), MaxY(t), 1.0, -1), 3);
  const VXPeakTable* table = list.GetPeakTableFromList(-1);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(table->GetPeak(i)->charge, 1);
  EXPECT_NEAR(table->GetPeak(1)->centroidX, 1001.007825, 0.002);
  EXPECT_TRUE(table->GetPeak(0)->flags & VX_PEAK_MONOISOTOPIC);
  EXPECT_TRUE(table->GetPeak(0)->flags & VX_PEAK_MOST_INTENSE);
}

TEST(IsotopeProcessing, ChargeAndIsotopeCountsBeyondTheLimitsActAsTheLimits) {
  // A charge-2 cluster and a lone peak; asking for two billion charges or isotopes must neither hang nor differ.
  const double x[] = {1000.0, 1000.5039125, 1001.007825, 1010.0};
  const double y[] = {100.0, 60.0, 30.0, 50.0};
  auto run = [&](int maxCharge, int maxIsotopes) {
    auto table = std::make_unique<VXPeakTable>();
    table->BuildCentroidPeakTable(x, y, 4, 1.0, maxCharge, maxIsotopes, 0.05, 0.99, 1, 0.0, 0.0);
    return table;
  };
  // The reference run. The charge check makes sure a real cluster was found before the others are
  // compared with it.
  const auto limits = run(6, 40);
  for (int i = 0; i < 3; ++i) ASSERT_EQ(limits->GetPeak(i)->charge, 2) << i;
  for (auto [charge, isotopes] :
       {std::pair{2000000000, 40}, std::pair{6, 2000000000}, std::pair{INT32_MAX, INT32_MAX}}) {
    const auto table = run(charge, isotopes);
    ASSERT_EQ(table->GetNumPeaks(), 4);
    for (int i = 0; i < 4; ++i) {
      EXPECT_EQ(table->GetPeak(i)->charge, limits->GetPeak(i)->charge) << charge << " " << isotopes;
      EXPECT_EQ(table->GetPeak(i)->flags, limits->GetPeak(i)->flags) << charge << " " << isotopes;
    }
  }
}

TEST(ProfileKernel, FilterWidthsBeyondTheWidestActAsTheWidest) {
  const Trace t = MakeTrace(14000, 0.0, 1.0, {{3500, 1000, 700}, {10000, 800, 700}});
  VXPeakTable widest, wider;
  // At least one peak is required, or two empty tables would pass as equal.
  ASSERT_GT(Profile(widest, t, 2001, 10.0, 0, 1), 0);
  ASSERT_EQ(Profile(wider, t, 9001, 10.0, 0, 1), widest.GetNumPeaks());
  for (int i = 0; i < widest.GetNumPeaks(); ++i) {
    EXPECT_EQ(wider.GetPeak(i)->apexIndex, widest.GetPeak(i)->apexIndex);
    EXPECT_EQ(wider.GetPeak(i)->leftIndex, widest.GetPeak(i)->leftIndex);
    EXPECT_EQ(wider.GetPeak(i)->rightIndex, widest.GetPeak(i)->rightIndex);
    EXPECT_EQ(wider.GetPeak(i)->area, widest.GetPeak(i)->area);
  }
}

TEST(ProfileKernel, PeaksFoundAgainReplaceTheirEarlierCopies) {
  const Trace t =
      MakeTrace(2000, 0.0, 1.0, {{400, 500, 6}, {700, 400, 6}, {1000, 450, 6}, {1300, 300, 6}, {1700, 200, 6}});
  // The area scale tells the copies of a scan apart.
  auto scan = [&](VXPeakTable& table, double scale, double x1, double x2) {
    return table.FindPeaks(t.x.data(), t.y.data(), t.n(), scale, 20.0, 0, 7, 1, 0.0, 3, 10000, 0.0, 50.0, 1, 0, 6, 40,
                           0.05, 0.99, 0, x1, x2, 0);
  };
  // The same scan twice keeps one copy of each peak.
  VXPeakTable twice;
  scan(twice, 1.0, 0, 0);
  // The second scan returns the table's total, 5, not 10, because its peaks replace those from the
  // first.
  ASSERT_EQ(scan(twice, 1.0, 0, 0), 5);

  // Overlapping ranges in either order: every peak once, in x order, the overlap's peak from the later scan.
  VXPeakTable onlyA, onlyB;
  // The first range holds the peaks at 400, 700 and 1000, the second those at 1000, 1300 and 1700.
  // They share just the one at 1000, so together they must give five.
  scan(onlyA, 1.0, 0.0, 1150.0);
  scan(onlyB, 2.0, 850.0, 1999.0);
  // Finds a peak by its exact apex position, which works because apexes lie on whole-number
  // samples here; returns null when there is none.
  auto copyOf = [](const VXPeakTable& t, double apex) {
    for (int i = 0; i < t.GetNumPeaks(); ++i)
      if (t.GetPeak(i)->apexX == apex) return t.GetPeak(i);
    return static_cast<VXPeakTableElement*>(nullptr);
  };
  const VXPeakTableElement* fromA = copyOf(onlyA, 1000.0);
  const VXPeakTableElement* fromB = copyOf(onlyB, 1000.0);
  ASSERT_TRUE(fromA && fromB);
  for (bool aFirst : {true, false}) {
    VXPeakTable table;
    scan(table, aFirst ? 1.0 : 2.0, aFirst ? 0.0 : 850.0, aFirst ? 1150.0 : 1999.0);
    scan(table, aFirst ? 2.0 : 1.0, aFirst ? 850.0 : 0.0, aFirst ? 1999.0 : 1150.0);
    ASSERT_EQ(table.GetNumPeaks(), 5) << aFirst;
    EXPECT_EQ(table.GetSortMethod(), 0);
    for (int i = 1; i < 5; ++i) EXPECT_LT(table.GetPeak(i - 1)->apexX, table.GetPeak(i)->apexX) << aFirst;
    // The area carries the scale of the scan that wrote it, 1 or 2, and must match the scan run
    // last.
    EXPECT_EQ(copyOf(table, 1000.0)->area, (aFirst ? fromB : fromA)->area) << aFirst;
  }
}

TEST(CentroidedData, EveryPointAtOrAboveTheThresholdIsAPeakWithAreaEqualHeight) {
  const double x[] = {100, 200, 300, 400, 500};
  const double y[] = {5, 1000, 0.5, 20, 10};
  VXPeakTableList list = OneSegmentList(3, 1.0);
  list.SetMassProcessing(1);
  list.SetCentroidSpecData(1);
  // Threshold: 1 % of the base value, and the area threshold (1 % of the base value) too.
  ASSERT_EQ(list.FindPeaks(x, y, 5, 1000.0, 1.0, 0), 3);
  const VXPeakTable* table = list.GetPeakTableFromList(0);
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(table->GetPeak(i)->area, table->GetPeak(i)->apexY);
    EXPECT_EQ(table->GetPeak(i)->centroidX, table->GetPeak(i)->apexX);
  }
  EXPECT_EQ(table->GetPeak(0)->apexX, 200.0);
  EXPECT_EQ(table->GetPeak(2)->apexX, 500.0);
}

TEST(DivisorKernel, FindsMaximaAndCentroidsThem) {
  const Trace t = MakeTrace(3000, 0.0, 1.0, {{800, 500, 6}, {2000, 400, 6}});
  VXPeakTableList list;
  list.AddPeakTableToList();
  list.AddDetectionSetting(-1);
  // This shorter overload takes no filter width or increment and selects the other detection
  // method for the segment.
  list.SetDetectionSetting(0, 0.0, 0.0, 10.0, 50.0, 40.0, 1, 6, 40, 0.05, 0.99);
  const int32_t count = list.FindPeaks(t.x.data(), t.y.data(), t.n(), MaxY(t), 1.0, 0);
  ASSERT_EQ(count, 2);
  const VXPeakTable* table = list.GetPeakTableFromList(0);
  EXPECT_NEAR(table->GetPeak(0)->centroidX, 800.0, 0.5);
  EXPECT_NEAR(table->GetPeak(1)->centroidX, 2000.0, 0.5);
  EXPECT_GT(table->GetPeak(0)->area, 0.0);
}

// A stick at a missing position (NaN) is listed after the sticks that have one, whatever the order it came in.
TEST(BadTraces, AStickAtAMissingPositionIsListedLast) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  // NaN compares false with everything, so sorting with a plain less-than would have no valid
  // order. 300 comes before 200 to make the sort do some work.
  const double x[] = {100.0, nan, 300.0, 200.0}, y[] = {50.0, 60.0, 70.0, 80.0};
  VXPeakTable table;
  ASSERT_EQ(table.BuildCentroidPeakTable(x, y, 4, 1.0, 6, 40, 0.05, 0.99, 0, 0.0, 0.0), 4);
  EXPECT_EQ(table.GetPeak(0)->apexX, 100.0);
  EXPECT_EQ(table.GetPeak(1)->apexX, 200.0);
  EXPECT_EQ(table.GetPeak(2)->apexX, 300.0);
  EXPECT_TRUE(std::isnan(table.GetPeak(3)->apexX));
}

TEST(BadTraces, NeverCrashOrHang) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  const Trace good = MakeTrace(500, 0.0, 1.0, {{250, 100, 5}}, 1.0, 4);
  std::vector<Trace> traces;
  traces.push_back(Trace{{1.0}, {5.0}});
  traces.push_back(MakeTrace(500, 0.0, 1.0, {}));  // all zero
  Trace descending = good;
  std::reverse(descending.x.begin(), descending.x.end());
  traces.push_back(descending);
  Trace withNan = good;
  for (size_t i = 100; i < 300; i += 7) withNan.y[i] = nan;
  traces.push_back(withNan);
  Trace withInf = good;
  // The infinity sits on the apex of the peak and its negative counterpart lies on the falling
  // side.
  withInf.y[250] = inf;
  withInf.y[260] = -inf;
  traces.push_back(withInf);
  for (const Trace& t : traces) {
    // Mode 0 is plain detection, mode 1 adds mass processing and the Gaussian fit, and mode 2
    // treats the points as centroided with mass processing and automatic signal-to-noise.
    for (int mode = 0; mode < 3; ++mode) {
      VXPeakTableList list = OneSegmentList(5, 10.0);
      list.AddDetectionSetting(-1);  // overlapping segments
      list.SetDetectionRange(1, 100.0, 400.0);
      list.AddDetectionSetting(-1);
      list.SetDetectionRange(2, 300.0, 300.0);  // an empty range
      list.SetMassProcessing(mode >= 1);
      list.SetGaussFit(mode == 1);
      list.SetAutoSNCalcOn(mode == 2);
      list.SetCentroidSpecData(mode == 2);
      // A fixed base value of 100 is passed because the maximum of a trace with NaN or infinity is
      // no usable reference.
      const int32_t count = list.FindPeaks(t.x.data(), t.y.data(), t.n(), 100.0, 1.0, 0);
      EXPECT_GE(count, 0);
    }
  }
  VXPeakTableList list = OneSegmentList(5, 10.0);
  EXPECT_EQ(list.FindPeaks(good.x.data(), good.y.data(), 0, 100.0, 1.0, 0), -2);
  // The list holds one table, so index 3 is refused with the same code as an empty trace.
  EXPECT_EQ(list.FindPeaks(good.x.data(), good.y.data(), good.n(), 100.0, 1.0, 3), -2);
  VXPeakTable table;
  // Called directly, the table reports an empty trace as -1, where the list above returns -2.
  EXPECT_EQ(Profile(table, Trace{}, 3, 1.0, 0, 1), -1);
  // A zero increment would never move the window.
  EXPECT_GE(table.FindPeaks(good.x.data(), good.y.data(), good.n(), 1.0, 10.0, 0, 5, 0, 0.0, 3, 10000, 0.0, 50.0, 1, 0,
                            6, 40, 0.05, 0.99, 1, 0.0, 0.0, 0),
            1);
}
