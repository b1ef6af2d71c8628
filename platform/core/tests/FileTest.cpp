#include "platform/core/File.h"
#include "platform/core/ReadOnly.h"

#include "platform/core/tests/TempDir.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <future>
#include <vector>

namespace {

HANDLE Open(const std::string& path, DWORD access, DWORD share, DWORD disposition = OPEN_ALWAYS, DWORD flags = 0) {
  return CreateFileA(path.c_str(), access, share, nullptr, disposition, flags, nullptr);
}

DWORD ErrorOf(HANDLE h) {
  const DWORD err = GetLastError();
  if (h != INVALID_HANDLE_VALUE) CloseHandle(h);
  return err;
}

constexpr DWORD R = GENERIC_READ;
constexpr DWORD W = GENERIC_WRITE;
constexpr DWORD RW = GENERIC_READ | GENERIC_WRITE;
constexpr DWORD SR = FILE_SHARE_READ;
constexpr DWORD SW = FILE_SHARE_WRITE;
constexpr DWORD SRW = FILE_SHARE_READ | FILE_SHARE_WRITE;

}  // namespace

TEST(File, DispositionsCreateOpenAndTruncate) {
  TempDir dir;
  const std::string path = dir / "data.bin";
  HANDLE h = Open(path, RW, 0, OPEN_EXISTING);
  EXPECT_EQ(ErrorOf(h), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
  EXPECT_EQ(ErrorOf(Open(dir / "no/such/file", RW, 0, OPEN_EXISTING)), static_cast<DWORD>(ERROR_PATH_NOT_FOUND));
  EXPECT_EQ(ErrorOf(Open(path, RW, 0, TRUNCATE_EXISTING)), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));

  h = Open(path, RW, 0, CREATE_NEW);
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  EXPECT_EQ(GetLastError(), 0u);
  DWORD written = 0;
  ASSERT_TRUE(WriteFile(h, "hello", 5, &written, nullptr));
  EXPECT_EQ(written, 5u);
  CloseHandle(h);
  EXPECT_EQ(ErrorOf(Open(path, RW, 0, CREATE_NEW)), static_cast<DWORD>(ERROR_FILE_EXISTS));

  h = Open(path, R, SR, OPEN_ALWAYS);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ALREADY_EXISTS));
  EXPECT_EQ(GetFileSize(h, nullptr), 5u);
  CloseHandle(h);
  h = Open(path, RW, 0, CREATE_ALWAYS);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ALREADY_EXISTS));
  EXPECT_EQ(GetFileSize(h, nullptr), 0u);
  WriteFile(h, "abc", 3, &written, nullptr);
  CloseHandle(h);
  h = Open(path, W, 0, TRUNCATE_EXISTING);
  EXPECT_EQ(GetFileSize(h, nullptr), 0u);
  CloseHandle(h);
  EXPECT_EQ(ErrorOf(Open(path, R, 0, TRUNCATE_EXISTING)), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
  EXPECT_EQ(ErrorOf(Open(dir.Path(), R, SRW, OPEN_EXISTING)), static_cast<DWORD>(ERROR_ACCESS_DENIED));

  h = Open(dir / "new.bin", RW, 0, OPEN_ALWAYS);
  EXPECT_EQ(GetLastError(), 0u);
  CloseHandle(h);
}

TEST(File, ShareModesDecideWhoMayOpenAlongside) {
  struct Case {
    DWORD firstAccess, firstShare, secondAccess, secondShare;
    bool allowed;
  } cases[] = {
      {R, SR, R, SR, true},     {W, SR, W, SR, false},   // the first denies writing
      {W, SR, R, SRW, true},    {W, SR, R, SR, false},   // the second would deny the first's writing
      {R, 0, R, SRW, false},                             // exclusive
      {W, SW, W, SW, true},                              // two writers that both allow writing
      {RW, SRW, RW, SRW, true}, {0, 0, RW, SRW, false},  // no access, but still denying everything
      {RW, 0, 0, SRW, true},                             // an open without access conflicts with nobody's share mode
  };
  TempDir dir;
  const std::string path = dir / "shared.bin";
  for (const Case& c : cases) {
    const HANDLE first = Open(path, c.firstAccess, c.firstShare);
    ASSERT_NE(first, INVALID_HANDLE_VALUE);
    const HANDLE second = Open(path, c.secondAccess, c.secondShare);
    const DWORD err = GetLastError();
    EXPECT_EQ(second != INVALID_HANDLE_VALUE, c.allowed)
        << std::hex << c.firstAccess << "/" << c.firstShare << " then " << c.secondAccess << "/" << c.secondShare;
    if (!c.allowed) {
      EXPECT_EQ(err, static_cast<DWORD>(ERROR_SHARING_VIOLATION));
    }
    if (second != INVALID_HANDLE_VALUE) CloseHandle(second);
    CloseHandle(first);
    const HANDLE again = Open(path, c.secondAccess, c.secondShare);  // allowed once the first is closed
    EXPECT_NE(again, INVALID_HANDLE_VALUE);
    CloseHandle(again);
  }
}

