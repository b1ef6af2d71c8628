/*
 * Checks a peak table list from three sides: the bookkeeping of its tables and detection segments,
 * the peak search driven by those segments, and the generation of default segments. The search
 * tests build a synthetic trace with known peak centres, give the list a table and at least one
 * segment, run FindPeaks and read the results from table 0. Tests of the change flag first clear
 * it with ForceSettingChange(0), because a new list already reports 1. In the table and segment
 * calls used here, index -1 stands for the last entry, or for appending when a segment is added.
 */
#include "peakutil/VXPeakTableList.h"
#include "peakutil/tests/TestData.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cfloat>
#include <iterator>

using peaktest::MakeTrace;
using peaktest::Trace;

// The only peak goes into table 1 of two, so a count of 1 for index -1 shows that it resolves to
// the last table. An index with no table behind it gives -1 as a count, a null peak or FALSE,
// depending on the call. Clearing a table keeps its place in the list, which is why deleting the
// last one afterwards still leaves one.
TEST(PeakTableList, NewListAndTableIndexing) {
  VXPeakTableList list;
  EXPECT_EQ(list.GetNumDetectionSettings(), 0);
  EXPECT_EQ(list.SettingsChanged(), 1);
  EXPECT_EQ(list.GetResolution(), 2000.0);
  EXPECT_EQ(list.GetDefaultSegment().GetPctCentroid(), 1.0);
  EXPECT_EQ(list.GetNumPeaksFromList(0), -1);
  list.AddPeakTableToList();
  list.AddPeakTableToList();
  list.GetPeakTableFromList(1)->AddPeak(1, 2, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0);
  EXPECT_EQ(list.GetNumPeaksFromList(-1), 1);
  EXPECT_EQ(list.GetPeakFromTableList(1, 0)->apexY, 2.0);
  EXPECT_EQ(list.GetPeakFromTableList(2, 0), nullptr);
  EXPECT_TRUE(list.ClearPeakTableInList(1));
  EXPECT_FALSE(list.ClearPeakTableInList(5));
  EXPECT_TRUE(list.DeletePeakTableFromList(-1));
  EXPECT_EQ(list.GetNumPeakTablesInList(), 1);
  list.SetCentroidSpecData(1);
  list.SetMassProcessing(0);
  EXPECT_EQ(list.CentroidSpecData(), 0);  // mass processing off also clears centroided data
}

TEST(PeakTableList, SegmentEditsMarkChanges) {
  VXPeakTableList list;
  list.AddDetectionSetting(-1);
  list.AddDetectionSetting(2);  // fills index 1 with a default segment, index 2 copies index 1
  ASSERT_EQ(list.GetNumDetectionSettings(), 3);
  // Adding segments is part of the set-up, so the flag is cleared here; the 1 read below can then
  // come only from the new range.
  list.ForceSettingChange(0);
  EXPECT_TRUE(list.SetDetectionRange(1, 10.0, 20.0));
  EXPECT_EQ(list.SettingsChanged(), 1);
  list.ForceSettingChange(0);
  // The return value tells whether the segment exists, not whether anything changed: storing the
  // same range again succeeds and leaves the flag at 0.
  EXPECT_TRUE(list.SetDetectionRange(1, 10.0, 20.0));
  EXPECT_EQ(list.SettingsChanged(), 0);
  double x1, x2;
  // Segment 2 was copied from segment 1 before that one got its range, so it still ends at 0. The
  // copy is made once and does not follow later edits.
  EXPECT_TRUE(list.GetDetectionRange(2, x1, x2));
  EXPECT_EQ(x2, 0.0);
  EXPECT_FALSE(list.SetDetectionRange(3, 0, 0));
  // Adding at an existing index inserts there: the segments from index 1 on move up by one and the
  // list now holds four.
  list.AddDetectionSetting(1);
  EXPECT_TRUE(list.GetDetectionRange(2, x1, x2));
  EXPECT_EQ(x1, 10.0);  // the old index 1, moved up
  EXPECT_TRUE(list.GetDetectionRange(1, x1, x2));
  EXPECT_EQ(x1, 0.0);  // a copy of index 0
  // The 19-value form resets the divisor; the divisor form clears the filter values.
  ASSERT_TRUE(list.SetDetectionSetting(0, 1.0, 2.0, 50.0, 12.0, 7.0, 1, 6, 40, 0.05, 0.99));
  VXPeakDetectSetting s;
  ASSERT_TRUE(list.GetDetectionSetting(0, s));
  EXPECT_EQ(s.GetDivisor(), 7.0);
  EXPECT_EQ(s.GetFilterWidth(), 0);
  ASSERT_TRUE(list.SetDetectionSetting(0, 0, 0, 1, 0, 0, 3, 1, 0, 1, 3, 10000, 1, 0, 1, 50, 6, 40, 0.05, 0.99));
  ASSERT_TRUE(list.GetDetectionSetting(0, s));
  EXPECT_EQ(s.GetDivisor(), -DBL_MAX);
  // Index -1 reaches the last segment, which is index 3 since the insertion above.
  EXPECT_TRUE(list.SetNoiseThreshold(4.5, -1));
  ASSERT_TRUE(list.GetDetectionSetting(3, s));
  EXPECT_EQ(s.GetNoiseThreshold(), 4.5);
  EXPECT_TRUE(list.DeleteDetectionSetting(-1));
  EXPECT_FALSE(list.DeleteDetectionSetting(7));
  // With no segments there is no last one, so -1 is refused here although it worked on the filled
  // list.
  VXPeakTableList empty;
  EXPECT_FALSE(empty.DeleteDetectionSetting(-1));
}

