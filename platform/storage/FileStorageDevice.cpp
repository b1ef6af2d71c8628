#include "platform/storage/FileStorageDevice.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "platform/storage/StorageTypes.h"

namespace {
HRESULT errnoToStatus(int err) {
  switch (err) {
    case ENOENT:
      return STG_E_FILENOTFOUND;
    case ENOTDIR:
      return STG_E_PATHNOTFOUND;
    case EACCES:
    case EPERM:
    case EROFS:
    case EISDIR:
      return STG_E_ACCESSDENIED;
    case ENOSPC:
      return STG_E_MEDIUMFULL;
    default:
      return STG_E_ACCESSDENIED;
  }
}
// A rename is only durable once the directory that holds the name is.
bool syncDirectoryOf(const std::string& path) {
  size_t slash = path.find_last_of('/');
  std::string dir = slash == std::string::npos ? std::string(".")
                    : slash == 0               ? std::string("/")
                                               : path.substr(0, slash);
  int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return false;
  bool ok = ::fsync(fd) == 0;
  ::close(fd);
  return ok;
}
}  // namespace

FileStorageDevice::FileStorageDevice(int fd, std::string path, std::string tempPath)
    : fd_(fd), path_(std::move(path)), tempPath_(std::move(tempPath)) {}

FileStorageDevice::~FileStorageDevice() {
  if (fd_ >= 0) ::close(fd_);  // also drops the lock
  if (!tempPath_.empty()) ::unlink(tempPath_.c_str());
}

HRESULT FileStorageDevice::open(const std::string& path, bool writable, std::unique_ptr<FileStorageDevice>& out) {
  int fd = ::open(path.c_str(), (writable ? O_RDWR : O_RDONLY) | O_CLOEXEC);
  if (fd < 0) return errnoToStatus(errno);
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    return STG_E_ACCESSDENIED;
  }
  if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    ::close(fd);
    return STG_E_SHAREVIOLATION;
  }
  out.reset(new FileStorageDevice(fd, path, {}));
  return STG_OK;
}

HRESULT FileStorageDevice::createTemporary(const std::string& path, std::unique_ptr<FileStorageDevice>& out,
                                           bool refuseIfOpen) {
  // Refuse to replace a file that someone has open (the lock is advisory, but every opener here takes it).
  int existing = refuseIfOpen ? ::open(path.c_str(), O_RDONLY | O_CLOEXEC) : -1;
  if (existing >= 0) {
    bool busy = ::flock(existing, LOCK_EX | LOCK_NB) != 0;
    ::close(existing);
    if (busy) return STG_E_SHAREVIOLATION;
  }
  std::string pattern = path + ".XXXXXX";
  std::vector<char> name(pattern.begin(), pattern.end());
  name.push_back('\0');
  int fd = ::mkstemp(name.data());
  if (fd < 0) return errnoToStatus(errno);
  ::fcntl(fd, F_SETFD, FD_CLOEXEC);
  ::fchmod(fd, 0644);
  ::flock(fd, LOCK_EX | LOCK_NB);
  out.reset(new FileStorageDevice(fd, path, std::string(name.data())));
  return STG_OK;
}

HRESULT FileStorageDevice::publish() {
  if (tempPath_.empty()) return STG_OK;
  if (!sync()) return STG_E_WRITEFAULT;
  if (::rename(tempPath_.c_str(), path_.c_str()) != 0) return errnoToStatus(errno);
  tempPath_.clear();
  // The new file is in place and callers carry on with it, so a rename that cannot be undone is not reported
  // as a failure; a directory that refuses to sync only leaves the rename's durability to the file system.
  syncDirectoryOf(path_);
  return STG_OK;
}

bool FileStorageDevice::readAt(uint64_t off, void* buf, size_t n, size_t& got) {
  got = 0;
  auto* p = static_cast<char*>(buf);
  while (got < n) {
    ssize_t r = ::pread(fd_, p + got, n - got, static_cast<off_t>(off + got));
    if (r < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    if (r == 0) break;
    got += static_cast<size_t>(r);
  }
  return true;
}

bool FileStorageDevice::writeAt(uint64_t off, const void* buf, size_t n) {
  const auto* p = static_cast<const char*>(buf);
  size_t done = 0;
  while (done < n) {
    ssize_t r = ::pwrite(fd_, p + done, n - done, static_cast<off_t>(off + done));
    if (r < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    if (r == 0) return false;
    done += static_cast<size_t>(r);
  }
  return true;
}

uint64_t FileStorageDevice::size() {
  struct stat st {};
  if (::fstat(fd_, &st) != 0) return 0;
  return static_cast<uint64_t>(st.st_size);
}

bool FileStorageDevice::resize(uint64_t size) { return ::ftruncate(fd_, static_cast<off_t>(size)) == 0; }

bool FileStorageDevice::sync() {
  while (::fdatasync(fd_) != 0)
    if (errno != EINTR) return false;
  return true;
}

std::unique_ptr<StorageDevice> FileStorageDevice::createReplacement() {
  std::unique_ptr<FileStorageDevice> next;
  if (FAILED(createTemporary(path_, next, false))) return nullptr;
  return next;
}

bool FileStorageDevice::installReplacement(StorageDevice& replacement) {
  auto* next = dynamic_cast<FileStorageDevice*>(&replacement);
  return next && next->path_ == path_ && SUCCEEDED(next->publish());
}