TEST(File, SharingIsEnforcedAcrossProcesses) {
  TempDir dir;
  const std::string path = dir / "acquisition.t2d";
  int toParent[2], toChild[2];
  ASSERT_EQ(pipe(toParent), 0);
  ASSERT_EQ(pipe(toChild), 0);
  const pid_t child = fork();
  if (child == 0) {
    const HANDLE h = Open(path, W, SR, CREATE_NEW);
    char c = h != INVALID_HANDLE_VALUE ? 'y' : 'n';
    if (write(toParent[1], &c, 1) != 1 || read(toChild[0], &c, 1) != 1) _exit(2);
    _exit(CloseHandle(h) ? 0 : 1);
  }
  char c = 0;
  ASSERT_EQ(read(toParent[0], &c, 1), 1);
  ASSERT_EQ(c, 'y');
  EXPECT_EQ(ErrorOf(Open(path, W, SRW, OPEN_EXISTING)), static_cast<DWORD>(ERROR_SHARING_VIOLATION));
  EXPECT_EQ(ErrorOf(Open(path, R, SR, OPEN_EXISTING)), static_cast<DWORD>(ERROR_SHARING_VIOLATION));
  HANDLE reader = Open(path, R, SRW, OPEN_EXISTING);
  EXPECT_NE(reader, INVALID_HANDLE_VALUE);  // reading while the writer writes is what it allowed
  CloseHandle(reader);
  EXPECT_FALSE(DeleteFileA(path.c_str()));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SHARING_VIOLATION));
  ASSERT_EQ(write(toChild[1], "x", 1), 1);
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  EXPECT_EQ(WEXITSTATUS(status), 0);
  const HANDLE writer = Open(path, W, 0, OPEN_EXISTING);
  EXPECT_NE(writer, INVALID_HANDLE_VALUE);
  CloseHandle(writer);
  for (int fd : {toParent[0], toParent[1], toChild[0], toChild[1]}) close(fd);
}

TEST(File, ReadWriteSeekAndSize) {
  TempDir dir;
  const HANDLE h = Open(dir / "x.bin", RW, 0, CREATE_NEW);
  DWORD n = 0;
  ASSERT_TRUE(WriteFile(h, "0123456789", 10, &n, nullptr));
  LARGE_INTEGER pos{}, to{};
  to.QuadPart = -4;
  ASSERT_TRUE(SetFilePointerEx(h, to, &pos, FILE_END));
  EXPECT_EQ(pos.QuadPart, 6);
  char buf[16] = {};
  ASSERT_TRUE(ReadFile(h, buf, sizeof buf, &n, nullptr));
  EXPECT_EQ(n, 4u);
  EXPECT_STREQ(buf, "6789");
  ASSERT_TRUE(ReadFile(h, buf, sizeof buf, &n, nullptr));  // at the end: success, nothing read
  EXPECT_EQ(n, 0u);

  to.QuadPart = -11;
  EXPECT_FALSE(SetFilePointerEx(h, to, &pos, FILE_END));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NEGATIVE_SEEK));
  EXPECT_EQ(SetFilePointer(h, 3, nullptr, FILE_BEGIN), 3u);
  ASSERT_TRUE(SetEndOfFile(h));
  LARGE_INTEGER size{};
  ASSERT_TRUE(GetFileSizeEx(h, &size));
  EXPECT_EQ(size.QuadPart, 3);

  // A failed move leaves the position where it was.
  ASSERT_EQ(SetFilePointer(h, 2, nullptr, FILE_BEGIN), 2u);
  to.QuadPart = -4;
  EXPECT_FALSE(SetFilePointerEx(h, to, &pos, FILE_END));
  to.QuadPart = 0;
  ASSERT_TRUE(SetFilePointerEx(h, to, &pos, FILE_CURRENT));
  EXPECT_EQ(pos.QuadPart, 2);

  // Past 4 GiB through the high part (a sparse file).
  LONG high = 1;
  EXPECT_EQ(SetFilePointer(h, 16, &high, FILE_BEGIN), 16u);
  EXPECT_EQ(high, 1);
  EXPECT_EQ(GetLastError(), 0u);
  ASSERT_TRUE(WriteFile(h, "z", 1, &n, nullptr));
  DWORD sizeHigh = 0;
  EXPECT_EQ(GetFileSize(h, &sizeHigh), 17u);
  EXPECT_EQ(sizeHigh, 1u);
  // Without the high part a position past 32 bits cannot be handed back: the move fails and nothing moves.
  for (DWORD method : {DWORD(FILE_CURRENT), DWORD(FILE_END)}) {
    EXPECT_EQ(SetFilePointer(h, 0, nullptr, method), INVALID_SET_FILE_POINTER) << method;
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER)) << method;
    to.QuadPart = 0;
    ASSERT_TRUE(SetFilePointerEx(h, to, &pos, FILE_CURRENT));
    EXPECT_EQ(pos.QuadPart, (int64_t(1) << 32) + 17) << method;
  }
  EXPECT_TRUE(FlushFileBuffers(h));
  FILETIME written{};
  EXPECT_TRUE(GetFileTime(h, nullptr, nullptr, &written));
  EXPECT_NE(written.dwHighDateTime, 0u);
  CloseHandle(h);

  const HANDLE readOnly = Open(dir / "x.bin", R, SR, OPEN_EXISTING);
  EXPECT_FALSE(WriteFile(readOnly, "a", 1, &n, nullptr));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
  CloseHandle(readOnly);
  const HANDLE writeOnly = Open(dir / "x.bin", W, 0, OPEN_EXISTING);
  EXPECT_FALSE(ReadFile(writeOnly, buf, 1, &n, nullptr));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
  CloseHandle(writeOnly);
  EXPECT_FALSE(ReadFile(writeOnly, buf, 1, &n, nullptr));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
}

