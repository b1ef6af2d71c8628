#include "app/views/logic/PeakLabels.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using namespace korvane::views;

TEST(ChroPeakLabelText, ItemsFollowTheUnitAndBracketTheRest) {
  const std::string abc = "ABC";
  ChroLabelValues v;
  v.specNum = 742;
  v.time = 12.3456;
  v.height = 1500.0;
  v.area = 3250.1;
  v.basePeakMass = 524.25;
  v.well = "A7";
  struct Case {
    ChroLabelItems items;
    bool time;
    bool user;
    double basePeak;
    const char* text;
  };
  auto items = [](bool spec, bool time, bool height, bool area, bool bpm, bool well, bool user) {
    ChroLabelItems i{spec, time, height, area, bpm, well, user, 2};
    return i;
  };
  const Case cases[] = {
      {items(false, true, false, false, false, false, false), true, false, 524.25, "T12.35"},
      {items(false, true, true, false, false, false, false), true, false, 524.25, "T12.35(H1500.00)"},
      {items(true, true, false, true, false, false, false), false, false, 524.25, "#742(T12.35,A3250.10)"},
      {items(true, true, false, true, false, false, false), true, false, 524.25, "T12.35(#742,A3250.10)"},
      {items(false, true, true, false, false, false, true), true, true, 524.25, "T12.35 ABC(H1500.00)"},
      // One item and a user label: brackets only with a bracketed item.
      {items(false, true, false, false, false, false, true), true, true, 524.25, "T12.35 ABC"},
      {items(false, false, true, false, false, false, true), true, true, 524.25, "ABC(H1500.00)"},
      // The user switch without a matched label adds nothing.
      {items(false, true, false, false, false, false, true), true, false, 524.25, "T12.35"},
      {items(false, false, false, false, true, true, false), true, false, 524.25, "(BPM524.25,A7)"},
      {items(false, true, false, false, true, false, false), true, false, -1.0, "T12.35()"},
      {items(false, false, false, false, false, false, false), true, false, 524.25, ""},
  };
  for (const Case& c : cases) {
    v.userLabel = c.user ? &abc : nullptr;
    v.basePeakMass = c.basePeak;
    EXPECT_EQ(ChroPeakLabelText(c.items, c.time, v), c.text);
  }
}

TEST(SpecPeakLabelText, SuffixHoldsChargeAndAreaAndIsNeverBare) {
  const std::string abc = "ABC";
  struct Case {
    bool charge, area;
    const std::string* user;
    int z;
    const char* text;
  };
  const Case cases[] = {
      {false, false, nullptr, 2, "1234.57"},
      {true, false, nullptr, 0, "1234.57"},
      {true, false, nullptr, 2, "1234.57(z2)"},
      {false, true, nullptr, 0, "1234.57(A10.25)"},
      {true, true, nullptr, 2, "1234.57(z2,A10.25)"},
      {true, true, nullptr, 0, "1234.57(A10.25)"},
      {true, false, &abc, -1, "ABC(z-1)"},
  };
  for (const Case& c : cases) {
    SpecLabelOptions o;
    o.charge = c.charge;
    o.area = c.area;
    o.decimals = 2;
    EXPECT_EQ(SpecPeakLabelText(o, 1234.5678, c.user, c.z, 10.254), c.text);
  }
}

TEST(SpecLabelValue, OffsetModes) {
  SpecLabelOptions o;
  o.massOffset = -18.0;
  EXPECT_DOUBLE_EQ(SpecLabelValue(o, 500.0, true, 600.0), 500.0);
  o.offsetMode = 1;
  EXPECT_DOUBLE_EQ(SpecLabelValue(o, 500.0, true, 600.0), 482.0);
  o.offsetMode = 2;
  EXPECT_DOUBLE_EQ(SpecLabelValue(o, 500.0, true, 600.5), 100.5);
  EXPECT_DOUBLE_EQ(SpecLabelValue(o, 500.0, false, 0.0), 500.0);  // the last peak keeps its mass
  EXPECT_DOUBLE_EQ(SpecLabelValue(o, 500.0, true, 0.0), 500.0);
}

TEST(NearestPointIndex, BisectsEitherDirectionWithTiesToTheLowerIndex) {
  const std::vector<double> up = {1.0, 2.0, 3.0, 4.0};
  const std::vector<double> down = {4.0, 3.0, 2.0, 1.0};
  struct Case {
    double value;
    size_t up, down;
  };
  const Case cases[] = {{0.0, 0, 3}, {1.0, 0, 3}, {2.4, 1, 2}, {2.5, 1, 1}, {2.6, 2, 1}, {4.0, 3, 0}, {9.0, 3, 0}};
  for (const Case& c : cases) {
    EXPECT_EQ(NearestPointIndex(up, c.value), c.up) << c.value;
    EXPECT_EQ(NearestPointIndex(down, c.value), c.down) << c.value;
  }
  EXPECT_EQ(NearestPointIndex(std::vector<double>{5.0}, 1.0), 0u);
}

// The apex point is not the highest: the label rises to the highest point between the bounds, never past them.
TEST(PlaceProfileLabel, HighestPointBetweenTheBoundsForEitherDirection) {
  std::vector<double> x = {1, 2, 3, 4, 5, 6, 7, 8};
  std::vector<double> y = {90, 5, 10, 20, 40, 30, 80, 70};
  ProfileLabelPlace p = PlaceProfileLabel(x, y, 4.0, 20.0, 1.5, 6.5);
  EXPECT_EQ(p.y, 40.0);
  EXPECT_EQ(p.leftY, 90.0);  // 1.5 ties between 1 and 2: the lower index
  EXPECT_EQ(p.rightY, 30.0);
  std::vector<double> rx(x.rbegin(), x.rend()), ry(y.rbegin(), y.rend());
  ProfileLabelPlace q = PlaceProfileLabel(rx, ry, 4.0, 20.0, 1.5, 6.5);
  EXPECT_EQ(q.y, 40.0);
  EXPECT_EQ(q.rightY, 80.0);  // 6.5 ties between 7 (index 1) and 6 (index 2): the lower index
  EXPECT_EQ(PlaceProfileLabel(x, y, 4.0, 20.0, 4.0, 4.0).y, 20.0);
}

}  // namespace
