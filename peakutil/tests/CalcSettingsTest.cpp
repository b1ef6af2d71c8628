/*
 * Exercises the target lists behind the resolution and signal-to-noise calculations, from editing
 * to persistence to use on a peak table. Targets go out as numbered keys in a string list or the
 * profile, and come back from text with defaults for absent keys. The last test runs both
 * calculations on one hand-made triangular peak, so the expected results can be worked out by
 * hand.
 */
#include "peakutil/ResCalcPeakCalc.h"
#include "peakutil/SNPeakCalc.h"
#include "peakutil/VXPeakTable.h"
#include "peakutil/VXPersistUtils.h"
#include "peakutil/tests/TestData.h"

#include <gtest/gtest.h>

namespace {
// Appends one target per x, each with a delta of 0.5; index -1 means append, so the new entry is
// the last one.
void SetTargets(PeakCalcBaseList& calc, const std::vector<double>& xs) {
  for (double x : xs) {
    calc.AddSetting(-1);
    calc.GetSetting(calc.GetNumSettings() - 1)->SetPeakCalcSetting(x, 0.5);
  }
}
std::vector<double> Targets(const PeakCalcBaseList& calc) {
  std::vector<double> xs;
  for (int32_t i = 0; i < calc.GetNumSettings(); ++i) xs.push_back(calc.GetSetting(i)->targetX);
  return xs;
}
}  // namespace

TEST(PeakCalcList, AddMoveAndDelete) {
  SNPeakCalc calc;
  SetTargets(calc, {1, 2});
  EXPECT_FALSE(calc.AddSetting(-2));
  EXPECT_TRUE(calc.AddSetting(5));  // past the end: appended
  EXPECT_EQ(calc.GetNumSettings(), 3);
  EXPECT_EQ(calc.GetSetting(2)->delta, 1.0);
  calc.GetSetting(2)->targetX = 3;
  // The two entries trade places: {1, 2, 3} becomes {3, 2, 1}, where shifting the others down
  // would give {2, 3, 1}.
  EXPECT_TRUE(calc.MoveSetting(0, 2));
  EXPECT_EQ(Targets(calc), (std::vector<double>{3, 2, 1}));
  EXPECT_FALSE(calc.MoveSetting(0, 3));
  // An index inside the list inserts before that entry, and the new target starts at 0.
  EXPECT_TRUE(calc.AddSetting(1));
  EXPECT_EQ(Targets(calc), (std::vector<double>{3, 0, 2, 1}));
  EXPECT_TRUE(calc.DeleteSetting(1));
  EXPECT_FALSE(calc.DeleteSetting(3));
  EXPECT_EQ(Targets(calc), (std::vector<double>{3, 2, 1}));
}

using CalcSettings = peaktest::ProfileFixture;

TEST_F(CalcSettings, PersistCountsAndSixDecimals) {
  SNPeakCalc calc;
  SetTargets(calc, {1234.5678901, 2.0, 3.0});
  calc.baselineX1 = 10.0;
  VXStringList lines;
  // A count of 1 writes the first target alone: two baseline lines plus two target lines.
  calc.PersistSNSettings("Calc", 1, &lines, 0);
  EXPECT_EQ(lines, (VXStringList{"Calc\\SNBaselineX1=10.000000\r\n", "Calc\\SNBaselineX2=0.000000\r\n",
                                 "Calc\\SNTargetMass-0=1234.567890\r\n", "Calc\\SNDeltaAMU-0=0.500000\r\n"}));
  // A count of 0 or one past the end writes all three targets: 2 + 3 * 2 = 8 lines.
  for (int32_t count : {0, 3, 7}) {
    lines.clear();
    calc.PersistSNSettings("Calc", count, &lines, 0);
    EXPECT_EQ(lines.size(), 8u) << count;
  }
  ResCalcPeakCalc res;
  SetTargets(res, {500.0});
  lines.clear();
  res.PersistResCalcSettings("R", 0, &lines, 0);
  EXPECT_EQ(lines, (VXStringList{"R\\ResCalcPercent=50\r\n", "R\\ResCalcMinIntensity=50\r\n",
                                 "R\\ResCalcTargetMass-0=500.000000\r\n", "R\\ResCalcDeltaAMU-0=0.500000\r\n"}));
  // Flags 0x10 without a list write only the profile; flags 0 write nothing.
  res.PersistResCalcSettings("R", 0, nullptr, PERSIST_TO_PROFILE);
  EXPECT_EQ(profile_->GetProfileString("R", "ResCalcTargetMass-0", ""), "500.000000");
  // The value must differ from the stored 50, or an unwanted write would go unnoticed.
  res.percent = 70;
  res.PersistResCalcSettings("R", 0, nullptr, 0);
  EXPECT_EQ(profile_->GetProfileInt("R", "ResCalcPercent", 0), 50u);
}

