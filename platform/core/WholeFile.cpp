#include "platform/core/WholeFile.h"

#include "platform/core/SaveWriteProbe.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

FileResult Failure(FileStatus status, int error) { return FileResult{status, error, 0}; }

// The process's umask, read without changing it (umask() would change it for every thread in between).
mode_t CurrentUmask() {
  if (std::FILE* f = std::fopen("/proc/self/status", "re")) {
    char line[256];
    while (std::fgets(line, sizeof line, f)) {
      if (std::strncmp(line, "Umask:", 6) == 0) {
        std::fclose(f);
        return static_cast<mode_t>(std::strtoul(line + 6, nullptr, 8) & 0777);
      }
    }
    std::fclose(f);
  }
  return 022;
}

bool WriteAll(int fd, const char* data, size_t size) {
  while (size > 0) {
    const ssize_t n = ::write(fd, data, size);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      if (n == 0) errno = EIO;
      return false;
    }
    data += n;
    size -= static_cast<size_t>(n);
  }
  return true;
}

void SyncFolderOf(const std::string& path) {
  const size_t slash = path.find_last_of('/');
  const std::string folder = slash == std::string::npos ? std::string(".")
                             : slash == 0               ? std::string("/")
                                                        : path.substr(0, slash);
  const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  ::fsync(fd);
  ::close(fd);
}

}  // namespace

std::string FileResult::Message(const std::string& path) const {
  const std::string quoted = "'" + path + "'";
  switch (status) {
    case FileStatus::Ok:
      return {};
    case FileStatus::OpenFailed:
      return "cannot open " + quoted + ": " + std::strerror(error);
    case FileStatus::NotRegularFile:
      return quoted + " is not a regular file";
    case FileStatus::TooLarge:
      return quoted + " is larger than " + std::to_string(limit) + " bytes";
    case FileStatus::ReadFailed:
      return "cannot read " + quoted + ": " + std::strerror(error);
    case FileStatus::WriteFailed:
      return "cannot write " + quoted + ": " + std::strerror(error);
  }
  return {};
}

FileResult ReadRegularFile(const std::string& path, size_t maxBytes, std::string& out, struct stat* info) {
  // O_NONBLOCK: opening a FIFO must not wait for a writer; it is refused below anyway.
  const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return Failure(FileStatus::OpenFailed, errno);
  FileResult result;
  struct stat st {};
  std::string text;
  if (::fstat(fd, &st) != 0) {
    result = Failure(FileStatus::ReadFailed, errno);
  } else if (!S_ISREG(st.st_mode)) {
    result = Failure(FileStatus::NotRegularFile, ENODEV);
  } else if (static_cast<unsigned long long>(st.st_size) > maxBytes) {
    result = FileResult{FileStatus::TooLarge, EFBIG, maxBytes};
  } else {
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    // The size is only a hint: the file may grow or shrink while it is read, and the cap still holds.
    text.reserve(static_cast<size_t>(st.st_size));
    char buffer[65536];
    for (;;) {
      const size_t room = maxBytes - text.size();
      const size_t want = room < sizeof buffer ? room + 1 : sizeof buffer;
      const ssize_t n = ::read(fd, buffer, want);
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) {
        result = Failure(FileStatus::ReadFailed, errno);
        break;
      }
      if (n == 0) break;
      if (static_cast<size_t>(n) > room) {
        result = FileResult{FileStatus::TooLarge, EFBIG, maxBytes};
        break;
      }
      text.append(buffer, static_cast<size_t>(n));
    }
  }
  ::close(fd);
  if (result.Ok()) {
    out = std::move(text);
    if (info) *info = st;
  }
  return result;
}

AtomicFile::~AtomicFile() {
  if (fd_ >= 0) ::close(fd_);
  if (!tempPath_.empty() && !committed_) ::unlink(tempPath_.c_str());
}

FileResult AtomicFile::Create(const std::string& target, mode_t newFileMode) {
  if (fd_ >= 0) return Failure(FileStatus::OpenFailed, EBUSY);
  struct stat st {};
  const mode_t mode =
      ::stat(target.c_str(), &st) == 0 && S_ISREG(st.st_mode) ? st.st_mode & 07777 : newFileMode & ~CurrentUmask();
  std::string pattern = target + ".XXXXXX";
  const int fd = ::mkostemp(pattern.data(), O_CLOEXEC);
  if (fd < 0) return Failure(FileStatus::OpenFailed, errno);
  if (::fchmod(fd, mode) != 0) {
    const int err = errno;
    ::close(fd);
    ::unlink(pattern.c_str());
    return Failure(FileStatus::OpenFailed, err);
  }
  fd_ = fd;
  target_ = target;
  tempPath_ = std::move(pattern);
  committed_ = false;
  return {};
}

FileResult AtomicFile::Write(std::string_view data) {
  if (fd_ < 0 || committed_) return Failure(FileStatus::WriteFailed, EBADF);
  const size_t allowed =
      SaveWriteAllowance(SaveWriteProbed() ? static_cast<uint64_t>(::lseek(fd_, 0, SEEK_CUR)) : 0, data.size());
  if (!WriteAll(fd_, data.data(), allowed)) return Failure(FileStatus::WriteFailed, errno);
  if (allowed < data.size()) EndProcessAtCutWrite();
  return {};
}

FileResult AtomicFile::Commit() {
  if (fd_ < 0 || committed_) return Failure(FileStatus::WriteFailed, EBADF);
  if (::fsync(fd_) != 0 || ::rename(tempPath_.c_str(), target_.c_str()) != 0)
    return Failure(FileStatus::WriteFailed, errno);
  committed_ = true;
  SyncFolderOf(target_);
  return {};
}

FileResult WriteFileAtomically(const std::string& path, std::string_view data, mode_t newFileMode,
                               struct stat* written) {
  AtomicFile file;
  FileResult r = file.Create(path, newFileMode);
  if (r.Ok()) r = file.Write(data);
  struct stat st {};
  if (r.Ok() && written && ::fstat(file.Fd(), &st) != 0) r = Failure(FileStatus::WriteFailed, errno);
  if (r.Ok()) r = file.Commit();
  if (r.Ok() && written) *written = st;
  return r;
}

namespace {
std::atomic<SaveWriteProbe> g_saveWriteProbe{nullptr};
}  // namespace

void SetSaveWriteProbe(SaveWriteProbe probe) { g_saveWriteProbe.store(probe); }

bool SaveWriteProbed() { return g_saveWriteProbe.load(std::memory_order_relaxed) != nullptr; }

size_t SaveWriteAllowance(uint64_t offset, size_t n) {
  const SaveWriteProbe probe = g_saveWriteProbe.load(std::memory_order_relaxed);
  return probe ? std::min(probe(offset, n), n) : n;
}

void EndProcessAtCutWrite() {
  std::raise(SIGKILL);
  std::_Exit(137);
}