// Setting a segment's values marks the list changed exactly when one of them differs from what it holds.
TEST(PeakTableList, SettingSegmentValuesMarksAChangeOfAnyOneValue) {
  // range, thresholds, filter type/width/increment, area, %area, min/max/auto width, noise, integration, %centroid,
  // charge, isotopes, relative intensities
  const double held[19] = {1, 2, 1, 0, 0, 3, 1, 0, 1, 3, 10000, 1, 0, 1, 50, 6, 40, 0.05, 0.99};
  const auto set = [](VXPeakTableList& list, const double(&v)[19]) {
    return list.SetDetectionSetting(0, v[0], v[1], v[2], v[3], int(v[4]), int(v[5]), int(v[6]), v[7], v[8], int(v[9]),
                                    int(v[10]), int(v[11]), v[12], int(v[13]), v[14], int(v[15]), int(v[16]), v[17],
                                    v[18]);
  };
  // The pass with -1 changes nothing and is the control: storing equal values must leave the flag
  // at 0. The other 19 passes each alter one value on a fresh list, so a value left out of the
  // comparison fails under its own index.
  for (int changed = -1; changed < 19; ++changed) {
    SCOPED_TRACE(changed);
    VXPeakTableList list;
    list.AddDetectionSetting(-1);
    ASSERT_TRUE(set(list, held));
    list.ForceSettingChange(0);
    double next[19];
    std::copy(std::begin(held), std::end(held), next);
    // Index 5 goes from 3 to 5 and index 11 from 1 to 0; the remaining values grow by 1, for
    // example the charge from 6 to 7.
    if (changed >= 0) next[changed] += changed == 5 ? 2 : changed == 11 ? -1 : 1;  // an odd width, auto off
    ASSERT_TRUE(set(list, next));
    EXPECT_EQ(list.SettingsChanged(), changed >= 0 ? 1 : 0);
  }
}

TEST(PeakTableList, ThresholdStartsFromANegativeMinimum) {
  // Minimum -100, base 720: 1 % gives -100 + 820 * 0.01 = -91.8, so the small peak at -80 is found; 3 % gives
  // -75.4. The absolute threshold (here far below) would raise a higher one.
  Trace t = MakeTrace(600, 0.0, 1.0, {{150, 820, 5}, {450, 20, 5}}, 0.0, 1, -100.0);
  VXPeakTableList list;
  list.AddPeakTableToList();
  list.AddDetectionSetting(-1);
  list.SetDetectionSetting(0, 0, 0, 1.0, -1000, 0, 5, 1, 0, 0.0, 3, 10000, 1, 0, 1, 50, 6, 40, 0.05, 0.99);
  EXPECT_EQ(list.FindPeaks(t.x.data(), t.y.data(), t.n(), 720.0, 1.0, 0), 2);
  // The search runs again on the same list, and the result of 1 also shows that the two peaks of
  // the first run were not kept.
  list.SetDetectionSetting(0, 0, 0, 3.0, -1000, 0, 5, 1, 0, 0.0, 3, 10000, 1, 0, 1, 50, 6, 40, 0.05, 0.99);
  EXPECT_EQ(list.FindPeaks(t.x.data(), t.y.data(), t.n(), 720.0, 1.0, 0), 1);
  // Back at 1 %, but with an absolute threshold of 0. The higher of 0 and -91.8 applies, so the
  // peak at -80 is lost and only the one at 720 remains.
  list.SetDetectionSetting(0, 0, 0, 1.0, 0, 0, 5, 1, 0, 0.0, 3, 10000, 1, 0, 1, 50, 6, 40, 0.05, 0.99);
  EXPECT_EQ(list.FindPeaks(t.x.data(), t.y.data(), t.n(), 720.0, 1.0, 0), 1);
}

