#include "platform/core/Crt.h"

#include "platform/core/testing/CommaLocale.h"
#include "platform/core/tests/TempDir.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>

#include <locale.h>

#include <cfloat>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <limits>
#include <random>
#include <vector>

TEST(Crt, GcvtKeepsTheDecimalPointAndTenDigits) {
  struct Case {
    double value;
    int digits;
    const char* text;
  } cases[] = {
      {2.0, 10, "2."},
      {double(0.7f), 10, "0.6999999881"},
      {double(0.1f), 10, "0.1000000015"},
      {5000.0, 10, "5000."},
      {0.0, 10, "0."},
      {-1.5, 10, "-1.5"},
      {0.0001, 10, "0.0001"},
      {0.00001, 10, "1.e-05"},
      {1.5e-7, 10, "1.5e-07"},
      {1e20, 10, "1.e+20"},
      {1234567890.0, 10, "1234567890."},
      {12345678901.0, 10, "1.23456789e+10"},
      {9999999999.5, 10, "1.e+10"},
      {0.999999999999, 10, "1."},
      {123.456, 5, "123.46"},
      {-2.5e-300, 10, "-2.5e-300"},
  };
  for (const Case& c : cases) EXPECT_EQ(GcvtString(c.value, c.digits), c.text) << c.value;
  char buffer[32];
  EXPECT_STREQ(_gcvt(12.5, 10, buffer), "12.5");
  EXPECT_EQ(GcvtString(NAN), "nan");
}

TEST(Crt, TextModeTurnsLineEndsIntoCrLfAndBack) {
  EXPECT_EQ(TextModeWrite("a\nb\r\n"), "a\r\nb\r\r\n");  // an existing CR LF gains a second CR
  EXPECT_EQ(TextModeRead("a\r\nb\r\r\nc\rd"), "a\nb\r\nc\rd");
  EXPECT_EQ(TextModeRead("kept\r\n\x1Alost"), "kept\n");
}

TEST(Crt, TextModeStreamsTranslateThroughStdio) {
  TempDir dir;
  const std::string path = dir / "log.txt";
  FILE* f = CrtFopen(path.c_str(), "w");
  ASSERT_NE(f, nullptr);
  std::fprintf(f, "%s\n", "first");
  std::fputs("Section\\Key=1\r\n", f);
  ASSERT_EQ(std::fclose(f), 0);
  EXPECT_EQ(ReadBytes(path), "first\r\nSection\\Key=1\r\r\n");

  f = CrtFopen(path.c_str(), "a");
  ASSERT_NE(f, nullptr);
  std::fputs("more\n", f);
  std::fclose(f);

  // A long file so that CR LF pairs fall across the stream's read chunks.
  std::string longText;
  for (int i = 0; i < 5000; ++i) longText += "line " + std::to_string(i) + "\r\n";
  WriteBytes(dir / "long.txt", longText +
                                   "\x1A"
                                   "after");
  f = CrtFopen((dir / "long.txt").c_str(), "rt");
  ASSERT_NE(f, nullptr);
  char line[256];
  int count = 0;
  while (std::fgets(line, sizeof line, f)) {
    ASSERT_EQ(std::string(line), "line " + std::to_string(count) + "\n");
    ++count;
  }
  EXPECT_EQ(count, 5000);
  std::fclose(f);

  f = CrtFopen(path.c_str(), "r");
  ASSERT_NE(f, nullptr);
  std::string all;
  while (std::fgets(line, sizeof line, f)) all += line;
  std::fclose(f);
  EXPECT_EQ(all, "first\nSection\\Key=1\r\nmore\n");

  f = CrtFopen(path.c_str(), "rb");
  ASSERT_NE(f, nullptr);
  ASSERT_TRUE(std::fgets(line, sizeof line, f));
  EXPECT_STREQ(line, "first\r\n");
  std::fclose(f);
  EXPECT_EQ(CrtFopen((dir / "missing.txt").c_str(), "r"), nullptr);
}