TEST(File, DeleteMoveAndCopy) {
  TempDir dir;
  const std::string a = dir / "a.txt", b = dir / "b.txt", c = dir / "c.txt";
  WriteBytes(a, "alpha");
  WriteBytes(b, "beta");
  EXPECT_FALSE(MoveFileA(a.c_str(), b.c_str()));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ALREADY_EXISTS));
  EXPECT_TRUE(MoveFileExA(a.c_str(), b.c_str(), MOVEFILE_REPLACE_EXISTING));
  EXPECT_EQ(ReadBytes(b), "alpha");
  EXPECT_EQ(GetFileAttributesA(a.c_str()), INVALID_FILE_ATTRIBUTES);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));

  EXPECT_TRUE(CopyFileA(b.c_str(), c.c_str(), TRUE));
  EXPECT_FALSE(CopyFileA(b.c_str(), c.c_str(), TRUE));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_EXISTS));
  EXPECT_EQ(ReadBytes(c), "alpha");

  // Deleting or renaming an open file fails unless its opener allowed deletion.
  HANDLE h = Open(c, R, SRW, OPEN_EXISTING);
  EXPECT_FALSE(DeleteFileA(c.c_str()));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SHARING_VIOLATION));
  EXPECT_FALSE(MoveFileA(c.c_str(), (dir / "d.txt").c_str()));
  CloseHandle(h);
  h = Open(c, R, SRW | FILE_SHARE_DELETE, OPEN_EXISTING);
  EXPECT_TRUE(DeleteFileA(c.c_str()));
  CloseHandle(h);
  EXPECT_FALSE(DeleteFileA(c.c_str()));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));

  h = Open(dir / "temp.bin", RW, 0, CREATE_NEW, FILE_FLAG_DELETE_ON_CLOSE);
  EXPECT_NE(GetFileAttributesA((dir / "temp.bin").c_str()), INVALID_FILE_ATTRIBUTES);
  CloseHandle(h);
  EXPECT_EQ(GetFileAttributesA((dir / "temp.bin").c_str()), INVALID_FILE_ATTRIBUTES);
}

TEST(File, ReadOnlyAttributeRefusesWritingEvenToRoot) {
  TempDir dir;
  const std::string path = dir / "run-1.CAL";
  WriteBytes(path, "cal");
  EXPECT_EQ(GetFileAttributesA(path.c_str()), FILE_ATTRIBUTE_NORMAL);
  ASSERT_TRUE(SetFileAttributesA(path.c_str(), FILE_ATTRIBUTE_READONLY));
  EXPECT_EQ(GetFileAttributesA(path.c_str()), FILE_ATTRIBUTE_READONLY);
  EXPECT_EQ(ErrorOf(Open(path, W, 0, OPEN_EXISTING)), static_cast<DWORD>(ERROR_ACCESS_DENIED));
  EXPECT_FALSE(DeleteFileA(path.c_str()));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
  const HANDLE h = Open(path, R, SR, OPEN_EXISTING);
  EXPECT_NE(h, INVALID_HANDLE_VALUE);
  CloseHandle(h);
  ASSERT_TRUE(SetFileAttributesA(path.c_str(), FILE_ATTRIBUTE_NORMAL));
  EXPECT_TRUE(DeleteFileA(path.c_str()));
}