// The count of 4 pins down when the table is cleared. Without clearing, the stale peak would make
// it 5; clearing before each segment would drop the peaks at 400 and 700 and leave 2.
TEST(PeakTableList, TwoSegmentsClearTheTableOnceAndPostProcessOnce) {
  const Trace t = MakeTrace(2000, 0.0, 1.0, {{400, 500, 6}, {700, 400, 6}, {1300, 300, 6}, {1700, 200, 6}});
  VXPeakTableList list;
  list.AddPeakTableToList();
  list.GetPeakTableFromList(0)->AddPeak(5, 5, 0, 0, 0, 0, 0, 0, 0, 5, 0, 0, 0, 0, 0, 0);  // stale
  for (int i = 0; i < 2; ++i) {
    list.AddDetectionSetting(-1);
    // The ranges are 0 to 999 and 1000 to 1999. With samples one unit apart they share no point,
    // and each holds two of the four peaks.
    list.SetDetectionSetting(i, i * 1000.0, i * 1000.0 + 999.0, 10.0, 0, 0, 7, 1, 0, 1.0, 3, 10000, 1, 0, 1, 50, 6, 40,
                             0.05, 0.99);
  }
  list.SetMassProcessing(1);
  ASSERT_EQ(list.FindPeaks(t.x.data(), t.y.data(), t.n(), 500.0, 1.0, 0), 4);
  const VXPeakTable* table = list.GetPeakTableFromList(0);
  const double centres[] = {400, 700, 1300, 1700};
  for (int i = 0; i < 4; ++i) {
    EXPECT_NEAR(table->GetPeak(i)->centroidX, centres[i], 0.5);  // centroided after the last segment
    EXPECT_EQ(table->GetPeak(i)->flags, VX_PEAK_NEW | VX_PEAK_MONOISOTOPIC | VX_PEAK_MOST_INTENSE);
  }
}

TEST(PeakTableList, AutomaticNoiseIsStoredInTheSegments) {
  const Trace t = MakeTrace(4096, 0.0, 1.0, {{1000, 300, 6}, {3000, 200, 6}}, 2.0, 9);
  VXPeakTableList list;
  list.AddPeakTableToList();
  list.AddDetectionSetting(-1);
  list.SetAutoSNCalcOn(1);
  // The peak count is ignored; the search is run for its side effect of writing the measured noise
  // into the segment. GetDetectionSetting must therefore come after it.
  list.FindPeaks(t.x.data(), t.y.data(), t.n(), 300.0, 1.0, 0);
  VXPeakDetectSetting s;
  list.GetDetectionSetting(0, s);
  // The estimate depends on the generated noise, so it is held between bounds and not compared
  // with an exact value.
  EXPECT_GT(s.GetNoiseThreshold(), 0.5);
  EXPECT_LT(s.GetNoiseThreshold(), 3.0);
  EXPECT_GT(list.ComputeMaxPeakArea(t.x.data(), t.y.data(), t.n(), 1.0), 0.0);
  EXPECT_GT(list.ComputeBasePeakArea(t.x.data(), t.y.data(), t.n(), 300.0, 1.0), 0.0);
  // A list without tables or segments reports an area of 0.
  VXPeakTableList none;
  EXPECT_EQ(none.ComputeMaxPeakArea(t.x.data(), t.y.data(), t.n(), 1.0), 0.0);
}