TEST(Crt, NumberParsingGivesZeroForNonNumbersAndKeeps32Bits) {
  EXPECT_EQ(CrtAtoi("  -42abc"), -42);
  EXPECT_EQ(CrtAtoi("abc"), 0);
  EXPECT_EQ(CrtAtoi(""), 0);
  EXPECT_EQ(CrtAtoi(nullptr), 0);
  EXPECT_EQ(CrtAtoi("5-"), 5);
  EXPECT_EQ(CrtAtol("99999999999"), INT32_MAX);
  EXPECT_EQ(CrtAtol("-99999999999"), INT32_MIN);
  EXPECT_EQ(CrtAtol("-2147483648"), INT32_MIN);
  EXPECT_DOUBLE_EQ(CrtAtof("1.5E3"), 1500.0);
  EXPECT_DOUBLE_EQ(CrtAtof("\t+.5x"), 0.5);
  EXPECT_DOUBLE_EQ(CrtAtof("2.e"), 2.0);
  EXPECT_DOUBLE_EQ(CrtAtof("7e+"), 7.0);
  EXPECT_EQ(CrtAtof("0x10"), 0.0);
  EXPECT_EQ(CrtAtof("inf"), 0.0);
  EXPECT_EQ(CrtAtof("nan"), 0.0);
  EXPECT_EQ(CrtAtof("."), 0.0);
  EXPECT_EQ(CrtAtof("abc"), 0.0);
  EXPECT_TRUE(std::isinf(CrtAtof("1e999")));
  EXPECT_EQ(CrtLtoa(-255, 10), "-255");
  EXPECT_EQ(CrtLtoa(-1, 16), "ffffffff");
  EXPECT_EQ(CrtLtoa(5, 2), "101");
}

TEST(Crt, OneNumberReaderServesEveryStoredTextRule) {
  CNumberRules strict;  // a whole field: no blanks, no '+', nothing out of range
  strict.skipSpace = false;
  strict.plusSign = false;
  strict.whole = true;
  strict.inRange = true;
  CNumberRules hex, decimal;
  hex.hex = true;
  decimal.infNan = false;
  const double inf = std::numeric_limits<double>::infinity();
  struct Case {
    const char* text;
    const CNumberRules* rules;
    double value;
    int used;  // characters read; -1: no number
  } cases[] = {
      {" \t+1.5e3x", nullptr, 1500.0, 8},
      {"-.25", nullptr, -0.25, 4},
      {"5.", nullptr, 5.0, 2},
      {"7e+", nullptr, 7.0, 1},
      {"1e999", nullptr, inf, 5},
      {"-1e999", nullptr, -inf, 6},
      {"1e-999", nullptr, 0.0, 6},
      {"inf", nullptr, inf, 3},
      {"inf", &decimal, 0, -1},
      {"0x10", nullptr, 0.0, 1},
      {"0x1.8p1", &hex, 3.0, 7},
      {"-0x10", &hex, -16.0, 5},
      {"+-5", nullptr, 0, -1},
      {".", nullptr, 0, -1},
      {"", nullptr, 0, -1},
      {"2.5", &strict, 2.5, 3},
      {" 2.5", &strict, 0, -1},
      {"+2.5", &strict, 0, -1},
      {"2.5 ", &strict, 0, -1},
      {"1e999", &strict, 0, -1},
  };
  const CNumberRules defaults;
  for (const Case& c : cases) {
    double value = -7.0;
    const std::string_view text(c.text);
    const char* end = ParseCNumber(text, value, c.rules ? *c.rules : defaults);
    if (c.used < 0) {
      EXPECT_EQ(end, nullptr) << c.text;
      EXPECT_EQ(value, -7.0) << c.text;
    } else {
      ASSERT_NE(end, nullptr) << c.text;
      EXPECT_EQ(end - text.data(), c.used) << c.text;
      EXPECT_EQ(value, c.value) << c.text;
      EXPECT_EQ(std::signbit(value), std::signbit(c.value)) << c.text;
    }
  }
  float f = 0;
  ASSERT_NE(ParseCNumber("1e39", f), nullptr);
  EXPECT_TRUE(std::isinf(f));
  ASSERT_NE(ParseCNumber("0.1", f), nullptr);
  EXPECT_EQ(f, 0.1f);
}

TEST(Crt, ExponentFormHasAtLeastThreeExponentDigits) {
  struct Case {
    double value;
    int precision;
    const char* text;
  } cases[] = {
      {1.0, 6, "1.000000e+000"},
      {1234.5, 6, "1.234500e+003"},
      {-2.5e-7, 2, "-2.50e-007"},
      {0.0, 6, "0.000000e+000"},
      {1e100, 1, "1.0e+100"},
      {2.5e-300, 1, "2.5e-300"},
      {1.7976931348623157e308, 0, "2e+308"},
      {3.0, 0, "3e+000"},
  };
  for (const Case& c : cases) EXPECT_EQ(ExponentString(c.value, c.precision), c.text) << c.value;
  EXPECT_EQ(ExponentString(INFINITY), "inf");
  EXPECT_EQ(ExponentString(-NAN).substr(1), "nan");
}

TEST(Crt, StringPrintfGrowsToAnyLength) {
  EXPECT_EQ(StringPrintf("%d-%s", 42, "x"), "42-x");
  EXPECT_EQ(StringPrintf("%s", ""), "");
  const std::string longText(5000, 'q');
  EXPECT_EQ(StringPrintf("<%s>%d", longText.c_str(), 7), "<" + longText + ">7");
  EXPECT_EQ(StringPrintf("%300d", 1).size(), 300u);
}

