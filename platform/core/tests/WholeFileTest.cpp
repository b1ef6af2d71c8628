/*
 * Checks that saving replaces a file whole or not at all, and that reading accepts only regular
 * files within a size cap. WriteFileAtomically does a save in one call, while AtomicFile takes
 * several writes and makes them visible on Commit. After saves that work, fail or are abandoned,
 * the folder is listed to show that no temporary file remains.
 */
#include "platform/core/WholeFile.h"

#include "platform/core/tests/TempDir.h"

#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <sys/resource.h>
#include <sys/stat.h>

namespace {

// Names in the folder besides the expected ones: a save must leave no temporary file behind.
std::vector<std::string> Entries(const TempDir& dir) {
  std::vector<std::string> names;
  for (const auto& e : std::filesystem::directory_iterator(dir.Path())) names.push_back(e.path().filename());
  // Directory order is unspecified, so the names are sorted to compare with a fixed list.
  std::sort(names.begin(), names.end());
  return names;
}

mode_t ModeOf(const std::string& path) {
  struct stat st {};
  ::stat(path.c_str(), &st);
  // Keeps the permission bits and drops the file type that st_mode also holds.
  return st.st_mode & 07777;
}

}  // namespace

TEST(WholeFile, SaveCreatesOrReplacesAndKeepsTheExistingMode) {
  TempDir dir;
  const std::string path = dir / "a.txt";
  // The umask belongs to the whole process, so it is put back once the two new files have been
  // checked.
  const mode_t previousMask = ::umask(027);
  ASSERT_TRUE(WriteFileAtomically(path, "first").Ok());
  EXPECT_EQ(ModeOf(path), 0640u);  // a new file: the mode less the umask, not mkstemp's private 0600
  ASSERT_TRUE(WriteFileAtomically(dir / "private", "x", 0600).Ok());
  EXPECT_EQ(ModeOf(dir / "private"), 0600u);
  ::umask(previousMask);

  // An unusual mode, so finding it again after a save that asks for 0666 shows it came from the
  // file being replaced.
  ASSERT_EQ(::chmod(path.c_str(), 0604), 0);
  struct stat written {};
  ASSERT_TRUE(WriteFileAtomically(path, std::string(200000, 'z'), 0666, &written).Ok());
  EXPECT_EQ(ReadBytes(path), std::string(200000, 'z'));
  EXPECT_EQ(ModeOf(path), 0604u);
  struct stat now {};
  ASSERT_EQ(::stat(path.c_str(), &now), 0);
  // Equal inodes show that the reported details describe the file now standing at the path.
  EXPECT_EQ(written.st_ino, now.st_ino);
  EXPECT_EQ(written.st_size, 200000);
  ASSERT_TRUE(WriteFileAtomically(path, "").Ok());
  EXPECT_EQ(ReadBytes(path), "");
  EXPECT_EQ(Entries(dir), (std::vector<std::string>{"a.txt", "private"}));
}

TEST(WholeFile, FailedSaveLeavesTheOldFileAndNoTemporary) {
  TempDir dir;
  const std::string path = dir / "keep.txt";
  WriteBytes(path, "old content");

  // A write that runs out of room (the file-size limit stands in for a full disk).
  struct rlimit previous {};
  ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &previous), 0);
  // Passing the limit raises SIGXFSZ, which by default ends the process; ignored, it lets the
  // write fail with EFBIG.
  const auto previousHandler = std::signal(SIGXFSZ, SIG_IGN);
  struct rlimit small = previous;
  // Only the soft limit is lowered, so the process may raise it again afterwards.
  small.rlim_cur = 4096;
  ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
  const FileResult full = WriteFileAtomically(path, std::string(100000, 'n'));
  ::setrlimit(RLIMIT_FSIZE, &previous);
  std::signal(SIGXFSZ, previousHandler);
  EXPECT_EQ(full.status, FileStatus::WriteFailed);
  EXPECT_EQ(full.error, EFBIG);
  EXPECT_NE(full.Message(path).find("cannot write '" + path + "'"), std::string::npos);

  // A rename that cannot replace the target (a folder stands where the file would go).
  ASSERT_EQ(::mkdir((dir / "folder").c_str(), 0755), 0);
  EXPECT_EQ(WriteFileAtomically(dir / "folder", "x").status, FileStatus::WriteFailed);

  // No folder to put the temporary file in.
  EXPECT_EQ(WriteFileAtomically(dir / "missing/x.txt", "x").status, FileStatus::OpenFailed);

  // After three failed saves, the first of them aimed at this very file, the old bytes are intact.
  EXPECT_EQ(ReadBytes(path), "old content");
  EXPECT_EQ(Entries(dir), (std::vector<std::string>{"folder", "keep.txt"}));
}