TEST(PeakTableList, CopyIsDeep) {
  VXPeakTableList a;
  a.AddPeakTableToList();
  a.GetPeakTableFromList(0)->AddPeak(1, 2, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0);
  a.AddDetectionSetting(-1);
  a.SetGaussFit(1);
  // A new list starts with the flag at 1, so the 0 read from the copy shows that the flag's state
  // is copied too.
  a.ForceSettingChange(0);
  VXPeakTableList b(a);
  EXPECT_EQ(b.IsGaussFitOn(), 1);
  EXPECT_EQ(b.SettingsChanged(), 0);
  EXPECT_EQ(b.GetNumPeaksFromList(0), 1);
  EXPECT_NE(b.GetPeakTableFromList(0), a.GetPeakTableFromList(0));
  // Editing the copy's segment must leave the source's range at 0, which proves that the segments
  // are not shared, as the differing pointers do for the tables.
  b.SetDetectionRange(0, 5, 6);
  double x1, x2;
  a.GetDetectionRange(0, x1, x2);
  EXPECT_EQ(x1, 0.0);
}

TEST(CreateDefaultSegment, WidthsGrowWithMassAndBadArgumentsChangeNothing) {
  VXPeakTableList list;
  list.AddDetectionSetting(-1);
  // The range 1 to 2 is a marker: if a refused call cleared or replaced the segment, its count or
  // its end of 2 would no longer match.
  list.SetDetectionRange(0, 1.0, 2.0);
  struct Case {
    double R, F, s, e, r;
  } bad[] = {{5000, 2000, 500, 0, 0.5},  {0, 2000, 500, 5000, 0.5},  {5000, 0, 500, 5000, 0.5},
             {5000, 2000, 500, 5000, 0}, {-1, 2000, 500, 5000, 0.5}, {5000, 2000, 500, INFINITY, 0.5}};
  for (const Case& c : bad) {
    EXPECT_EQ(list.CreateDefaultSegment(c.R, c.F, c.s, c.e, c.r, 1, 0, 0, 1, 10000, 0, 1, 50, 6, 40, 0.05, 0.99), 0);
    ASSERT_EQ(list.GetNumDetectionSettings(), 1);
    double x1, x2;
    list.GetDetectionRange(0, x1, x2);
    EXPECT_EQ(x2, 2.0);
  }
  // A successful call replaces the existing segments. The list size equals the returned count, and
  // the first segment starts at 500 where the marker range was.
  const int32_t count =
      list.CreateDefaultSegment(5000, 2000, 500, 20000, 0.5, 1, 0, 0, 1, 10000, 0, 1, 50, 6, 40, 0.05, 0.99);
  ASSERT_GE(count, 2);
  ASSERT_EQ(list.GetNumDetectionSettings(), count);
  VXPeakDetectSetting prev, cur;
  list.GetDetectionSetting(0, prev);
  EXPECT_EQ(prev.GetRangeX1(), 500.0);
  for (int32_t i = 1; i < count; ++i) {
    list.GetDetectionSetting(i, cur);
    EXPECT_GT(cur.GetFilterWidth(), prev.GetFilterWidth());
    EXPECT_EQ(cur.GetFilterWidth() % 2, 1);
    EXPECT_LT(cur.GetRangeX1(), prev.GetRangeX2());  // segments overlap by 5 %
    // Carrying the segment forward lets each pass compare neighbours; after the loop prev holds
    // the last segment, whose end is checked below.
    prev = cur;
  }
  EXPECT_EQ(prev.GetRangeX2(), 20000.0);
}

