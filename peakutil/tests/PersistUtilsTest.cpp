/*
 * Checks that peak settings survive the trip from object to text and back, at two levels. The
 * plain tests drive the static helpers that write, find, index and split "section\key=value"
 * lines, while the fixture tests send a whole VXPeakTableList through PersistSettings and
 * RestoreSettings. Written lines collect in a string list, Join turns them into one text, and that
 * text goes back to the reader as a C string. PersistSettings and RestoreSettings need a current
 * application profile even when only text is used: the fixture installs one, and the last test
 * clears it to show that nothing moves without it.
 */
#include "peakutil/VXPeakTableList.h"
#include "peakutil/VXPersistUtils.h"
#include "peakutil/tests/TestData.h"

#include <gtest/gtest.h>

namespace {
// Adds no separator, because the written lines already end in \r\n. A separator here would put
// blank lines between them and spoil the byte comparisons below.
std::string Join(const VXStringList& lines) {
  std::string text;
  for (const std::string& l : lines) text += l;
  return text;
}
}  // namespace

TEST(PersistUtils, WritesExactSettingsLines) {
  // The list starts with a line in it, so the test also shows that writing appends and does not
  // replace.
  VXStringList list = {"first\r\n"};
  VXPersistUtils::WriteParamSetting(nullptr, "PeakSettingsTrace-0", "NumDetectSegments", 42, &list, 1);
  // A backslash inside the section is kept as it stands, so a nested section is simply a longer
  // prefix: "A\B" and "Neg" give "A\B\Neg".
  VXPersistUtils::WriteParamSetting(nullptr, "A\\B", "Neg", -7, &list, 0);
  VXPersistUtils::WriteParamSetting(nullptr, "S", "Text", "a b ", &list, 0);
  VXPersistUtils::WriteParamSetting(nullptr, "S", "None", 1, nullptr, 1);  // nowhere to write
  EXPECT_EQ(list, (VXStringList{"first\r\n", "PeakSettingsTrace-0\\NumDetectSegments=42\r\n", "A\\B\\Neg=-7\r\n",
                                "S\\Text=a b \r\n"}));
}

TEST(PersistUtils, KeysMatchOnlyAtTheStartOfALine) {
  // Keys that end alike never read each other, in either order and with any line end.
  for (const char* sep : {"\r\n", "\n", "\r"}) {
    const std::string shortFirst = std::string("A\\Width=5") + sep + "XA\\Width=7" + sep;
    // "A\Width" is also the tail of "XA\Width". A plain substring search in this order would hit
    // offset 1 first and return 7 instead of 5.
    const std::string longFirst = std::string("XA\\Width=7") + sep + "A\\Width=5" + sep;
    for (const std::string& text : {shortFirst, longFirst}) {
      int v = 0;
      ASSERT_TRUE(VXPersistUtils::GetEntry(text.c_str(), "A\\Width", v));
      EXPECT_EQ(v, 5) << text;
      ASSERT_TRUE(VXPersistUtils::GetEntry(text.c_str(), "XA\\Width", v));
      EXPECT_EQ(v, 7) << text;
    }
  }
  // Here the key and its '=' stand inside another key's value, which must not count as an entry. A
  // failed lookup leaves the output variable alone, so v keeps its -1.
  const char* inValue = "S\\K=see A\\Width=9\r\n";
  int v = -1;
  EXPECT_FALSE(VXPersistUtils::GetEntry(inValue, "A\\Width", v));
  EXPECT_EQ(v, -1);
}

TEST(PersistUtils, TheIndexFindsWhatASearchFinds) {
  // One text with the awkward cases together: three kinds of line end, a repeated key (5, then 8),
  // a key inside a value, a value with its own '=', an empty value, a line without '=' and a last
  // line without a line end.
  const std::string text =
      "A\\W=5\r\nXA\\W=7\nS\\K=see B\\W=9\rA\\W=8\r\nE\\Q=a=b\r\n\r\nEmpty\\V=\r\nno equals sign\nLast\\K= tail ";
  const VXStringMap index = VXPersistUtils::IndexEntries(text.c_str());
  for (const char* key : {"A\\W", "XA\\W", "S\\K", "B\\W", "E\\Q", "Empty\\V", "Last\\K", "W", "no equals sign"}) {
    std::string searched;
    const bool found = VXPersistUtils::GetEntry(text.c_str(), key, searched);
    const auto it = index.find(key);
    // The comparison works both ways: "B\W", "W" and "no equals sign" must be missing from the
    // index and from the search alike, or callers could get different settings from the two
    // readers.
    ASSERT_EQ(it != index.end(), found) << key;
    if (found) {
      EXPECT_EQ(it->second, searched) << key;
    }
  }
  EXPECT_EQ(index.at("A\\W"), "5");  // the first line of a key wins
  EXPECT_EQ(index.at("Last\\K"), " tail ");
  EXPECT_TRUE(VXPersistUtils::IndexEntries(nullptr).empty());
}

