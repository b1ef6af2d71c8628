/*
 * Checks the helpers around an analysis's files: telling the kind of a path, deriving companion
 * paths, making folders, and reading and writing text and calibration constants. The path tests
 * need nothing on disk, while tests that touch files each make their own TempDir, so no state
 * passes between them. Within a test the order counts: the text checks write a file first and then
 * read the same bytes back through different readers.
 */
#include "data/analysis/AnalysisFiles.h"

#include "platform/core/tests/TempDir.h"
#include "platform/storage/StructuredStorage.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace {

TEST(AnalysisFiles, KindFollowsTheExtension) {
  TempDir dir;
  std::unique_ptr<Storage> stg;
  // A real compound file is needed because the two .dat rows below differ only by content. It is
  // opened share-exclusive, so the storage is released before its kind is asked for.
  ASSERT_EQ(StgCreateDocfile(dir / "compound.DAT", STGM_CREATE | STGM_READWRITE | STGM_SHARE_EXCLUSIVE, stg), STG_OK);
  stg.reset();
  WriteBytes(dir / "plain.dat", std::string(600, 'x'));

  // Apart from the two .dat files nothing here exists, so these rows rest on the path alone. A dot
  // in a folder name must not count, and letter case must not matter.
  const std::vector<std::pair<std::string, unsigned>> cases = {
      {dir / "compound.DAT", 16},
      {dir / "plain.dat", 0},
      {dir / "missing.rsd", 2},
      {"run.spc", 3},
      {"RUN.SPC", 3},
      {"x.rc1", 1},
      {"x.RCx", 1},
      {"x.rs1", 2},
      {"x.ms1", 6},
      {"x.MS", 6},
      {"x.r", 0},
      {"x.m", 0},
      {"x.dral", 7},
      {"x.T2D", 8},
      {"x.txt", 0},
      {"noext", 0},
      {"/folder.spc/file", 0},
      {"", 0},
  };
  for (const auto& [path, kind] : cases) EXPECT_EQ(GetAnalysisFileType(path.c_str()), kind) << path;
}

TEST(AnalysisFiles, SidePathsLookAtTheFileNameOnly) {
  EXPECT_EQ(ReplaceExtension("/runs/day.1/sample.spc", ".cgm"), "/runs/day.1/sample.cgm");
  EXPECT_EQ(ReplaceExtension("C:\\runs\\a.b\\s.ms1", ".lbs"), "C:\\runs\\a.b\\s.lbs");
  // The calibration path cuts at the file name's first dot, so "sample.x.spc" loses ".x" as well,
  // while the dot in "day.1" stays.
  EXPECT_EQ(CalibrationFilePath("/runs/day.1/sample.x.spc"), "/runs/day.1/sample.cal");
  EXPECT_EQ(CalibrationFilePath("D:\\a.b\\run.rs1"), "D:\\a.b\\run.cal");
  EXPECT_EQ(FileNamePart("D:\\a.b/run.rs1"), "run.rs1");
  EXPECT_EQ(FolderPart("D:\\a.b/run.rs1"), "D:\\a.b/");
}

// The converted name is the conversion's own: the file name's first ".spc" (else ".ms") ends it.
TEST(AnalysisFiles, ConvertedNameEndsAtTheFirstSpectrumExtension) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"/data/run.spc", "/data/run.dat"},
      {"/data/run.spc.spc", "/data/run.dat"},
      {"/data/run.SPC", "/data/run.dat"},
      {"/d.spc/x.ms1", "/d.spc/x.dat"},
      {"/d/a.ms.spc", "/d/a.ms.dat"},  // ".spc" is looked for before ".ms"
      {"/d/run.txt", ""},
      {".spc", ""},
      {"", ""},
  };
  // An empty expected name stands for a refused conversion; the output text is then left
  // unchecked.
  for (const auto& [path, expected] : cases) {
    std::string out;
    EXPECT_EQ(MakeConvertedFileName(path, "dat", out), !expected.empty()) << path;
    if (!expected.empty()) {
      EXPECT_EQ(out, expected) << path;
    }
  }
}

TEST(AnalysisFiles, FoldersAreMadePartByPart) {
  TempDir dir;
  const std::string folder = dir.Path() + "\\runs/day1\\deep";
  EXPECT_TRUE(CreateFolderPath(folder));
  EXPECT_TRUE(std::filesystem::is_directory(dir / "runs/day1/deep"));
  EXPECT_TRUE(CreateFolderPath(folder));  // existing parts are fine
  WriteBytes(dir / "file", "x");
  // "file" is a regular file, so no folder can be made beneath it.
  EXPECT_FALSE(CreateFolderPath(dir / "file/sub"));
}

