// Saves killed with SIGKILL at points spread over the bytes they write: the file keeps its old content or has
// the new, and what a killed save leaves behind never stops the next save.
#include "platform/core/Registry.h"
#include "platform/core/RegistryHive.h"
#include "platform/core/WholeFile.h"
#include "platform/core/testing/KillPoints.h"
#include "platform/core/tests/RegistryTestSupport.h"

#include <filesystem>
#include <fstream>
#include <iterator>

namespace {

using korvane::testing::KillPoints;
using korvane::testing::RunSaveInChild;

// A file that cannot be opened reads as empty text, which equals neither the old nor the new
// content and so fails the comparisons below.
std::string Bytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The offset runs from 0 to 60 and shifts by one every 97 bytes: positions 0, 1 and 2 give 0, 31
// and 1. Misplaced or missing pieces therefore show up in a comparison, which a run of one
// character would hide.
std::string Text(size_t n, char seed) {
  std::string s(n, '\0');
  for (size_t i = 0; i < n; ++i) s[i] = static_cast<char>(seed + (i * 31 + i / 97) % 61);
  return s;
}

size_t FilesIn(const std::string& folder) {
  return static_cast<size_t>(std::distance(std::filesystem::directory_iterator(folder), {}));
}

TEST(KilledSave, TheAtomicWriterLeavesTheOldOrTheNewFile) {
  TempDir dir;
  const std::string path = dir / "whole.txt";
  const std::string before = Text(40000, 'a'), after = Text(90000, 'A');
  // One write of everything, and a save written in many pieces.
  const std::function<bool()> saves[] = {
      [&] { return WriteFileAtomically(path, after).Ok(); },
      [&] {
        // Ninety pieces of 1000 bytes are written. The first failure stops the loop and skips
        // Commit, so only a complete text can replace the file.
        AtomicFile file;
        bool ok = file.Create(path).Ok();
        for (size_t at = 0; ok && at < after.size(); at += 1000) ok = file.Write(after.substr(at, 1000)).Ok();
        return ok && file.Commit().Ok();
      },
  };
  for (const auto& save : saves) {
    ASSERT_TRUE(WriteFileAtomically(path, before).Ok());
    // An undisturbed run comes first, to measure how many bytes the save writes; the kill points
    // are then spread over that length.
    const auto full = RunSaveInChild(save);
    ASSERT_TRUE(full.finished);
    ASSERT_EQ(full.written, after.size());
    ASSERT_EQ(Bytes(path), after);
    int killed = 0;
    for (uint64_t point : KillPoints(full.written, 200)) {
      // The old content is put back before each kill, since a run that finished would leave the
      // new text and the next check could not tell old from new.
      ASSERT_TRUE(WriteFileAtomically(path, before).Ok());
      const auto run = RunSaveInChild(save, point);
      killed += run.killed;
      const std::string now = Bytes(path);
      ASSERT_TRUE(now == before || now == after) << "killed at byte " << point << ": " << now.size() << " bytes";
      if (run.killed) {
        ASSERT_EQ(now, before) << "the rename is the last step";
      }
    }
    // Out of the 200 points asked for, one may let the save finish.
    EXPECT_GE(killed, 199);
    // The temporary files of the killed saves are left; the next save goes through beside them.
    EXPECT_GT(FilesIn(dir.Path()), 1u);
    ASSERT_TRUE(save());
    EXPECT_EQ(Bytes(path), after);
    // Clearing the leftovers lets the file count for the second kind of save prove that its own
    // kills left something behind.
    for (const auto& entry : std::filesystem::directory_iterator(dir.Path()))
      if (entry.path() != path) std::filesystem::remove(entry.path());
  }
}

TEST_F(RegistryTest, AKilledHiveSaveLeavesTheOldOrTheNewHive) {
  HKEY key;
  ASSERT_EQ(RegCreateKeyA(HKEY_CURRENT_USER, "Software\\Korvane\\Settings", &key), ERROR_SUCCESS);
  for (int i = 0; i < 300; ++i) ASSERT_EQ(SetDword(key, ("Value" + std::to_string(i)).c_str(), 1), ERROR_SUCCESS);
  RegCloseKey(key);
  const std::string hive = Dir() / "HKEY_CURRENT_USER.txt";
  const std::string before = Bytes(hive);
  // The save opens its own key because it runs in a child process as well as directly in this one.
  // It changes a single value from 1 to 2, yet the whole hive is written again.
  const auto save = [] {
    HKEY k;
    if (RegOpenKeyA(HKEY_CURRENT_USER, "Software\\Korvane\\Settings", &k) != ERROR_SUCCESS) return false;
    const bool ok = SetDword(k, "Value7", 2) == ERROR_SUCCESS;
    RegCloseKey(k);
    return ok;
  };
  const auto full = RunSaveInChild(save);
  ASSERT_TRUE(full.finished);
  ASSERT_GT(full.written, 1000u);
  const std::string after = Bytes(hive);
  ASSERT_NE(after, before);
  int killed = 0;
  for (uint64_t point : KillPoints(full.written, 200)) {
    // Every run must start from the same bytes, or a finished save would not produce exactly the
    // text in after.
    ASSERT_TRUE(WriteFileAtomically(hive, before).Ok());
    killed += RunSaveInChild(save, point).killed;
    const std::string now = Bytes(hive);
    ASSERT_TRUE(now == before || now == after) << "killed at byte " << point;
    std::vector<std::string> problems;
    RegistryHive::Parse(now, &problems);
    EXPECT_TRUE(problems.empty());
  }
  EXPECT_GE(killed, 199);
  // The store reads the hive the kills left and saves over their leftovers.
  RegistryResetCache();
  ASSERT_TRUE(save());
  HKEY k;
  ASSERT_EQ(RegOpenKeyA(HKEY_CURRENT_USER, "Software\\Korvane\\Settings", &k), ERROR_SUCCESS);
  EXPECT_EQ(QueryDword(k, "Value7"), 2u);
  // The last value written during setup is still 1, so the save carried the untouched values
  // along.
  EXPECT_EQ(QueryDword(k, "Value299"), 1u);
  RegCloseKey(k);
}

}  // namespace