TEST(Crt, NumbersIgnoreTheUserLocale) {
  locale_t comma = korvane::testing::CommaLocale();
  if (!comma) GTEST_SKIP() << "no locale with a decimal comma can be had here";
  const locale_t previous = uselocale(comma);
  EXPECT_DOUBLE_EQ(CrtAtof("1.25"), 1.25);
  double value = 0;
  ASSERT_NE(ParseCNumber("1.25", value), nullptr);
  EXPECT_EQ(value, 1.25);
  EXPECT_EQ(GcvtString(1.25), "1.25");
  EXPECT_EQ(StringPrintf("%.2f|%g", 0.5, 1.25), "0.50|1.25");
  std::string row = "a\t";
  StringAppendF(row, "%.2f", 0.5);
  StringAppendF(row, "|%s%.1f", std::string(300, 'x').c_str(), 2.5);  // past the small buffer
  EXPECT_EQ(row, "a\t0.50|" + std::string(300, 'x') + "2.5");
  EXPECT_EQ(ExponentString(0.5), "5.000000e-001");
  uselocale(previous);
  freelocale(comma);
}

TEST(Crt, FindsFilesIgnoringCase) {
  TempDir dir;
  WriteBytes(dir / "Run-1.CAL", "x");
  WriteBytes(dir / "sample.set", "x");
  std::filesystem::create_directory(dir / "Data Folder");
  WriteBytes(dir / "Data Folder/Peak.T2D", "x");
  EXPECT_EQ(FindFileNoCase(dir.Path(), "run-1.cal"), dir / "Run-1.CAL");
  EXPECT_EQ(FindFileNoCase(dir.Path(), "SAMPLE.SET"), dir / "sample.set");
  EXPECT_EQ(FindFileNoCase(dir.Path(), "sample.set"), dir / "sample.set");
  EXPECT_EQ(FindFileNoCase(dir.Path(), "absent.set"), std::nullopt);
  EXPECT_EQ(FindFileNoCase(dir / "missing", "x"), std::nullopt);
  EXPECT_EQ(ResolvePathNoCase(dir / "data folder\\peak.t2d"), dir / "Data Folder/Peak.T2D");
  EXPECT_EQ(ResolvePathNoCase(dir / "DATA FOLDER/new.txt"), dir / "Data Folder/new.txt");
  // A folder written as it is, a name in another case below it, and names below a folder that is not there.
  EXPECT_EQ(ResolvePathNoCase(dir / "Data Folder/PEAK.t2d"), dir / "Data Folder/Peak.T2D");
  EXPECT_EQ(ResolvePathNoCase(dir / "Data Folder/Sub/peak.t2d"), dir / "Data Folder/Sub/peak.t2d");
  EXPECT_EQ(ResolvePathNoCase(dir / "data folder/../SAMPLE.SET"), dir / "Data Folder/../sample.set");
  const struct {
    const char* path;
    std::string found;
    bool exists;
  } cases[] = {
      {"sample.set", dir / "sample.set", true},
      {"DATA FOLDER/peak.t2d", dir / "Data Folder/Peak.T2D", true},
      {"Data Folder/new.txt", dir / "Data Folder/new.txt", false},
      {"Settings/Osprey/Osprey.set", dir / "Settings/Osprey/Osprey.set", false},
  };
  for (const auto& c : cases) {
    bool exists = !c.exists;
    EXPECT_EQ(ResolvePathNoCase(dir / c.path, exists), c.found) << c.path;
    EXPECT_EQ(exists, c.exists) << c.path;
  }
}

// A folder that was looked through for a missing name is looked through again once anything in it changes, however
// long ago it changed before.
TEST(Crt, AFolderSearchedForAMissingNameSeesWhatIsAddedLater) {
  TempDir dir;
  std::filesystem::create_directory(dir / "program");
  const std::string program = dir / "program";
  const auto age = [&](time_t seconds) {
    const struct timespec old[2] = {{seconds, 0}, {seconds, 0}};
    ASSERT_EQ(::utimensat(AT_FDCWD, program.c_str(), old, 0), 0);
  };
  age(1000000000);
  bool exists = true;
  for (int i = 0; i < 2; ++i) {
    EXPECT_EQ(ResolvePathNoCase(program + "/settings/osprey.set", exists), program + "/settings/osprey.set");
    EXPECT_FALSE(exists);
  }
  std::filesystem::create_directory(dir / "program/Settings");
  WriteBytes(dir / "program/Settings/Osprey.set", "x");
  EXPECT_EQ(ResolvePathNoCase(program + "/settings/osprey.set", exists), program + "/Settings/Osprey.set");
  EXPECT_TRUE(exists);
  // Renamed, and changed long ago again: the folder is listed anew.
  age(1000000100);
  EXPECT_EQ(ResolvePathNoCase(program + "/settings/osprey.set", exists), program + "/Settings/Osprey.set");
  std::filesystem::rename(dir / "program/Settings", dir / "program/SETUP");
  age(1000000200);
  EXPECT_EQ(ResolvePathNoCase(program + "/settings/osprey.set", exists), program + "/settings/osprey.set");
  EXPECT_FALSE(exists);
  EXPECT_EQ(ResolvePathNoCase(program + "/setup/osprey.set", exists), program + "/SETUP/Osprey.set");
  EXPECT_TRUE(exists);
}