TEST(PersistUtils, ValuesEmptyTrailingSpacesAndNonNumbers) {
  const char* text = "S\\K=\r\nS\\T=ab  \r\nS\\N=abc\r\nS\\D= 2.5e1x\r\nS\\Last=end";
  // A key with an empty value counts as found, so the call succeeds and overwrites "unchanged"
  // with an empty string. Read as a number, the same entry gives 0.
  std::string s = "unchanged";
  ASSERT_TRUE(VXPersistUtils::GetEntry(text, "S\\K", s));
  EXPECT_EQ(s, "");
  int i = 9;
  ASSERT_TRUE(VXPersistUtils::GetEntry(text, "S\\K", i));
  EXPECT_EQ(i, 0);
  EXPECT_EQ(VXPersistUtils::GetParamSetting(nullptr, "S", "T", "def", text, PERSIST_FROM_TEXT), "ab  ");
  // The default 5 is for a missing key only. "abc" is present but not numeric, so the result is 0,
  // whereas "Missing" below returns its default 12.
  EXPECT_EQ(VXPersistUtils::GetParamSetting(nullptr, "S", "N", 5, text, PERSIST_FROM_TEXT), 0u);
  double d = 0;
  // Leading space is skipped and the conversion stops at the first character that does not fit: "
  // 2.5e1x" is read as 2.5e1, which is 25.
  ASSERT_TRUE(VXPersistUtils::GetEntry(text, "S\\D", d));
  EXPECT_EQ(d, 25.0);
  EXPECT_EQ(VXPersistUtils::GetParamSetting(nullptr, "S", "Last", "", text, PERSIST_FROM_TEXT), "end");
  EXPECT_EQ(VXPersistUtils::GetParamSetting(nullptr, "S", "Missing", 12, text, PERSIST_FROM_TEXT), 12u);
  // With no source flag set the text is not consulted, so the default comes back although "S\T" is
  // there.
  EXPECT_EQ(VXPersistUtils::GetParamSetting(nullptr, "S", "T", 12, text, 0), 12u);
  VXStringMap map = {{"S\\T", "77"}};
  EXPECT_EQ(VXPersistUtils::GetParamSetting(nullptr, "S", "T", 1, map, PERSIST_FROM_TEXT), 77u);
  EXPECT_EQ(VXPersistUtils::GetParamSetting(nullptr, "S", "U", "d", map, PERSIST_FROM_TEXT), "d");
}

TEST(PersistUtils, SplitAndJoinLists) {
  VXStringList list = {"x"};
  // Parsing appends to the list and drops empty pieces: "a,,b," adds only "a" and "b" after the
  // existing "x".
  VXPersistUtils::ParseStringToList("a,,b,", list, ",");
  EXPECT_EQ(list, (VXStringList{"x", "a", "b"}));
  std::string text = "old";
  // Unlike parsing, forming the string replaces the old content. The last item gets its \r\n too.
  VXPersistUtils::FormStringFromList(text, list);
  EXPECT_EQ(text, "x\r\na\r\nb\r\n");
}

using ProfileSettings = peaktest::ProfileFixture;

TEST_F(ProfileSettings, ReadFlagsChooseTextOrProfile) {
  // The list is null here, so the profile is the only place the value can go. The read below uses
  // an empty text to prove that 31 came from there.
  VXPersistUtils::WriteParamSetting(profile_.get(), "Sec", "Key", 31, nullptr, 1);
  EXPECT_EQ(VXPersistUtils::GetParamSetting(profile_.get(), "Sec", "Key", 4, "", PERSIST_FROM_PROFILE), 31u);
  // With the text flag the profile is not read, even when the key is missing from the text.
  EXPECT_EQ(
      VXPersistUtils::GetParamSetting(profile_.get(), "Sec", "Key", 4, "", PERSIST_FROM_TEXT | PERSIST_FROM_PROFILE),
      4u);
  EXPECT_EQ(VXPersistUtils::GetParamSetting(nullptr, "Sec", "Key", 4, "", PERSIST_FROM_PROFILE), 4u);
}

