#include "peakutil/VXPeakTable.h"
#include "peakutil/VXPeakTableList.h"
#include "peakutil/VXPersistUtils.h"
#include "peakutil/VXUserPkLabels.h"
#include "peakutil/tests/TestData.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <langinfo.h>
#include <locale.h>
#include <string>

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>
#endif

namespace {
locale_t FindCommaLocale() {
  for (const char* name : {"de_DE.UTF-8", "de_DE.utf8", "de_DE", "fr_FR.UTF-8", "fr_FR.utf8", "nl_NL.UTF-8",
                           "es_ES.UTF-8", "it_IT.UTF-8", "ru_RU.UTF-8", "pt_BR.UTF-8"}) {
    locale_t l = newlocale(LC_NUMERIC_MASK, name, static_cast<locale_t>(nullptr));
    if (l == nullptr) continue;
    if (std::string(nl_langinfo_l(RADIXCHAR, l)) == ",") return l;
    freelocale(l);
  }
  return nullptr;
}

std::string folder;  // the private locale folder, removed when the tests end

// A locale whose decimal mark is a comma, or null when none can be had. Machines without compiled locales get
// one built from the system's locale sources into a private folder.
locale_t CommaLocale() {
  if (locale_t l = FindCommaLocale()) return l;
  if (folder.empty()) {
    char pattern[] = "/tmp/korvane-locale-XXXXXX";
    if (!mkdtemp(pattern)) return nullptr;
    folder = pattern;
    std::atexit([] { std::filesystem::remove_all(folder); });
    const std::string command =
        "localedef -i de_DE -f UTF-8 " + folder + "/de_DE.UTF-8 >/dev/null 2>&1";
    if (std::system(command.c_str()) != 0) return nullptr;
  }
  setenv("LOCPATH", folder.c_str(), 1);
#if defined(__SANITIZE_ADDRESS__)
  // The C library keeps its parsed copy of LOCPATH without a pointer the leak checker can see.
  __lsan_disable();
  locale_t l = FindCommaLocale();
  __lsan_enable();
  return l;
#else
  return FindCommaLocale();
#endif
}

// This thread writes and reads numbers with a decimal comma while the fixture lives.
class CommaNumbers : public peaktest::ProfileFixture {
 protected:
  void SetUp() override {
    ProfileFixture::SetUp();
    comma_ = CommaLocale();
    if (comma_ == nullptr) GTEST_SKIP() << "no locale with a decimal comma is installed";
    previous_ = uselocale(comma_);
    char probe[16];
    std::snprintf(probe, sizeof probe, "%.1f", 0.5);
    ASSERT_STREQ(probe, "0,5");  // the runtime does follow the switch
  }
  void TearDown() override {
    if (comma_ != nullptr) {
      uselocale(previous_);
      freelocale(comma_);
    }
    ProfileFixture::TearDown();
  }

  locale_t comma_ = nullptr;
  locale_t previous_ = nullptr;
};
}  // namespace

TEST_F(CommaNumbers, SettingsLabelsAndDumpsKeepADecimalPoint) {
  EXPECT_EQ(VXPersistUtils::FormatFixed(0.5), "0.500000");
  EXPECT_EQ(VXPersistUtils::FormatExponent(1234.5), "1.234500e+03");

  VXPeakTableList list;
  list.AddDetectionSetting(-1);
  list.SetDetectionSetting(0, 100.25, 900.75, 0.5, 1234.5, 0, 7, 1, 0, 1.0, 3, 10000, 1, 0, 1, 50, 6, 40, 0.05,
                           0.99);
  VXStringList lines;
  list.PersistSettings("V", 0, &lines, 0);
  std::string text;
  for (const std::string& l : lines) text += l;
  EXPECT_NE(text.find("V\\PeakSettingsTrace-0\\PeakThresholdPct-0=0.500000\r\n"), std::string::npos);
  EXPECT_NE(text.find("V\\PeakSettingsTrace-0\\AbsoluteThreshold-0=1.234500e+003\r\n"), std::string::npos);
  VXPeakTableList read;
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
  table.AddPeak(0.5, 2.25, 0, 0, 0, 0, 0, 0, 0, 0.5, 0, 0, 0, 0, 0, 0);
  table.DumpToFile(dir.File("dump.txt").c_str());
  EXPECT_NE(peaktest::ReadBytes(dir.File("dump.txt")).find("0.500000\t2.250000\t"), std::string::npos);
}
