/*
 * Checks where settings and peak labels go when no file is named and the facade has data open.
 * MALDI compounds keep them in streams of a sub-storage inside the data file, flat data in side
 * files next to it, and compound electrospray data give texts back as they were saved. Several
 * tests save through one facade, let it go out of scope, and then look at the file's bytes or open
 * it again.
 */
#include "data/analysis/tests/WrapperFixture.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using wrapperfixture::WrapperProbe;

class WrapperSettingsStore : public wrapperfixture::WrapperTest {
 protected:
  // `found` lets a test tell an absent stream from an empty one.
  static std::string Stream(const std::string& file, const std::string& path, bool* found = nullptr) {
    return compoundfixture::StreamBytes(file, path, found);
  }
};

TEST_F(WrapperSettingsStore, MaldiSettingsLiveInTheProductSubStorage) {
  const std::string path = WriteMaldiCompound("plain", 1);
  {
    // The block ends this facade's life before the file is read directly further down.
    WrapperProbe w;
    ASSERT_EQ(w.OpenAnalysis(path.c_str(), 0), 1);
    VXStringMap map{{"stale", "x"}};
    std::string text = "old";
    // A new compound has no settings yet: both forms answer 0 and clear what the caller passed in.
    EXPECT_EQ(w.RestoreSettingsData(&map, "", 0), 0);
    EXPECT_TRUE(map.empty());
    EXPECT_EQ(w.RestoreSettingsData(text, "", 0), 0);
    EXPECT_EQ(text, "");

    VXStringList lines = {"View\\Color=5\r\n", "View\\Width=1=2\r\n"};
    ASSERT_EQ(w.SaveSettingsData(lines, ""), 1);
    ASSERT_EQ(w.RestoreSettingsData(&map, "", 0), 1);
    // The version entry was not among the given lines; the save added it. The second value keeps
    // its own equals sign because the split is at the first one.
    EXPECT_EQ(map, (VXStringMap{{"Version\\Version", "3.1"}, {"View\\Color", "5"}, {"View\\Width", "1=2"}}));

    // A shorter text replaces the whole stream.
    lines = {"a\\b=1\r\n"};
    ASSERT_EQ(w.SaveSettingsData(lines, ""), 1);
    ASSERT_EQ(w.RestoreSettingsData(text, "", 0), 1);
    EXPECT_EQ(text, "Version\\Version=3.1\r\na\\b=1\r\n");
  }
  EXPECT_EQ(Stream(path, "Korvane/Settings"), "Version\\Version=3.1\r\na\\b=1\r\n");
  // Starts as true, so the false expected below has to come from the lookup.
  bool found = true;
  Stream(path, "Korvane/Settings~new", &found);
  EXPECT_FALSE(found);

  // A new facade finds what the last one stored.
  WrapperProbe again;
  ASSERT_EQ(again.OpenAnalysis(path.c_str(), 0), 1);
  VXStringMap map;
  ASSERT_EQ(again.RestoreSettingsData(&map, "", 0), 1);
  EXPECT_EQ(map.at("a\\b"), "1");
}

TEST_F(WrapperSettingsStore, MaldiSettingsCanBeSavedAfterLabels) {
  const std::string path = WriteMaldiCompound("labels", 1);
  {
    WrapperProbe w;
    ASSERT_EQ(w.OpenAnalysis(path.c_str(), 0), 1);
    std::string text = "old";
    EXPECT_EQ(w.GetSpecPeakLabel(text, "", 0), 0);
    EXPECT_EQ(text, "");
    ASSERT_EQ(w.SaveSpecPeakLabel("1000.5;peak\r\n", ""), 1);
    // Success is the text's length here, not 1: "1000.5;peak" has 11 characters and CR LF makes
    // 13.
    EXPECT_EQ(w.GetSpecPeakLabel(text, "", 0), 13);
    EXPECT_EQ(text, "1000.5;peak\r\n");
    // Chromatogram labels have no place in MALDI data, so saving and reading them both answer 0.
    EXPECT_EQ(w.SaveChroPeakLabel("A;B", ""), 0);
    EXPECT_EQ(w.GetChroPeakLabel(text, ""), 0);
  }
  {
    // The sub-storage exists now, without "Settings": the save makes the stream.
    WrapperProbe w;
    ASSERT_EQ(w.OpenAnalysis(path.c_str(), 0), 1);
    VXStringList lines = {"a\\b=1\r\n"};
    EXPECT_EQ(w.SaveSettingsData(lines, ""), 1);
  }
  EXPECT_EQ(Stream(path, "Korvane/Settings"), "Version\\Version=3.1\r\na\\b=1\r\n");
  EXPECT_EQ(Stream(path, "Korvane/specpeaklabel"), "1000.5;peak\r\n");
}

