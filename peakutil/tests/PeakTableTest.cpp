#include "peakutil/VXPeakTable.h"
#include "peakutil/VXPeakTableList.h"
#include "peakutil/VXUserPkLabels.h"
#include "peakutil/tests/TestData.h"
#include "platform/serial/testing/ByteStrings.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <vector>

namespace {
using namespace serial::testing;

// A table with peaks at the given apex x (centroid = apex) and heights.
VXPeakTable MakeTable(const std::vector<std::pair<double, double>>& peaks) {
  VXPeakTable t;
  for (auto [x, y] : peaks) t.AddPeak(x, y, 0, x, 0, 0, x, 0, 0, x, y, 0, 0, 0, 0, 0);
  return t;
}
std::vector<double> ApexXs(const VXPeakTable& t) {
  std::vector<double> xs;
  for (int32_t i = 0; i < t.GetNumPeaks(); ++i) xs.push_back(t.GetPeak(i)->apexX);
  return xs;
}
}  // namespace

TEST(PeakElement, DefaultsEqualityAndTheFourFurtherValues) {
  VXPeakTableElement e;
  EXPECT_EQ(e.flags, VX_PEAK_NEW);
  EXPECT_TRUE(e.label.empty());
  EXPECT_EQ(e.apexX, 0.0);
  EXPECT_EQ(e.isotopeClusterArea, 0.0);
  VXPeakTableElement a(1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 2, 16, 17, 18, 19);
  VXPeakTableElement b(a);
  EXPECT_TRUE(a == b);
  b.isotopeClusterArea = 20;
  EXPECT_FALSE(a == b);
  EXPECT_EQ(a.isotopeClusterArea, 19.0);
  b = a;
  b.label = "x";
  EXPECT_FALSE(a == b);
  EXPECT_EQ(a.GetXVal(1), 10.0);
  EXPECT_EQ(a.GetXVal(0), 1.0);
  EXPECT_EQ(a.DoSigToNoiseOnPeak(0.5, 0.0), 1.5);
  EXPECT_EQ(a.DoSigToNoiseOnPeak(0.0, 4.0), 0.5);
}

TEST(PeakElement, SerializeWritesTwelveLittleEndianDoublesAndReadsThemBack) {
  VXPeakTableElement a(1.5, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 2, 16, 17, 18, 19);
  std::vector<uint8_t> bytes;
  serial::Archive store(bytes);
  a.Serialize(store);
  ASSERT_EQ(bytes.size(), 96u);
  const uint8_t oneAndHalf[8] = {0, 0, 0, 0, 0, 0, 0xF8, 0x3F};
  EXPECT_TRUE(std::equal(oneAndHalf, oneAndHalf + 8, bytes.begin()));
  // apex, centroid x, area, the centroid crossings, then the bounds: no count, tag or version
  EXPECT_EQ(bytes, Doubles({1.5, 2, 10, 11, 12, 13, 14, 15, 4, 5, 7, 8}));
  VXPeakTableElement b;
  serial::Archive load(bytes.data(), bytes.size());
  b.Serialize(load);
  ASSERT_TRUE(load.ok()) << load.error();
  EXPECT_EQ(load.remaining(), 0u);
  EXPECT_EQ(b.apexX, 1.5);
  EXPECT_EQ(b.centroidX, 10.0);
  EXPECT_EQ(b.rightY, 8.0);
  EXPECT_EQ(b.apexIndex, 0u);  // indices, charge and the further values are not stored
  serial::Archive shortLoad(bytes.data(), 95);
  VXPeakTableElement c(-1);
  c.Serialize(shortLoad);
  EXPECT_FALSE(shortLoad.ok());
  EXPECT_EQ(c.apexX, -1.0);  // a short stream changes nothing
  EXPECT_EQ(c.rightY, 0.0);
}