TEST_F(CalcSettings, ReadGrowsTheListAndLeavesSurplusTargets) {
  const char* text = "C\\SNBaselineX1=5.5\r\nC\\SNTargetMass-1=200.25\r\nC\\SNDeltaAMU-1=0.75\r\n";
  SNPeakCalc one;
  SetTargets(one, {9.0});
  // The text holds target 1 alone, so slots 0 and 2 take the default 100; the 9 already in slot 0
  // is overwritten, not kept.
  one.GetSNSettings("C", 3, 1.0, 2.0, 100.0, 0.1, text, PERSIST_FROM_TEXT);
  EXPECT_EQ(one.baselineX1, 5.5);
  EXPECT_EQ(one.baselineX2, 2.0);
  EXPECT_EQ(Targets(one), (std::vector<double>{100.0, 200.25, 100.0}));
  EXPECT_EQ(one.GetSetting(1)->delta, 0.75);
  SNPeakCalc three;
  SetTargets(three, {7.0, 8.0, 9.0});
  // A count of 1 resets slot 0 to the default and neither removes nor changes the targets after
  // it.
  three.GetSNSettings("C", 1, 1.0, 2.0, 100.0, 0.1, text, PERSIST_FROM_TEXT);
  EXPECT_EQ(Targets(three), (std::vector<double>{100.0, 8.0, 9.0}));
  ResCalcPeakCalc res;
  res.GetResCalcSettings("C", 0, 30, 20, 1.0, 1.0, "C\\ResCalcPercent=25\r\n", PERSIST_FROM_TEXT);
  EXPECT_EQ(res.percent, 25);
  EXPECT_EQ(res.minIntensity, 20);
}

TEST(CalcOnTable, ResolutionAndSignalToNoiseFillTheTargets) {
  const double x[] = {100, 101, 102, 103, 104, 105, 106, 107, 108, 109, 110, 111};
  const double y[] = {0, 1, 2, 3, 4, 3, 2, 1, 0, 1, 0, 1};
  VXPeakTable table;
  table.AddPeak(104, 4, 4, 100, 0, 0, 108, 0, 8, 104, 16, 0, 0, 0, 0, 0);
  ResCalcPeakCalc res;
  SetTargets(res, {104.2, 300.0});
  // The default minimum of 50 would rule out this peak, which is 4 high.
  res.minIntensity = 1;
  EXPECT_TRUE(table.DoResCalcOnList(x, y, &res));
  // Half height 2 is crossed at 102 and 106, so the resolution is 104 / 4 = 26. Target 104.2
  // matches because it lies within its delta of 0.5.
  EXPECT_EQ(res.GetSetting(0)->resolution, 26);
  EXPECT_EQ(res.GetSetting(0)->matchedX, 104.0);
  EXPECT_EQ(res.GetSetting(1)->resolution, -1);
  res.minIntensity = 5;  // the peak is lower: matched, not measured
  EXPECT_FALSE(table.DoResCalcOnList(x, y, &res));
  EXPECT_EQ(res.GetSetting(0)->matchedX, 104.0);
  EXPECT_EQ(res.GetSetting(0)->resolution, -1);

  SNPeakCalc sn;
  SetTargets(sn, {104.0, 50.0});
  EXPECT_EQ(table.DoSignalToNoiseOnList(x, y, 12, &sn), 1);
  EXPECT_EQ(sn.GetSetting(0)->result, 4.0);  // baseline 0, noise 1
  EXPECT_EQ(sn.GetSetting(1)->result, -1.0);
  sn.baselineX1 = 108;
  sn.baselineX2 = 111;
  // The points from 108 to 111 are 0, 1, 0, 1: mean 0.5, RMS deviation 0.5, so the ratio is (4 -
  // 0.5) / 0.5 = 7.
  EXPECT_EQ(table.DoSignalToNoiseOnList(x, y, 12, &sn), 1);
  EXPECT_DOUBLE_EQ(sn.baseline, 0.5);
  EXPECT_DOUBLE_EQ(sn.noise, 0.5);
  EXPECT_DOUBLE_EQ(sn.GetSetting(0)->result, 7.0);
  VXPeakTable empty;
  EXPECT_EQ(empty.DoSignalToNoiseOnList(x, y, 12, &sn), 0);
  EXPECT_FALSE(empty.DoResCalcOnList(x, y, &res));
}