TEST(File, FoldersAndBackslashPaths) {
  TempDir dir;
  const std::string sub = dir.Path() + "\\Data Folder";
  EXPECT_TRUE(CreateDirectoryA(sub.c_str(), nullptr));
  EXPECT_FALSE(CreateDirectoryA(sub.c_str(), nullptr));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ALREADY_EXISTS));
  EXPECT_FALSE(CreateDirectoryA((dir / "missing\\child").c_str(), nullptr));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_PATH_NOT_FOUND));
  EXPECT_EQ(GetFileAttributesA((dir / "Data Folder").c_str()), FILE_ATTRIBUTE_DIRECTORY);
  const HANDLE h = Open(sub + "\\file.txt", W, 0, CREATE_NEW);
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  CloseHandle(h);
  EXPECT_TRUE(std::filesystem::exists(dir / "Data Folder/file.txt"));
  EXPECT_FALSE(RemoveDirectoryA(sub.c_str()));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_DIR_NOT_EMPTY));

  char cwd[MAX_PATH];
  ASSERT_GT(GetCurrentDirectoryA(MAX_PATH, cwd), 0u);
  ASSERT_TRUE(SetCurrentDirectoryA(sub.c_str()));
  char now[MAX_PATH];
  GetCurrentDirectoryA(MAX_PATH, now);
  EXPECT_EQ(std::filesystem::path(now), std::filesystem::canonical(dir / "Data Folder"));
  EXPECT_EQ(GetCurrentDirectoryA(2, now), std::strlen(now) + 1);
  ASSERT_TRUE(SetCurrentDirectoryA(cwd));
}

TEST(File, TemporaryNames) {
  char tmp[MAX_PATH];
  const DWORD len = GetTempPathA(MAX_PATH, tmp);
  ASSERT_GT(len, 0u);
  EXPECT_EQ(tmp[len - 1], '/');
  EXPECT_EQ(GetTempPathA(1, tmp), len + 1);

  TempDir dir;
  char name[MAX_PATH];
  const UINT n = GetTempFileNameA(dir.Path().c_str(), "korvane", 0, name);
  ASSERT_NE(n, 0u);
  EXPECT_EQ(std::filesystem::path(name).parent_path(), std::filesystem::path(dir.Path()));
  EXPECT_EQ(std::filesystem::path(name).filename().string().substr(0, 3), "kor");
  EXPECT_TRUE(std::filesystem::exists(name));
  char second[MAX_PATH];
  ASSERT_NE(GetTempFileNameA(dir.Path().c_str(), "korvane", 0, second), 0u);
  EXPECT_STRNE(name, second);
  EXPECT_EQ(GetTempFileNameA(dir.Path().c_str(), "ab", 0x1A2B, name), 0x1A2Bu);
  EXPECT_EQ(std::string(name), dir / "ab1A2B.TMP");
  EXPECT_FALSE(std::filesystem::exists(name));
}

namespace {

std::vector<std::string> FindAll(const std::string& pattern, DWORD* error = nullptr) {
  std::vector<std::string> names;
  WIN32_FIND_DATAA data;
  const HANDLE h = FindFirstFileA(pattern.c_str(), &data);
  if (h == INVALID_HANDLE_VALUE) {
    if (error) *error = GetLastError();
    return names;
  }
  do {
    names.emplace_back(data.cFileName);
  } while (FindNextFileA(h, &data));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NO_MORE_FILES));
  EXPECT_TRUE(FindClose(h));
  return names;
}

}  // namespace