// A list of two tables, the first stored in height order: the framework's object arrays byte by byte, and back.
TEST(PeakTableArchive, ListStoresItsTablesAsObjectArrays) {
  VXPeakTableList list;
  list.AddPeakTableToList();
  list.AddPeakTableToList();
  VXPeakTable& t = *list.GetPeakTableFromList(0);
  t.AddPeak(VXPeakTableElement(300, 5, 0, 0, 0, 0, 0, 0, 0, 300));
  t.AddPeak(VXPeakTableElement(100, 9, 0, 0, 0, 0, 0, 0, 0, 100));
  t.SortPeakTable(1);  // by height: 300 then 100
  list.AddDetectionSetting(-1);  // segments are not stored
  std::vector<uint8_t> bytes;
  serial::Archive store(bytes);
  list.Serialize(store);
  ASSERT_TRUE(store.ok());
  const std::vector<uint8_t> expected = Cat({
      {2, 0},                                                     // two tables
      {0xFF, 0xFF, 0xFF, 0xFF, 11, 0}, Text("VXPeakTable"),       // class 1, no schema; the table is 2
      {2, 0},                                                     // two peaks
      {0xFF, 0xFF, 0xFF, 0xFF, 18, 0}, Text("VXPeakTableElement"),  // class 3; the peak is 4
      Doubles({300, 5, 300, 0, 0, 0, 0, 0, 0, 0, 0, 0}),
      {0x03, 0x80}, Doubles({100, 9, 100, 0, 0, 0, 0, 0, 0, 0, 0, 0}),  // class 3 again; the peak is 5
      {0x01, 0x80}, {0, 0},                                        // class 1 again: an empty table
  });
  EXPECT_EQ(bytes, expected);

  VXPeakTableList back;
  back.AddPeakTableToList();
  back.AddPeakTableToList();
  back.AddPeakTableToList();
  // Every shorter stream is refused and leaves the list as it was.
  for (size_t cut = 0; cut < bytes.size(); ++cut) {
    serial::Archive load(bytes.data(), cut);
    back.Serialize(load);
    EXPECT_FALSE(load.ok());
    EXPECT_EQ(back.GetNumPeakTablesInList(), 3);
  }
  serial::Archive load(bytes.data(), bytes.size());
  back.Serialize(load);
  ASSERT_TRUE(load.ok()) << load.error();
  ASSERT_EQ(back.GetNumPeakTablesInList(), 2);
  ASSERT_EQ(back.GetNumPeaksFromList(0), 2);
  EXPECT_EQ(back.GetNumPeaksFromList(1), 0);
  EXPECT_EQ(back.GetNumDetectionSettings(), 0);
  VXPeakTable& loaded = *back.GetPeakTableFromList(0);
  EXPECT_EQ(loaded.GetPeak(0)->apexX, 300.0);
  EXPECT_EQ(loaded.GetPeak(1)->apexY, 9.0);
  // The loaded order is not trusted: a look-up by x sorts first.
  EXPECT_EQ(loaded.GetSortMethod(), -1);
  EXPECT_EQ(loaded.GetPeak(loaded.GetPeakNearest(120, 0))->apexX, 100.0);

  // A peak where a table belongs is refused.
  const std::vector<uint8_t> peakAsTable =
      Cat({{1, 0}, {0xFF, 0xFF, 0xFF, 0xFF, 18, 0}, Text("VXPeakTableElement"), Doubles(std::vector<double>(12, 0))});
  serial::Archive wrong(peakAsTable.data(), peakAsTable.size());
  back.Serialize(wrong);
  EXPECT_FALSE(wrong.ok());
  EXPECT_EQ(back.GetNumPeakTablesInList(), 2);
}

TEST(PeakElement, FilterCriteriaTable) {
  VXPeakTableElement p(100, 50, 0, 0, 0, 0, 0, 0, 0, 100, 30, 0, 0, 0, 0, 2);
  p.flags |= VX_PEAK_MONOISOTOPIC;
  tagVXPeakFilterStruct f;
  f.minIntensity = 40;
  f.charge = 2;
  f.minArea = 31;
  struct Case {
    uint32_t flags;
    const tagVXPeakFilterStruct* filter;
    BOOL expected;
  } cases[] = {{VX_FILTER_ALL | VX_FILTER_MOST_INTENSE, nullptr, TRUE},
               {VX_FILTER_MONOISOTOPIC, nullptr, TRUE},
               {VX_FILTER_MOST_INTENSE, nullptr, FALSE},
               {VX_FILTER_USER_LABEL, nullptr, FALSE},
               {VX_FILTER_CHARGE, nullptr, FALSE},
               {VX_FILTER_CHARGE, &f, TRUE},
               {VX_FILTER_MIN_INTENSITY, &f, TRUE},
               {VX_FILTER_MIN_AREA, &f, FALSE},
               {0, nullptr, TRUE}};
  for (const Case& c : cases) EXPECT_EQ(p.DoesPeakMatchCriteria(c.flags, c.filter), c.expected) << c.flags;
}