TEST(WholeFile, AtomicFileIsInvisibleUntilCommitted) {
  TempDir dir;
  const std::string path = dir / "stream.bin";
  WriteBytes(path, "before");
  {
    // Goes out of scope without a commit, which must remove its temporary file and leave the
    // target alone.
    AtomicFile abandoned;
    ASSERT_TRUE(abandoned.Create(path).Ok());
    ASSERT_TRUE(abandoned.Write("never seen").Ok());
    EXPECT_EQ(ReadBytes(path), "before");
  }
  EXPECT_EQ(Entries(dir), std::vector<std::string>{"stream.bin"});

  AtomicFile file;
  ASSERT_TRUE(file.Create(path).Ok());
  ASSERT_TRUE(file.Write("part one, ").Ok());
  ASSERT_TRUE(file.Write("part two").Ok());
  ASSERT_TRUE(file.Commit().Ok());
  EXPECT_TRUE(file.Committed());
  EXPECT_EQ(ReadBytes(path), "part one, part two");
  EXPECT_FALSE(file.Commit().Ok());  // once only
  EXPECT_GE(file.Fd(), 0);           // still open for the caller that carries on with it
}

TEST(WholeFile, ReadTakesRegularFilesUpToTheCap) {
  TempDir dir;
  const std::string path = dir / "data";
  WriteBytes(path, "0123456789");
  std::string out = "unchanged";
  struct stat info {};
  // The cap is inclusive: 10 bytes pass a cap of 10, and the same file fails a cap of 9 below.
  ASSERT_TRUE(ReadRegularFile(path, 10, out, &info).Ok());
  EXPECT_EQ(out, "0123456789");
  EXPECT_EQ(info.st_size, 10);

  out = "unchanged";
  const FileResult big = ReadRegularFile(path, 9, out);
  EXPECT_EQ(big.status, FileStatus::TooLarge);
  EXPECT_EQ(big.Message(path), "'" + path + "' is larger than 9 bytes");
  EXPECT_EQ(out, "unchanged");

  ASSERT_EQ(::mkfifo((dir / "fifo").c_str(), 0600), 0);  // opening it must not wait for a writer
  struct Case {
    std::string path;
    FileStatus status;
  } cases[] = {
      {"/dev/zero", FileStatus::NotRegularFile},
      {dir / "fifo", FileStatus::NotRegularFile},
      {dir.Path(), FileStatus::NotRegularFile},
      {dir / "missing", FileStatus::OpenFailed},
  };
  for (const Case& c : cases) {
    // The cap is far above what these cases need, so each status comes from the kind of file and
    // not from its size.
    const FileResult r = ReadRegularFile(c.path, 1u << 30, out);
    EXPECT_EQ(r.status, c.status) << c.path;
    EXPECT_FALSE(r.Message(c.path).empty());
  }
  EXPECT_EQ(ReadRegularFile(dir / "missing", 1, out).error, ENOENT);
  EXPECT_EQ(ReadRegularFile("/dev/zero", 1, out).Message("/dev/zero"), "'/dev/zero' is not a regular file");
  // None of the failed reads may touch the output string.
  EXPECT_EQ(out, "unchanged");

  WriteBytes(path, "");
  // A cap of 0 still admits an empty file, and success replaces the earlier text with nothing.
  ASSERT_TRUE(ReadRegularFile(path, 0, out).Ok());
  EXPECT_EQ(out, "");
}