TEST(AnalysisFiles, TextFunctions) {
  TempDir dir;
  const std::string settings = dir / "run.set";
  // A CR LF entry through the text-mode writer ends in CR CR LF.
  ASSERT_EQ(WriteTextFile(settings.c_str(), "a=1\r\nb=2\n"), 1);
  EXPECT_EQ(ReadBytes(settings), "a=1\r\r\nb=2\r\n");

  std::string text = "keep;";
  // Each line loses its LF or CR LF and gains the given separator, appended to what the text
  // already holds. "a=1\r\r\n" therefore keeps one CR and becomes "a=1\r\n;".
  ASSERT_EQ(ReadTextFileWithExt((dir / "RUN.spc").c_str(), ".SET", "\n;", text), 1);  // found whatever the case
  EXPECT_EQ(text, "keep;a=1\r\n;b=2\n;");
  text.clear();
  ASSERT_EQ(ReadTextFile(settings.c_str(), text), 1);
  EXPECT_EQ(text, "a=1\r\r\nb=2\r\n");
  EXPECT_EQ(ReadTextFileWithExt("", nullptr, "\n", text), 0);
  EXPECT_EQ(ReadTextFileWithExt(settings.c_str(), nullptr, "", text), 0);
  EXPECT_EQ(ReadTextFileWithExt((dir / "none.set").c_str(), nullptr, "\n", text), 0);

  // Odd line ends and NUL bytes read without harm; a NUL ends its line's text.
  WriteBytes(dir / "odd.lbs", std::string("one\rtwo\r\r\nthr\0ee\nlast", 22));
  text.clear();
  ASSERT_EQ(ReadTextFileWithExt((dir / "odd.spc").c_str(), ".lbs", "|", text), 1);
  // The length 22 takes in the literal's closing NUL, so the last line is "last" plus a NUL. It
  // has no line end, yet still gets its separator.
  EXPECT_EQ(text, "one\rtwo\r|thr|last|");

  // A writer replaces the existing file whatever its case; an empty text leaves an empty file.
  WriteBytes(dir / "Run.LBC", "old labels");
  ASSERT_EQ(WriteTextFileWithExt((dir / "run.spc").c_str(), ".lbc", "a\r\nb"), 1);
  // Unlike WriteTextFile above, this writer adds no CR before the LF.
  EXPECT_EQ(ReadBytes(dir / "Run.LBC"), "a\r\nb");
  EXPECT_FALSE(std::filesystem::exists(dir / "run.lbc"));
  ASSERT_EQ(WriteTextFileWithExt((dir / "run.spc").c_str(), ".lbc", ""), 1);
  EXPECT_EQ(ReadBytes(dir / "Run.LBC"), "");
  EXPECT_EQ(WriteTextFileWithExt("", ".lbc", "x"), 0);
}

TEST(AnalysisFiles, CalibrationConstants) {
  TempDir dir;
  const std::string cal = dir / "run.cal";
  // -1.0 marks a constant that the reader has not set.
  double c[2] = {-1.0, -1.0};
  WriteBytes(cal, "1.5E-3 2.25\r\nignored 7\r\n");
  ASSERT_EQ(ReadCalibrationConstants(cal.c_str(), c), 1);
  EXPECT_EQ(c[0], 0.0015);
  EXPECT_EQ(c[1], 2.25);

  const std::vector<std::pair<std::string, std::pair<double, double>>> cases = {
      {"", {-1.0, -1.0}},         // empty file: untouched
      {"abc 1", {-1.0, -1.0}},    // not a number
      {"  +3 x", {3.0, -1.0}},    // the second is not a number
      {"4\n5", {4.0, -1.0}},      // only the first line counts
      {"1e400 2", {-1.0, -1.0}},  // out of range
  };
  for (const auto& [content, expected] : cases) {
    WriteBytes(cal, content);
    // Reset for each row, or a value read from one row could pass for a result of the next.
    c[0] = c[1] = -1.0;
    // The result is 1 even when no number could be read, so it tells callers nothing about whether
    // the constants were set.
    EXPECT_EQ(ReadCalibrationConstants(cal.c_str(), c), 1) << content;
    EXPECT_EQ(c[0], expected.first) << content;
    EXPECT_EQ(c[1], expected.second) << content;
  }
  EXPECT_EQ(ReadCalibrationConstants((dir / "none.cal").c_str(), c), 0);
  EXPECT_EQ(ReadCalibrationConstants(cal.c_str(), nullptr), 0);
}

}  // namespace