TEST(PeakTable, IndexedAccessOwnershipAndSortCache) {
  VXPeakTable t = MakeTable({{3, 30}, {1, 10}, {2, 20}});
  EXPECT_EQ(t.GetSortMethod(), -1);
  EXPECT_EQ(t.GetPeak(-1)->apexX, 2.0);
  EXPECT_EQ(t.GetPeak(3), nullptr);
  double x = 0, y = 0;
  EXPECT_TRUE(t.GetPeakApex(&x, &y, 0));
  EXPECT_EQ(x, 3.0);
  t.SetPeak(9, 90, 0, 0, 0, 0, 0, 0, 0, 9, 0, 0, 0, 0, 0, 0, -1);
  EXPECT_EQ(t.GetPeak(2)->apexY, 90.0);
  t.SortPeakTable(1);
  EXPECT_EQ(ApexXs(t), (std::vector<double>{1, 3, 9}));
  t.SortPeakTable(0);
  EXPECT_EQ(t.GetSortMethod(), 0);
  VXPeakTableElement* removed = t.RemovePeak(0);
  ASSERT_NE(removed, nullptr);
  EXPECT_EQ(removed->apexX, 1.0);
  delete removed;
  EXPECT_TRUE(t.DeletePeak(-1));
  EXPECT_FALSE(t.DeletePeak(5));
  EXPECT_EQ(t.GetNumPeaks(), 1);
  VXPeakTable copy;
  copy = t;
  EXPECT_TRUE(*copy.GetPeak(0) == *t.GetPeak(0));
  EXPECT_NE(copy.GetPeak(0), t.GetPeak(0));
  t.DeleteAllPeaks();
  EXPECT_EQ(t.GetPeak(-1), nullptr);
  EXPECT_FALSE(t.GetPeakApex(&x, &y, -1));
}

TEST(PeakTable, QuickSortOrdersLargeTablesWithTies) {
  VXPeakTable t;
  std::mt19937 rng(5);
  for (int i = 0; i < 5000; ++i) {
    const double x = static_cast<double>(rng() % 700);
    t.AddPeak(x, 1000.0 - x, 0, 0, 0, 0, 0, 0, 0, x, 0, 0, 0, 0, 0, 0);
  }
  t.SortPeakTable(0);
  for (int i = 1; i < t.GetNumPeaks(); ++i) ASSERT_LE(t.GetPeak(i - 1)->apexX, t.GetPeak(i)->apexX);
  t.SortPeakTable(1);
  for (int i = 1; i < t.GetNumPeaks(); ++i) ASSERT_LE(t.GetPeak(i - 1)->apexY, t.GetPeak(i)->apexY);
  EXPECT_EQ(t.GetPeak(t.GetPeakNearest(350.2, 0))->apexX, 350.0);
  EXPECT_EQ(t.GetSortMethod(), 0);  // the look-up sorted by apex x again
}