TEST_F(WrapperSettingsStore, ReadOnlyMaldiDataKeepTheirFile) {
  const std::string path = WriteMaldiCompound("locked", 1);
  {
    WrapperProbe w;
    ASSERT_EQ(w.OpenAnalysis(path.c_str(), 0), 1);
    VXStringList lines = {"a\\b=1\r\n"};
    ASSERT_EQ(w.SaveSettingsData(lines, ""), 1);
  }
  // Taken once the writing facade is gone, as the reference for the byte comparison at the end.
  const std::string before = ReadBytes(path);
  WrapperProbe w;
  ASSERT_EQ(w.OpenAnalysis(path.c_str(), 1), 1);
  VXStringMap map;
  ASSERT_EQ(w.RestoreSettingsData(&map, "", 1), 1);
  EXPECT_EQ(map.at("a\\b"), "1");
  VXStringList lines = {"a\\b=2\r\n"};
  EXPECT_EQ(w.SaveSettingsData(lines, ""), 0);
  EXPECT_EQ(w.SaveSpecPeakLabel("x", ""), 0);
  // The refused save must not show up in later reads through the same facade either.
  ASSERT_EQ(w.RestoreSettingsData(&map, "", 1), 1);
  EXPECT_EQ(map.at("a\\b"), "1");
  EXPECT_EQ(ReadBytes(path), before);
}

TEST_F(WrapperSettingsStore, FlatDataUseSideFilesAndUpgradeLegacySettings) {
  const std::string spc = WriteSpc("run");
  WrapperProbe w;
  ASSERT_EQ(w.OpenAnalysis(spc.c_str(), 0), 1);

  // Chromatogram labels arrive at the back-end as one line per non-empty piece.
  ASSERT_EQ(w.SaveChroPeakLabel("A;B;;C", ""), 1);
  // "A;B;;C" is split at the semicolons and the empty piece is dropped, which leaves three lines.
  // Reading them back gives LF and a semicolon after each, not the original text.
  EXPECT_EQ(ReadBytes(dir / "run.lbc"), "A\r\nB\r\nC\r\n");
  std::string text;
  ASSERT_EQ(w.GetChroPeakLabel(text, ""), 1);
  EXPECT_EQ(text, "A\n;B\n;C\n;");
  ASSERT_EQ(w.SaveSpecPeakLabel("x;y", ""), 1);
  // Spectrum labels are stored unsplit, semicolon included.
  EXPECT_EQ(ReadBytes(dir / "run.lbs"), "x;y");

  // Settings in the section form, without a version line. The first tab ends the key, so Line
  // keeps "1\t2" as its value.
  Put("run.set", "[View]\r\nColor\t5\r\nLine\t1\t2\r\n");
  VXStringMap map;
  ASSERT_EQ(w.RestoreSettingsData(&map, "", 0), 1);
  EXPECT_EQ(map, (VXStringMap{{"View\\Color", "5"}, {"View\\Line", "1\t2"}}));
  ASSERT_EQ(w.RestoreSettingsData(text, "", 0), 1);
  // The text form is rewritten as section\key=value lines, and no version line is made up for it.
  EXPECT_EQ(text, "View\\Color=5\r\nView\\Line=1\t2\r\n");

  // Blank lines alone count as no settings.
  Put("run.set", "\r\n\r\n");
  EXPECT_EQ(w.RestoreSettingsData(&map, "", 0), 0);

  // Saving replaces run.set with the versioned form, so the next read finds the version entry.
  VXStringList lines = {"a\\b=1\r\n"};
  ASSERT_EQ(w.SaveSettingsData(lines, ""), 1);
  ASSERT_EQ(w.RestoreSettingsData(&map, "", 0), 1);
  EXPECT_EQ(map, (VXStringMap{{"Version\\Version", "3.1"}, {"a\\b", "1"}}));
}

// The label text comes back unsplit here, empty piece included, unlike the flat data above.
// Settings still gain their version line.
TEST_F(WrapperSettingsStore, CompoundElectrosprayKeepsTextsAsGiven) {
  WrapperProbe w;
  ASSERT_EQ(w.OpenAnalysis(Record("esi").c_str(), 0), 1);
  ASSERT_EQ(w.GetStorageType(), 4u);
  ASSERT_EQ(w.SaveChroPeakLabel("A;B;;C", ""), 1);
  std::string text;
  ASSERT_EQ(w.GetChroPeakLabel(text, ""), 1);
  EXPECT_EQ(text, "A;B;;C");
  VXStringList lines = {"a\\b=1\r\n"};
  ASSERT_EQ(w.SaveSettingsData(lines, ""), 1);
  ASSERT_EQ(w.RestoreSettingsData(text, "", 0), 1);
  EXPECT_EQ(text, "Version\\Version=3.1\r\na\\b=1\r\n");
}

}  // namespace