TEST(Crt, PrintfGWritesWhatPrintfWrites) {
  std::mt19937_64 rng(5);
  std::vector<double> values = {0.0, -0.0, 1.0, -2.5, 2.5e-4, 1e20, 1e21, 123456789012345678901.0, 1e-5, 0.0001,
                                DBL_MAX, DBL_MIN, 4.9e-324, HUGE_VAL, -HUGE_VAL, NAN, -NAN};
  for (int i = 0; i < 2000; ++i) {
    double v;
    const uint64_t bits = rng();
    std::memcpy(&v, &bits, sizeof v);
    values.push_back(v);
  }
  for (const double v : values)
    for (const int precision : {0, 1, 6, 17, 20}) {
      char expected[400];
      std::snprintf(expected, sizeof expected, "%.*G", precision, v);
      EXPECT_EQ(PrintfG(v, precision), expected) << precision;
      std::snprintf(expected, sizeof expected, "%.*f", precision, v);
      EXPECT_EQ(PrintfFixed(v, precision), expected) << precision;
    }
}

TEST(Crt, DateAndTimeStrings) {
  char date[9], time[9];
  const std::string d = _strdate(date), t = _strtime(time);
  // MM/DD/YY and HH:MM:SS with today's date (unless midnight passed in between).
  ASSERT_EQ(d.size(), 8u);
  EXPECT_EQ(d[2], '/');
  EXPECT_EQ(d[5], '/');
  const std::time_t now = std::time(nullptr);
  std::tm tm{};
  localtime_r(&now, &tm);
  EXPECT_EQ(CrtAtoi(d.substr(0, 2).c_str()), tm.tm_mon + 1);
  EXPECT_EQ(CrtAtoi(d.substr(6).c_str()), tm.tm_year % 100);
  ASSERT_EQ(t.size(), 8u);
  EXPECT_EQ(t[2], ':');
  EXPECT_EQ(t[5], ':');
  EXPECT_LT(CrtAtoi(t.c_str()), 24);
}

TEST(Crt, SplitsAndMakesPaths) {
  struct Case {
    const char* path;
    const char* drive;
    const char* dir;
    const char* fname;
    const char* ext;
  } cases[] = {
      {"C:\\data\\run.1\\spec.t2d", "C:", "\\data\\run.1\\", "spec", ".t2d"},
      {"/home/user/archive.tar.gz", "", "/home/user/", "archive.tar", ".gz"},
      {"noext", "", "", "noext", ""},
      {"dir.d/", "", "dir.d/", "", ""},
      {"D:file.txt", "D:", "", "file", ".txt"},
      {"mixed/sep\\name.", "", "mixed/sep\\", "name", "."},
      {"", "", "", "", ""},
  };
  for (const Case& c : cases) {
    char drive[_MAX_DRIVE], dir[_MAX_DIR], fname[_MAX_FNAME], ext[_MAX_EXT];
    _splitpath(c.path, drive, dir, fname, ext);
    EXPECT_STREQ(drive, c.drive) << c.path;
    EXPECT_STREQ(dir, c.dir) << c.path;
    EXPECT_STREQ(fname, c.fname) << c.path;
    EXPECT_STREQ(ext, c.ext) << c.path;
  }
  const std::string longName(400, 'n');
  char fname[_MAX_FNAME];
  _splitpath(("x/" + longName).c_str(), nullptr, nullptr, fname, nullptr);
  EXPECT_EQ(std::string(fname), longName.substr(0, _MAX_FNAME - 1));

  char path[_MAX_PATH];
  _makepath(path, "C", "\\data", "spec", "t2d");
  EXPECT_STREQ(path, "C:\\data\\spec.t2d");
  _makepath(path, nullptr, "dir/", "name", ".txt");
  EXPECT_STREQ(path, "dir/name.txt");
}