TEST(PeakTable, NearestAndRangeLookUps) {
  VXPeakTable t = MakeTable({{10, 5}, {20, 8}, {30, 8}, {40, 1}});
  EXPECT_EQ(t.GetPeakNearest(15.0, 0), 0);  // a tie keeps the lower index
  EXPECT_EQ(t.GetPeakNearest(16.0, 0), 1);
  EXPECT_EQ(t.GetPeakNearest(-5.0, 0), 0);
  EXPECT_EQ(t.GetPeakNearest(99.0, 0), 3);
  EXPECT_EQ(t.GetPeakInRange(15, 35, VX_FILTER_ALL, nullptr, 0)->apexX, 20.0);  // equal heights: lower x
  EXPECT_EQ(t.GetPeakInRange(35, 15, VX_FILTER_ALL, nullptr, 0)->apexX, 20.0);  // swapped limits
  EXPECT_EQ(t.GetPeakInRange(21, 29, VX_FILTER_ALL, nullptr, 0), nullptr);
  // x2 = -DBL_MAX: the peak nearest x1, even when it fails the filter.
  EXPECT_EQ(t.GetPeakInRange(39, -DBL_MAX, VX_FILTER_MONOISOTOPIC, nullptr, 0)->apexX, 40.0);
  EXPECT_EQ(t.GetNextFilteredPeak(VX_FILTER_ALL, nullptr), nullptr);  // cursor moved past the last peak
  std::vector<VXPeakTableElement*> all;
  t.GetAllPeaksInRange(all, 40, 10, VX_FILTER_ALL, nullptr, 0);
  EXPECT_EQ(all.size(), 4u);
  tagVXPeakFilterStruct f;
  f.minIntensity = 6;
  t.GetAllPeaksInRange(all, 10, 40, VX_FILTER_MIN_INTENSITY, &f, 0);
  ASSERT_EQ(all.size(), 2u);
  EXPECT_EQ(all[1]->apexX, 30.0);
  t.GetAllPeaksInRange(all, 10, -DBL_MAX, VX_FILTER_ALL, nullptr, 0);
  EXPECT_TRUE(all.empty());
  t.RestartFilteredPeak();
  EXPECT_EQ(t.GetNextFilteredPeak(VX_FILTER_MIN_INTENSITY, &f)->apexX, 20.0);
  EXPECT_EQ(t.GetNextFilteredPeak(VX_FILTER_MIN_INTENSITY, &f)->apexX, 30.0);
  EXPECT_EQ(t.GetNextFilteredPeak(VX_FILTER_MIN_INTENSITY, &f), nullptr);
  EXPECT_TRUE(t.IsPeakInRegion(10, 11));
  EXPECT_FALSE(t.IsPeakInRegion(0, 10));
  VXPeakTable empty;
  EXPECT_EQ(empty.GetPeakNearest(1.0, 0), -1);
  EXPECT_EQ(empty.GetPeakInRange(0, 1, VX_FILTER_ALL, nullptr, 0), nullptr);
  EXPECT_FALSE(empty.IsPeakInRegion(0, 100));
}

TEST(PeakTable, RemoveDuplicatedPeaksKeepsTheLastOfEachRun) {
  VXPeakTable t = MakeTable({{1, 1}, {2, 1}, {2, 2}, {2, 3}, {3, 1}});
  t.RemoveDuplicatedPeaks();
  EXPECT_EQ(ApexXs(t), (std::vector<double>{1, 2, 3}));
  EXPECT_EQ(t.GetPeak(1)->apexY, 3.0);
}

TEST(PeakTable, AbsoluteAndDifferenceLabelsAttachAndClear) {
  VXPeakTable t = MakeTable({{100, 5}, {200, 5}, {300.5, 5}});
  VXUserPkLabels labels;
  for (auto [name, x] : {std::pair<const char*, double>{"A", 200.1}, {"B", 199.9}, {"C", 500.0}}) {
    labels.AddUserLabel(-1);
    labels.SetUserLabel(labels.GetNumUserLabels() - 1, name, x, 0.5, 0);
  }
  t.MatchUserPeakLabels(&labels, 0, VX_FILTER_ALL, nullptr);
  EXPECT_EQ(t.GetPeak(1)->label, "A,B");
  EXPECT_TRUE(t.GetPeak(1)->flags & VX_PEAK_USER_LABEL);
  EXPECT_FALSE(t.GetPeak(0)->flags & VX_PEAK_USER_LABEL);
  EXPECT_EQ(labels.LabelsChanged(), 0);
  t.ClearUserPeakLabels();
  EXPECT_EQ(t.GetPeak(1)->label, "");
  EXPECT_FALSE(t.GetPeak(1)->flags & VX_PEAK_USER_LABEL);

  // Charge states: a label with a charge only matches peaks of that charge.
  labels.SetUseChargeState(1);
  labels.SetUserLabel(0, "A", 200.0, 0.5, 3);
  t.MatchUserPeakLabels(&labels, 0, VX_FILTER_ALL, nullptr);
  EXPECT_EQ(t.GetPeak(1)->label, "B");
  t.ClearUserPeakLabels();

  VXUserPkLabels diff;
  diff.SetUserLabelType(1);
  diff.AddUserLabel(-1);
  diff.SetUserLabel(0, "loss100", 100.0, 0.1, 0);
  t.MatchUserPeakLabels(&diff, 0, VX_FILTER_ALL, nullptr);
  EXPECT_EQ(t.GetPeak(0)->label, "loss100");  // 200 - 100 matches, 300.5 - 200 does not
  EXPECT_EQ(t.GetPeak(1)->label, "");
  t.MatchUserPeakLabels(nullptr, 0, VX_FILTER_ALL, nullptr);
}