TEST_F(ProfileSettings, PeakSettingsLinesRoundTripByteForByte) {
  VXPeakTableList list;
  list.SetMassProcessing(1);
  for (int i = 0; i < 2; ++i) {
    list.AddDetectionSetting(-1);
    // Range and filter width depend on i, so values swapped between the two segments would show.
    // Segment 1 gets filter width 7 + 2 * 1 = 9, which is checked after the read.
    list.SetDetectionSetting(i, 100.25 * i, 1000.5 + i, 2.5, 1234.5, 1, 7 + 2 * i, 1, 0.125, 3.0, 3, 900, 0, 0.75, 2,
                             45.5, 4, 12, 0.1, 0.9);
  }
  list.SetResolution(12000.0);
  list.SetGaussFit(1);
  VXStringList lines;
  list.PersistSettings("SpecView", 3, &lines, 0);
  const std::string text = Join(lines);
  EXPECT_EQ(lines.front(), "SpecView\\PeakSettingsTrace-3\\NumDetectSegments=2\r\n");
  // The exponent has three digits, where standard printf would give e+03. The "-1" after the key
  // is the segment, the "-3" in the section is the trace.
  EXPECT_NE(text.find("SpecView\\PeakSettingsTrace-3\\AbsoluteThreshold-1=1.234500e+003\r\n"), std::string::npos);
  EXPECT_NE(text.find("\\PeakCentroidPct-0=45.500000\r\n"), std::string::npos);
  EXPECT_EQ(lines.back(), "SpecView\\PeakSettingsTrace-3\\AutomaticNoiseThreshold=0\r\n");

  // text -> object -> text
  VXPeakTableList read;
  read.RestoreSettings("SpecView", 3, text.c_str(), PERSIST_FROM_TEXT);
  VXStringList again;
  read.PersistSettings("SpecView", 3, &again, 0);
  // Comparing the texts covers the written keys at once, but could not reveal two fields swapped
  // in both directions. The getters below check some values directly for that reason.
  EXPECT_EQ(Join(again), text);
  EXPECT_EQ(read.IsGaussFitOn(), 1);
  EXPECT_EQ(read.GetResolution(), 12000.0);
  VXPeakDetectSetting s;
  ASSERT_TRUE(read.GetDetectionSetting(1, s));
  EXPECT_EQ(s.GetFilterWidth(), 9);
  EXPECT_EQ(s.GetAbsThreshold(), 1234.5);
  EXPECT_EQ(s.GetMaxIsotope(), 12);

  // The key map reads the same.
  VXStringMap map;
  for (const std::string& l : lines) {
    const size_t eq = l.find('=');
    // The 3 stands for the '=' and the closing \r\n. For "K=12\r\n" the size is 6 and eq is 1, so
    // 6 - 1 - 3 = 2 characters remain: "12".
    map[l.substr(0, eq)] = l.substr(eq + 1, l.size() - eq - 3);
  }
  VXPeakTableList fromMap;
  fromMap.RestoreSettings("SpecView", map, 3, PERSIST_FROM_TEXT);
  VXStringList third;
  fromMap.PersistSettings("SpecView", 3, &third, 0);
  EXPECT_EQ(Join(third), text);
}

TEST_F(ProfileSettings, MassProcessingOffWritesNoMassKeysAndReadsCentroidMinusOne) {
  VXPeakTableList list;
  list.AddDetectionSetting(-1);
  VXStringList lines;
  list.PersistSettings("ChroView", 0, &lines, 0);
  const std::string text = Join(lines);
  EXPECT_EQ(text.find("PeakCentroidPct"), std::string::npos);
  EXPECT_NE(text.find("ChroView\\PeakSettingsTrace-0\\AbsoluteThreshold-0=0.000000e+000\r\n"), std::string::npos);
  VXPeakTableList read;
  read.RestoreSettings("ChroView", 0, text.c_str(), PERSIST_FROM_TEXT);
  VXPeakDetectSetting s;
  ASSERT_TRUE(read.GetDetectionSetting(0, s));
  // The text has no centroid key, and the reader answers with -1. VXPeakSetupDlg hides its
  // centroid field when it is given this value.
  EXPECT_EQ(s.GetPctCentroid(), -1.0);
  EXPECT_EQ(s.GetMaxCharge(), 6);
}

