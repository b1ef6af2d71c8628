// Batched registry changes: one save of each changed hive at the batch's end, the lock held meanwhile.
#include "platform/core/RegistryBatch.h"
#include "platform/core/RegistryHive.h"
#include "platform/core/WholeFile.h"

#include "platform/core/tests/RegistryTestSupport.h"

#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

namespace {

std::string FileText(const std::string& path) {
  std::string text;
  ReadRegularFile(path, 64 << 20, text);
  return text;
}

class RegistryBatchTest : public RegistryTest {
 protected:
  std::string HiveFile(const char* hive) const { return Dir().Path() + "/" + hive + ".txt"; }
  uint64_t Generation(const char* hive) const { return RegistryHive::Generation(FileText(HiveFile(hive))); }
};

TEST_F(RegistryBatchTest, EachChangedHiveIsSavedOnceWhenTheOutermostBatchEnds) {
  HKEY user, machine;
  ASSERT_EQ(RegCreateKeyA(HKEY_CURRENT_USER, "Software\\Batch", &user), ERROR_SUCCESS);
  ASSERT_EQ(RegCreateKeyA(HKEY_LOCAL_MACHINE, "Software\\Batch", &machine), ERROR_SUCCESS);
  ASSERT_EQ(SetDword(user, "Old", 1), ERROR_SUCCESS);
  ASSERT_EQ(SetDword(machine, "Old", 1), ERROR_SUCCESS);
  const std::string userBefore = FileText(HiveFile("HKEY_CURRENT_USER"));
  const uint64_t userGeneration = Generation("HKEY_CURRENT_USER");
  const uint64_t machineGeneration = Generation("HKEY_LOCAL_MACHINE");
  {
    RegistryBatch batch;
    {
      RegistryBatch inner;  // nested: its end saves nothing
      for (int i = 0; i < 700; ++i) {
        HKEY section;
        ASSERT_EQ(RegCreateKeyA(user, ("Section" + std::to_string(i % 7)).c_str(), &section), ERROR_SUCCESS);
        ASSERT_EQ(SetDword(section, ("v" + std::to_string(i)).c_str(), static_cast<DWORD>(i)), ERROR_SUCCESS);
        RegCloseKey(section);
      }
      ASSERT_EQ(SetString(machine, "Name", "batched"), ERROR_SUCCESS);
      ASSERT_EQ(RegDeleteValueA(user, "Old"), ERROR_SUCCESS);
      EXPECT_EQ(inner.End(), ERROR_SUCCESS);
    }
    // Nothing is on disk yet; this process reads its changes at once.
    EXPECT_EQ(FileText(HiveFile("HKEY_CURRENT_USER")), userBefore);
    EXPECT_EQ(Generation("HKEY_LOCAL_MACHINE"), machineGeneration);
    EXPECT_EQ(QueryString(machine, "Name"), "batched");
    EXPECT_EQ(QueryDword(user, "Old"), 0xDEADBEEFu);
    EXPECT_EQ(batch.End(), ERROR_SUCCESS);
    EXPECT_EQ(batch.End(), ERROR_SUCCESS) << "a second end does nothing";
  }
  EXPECT_EQ(Generation("HKEY_CURRENT_USER"), userGeneration + 1);
  EXPECT_EQ(Generation("HKEY_LOCAL_MACHINE"), machineGeneration + 1);

  // A flush inside a batch saves the hive's changes so far.
  {
    RegistryBatch batch;
    ASSERT_EQ(SetDword(user, "Flushed", 5), ERROR_SUCCESS);
    EXPECT_EQ(Generation("HKEY_CURRENT_USER"), userGeneration + 1);
    EXPECT_EQ(RegFlushKey(user), ERROR_SUCCESS);
    EXPECT_EQ(Generation("HKEY_CURRENT_USER"), userGeneration + 2);
  }
  EXPECT_EQ(Generation("HKEY_CURRENT_USER"), userGeneration + 2) << "nothing left to save";

  RegCloseKey(user);
  RegCloseKey(machine);
  RegistryResetCache();
  ASSERT_EQ(RegOpenKeyA(HKEY_CURRENT_USER, "Software\\Batch\\Section3", &user), ERROR_SUCCESS);
  EXPECT_EQ(QueryDword(user, "v3"), 3u);
  EXPECT_EQ(QueryDword(user, "v696"), 696u);
  RegCloseKey(user);
  ASSERT_EQ(RegOpenKeyA(HKEY_LOCAL_MACHINE, "Software\\Batch", &machine), ERROR_SUCCESS);
  EXPECT_EQ(QueryString(machine, "Name"), "batched");
  RegCloseKey(machine);
}

// Another process's change of a hive the batch changed waits for the batch's end, and neither is lost.
TEST_F(RegistryBatchTest, AnotherProcessWaitsForTheBatch) {
  HKEY key;
  ASSERT_EQ(RegCreateKeyA(HKEY_CURRENT_USER, "Shared", &key), ERROR_SUCCESS);
  // The child starts before the batch (so it shares none of it) and writes once the batch holds the hive.
  int go[2];
  ASSERT_EQ(pipe(go), 0);
  const pid_t child = fork();
  if (child == 0) {
    close(go[1]);
    char c;
    HKEY k;
    const bool ok = read(go[0], &c, 1) == 1 && RegOpenKeyA(HKEY_CURRENT_USER, "Shared", &k) == ERROR_SUCCESS &&
                    SetDword(k, "Child", 2) == 0;
    _exit(ok ? 0 : 1);
  }
  close(go[0]);
  RegistryBatch batch;
  ASSERT_EQ(SetDword(key, "Parent", 1), ERROR_SUCCESS);
  ASSERT_EQ(write(go[1], "g", 1), 1);
  close(go[1]);
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  int status = 0;
  EXPECT_EQ(waitpid(child, &status, WNOHANG), 0) << "the child's save waits for the batch";
  ASSERT_EQ(batch.End(), ERROR_SUCCESS);
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  RegistryResetCache();
  HKEY again;
  ASSERT_EQ(RegOpenKeyA(HKEY_CURRENT_USER, "Shared", &again), ERROR_SUCCESS);
  EXPECT_EQ(QueryDword(again, "Parent"), 1u);
  EXPECT_EQ(QueryDword(again, "Child"), 2u);
  RegCloseKey(again);
  RegCloseKey(key);
}

// A save that fails at the batch's end keeps the old file whole, says so, and the store reads the old values again.
TEST_F(RegistryBatchTest, AFailedSaveKeepsTheOldHive) {
  HKEY key;
  ASSERT_EQ(RegCreateKeyA(HKEY_CURRENT_USER, "Kept", &key), ERROR_SUCCESS);
  ASSERT_EQ(SetDword(key, "A", 1), ERROR_SUCCESS);
  const std::string before = FileText(HiveFile("HKEY_CURRENT_USER"));
  const std::string folder = Dir().Path(), away = folder + ".away";
  {
    RegistryBatch batch;
    ASSERT_EQ(SetDword(key, "A", 2), ERROR_SUCCESS);
    ASSERT_EQ(SetDword(key, "B", 3), ERROR_SUCCESS);
    // The folder becomes a plain file, so nothing can be written into it (also for a privileged user).
    std::filesystem::rename(folder, away);
    std::ofstream(folder) << "not a folder";
    EXPECT_EQ(batch.End(), ERROR_CANTWRITE);
    std::filesystem::remove(folder);
    std::filesystem::rename(away, folder);
  }
  EXPECT_EQ(FileText(HiveFile("HKEY_CURRENT_USER")), before);
  EXPECT_EQ(QueryDword(key, "A"), 1u);
  EXPECT_EQ(QueryDword(key, "B"), 0xDEADBEEFu);
  // The store goes on: the next change is saved at once.
  ASSERT_EQ(SetDword(key, "B", 4), ERROR_SUCCESS);
  RegistryResetCache();
  EXPECT_EQ(QueryDword(key, "B"), 4u);
  RegCloseKey(key);
}

}  // namespace