TEST(PeakTable, ResolutionOnPeakMeasuresInsideItsBounds) {
  // A triangle 0..4..0 at x 100..108: at 50 % the width is 4, the resolution 104 / 4 = 26.
  const double x[] = {100, 101, 102, 103, 104, 105, 106, 107, 108};
  const double y[] = {0, 1, 2, 3, 4, 3, 2, 1, 0};
  VXPeakTableElement p(104, 4, 4, 100, 0, 0, 108, 0, 8, 104, 0, 0, 0, 0, 0, 0);
  int32_t r = 0;
  p.DoResCalcOnPeak(x, y, 50.0, r);
  EXPECT_EQ(r, 26);
  // An uneven peak whose half height falls between samples: the crossings are interpolated, 102 + 1/3 on the
  // left (3 -> 6) and 105.25 on the right (5 -> 1), so the resolution is 104 / 2.9167 = 35.66 (the nearest samples
  // 102 and 106 would give 26).
  const double uneven[] = {0, 1, 3, 6, 8, 5, 1, 0, 0};
  VXPeakTableElement skewed(104, 8, 4, 100, 0, 0, 108, 0, 8, 104, 0, 0, 0, 0, 0, 0);
  skewed.DoResCalcOnPeak(x, uneven, 50.0, r);
  EXPECT_EQ(r, 35);
  // Flanks that never fall to the level within the bounds.
  VXPeakTableElement narrow(104, 4, 4, 103, 3, 3, 105, 3, 5, 104, 0, 0, 0, 0, 0, 0);
  narrow.DoResCalcOnPeak(x, y, 50.0, r);
  EXPECT_EQ(r, -1);
  // A peak at the first point of the trace: only points inside its bounds are read.
  const double ex[] = {10, 11, 12};
  const double ey[] = {5, 1, 0};
  VXPeakTableElement atStart(10, 5, 0, 10, 5, 0, 12, 0, 2, 10, 0, 0, 0, 0, 0, 0);
  atStart.DoResCalcOnPeak(ex, ey, 100.0, r);  // the level is the apex itself: zero width
  EXPECT_EQ(r, -1);
  atStart.DoResCalcOnPeak(ex, ey, 50.0, r);
  EXPECT_EQ(r, -1);  // the left flank has no point below the level
  VXPeakTableElement atEnd(12, 5, 2, 10, 0, 0, 12, 5, 2, 12, 0, 0, 0, 0, 0, 0);
  const double fy[] = {0, 1, 5};
  atEnd.DoResCalcOnPeak(ex, fy, 100.0, r);
  EXPECT_EQ(r, -1);
}

TEST(PeakTable, DumpWritesCountHeaderAndRowsWithCrLf) {
  peaktest::TempDir dir;
  VXPeakTable empty;
  empty.DumpToFile(dir.File("empty.txt").c_str());
  const std::string header =
      "Apex Mass\tIntensity\tLeftBound X\tLeftBound Y\tRightBound X\tRightBound Y\t Area\tCentroid Mass\t"
      "CentroidLeft X\tCentroid Left Y\tCentroid Right X\tCentroid Right Y\r\n";
  EXPECT_EQ(peaktest::ReadBytes(dir.File("empty.txt")), "# Peaks\t0\r\n" + header);
  VXPeakTable t = MakeTable({{1.5, 2}});
  t.DumpToFile(dir.File("one.txt").c_str());
  EXPECT_EQ(peaktest::ReadBytes(dir.File("one.txt")),
            "# Peaks\t1\r\n" + header +
                "1.500000\t2.000000\t1.500000\t0.000000\t1.500000\t0.000000\t2.000000\t1.500000\t0.000000\t"
                "0.000000\t0.000000\t0.000000\r\n");
  t.DumpToFile(dir.File("missing/dir/x.txt").c_str());  // cannot be created: nothing happens
}
