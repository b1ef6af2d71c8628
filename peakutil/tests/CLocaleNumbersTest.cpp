/*
 * Checks that numbers written to settings text, label files and table dumps keep a decimal point
 * while the thread's C locale uses a decimal comma. The fixture enters the comma locale after the
 * base fixture is set up and leaves it before that is torn down. The test then sends exactly
 * representable values out as text, and reads settings and labels back.
 */
#include "peakutil/VXPeakTable.h"
#include "peakutil/VXPeakTableList.h"
#include "peakutil/VXPersistUtils.h"
#include "peakutil/VXUserPkLabels.h"
#include "peakutil/tests/TestData.h"
#include "platform/core/testing/CommaLocale.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cstdio>
#include <locale.h>
#include <optional>
#include <string>

namespace {

// This thread writes and reads numbers with a decimal comma while the fixture lives.
class CommaNumbers : public peaktest::ProfileFixture {
 protected:
  void SetUp() override {
    ProfileFixture::SetUp();
    comma_.emplace();
    // Skipping in SetUp bypasses the test body, but gtest still runs TearDown.
    if (!comma_->Active()) GTEST_SKIP() << "no locale with a decimal comma is installed";
    ASSERT_TRUE(comma_->PrintfFollows());  // the runtime does follow the switch
  }
  void TearDown() override {
    comma_.reset();
    ProfileFixture::TearDown();
  }

  std::optional<korvane::testing::ThreadCommaLocale> comma_;
};
}  // namespace

TEST_F(CommaNumbers, SettingsLabelsAndDumpsKeepADecimalPoint) {
  EXPECT_EQ(VXPersistUtils::FormatFixed(0.5), "0.500000");
  EXPECT_EQ(VXPersistUtils::FormatExponent(1234.5), "1.234500e+03");

  VXPeakTableList list;
  list.AddDetectionSetting(-1);
  list.SetDetectionSetting(0, 100.25, 900.75, 0.5, 1234.5, 0, 7, 1, 0, 1.0, 3, 10000, 1, 0, 1, 50, 6, 40, 0.05, 0.99);
  VXStringList lines;
  list.PersistSettings("V", 0, &lines, 0);
  std::string text;
  for (const std::string& l : lines) text += l;
  EXPECT_NE(text.find("V\\PeakSettingsTrace-0\\PeakThresholdPct-0=0.500000\r\n"), std::string::npos);
  // The settings text pads the exponent to three digits, unlike FormatExponent above, which gives
  // e+03.
  EXPECT_NE(text.find("V\\PeakSettingsTrace-0\\AbsoluteThreshold-0=1.234500e+003\r\n"), std::string::npos);
  VXPeakTableList read;
  // A parser that followed the locale would stop at the point and read 0.500000 as 0.
  read.RestoreSettings("V", 0, text.c_str(), PERSIST_FROM_TEXT);
  VXPeakDetectSetting s;
  ASSERT_TRUE(read.GetDetectionSetting(0, s));
  EXPECT_EQ(s.GetRelThreshold(), 0.5);
  EXPECT_EQ(s.GetRangeX2(), 900.75);

  peaktest::TempDir dir;
  peaktest::WriteBytes(dir.File("in.lbs"), "Label\tX Value\tDelta X\tCharge\r\nL\t1000.25\t0.5\t2\r\n");
  VXUserPkLabels labels;
  ASSERT_TRUE(labels.LoadLabelsFromFile(dir.File("in.lbs").c_str(), 0, ""));
  std::string label;
  double x = 0, tolerance = 0;
  int charge = 0;
  ASSERT_TRUE(labels.GetUserLabel(0, label, x, tolerance, charge));
  EXPECT_EQ(x, 1000.25);
  EXPECT_EQ(tolerance, 0.5);
  EXPECT_EQ(charge, 2);
  std::string unused;
  ASSERT_TRUE(labels.SaveLabelsToFile(1, dir.File("out.lbs").c_str(), 0, unused));
  EXPECT_NE(peaktest::ReadBytes(dir.File("out.lbs")).find("L\t1000.250000\t0.500000\t2\r\n"), std::string::npos);

  VXPeakTable table;
  // 0.5 is both apex and centroid, so the match below does not tell which one the dump puts before
  // the height.
  table.AddPeak(0.5, 2.25, 0, 0, 0, 0, 0, 0, 0, 0.5, 0, 0, 0, 0, 0, 0);
  table.DumpToFile(dir.File("dump.txt").c_str());
  EXPECT_NE(peaktest::ReadBytes(dir.File("dump.txt")).find("0.500000\t2.250000\t"), std::string::npos);
}