TEST(File, FolderSearchesMatchWildcardsWithoutCase) {
  TempDir dir;
  for (const char* name : {"Base1.DAT", "base2.dat", "base10.dat", "other.dat", "Base.txt", "README"})
    WriteBytes(dir / name, "12345");
  std::filesystem::create_directory(dir / "sub.d");
  using Names = std::vector<std::string>;
  EXPECT_EQ(FindAll(dir / "base*.dat"), (Names{"Base1.DAT", "base10.dat", "base2.dat"}));
  EXPECT_EQ(FindAll(dir.Path() + "\\BASE?.DAT"), (Names{"Base1.DAT", "base2.dat"}));
  EXPECT_EQ(FindAll(dir / "readme.*"), (Names{"README"}));  // ".*" also finds a name without extension
  EXPECT_EQ(FindAll(dir / "*.*").size(), 9u);               // with "." and ".."
  EXPECT_EQ(FindAll(dir / "Sub.D"), (Names{"sub.d"}));
  EXPECT_EQ(FindAll(dir / "base1.dat"), (Names{"Base1.DAT"}));

  WIN32_FIND_DATAA data;
  HANDLE h = FindFirstFileA((dir / "other.dat").c_str(), &data);
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  EXPECT_EQ(data.nFileSizeLow, 5u);
  EXPECT_EQ(data.dwFileAttributes, FILE_ATTRIBUTE_NORMAL);
  FindClose(h);
  h = FindFirstFileA((dir / "sub.*").c_str(), &data);
  EXPECT_EQ(data.dwFileAttributes, FILE_ATTRIBUTE_DIRECTORY);
  FindClose(h);

  DWORD error = 0;
  EXPECT_TRUE(FindAll(dir / "*.xyz", &error).empty());
  EXPECT_EQ(error, static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
  EXPECT_TRUE(FindAll(dir / "missing/*.dat", &error).empty());
  EXPECT_EQ(error, static_cast<DWORD>(ERROR_PATH_NOT_FOUND));
  EXPECT_FALSE(FindClose(h));

  ULARGE_INTEGER available{}, total{}, free{};
  ASSERT_TRUE(GetDiskFreeSpaceExA(dir.Path().c_str(), &available, &total, &free));
  EXPECT_GT(total.QuadPart, 0u);
  EXPECT_LE(available.QuadPart, free.QuadPart);
  EXPECT_FALSE(GetDiskFreeSpaceExA((dir / "missing").c_str(), &available, nullptr, nullptr));
}

TEST(File, FifosAndDevicesAreRefusedWithoutWaiting) {
  TempDir dir;
  const std::string fifo = dir / "pipe";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  struct Case {
    std::string path;
    DWORD access, disposition;
  } cases[] = {
      {fifo, R, OPEN_EXISTING}, {fifo, W, OPEN_EXISTING},        {fifo, RW, OPEN_ALWAYS},
      {fifo, R, OPEN_ALWAYS},   {"/dev/zero", R, OPEN_EXISTING}, {"/dev/null", W, OPEN_EXISTING},
  };
  for (const Case& c : cases) {
    // The error is kept per thread: the opening thread reports its own.
    auto opening = std::async(std::launch::async, [&] {
      const HANDLE h = Open(c.path, c.access, SRW, c.disposition);
      return std::make_pair(h, GetLastError());
    });
    if (opening.wait_for(std::chrono::seconds(10)) != std::future_status::ready) {
      ADD_FAILURE() << c.path << " blocked";
      // Releases a blocked open of the FIFO from the other side.
      const int other = ::open(fifo.c_str(), (c.access & GENERIC_WRITE ? O_RDONLY : O_WRONLY) | O_NONBLOCK);
      if (other >= 0) ::close(other);
    }
    const auto [h, error] = opening.get();
    EXPECT_EQ(h, INVALID_HANDLE_VALUE) << c.path << " " << c.access;
    if (c.access == R) {
      EXPECT_EQ(error, static_cast<DWORD>(ERROR_ACCESS_DENIED)) << c.path;
    }
    if (h != INVALID_HANDLE_VALUE) CloseHandle(h);
  }
}

// Read-only is the owner's write bit alone: the same answer for root, whom access(W_OK) always lets write.
TEST(File, ReadOnlyIsTheOwnersWriteBitForFilesAndFolders) {
  TempDir dir;
  std::fclose(std::fopen((dir / "file").c_str(), "w"));
  std::filesystem::create_directory(dir / "folder");
  const struct {
    const char* name;
    mode_t mode;
    bool readOnly;
  } cases[] = {
      {"file", 0644, false}, {"file", 0444, true},    {"file", 0244, false},
      {"file", 0466, true},  {"folder", 0755, false}, {"folder", 0555, true},
  };
  for (const auto& c : cases) {
    ASSERT_EQ(::chmod((dir / c.name).c_str(), c.mode), 0);
    EXPECT_EQ(IsReadOnlyPath(dir / c.name), c.readOnly) << c.name << " " << std::oct << c.mode;
  }
  EXPECT_TRUE(IsReadOnlyPath(dir.Path() + "\\folder"));  // either separator
  EXPECT_FALSE(IsReadOnlyPath(dir / "missing"));
  ::chmod((dir / "folder").c_str(), 0755);
}
