/*
 * Checks how the facade writes and reads settings and peak labels in files named by the caller
 * while no data file is open. The tests put bytes into a temporary folder or let the facade write
 * them, then compare raw bytes, restored texts or restored maps. Targets are often filled
 * beforehand, so a match also shows that old content was dropped.
 */
#include "data/analysis/VXAnalysisWrapper.h"

#include "platform/core/tests/TempDir.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using namespace std::string_literals;

class WrapperSettingsFile : public ::testing::Test {
 protected:
  // Writes the bytes to in.set and restores them into a map that already has an entry. That entry
  // must be gone afterwards, also when the expected result is 0.
  VXStringMap Restore(const std::string& bytes, int expected = 1) {
    WriteBytes(dir / "in.set", bytes);
    VXStringMap map{{"stale", "x"}};
    EXPECT_EQ(wrapper.RestoreSettingsData(&map, dir / "in.set", 0), expected) << bytes;
    return map;
  }

  TempDir dir;
  VXAnalysisWrapper wrapper;  // nothing open: a named file is the only source
};

TEST_F(WrapperSettingsFile, SavedFileHasTheVersionLineAndReadsBack) {
  VXStringList lines = {"a\\b=1\r\n"};
  ASSERT_EQ(wrapper.SaveSettingsData(lines, dir / "out.set"), 1);
  // Saving puts the version line into the caller's own list, ahead of the given lines.
  EXPECT_EQ(lines.front(), "Version\\Version=3.1\r\n");
  // Each LF is stored as CR LF, so a line that already ends in CR LF ends in CR CR LF on disk.
  EXPECT_EQ(ReadBytes(dir / "out.set"), "Version\\Version=3.1\r\r\na\\b=1\r\r\n");

  VXStringMap map;
  ASSERT_EQ(wrapper.RestoreSettingsData(&map, dir / "out.set", 0), 1);
  EXPECT_EQ(map, (VXStringMap{{"Version\\Version", "3.1"}, {"a\\b", "1"}}));

  std::string text;
  ASSERT_EQ(wrapper.RestoreSettingsData(text, dir / "out.set", 0), 1);
  // Each stored line followed by LF CR: a text the map form reads the same.
  EXPECT_EQ(text, "Version\\Version=3.1\r\n\ra\\b=1\r\n\r");
}

TEST_F(WrapperSettingsFile, RestoredFiles) {
  struct Case {
    std::string bytes;
    int result;
    VXStringMap map;
  };
  // A leading version line selects "key=value" lines, split at the first equals sign: x=1=2 gives
  // x the value 1=2, and a repeated key keeps its last value. Without it, a bracketed section
  // prefixes the keys and a tab splits the line; a line without a tab becomes both key and value.
  // CR, LF and CR LF all end a line.
  const std::vector<Case> cases = {
      {"[View]\r\nColor\t5\r\n", 1, {{"View\\Color", "5"}}},
      {"Version\\Version=3.1\r\nx=1=2\r\ny=\r\n", 1, {{"Version\\Version", "3.1"}, {"x", "1=2"}, {"y", ""}}},
      {"Version\\Version=3.1\rA\\k=1\rA\\k=2\r", 1, {{"Version\\Version", "3.1"}, {"A\\k", "2"}}},
      // A NUL ends its line's text; the next line still counts.
      {"Version\\Version=3.1\nA\\k=1\0junk\nA\\j=2\n"s, 1, {{"Version\\Version", "3.1"}, {"A\\k", "1"}, {"A\\j", "2"}}},
      {"[Open\nk\tv\nno tab\n", 1, {{"Open\\k", "v"}, {"Open\\no tab", "no tab"}}},
      {"\r\r\n\r\n", 0, {}},
      {"", 0, {}},
  };
  for (const Case& c : cases) EXPECT_EQ(Restore(c.bytes, c.result), c.map) << c.bytes;

  VXStringMap map{{"stale", "x"}};
  EXPECT_EQ(wrapper.RestoreSettingsData(&map, dir / "missing.set", 0), 0);
  // A missing file still empties the map.
  EXPECT_TRUE(map.empty());
  EXPECT_EQ(wrapper.RestoreSettingsData(nullptr, dir / "in.set", 0), 0);
}

TEST_F(WrapperSettingsFile, TenMegabyteLine) {
  // 10,485,760 characters in one line, which must come back uncut.
  const std::string big(10u << 20, 'v');
  EXPECT_EQ(Restore("Version\\Version=3.1\r\nk=" + big + "\r\n").at("k").size(), big.size());
}

TEST_F(WrapperSettingsFile, LabelSideFiles) {
  ASSERT_EQ(wrapper.SaveSpecPeakLabel("A\r\nB;\r\nC\r\n", dir / "run.lbs"), 1);
  std::string text = "old";
  ASSERT_EQ(wrapper.GetSpecPeakLabel(text, dir / "run.lbs", 0), 1);
  // Each line's CR LF is replaced by LF and a semicolon; the semicolon that belongs to "B;" stays.
  EXPECT_EQ(text, "A\n;B;\n;C\n;");
  ASSERT_EQ(wrapper.SaveChroPeakLabel("A;B;;C", dir / "run.lbc"), 1);
  EXPECT_EQ(ReadBytes(dir / "run.lbc"), "A;B;;C");  // a named file takes the text as it is
  ASSERT_EQ(wrapper.GetChroPeakLabel(text, dir / "run.lbc"), 1);
  EXPECT_EQ(text, "A;B;;C\n;");

  EXPECT_EQ(wrapper.GetChroPeakLabel(text, dir / "missing.lbc"), 0);
  EXPECT_EQ(text, "");
  EXPECT_EQ(wrapper.GetSpecPeakLabel(text, dir / "no/such/folder.lbs", 0), 0);
  EXPECT_EQ(wrapper.SaveSpecPeakLabel("A", dir / "no/such/folder.lbs"), 0);
}

// An empty path means the store of the open data, and there is none here, so each call answers 0.
TEST_F(WrapperSettingsFile, NothingOpenAndNoFileGivesZero) {
  VXStringList lines = {"a\\b=1\r\n"};
  VXStringMap map;
  std::string text;
  EXPECT_EQ(wrapper.SaveSettingsData(lines, ""), 0);
  EXPECT_EQ(wrapper.RestoreSettingsData(&map, "", 0), 0);
  EXPECT_EQ(wrapper.RestoreSettingsData(text, "", 0), 0);
  EXPECT_EQ(wrapper.SaveSpecPeakLabel("A", ""), 0);
  EXPECT_EQ(wrapper.SaveChroPeakLabel("A", ""), 0);
  EXPECT_EQ(wrapper.GetSpecPeakLabel(text, "", 0), 0);
  EXPECT_EQ(wrapper.GetChroPeakLabel(text, ""), 0);
  EXPECT_EQ(wrapper.SaveSettingsData(lines, dir / "no/such/folder.set"), 0);
}

}  // namespace