// On a time axis where the square root of the mass follows the time (m = t * t), the boundaries are the squares
// of the evenly stepped times.
TEST(CreateDefaultSegment, TimeAxisStepsTheWidthsEvenlyOverTime) {
  VXPeakTableList list;
  // Odd widths from 3 to 9 give four segments: 3, 5, 7 and 9. The times 10 to 20 are split into
  // steps of 2.5, so the boundaries are 12.5, 15, 17.5 and 20 squared, the values in ends.
  ASSERT_EQ(list.CreateDefaultSegment(3, 9, 10, 20, 100, 400, 1, 0, 0, 1, 500, 0, 1, 50, 6, 40, 0.05, 0.99), 4);
  const double ends[] = {156.25, 225, 306.25, 400};
  double start = 100;
  for (int32_t i = 0; i < 4; ++i) {
    SCOPED_TRACE(i);
    VXPeakDetectSetting s;
    list.GetDetectionSetting(i, s);
    EXPECT_DOUBLE_EQ(s.GetRangeX1(), start);
    EXPECT_DOUBLE_EQ(s.GetRangeX2(), ends[i]);
    EXPECT_EQ(s.GetFilterWidth(), 3 + 2 * i);
    EXPECT_EQ(s.GetMinPeakWidth(), 3 + 2 * i);
    // The maximum of 500 passed in applies to the first three segments; the last one gets 10000
    // instead.
    EXPECT_EQ(s.GetMaxPeakWidth(), i == 3 ? 10000 : 500);
    // The overlap is 5 % of the segment's full length, including its own overlap with the one
    // before. The first runs from 100 to 156.25, so the second starts at 156.25 - 2.8125 =
    // 153.4375.
    start = ends[i] - 0.05 * (ends[i] - start);  // the next overlaps this one by 5 %
  }
  // Widths stop at 2001.
  EXPECT_EQ(list.CreateDefaultSegment(1999, 5000, 10, 20, 100, 400, 1, 0, 0, 1, 500, 0, 1, 50, 6, 40, 0.05, 0.99), 2);
  struct Case {
    double t1, t2, m1, m2;
  } bad[] = {{20, 10, 100, 400}, {10, 10, 100, 400}, {10, 20, 400, 100}, {-1, 20, 100, 400}, {10, 20, 100, NAN}};
  // Reversed, empty, negative and NaN ranges are refused, and the two segments of the capped call
  // above, with widths 1999 and 2001, stay in place.
  for (const Case& c : bad) {
    EXPECT_EQ(list.CreateDefaultSegment(3, 9, c.t1, c.t2, c.m1, c.m2, 1, 0, 0, 1, 500, 0, 1, 50, 6, 40, 0.05, 0.99), 0);
    EXPECT_EQ(list.GetNumDetectionSettings(), 2);
  }
}

using ListSettings = peaktest::ProfileFixture;

TEST_F(ListSettings, ThousandsOfWholeTraceSegmentsFindEachPeakOnce) {
  // A text that asks for the most segments and gives none a range: each one scans the whole trace. Centroids
  // and isotope flags still come from the last segment's post-processing.
  const Trace t = MakeTrace(2000, 0.0, 1.0, {{400, 500, 6}, {700, 400, 6}, {1300, 300, 6}, {1700, 200, 6}});
  const std::string massOn = "V\\PeakSettingsTrace-0\\Mass-Processing-0=1\r\n";
  const std::string text =
      massOn + "V\\PeakSettingsTrace-0\\NumDetectSegments=" + std::to_string(VXPeakTableList::kMaxStoredSegments) +
      "\r\n";
  // The list called one is the reference: its text turns on mass processing but names no segment
  // count.
  VXPeakTableList many, one;
  many.RestoreSettings("V", 0, text.c_str(), PERSIST_FROM_TEXT);
  ASSERT_EQ(many.GetNumDetectionSettings(), VXPeakTableList::kMaxStoredSegments);
  one.RestoreSettings("V", 0, massOn.c_str(), PERSIST_FROM_TEXT);
  many.AddPeakTableToList();
  one.AddPeakTableToList();
  ASSERT_EQ(one.FindPeaks(t.x.data(), t.y.data(), t.n(), 500.0, 1.0, 0), 4);
  // Each segment scans the same trace and meets the same four peaks, so a count of 4 requires that
  // repeated finds are dropped.
  ASSERT_EQ(many.FindPeaks(t.x.data(), t.y.data(), t.n(), 500.0, 1.0, 0), 4);
  for (int i = 0; i < 4; ++i) {
    // Apex and area are compared exactly, as repeated scans must not alter a peak. The centroid is
    // only held to within 0.5 of the reference apex.
    EXPECT_EQ(many.GetPeakFromTableList(0, i)->apexX, one.GetPeakFromTableList(0, i)->apexX);
    EXPECT_EQ(many.GetPeakFromTableList(0, i)->area, one.GetPeakFromTableList(0, i)->area);
    EXPECT_NEAR(many.GetPeakFromTableList(0, i)->centroidX, one.GetPeakFromTableList(0, i)->apexX, 0.5);
    EXPECT_EQ(many.GetPeakFromTableList(0, i)->flags, VX_PEAK_NEW | VX_PEAK_MONOISOTOPIC | VX_PEAK_MOST_INTENSE);
  }
}