TEST_F(ProfileSettings, EmptyOrDamagedTextGivesDefaultsWithoutHanging) {
  VXPeakTableList list;
  // These defaults must be set before the restore, which falls back on them for what the text
  // lacks. Even an empty text yields one segment, built from them.
  list.SetDefaults(7.0, 0.5, 1, 11, 2, 0.0, 2.0, 3, 500, 1, 0.0, 1, 0, 33.0, 1, 5, 20, 0.1, 0.8, 8000.0, 1, 0);
  list.RestoreSettings("X", 0, "", PERSIST_FROM_TEXT);
  ASSERT_EQ(list.GetNumDetectionSettings(), 1);
  VXPeakDetectSetting s;
  list.GetDetectionSetting(0, s);
  EXPECT_EQ(s.GetRelThreshold(), 7.0);
  EXPECT_EQ(s.GetFilterWidth(), 11);
  EXPECT_EQ(s.GetPctCentroid(), 33.0);  // mass processing defaults on
  EXPECT_EQ(list.GetResolution(), 8000.0);
  // The counts are far too large, negative and unreadable, the last with a cut-off line after it.
  // None may lead to more than one segment, so a stored count cannot drive the size of the list.
  for (const char* damaged :
       {"X\\PeakSettingsTrace-0\\NumDetectSegments=2000000000\r\n", "X\\PeakSettingsTrace-0\\NumDetectSegments=-5\r\n",
        "X\\PeakSettingsTrace-0\\NumDetectSegments=\x01\xff\r\nX\\PeakSettingsTrace-0"}) {
    list.RestoreSettings("X", 0, damaged, PERSIST_FROM_TEXT);
    EXPECT_LE(list.GetNumDetectionSettings(), 1);
  }
}

TEST_F(ProfileSettings, StoredChargeIsotopesAndFilterWidthsBeyondTheirRangesAreClamped) {
  struct Case {
    const char* key;
    const char* stored;
    int expected;
  };
  // The ranges are 0 to 6 for charge, 0 to 40 for isotopes and 3 to 2001 for filter width. Values
  // outside move to the nearer bound and are not replaced by a default: 2003 becomes 2001, and 1
  // becomes 3.
  const Case cases[] = {
      {"MaxCharge", "2000000000", 6},
      {"MaxCharge", "7", 6},
      {"MaxCharge", "3", 3},
      {"MaxCharge", "-4", 0},
      {"MaxIsotope", "2000000000", 40},
      {"MaxIsotope", "41", 40},
      {"MaxIsotope", "12", 12},
      {"MaxIsotope", "-1", 0},
      {"PeakFilterWidth", "1000000", 2001},
      {"PeakFilterWidth", "2003", 2001},
      {"PeakFilterWidth", "2001", 2001},
      {"PeakFilterWidth", "9", 9},
      {"PeakFilterWidth", "1", 3},
      {"PeakFilterWidth", "-7", 3},
  };
  for (const Case& c : cases) {
    // No segment count is given, and the reader still produces segment 0.
    const std::string text = std::string("X\\PeakSettingsTrace-0\\Mass-Processing-0=1\r\n") +
                             "X\\PeakSettingsTrace-0\\" + c.key + "-0=" + c.stored + "\r\n";
    VXPeakTableList list;
    list.RestoreSettings("X", 0, text.c_str(), PERSIST_FROM_TEXT);
    VXPeakDetectSetting s;
    ASSERT_TRUE(list.GetDetectionSetting(0, s));
    const int read = std::string(c.key) == "MaxCharge"    ? s.GetMaxCharge()
                     : std::string(c.key) == "MaxIsotope" ? s.GetMaxIsotope()
                                                          : s.GetFilterWidth();
    EXPECT_EQ(read, c.expected) << c.key << "=" << c.stored;
  }
}

TEST(PeakSettingsWithoutProfile, NothingIsWrittenOrRead) {
  // This test has no fixture, so it clears the current profile itself and does not depend on what
  // ran before.
  SetCurrentAppProfile(nullptr);
  VXPeakTableList list;
  list.AddDetectionSetting(-1);
  VXStringList lines;
  list.PersistSettings("X", 0, &lines, 0);
  EXPECT_TRUE(lines.empty());
  list.RestoreSettings("X", 0, "X\\PeakSettingsTrace-0\\NumDetectSegments=3\r\n", PERSIST_FROM_TEXT);
  // The text asks for three segments, but the one added above stays as the only one.
  EXPECT_EQ(list.GetNumDetectionSettings(), 1);
}
