/*
 * Carries out Win32-style file, folder and search calls with POSIX system calls. An open turns the
 * name into a '/' path, gets a descriptor, claims its share mode through locks on that descriptor
 * and puts a FileObject into the HandleTable; later calls look the object up by handle and work on
 * its descriptor, whose kernel file position they share. Errors pass from errno through Fail into
 * the last-error value, so errno must still be intact when Fail runs. Searches read and sort a
 * whole folder up front, then hand out one name per call. Move falls back on copy, and copy is
 * built from the open, read and write calls here.
 */
#include "platform/core/File.h"
#include "platform/core/ReadOnly.h"

#include "platform/core/HandleTable.h"
#include "platform/core/Text.h"
#include "platform/core/Time.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

namespace {

// Share-mode bookkeeping: every open holds read locks on the bytes that describe it, far beyond any real data.
// Conflicting pairs: has-read vs denies-read and has-write vs denies-write. An open first takes its own bytes,
// then looks for holders of the opposite ones, so two racing opens can both fail but never both succeed.
constexpr off_t kLockBase = INT64_MAX - 255;
// The first four form the has/denies pairs that ClaimShare tests against each other. kDeniesDelete
// has no counterpart: it is only looked for by DeleteDenied, just before a delete or rename.
enum LockByte : off_t { kHasRead = 0, kDeniesRead = 1, kHasWrite = 2, kDeniesWrite = 3, kDeniesDelete = 4 };

class FileObject : public KernelObject {
 public:
  // Runs when the last shared_ptr goes, so a call still using the object keeps the descriptor
  // open. Closing the descriptor also drops the share locks, which belong to its open file
  // description.
  ~FileObject() override {
    if (fd >= 0) ::close(fd);
    if (deleteOnClose) ::unlink(path.c_str());
  }
  int fd = -1;
  // The access the caller asked for, not what the descriptor allows: a write-only request normally
  // gets an O_RDWR descriptor, and only this flag makes ReadFile refuse it.
  bool canRead = false;
  bool canWrite = false;
  // Stays false until CreateFileA has passed its last check, so an open that fails on a sharing
  // conflict does not remove the file.
  bool deleteOnClose = false;
  std::string path;
};

// Several errno values share one code, and unlisted ones become ERROR_ACCESS_DENIED. EIO maps to a
// write fault, which is why ReadFile sets its own code instead of coming through here.
DWORD ErrorFromErrno(int err) {
  switch (err) {
    case 0:
      return 0;
    case ENOENT:
      return ERROR_FILE_NOT_FOUND;
    case ENOTDIR:
      return ERROR_PATH_NOT_FOUND;
    case EACCES:
    case EPERM:
    case EISDIR:
      return ERROR_ACCESS_DENIED;
    case EEXIST:
      return ERROR_FILE_EXISTS;
    case ENOTEMPTY:
      return ERROR_DIR_NOT_EMPTY;
    case ENOSPC:
    case EDQUOT:
      return ERROR_DISK_FULL;
    case EROFS:
      return ERROR_WRITE_PROTECT;
    case EMFILE:
    case ENFILE:
      return ERROR_TOO_MANY_OPEN_FILES;
    case ENAMETOOLONG:
      return ERROR_FILENAME_EXCED_RANGE;
    case EXDEV:
      return ERROR_NOT_SAME_DEVICE;
    case EBADF:
      return ERROR_INVALID_HANDLE;
    case EINVAL:
      return ERROR_INVALID_PARAMETER;
    case ENOMEM:
      return ERROR_NOT_ENOUGH_MEMORY;
    case EIO:
      return ERROR_WRITE_FAULT;
    default:
      return ERROR_ACCESS_DENIED;
  }
}

// Fails with the error errno describes; a missing file whose folder is missing too is a path error.
template <typename T>
T Fail(T result, const std::string& path = {}) {
  // Saved first because the stat of the parent below can overwrite errno.
  const int err = errno;
  DWORD code = ErrorFromErrno(err);
  if (err == ENOENT && !path.empty()) {
    const size_t slash = path.find_last_of('/');
    // For "a/b.txt" the parent is "a", for "/b.txt" it is "/", and for "b.txt" it is ".". So
    // "a/b.txt" gives ERROR_PATH_NOT_FOUND when "a" is missing and ERROR_FILE_NOT_FOUND when only
    // the file is.
    const std::string parent = slash == std::string::npos ? "." : (slash == 0 ? "/" : path.substr(0, slash));
    struct stat st;
    if (::stat(parent.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) code = ERROR_PATH_NOT_FOUND;
  }
  SetLastError(code);
  return result;
}

// For failures found by our own checks, where errno says nothing useful.
template <typename T>
T FailWith(T result, DWORD code) {
  SetLastError(code);
  return result;
}

bool LockByteOf(int fd, off_t byte) {
  // The zeroing matters: open-file-description locks require l_pid to be 0.
  struct flock fl {};
  // A shared lock, so many opens can hold the same byte at once; conflicts are found by looking at
  // the opposite byte, not by failing to lock. It needs a descriptor open for reading.
  fl.l_type = F_RDLCK;
  fl.l_whence = SEEK_SET;
  fl.l_start = kLockBase + byte;
  fl.l_len = 1;
  // The lock belongs to the open file description, not the process. Two handles in one process
  // therefore see each other, and closing an unrelated descriptor on the same file, as
  // DeleteDenied does, releases nothing.
  return ::fcntl(fd, F_OFD_SETLK, &fl) == 0;
}

// Whether another open file description holds a lock on the byte.
bool OthersHold(int fd, off_t byte) {
  struct flock fl {};
  // Asks about a write lock because that would clash with anybody's read lock. F_OFD_GETLK only
  // tests and places nothing, and locks held through this same descriptor do not count. If the
  // query itself fails, the byte is taken as free.
  fl.l_type = F_WRLCK;
  fl.l_whence = SEEK_SET;
  fl.l_start = kLockBase + byte;
  fl.l_len = 1;
  if (::fcntl(fd, F_OFD_GETLK, &fl) != 0) return false;
  return fl.l_type != F_UNLCK;
}

// Takes this open's share bytes; false when another open's access or share mode conflicts.
bool ClaimShare(int fd, bool read, bool write, DWORD share) {
  // A share flag that is absent means denial. Opening for reading with FILE_SHARE_READ alone takes
  // kHasRead, kDeniesWrite and kDeniesDelete; a later open for writing then finds kDeniesWrite
  // held and fails.
  const bool deniesRead = !(share & FILE_SHARE_READ);
  const bool deniesWrite = !(share & FILE_SHARE_WRITE);
  const bool deniesDelete = !(share & FILE_SHARE_DELETE);
  const std::pair<bool, off_t> mine[] = {{read, kHasRead},
                                         {deniesRead, kDeniesRead},
                                         {write, kHasWrite},
                                         {deniesWrite, kDeniesWrite},
                                         {deniesDelete, kDeniesDelete}};
  // Locks taken before a failure are not undone here; they go when the caller closes the
  // descriptor.
  for (const auto& [on, byte] : mine)
    if (on && !LockByteOf(fd, byte)) return errno == EBADF || errno == EINVAL;  // no lock possible: do not block
  return !((read && OthersHold(fd, kDeniesRead)) || (deniesRead && OthersHold(fd, kHasRead)) ||
           (write && OthersHold(fd, kDeniesWrite)) || (deniesWrite && OthersHold(fd, kHasWrite)));
}

// Whether some open handle on the file forbids deleting or renaming it.
bool DeleteDenied(const std::string& path) {
  // A fresh descriptor has a description of its own, so it sees the locks of handles in this
  // process too. O_NONBLOCK keeps a FIFO from stalling the open. A file that cannot be opened
  // counts as not denied, leaving the later unlink or rename to report the trouble.
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return false;
  const bool denied = OthersHold(fd, kDeniesDelete);
  ::close(fd);
  return denied;
}

// Looks at the permission bit rather than at access(), so the answer is the same for root.
bool OwnerCannotWrite(const struct stat& st) { return !(st.st_mode & S_IWUSR); }
// Folders carry no read-only attribute.
bool ReadOnlyMode(const struct stat& st) { return !S_ISDIR(st.st_mode) && OwnerCannotWrite(st); }

// The returned shared_ptr keeps the FileObject alive for the whole call, even if its handle is
// removed from the table meanwhile.
std::shared_ptr<FileObject> LookupFile(HANDLE h) {
  auto f = HandleTable::Instance().GetAs<FileObject>(h);
  if (!f) SetLastError(ERROR_INVALID_HANDLE);
  return f;
}

// Moves to a new position not beyond `limit`; a failed move leaves the position where it was.
int64_t Seek(int fd, int64_t distance, DWORD method, int64_t limit = INT64_MAX) {
  // FILE_BEGIN keeps this base of 0.
  int64_t base = 0;
  if (method == FILE_CURRENT) {
    base = ::lseek(fd, 0, SEEK_CUR);
    if (base < 0) return Fail<int64_t>(-1);
  } else if (method == FILE_END) {
    struct stat st;
    if (::fstat(fd, &st) != 0) return Fail<int64_t>(-1);
    base = st.st_size;
  }
  int64_t target;
  // The target is worked out and checked in full before the lseek that moves, so a rejected
  // request has not touched the position. With a position of 10, a distance of -11 gives -1 and
  // ERROR_NEGATIVE_SEEK.
  if (__builtin_add_overflow(base, distance, &target)) return FailWith<int64_t>(-1, ERROR_INVALID_PARAMETER);
  if (target < 0) return FailWith<int64_t>(-1, ERROR_NEGATIVE_SEEK);
  if (target > limit) return FailWith<int64_t>(-1, ERROR_INVALID_PARAMETER);
  const off_t r = ::lseek(fd, static_cast<off_t>(target), SEEK_SET);
  return r < 0 ? Fail<int64_t>(-1) : r;
}

}  // namespace

// Null becomes an empty path, which the POSIX calls reject with ENOENT, so callers can pass a name
// on without a null check of their own.
std::string NativePath(const char* path) {
  std::string p = path ? path : "";
  std::replace(p.begin(), p.end(), '\\', '/');
  return p;
}

HANDLE CreateFileA(LPCSTR fileName, DWORD desiredAccess, DWORD shareMode, void*, DWORD disposition,
                   DWORD flagsAndAttributes, HANDLE) {
  if (!fileName || !*fileName) return FailWith(INVALID_HANDLE_VALUE, ERROR_PATH_NOT_FOUND);
  const bool read = desiredAccess & (GENERIC_READ | GENERIC_ALL);
  const bool write = desiredAccess & (GENERIC_WRITE | GENERIC_ALL);
  // Truncating needs write access, so TRUNCATE_EXISTING without it is refused before anything is
  // opened.
  if (disposition < CREATE_NEW || disposition > TRUNCATE_EXISTING || (disposition == TRUNCATE_EXISTING && !write))
    return FailWith(INVALID_HANDLE_VALUE, ERROR_INVALID_PARAMETER);
  const std::string path = NativePath(fileName);

  struct stat st;
  // A failed stat is no error yet: the file may be about to be created, and otherwise the open
  // below reports the reason.
  if (::stat(path.c_str(), &st) == 0) {
    if (S_ISDIR(st.st_mode)) return FailWith(INVALID_HANDLE_VALUE, ERROR_ACCESS_DENIED);
    // The read-only attribute refuses writing to everyone, root included.
    if (ReadOnlyMode(st) && (write || disposition == CREATE_ALWAYS) && disposition != CREATE_NEW)
      return FailWith(INVALID_HANDLE_VALUE, ERROR_ACCESS_DENIED);
  }

  // O_NONBLOCK: opening a FIFO or device must not wait; anything but a regular file is refused below.
  int flags = O_CLOEXEC | O_NONBLOCK | (write ? O_RDWR : O_RDONLY);
  if (flagsAndAttributes & FILE_FLAG_WRITE_THROUGH) flags |= O_DSYNC;
  // Used only when the open creates the file, and reduced further by the umask. A file created as
  // 0444 is still writable through the descriptor that created it.
  const mode_t mode = (flagsAndAttributes & FILE_ATTRIBUTE_READONLY) ? 0444 : 0666;
  bool existed = true;
  int fd = -1;
  // A write-only request tries O_RDWR first because the shared locks of LockByteOf need a readable
  // descriptor. Only when permissions forbid that does it settle for O_WRONLY, where locking fails
  // with EBADF and ClaimShare lets the open through.
  auto openAs = [&](int extra) {
    fd = ::open(path.c_str(), flags | extra, mode);
    if (fd < 0 && errno == EACCES && write && !read)  // a write-only file: no share locks on it then
      fd = ::open(path.c_str(), (flags & ~O_RDWR) | O_WRONLY | extra, mode);
  };
  switch (disposition) {
    case CREATE_NEW:
      openAs(O_CREAT | O_EXCL);
      existed = false;
      break;
    case CREATE_ALWAYS:
    case OPEN_ALWAYS:
      // Exclusive creation comes first because its outcome tells, without a race, whether this
      // call made the file. That decides below whether to truncate and whether to report
      // ERROR_ALREADY_EXISTS. No O_TRUNC is used when it existed, as the share check has yet to
      // run.
      openAs(O_CREAT | O_EXCL);
      if (fd >= 0) {
        existed = false;
      } else if (errno == EEXIST) {
        openAs(0);
      }
      break;
    // OPEN_EXISTING and TRUNCATE_EXISTING, the only values left after the range check above.
    default:
      openAs(0);
      break;
  }
  if (fd < 0) return Fail(INVALID_HANDLE_VALUE, path);
  struct stat opened;
  // Checks the descriptor itself, since the name may point to something else than it did at the
  // stat above.
  if (::fstat(fd, &opened) != 0 || !S_ISREG(opened.st_mode)) {
    ::close(fd);
    return FailWith(INVALID_HANDLE_VALUE, ERROR_ACCESS_DENIED);
  }
  ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);

  // From here the FileObject owns the descriptor, so the error returns below need no close.
  auto file = std::make_shared<FileObject>();
  file->fd = fd;
  file->canRead = read;
  file->canWrite = write;
  file->path = path;
  if (!ClaimShare(fd, read, write, shareMode)) return FailWith(INVALID_HANDLE_VALUE, ERROR_SHARING_VIOLATION);
  // Emptying the file must wait until ClaimShare has succeeded; otherwise a refused open would
  // already have destroyed data another handle is using.
  if (existed && (disposition == CREATE_ALWAYS || disposition == TRUNCATE_EXISTING) && ::ftruncate(fd, 0) != 0)
    return Fail(INVALID_HANDLE_VALUE);
  // Both hints only tune caching, so their results are ignored.
  if (flagsAndAttributes & FILE_FLAG_RANDOM_ACCESS) ::posix_fadvise(fd, 0, 0, POSIX_FADV_RANDOM);
  if (flagsAndAttributes & FILE_FLAG_SEQUENTIAL_SCAN) ::posix_fadvise(fd, 0, 0, POSIX_FADV_SEQUENTIAL);
  file->deleteOnClose = flagsAndAttributes & FILE_FLAG_DELETE_ON_CLOSE;
  const HANDLE h = HandleTable::Instance().Add(std::move(file));
  // Set last, so nothing done earlier in the open can leave another value. OPEN_ALWAYS on an
  // existing file reports ERROR_ALREADY_EXISTS, on a new one 0.
  SetLastError(existed && (disposition == CREATE_ALWAYS || disposition == OPEN_ALWAYS) ? ERROR_ALREADY_EXISTS : 0);
  return h;
}

BOOL ReadFile(HANDLE file, void* buffer, DWORD bytesToRead, DWORD* bytesRead, void* overlapped) {
  // Cleared before any check, so the count is also valid when the call fails early.
  if (bytesRead) *bytesRead = 0;
  const auto f = LookupFile(file);
  if (!f) return FALSE;
  if (overlapped || (!buffer && bytesToRead)) return FailWith(FALSE, ERROR_INVALID_PARAMETER);
  if (!f->canRead) return FailWith(FALSE, ERROR_ACCESS_DENIED);
  DWORD done = 0;
  // read may deliver less than asked, so it repeats until the request is filled or the file ends:
  // for 100 bytes it may get 60, then 40. A signal before any data arrives just means another try.
  while (done < bytesToRead) {
    const ssize_t n = ::read(f->fd, static_cast<char*>(buffer) + done, bytesToRead - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      if (bytesRead) *bytesRead = done;
      return FailWith(FALSE, static_cast<DWORD>(ERROR_READ_FAULT));
    }
    // End of file is a success; the caller sees it as a count below the request, or 0.
    if (n == 0) break;
    done += static_cast<DWORD>(n);
  }
  if (bytesRead) *bytesRead = done;
  return TRUE;
}

BOOL WriteFile(HANDLE file, const void* buffer, DWORD bytesToWrite, DWORD* bytesWritten, void* overlapped) {
  if (bytesWritten) *bytesWritten = 0;
  const auto f = LookupFile(file);
  if (!f) return FALSE;
  if (overlapped || (!buffer && bytesToWrite)) return FailWith(FALSE, ERROR_INVALID_PARAMETER);
  if (!f->canWrite) return FailWith(FALSE, ERROR_ACCESS_DENIED);
  DWORD done = 0;
  // Repeats after short writes, so TRUE means the whole request was written. CopyFileA relies on
  // this and does not compare counts.
  while (done < bytesToWrite) {
    const ssize_t n = ::write(f->fd, static_cast<const char*>(buffer) + done, bytesToWrite - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      // Bytes written before the error stay in the file and are reported, for example when the
      // disk fills up halfway.
      if (bytesWritten) *bytesWritten = done;
      return Fail(FALSE);
    }
    done += static_cast<DWORD>(n);
  }
  if (bytesWritten) *bytesWritten = done;
  return TRUE;
}

BOOL SetFilePointerEx(HANDLE file, LARGE_INTEGER distance, LARGE_INTEGER* newPosition, DWORD moveMethod) {
  const auto f = LookupFile(file);
  if (!f) return FALSE;
  if (moveMethod > FILE_END) return FailWith(FALSE, ERROR_INVALID_PARAMETER);
  const int64_t pos = Seek(f->fd, distance.QuadPart, moveMethod);
  if (pos < 0) return FALSE;
  if (newPosition) newPosition->QuadPart = pos;
  return TRUE;
}

DWORD SetFilePointer(HANDLE file, LONG distance, LONG* distanceHigh, DWORD moveMethod) {
  const auto f = LookupFile(file);
  if (!f) return INVALID_SET_FILE_POINTER;
  if (moveMethod > FILE_END) return FailWith(INVALID_SET_FILE_POINTER, ERROR_INVALID_PARAMETER);
  // With a high part the two halves form one signed 64-bit distance: high 1 and low 0 give
  // 4294967296, high -1 and low -1 give -1. The casts to unsigned stop a negative low half from
  // spreading its sign over the high one. Without a high part the distance is sign-extended.
  const int64_t move = distanceHigh
                           ? static_cast<int64_t>((uint64_t(uint32_t(*distanceHigh)) << 32) | uint32_t(distance))
                           : int64_t(distance);
  // Without the high part the caller can only take a 32-bit position back.
  const int64_t pos = Seek(f->fd, move, moveMethod, distanceHigh ? INT64_MAX : int64_t(UINT32_MAX));
  if (pos < 0) return INVALID_SET_FILE_POINTER;
  if (distanceHigh) *distanceHigh = static_cast<LONG>(pos >> 32);
  SetLastError(0);  // callers tell a position of 0xFFFFFFFF from a failure this way
  return static_cast<DWORD>(pos);
}

BOOL GetFileSizeEx(HANDLE file, LARGE_INTEGER* size) {
  const auto f = LookupFile(file);
  if (!f) return FALSE;
  struct stat st;
  if (!size) return FailWith(FALSE, ERROR_INVALID_PARAMETER);
  if (::fstat(f->fd, &st) != 0) return Fail(FALSE);
  size->QuadPart = st.st_size;
  return TRUE;
}

DWORD GetFileSize(HANDLE file, DWORD* sizeHigh) {
  LARGE_INTEGER size;
  if (!GetFileSizeEx(file, &size)) return INVALID_FILE_SIZE;
  if (sizeHigh) *sizeHigh = static_cast<DWORD>(size.QuadPart >> 32);
  // A size whose low half is 0xFFFFFFFF looks like INVALID_FILE_SIZE, so a last error of 0 marks
  // it as a real result.
  SetLastError(0);
  return static_cast<DWORD>(size.QuadPart);
}

BOOL FlushFileBuffers(HANDLE file) {
  const auto f = LookupFile(file);
  if (!f) return FALSE;
  if (!f->canWrite) return FailWith(FALSE, ERROR_ACCESS_DENIED);
  return ::fsync(f->fd) == 0 ? TRUE : Fail(FALSE);
}

BOOL SetEndOfFile(HANDLE file) {
  const auto f = LookupFile(file);
  if (!f) return FALSE;
  if (!f->canWrite) return FailWith(FALSE, ERROR_ACCESS_DENIED);
  // Moving by 0 only reads the current position. If that fails, ftruncate is skipped and errno
  // still holds the reason. A position past the end extends the file with zero bytes.
  const off_t pos = ::lseek(f->fd, 0, SEEK_CUR);
  return pos >= 0 && ::ftruncate(f->fd, pos) == 0 ? TRUE : Fail(FALSE);
}

BOOL GetFileTime(HANDLE file, FILETIME* creation, FILETIME* lastAccess, FILETIME* lastWrite) {
  const auto f = LookupFile(file);
  if (!f) return FALSE;
  struct stat st;
  if (::fstat(f->fd, &st) != 0) return Fail(FALSE);
  // The 64-bit cast comes before the multiplication so that seconds turned into nanoseconds are
  // computed in 64 bits.
  const FILETIME t = UnixNanosecondsToFileTime(int64_t(st.st_mtim.tv_sec) * 1'000'000'000 + st.st_mtim.tv_nsec);
  for (FILETIME* out : {creation, lastAccess, lastWrite})
    if (out) *out = t;
  return TRUE;
}

BOOL DeleteFileA(LPCSTR fileName) {
  const std::string path = NativePath(fileName);
  struct stat st;
  if (::lstat(path.c_str(), &st) != 0) return Fail(FALSE, path);
  // unlink depends on the folder's permissions, not the file's, so without this test a read-only
  // file would be removed.
  if (S_ISDIR(st.st_mode) || ReadOnlyMode(st)) return FailWith(FALSE, ERROR_ACCESS_DENIED);
  if (DeleteDenied(path)) return FailWith(FALSE, ERROR_SHARING_VIOLATION);
  return ::unlink(path.c_str()) == 0 ? TRUE : Fail(FALSE, path);
}

BOOL MoveFileA(LPCSTR existingName, LPCSTR newName) {
  // Without MOVEFILE_REPLACE_EXISTING an existing target makes the move fail.
  return MoveFileExA(existingName, newName, MOVEFILE_COPY_ALLOWED);
}

BOOL MoveFileExA(LPCSTR existingName, LPCSTR newName, DWORD flags) {
  const std::string from = NativePath(existingName);
  const std::string to = NativePath(newName);
  struct stat st, target;
  if (::lstat(from.c_str(), &st) != 0) return Fail(FALSE, from);
  if (DeleteDenied(from)) return FailWith(FALSE, ERROR_SHARING_VIOLATION);
  const bool targetExists = ::lstat(to.c_str(), &target) == 0;
  if (targetExists && !(flags & MOVEFILE_REPLACE_EXISTING)) return FailWith(FALSE, ERROR_ALREADY_EXISTS);
  if (targetExists && (S_ISDIR(target.st_mode) || ReadOnlyMode(target))) return FailWith(FALSE, ERROR_ACCESS_DENIED);
  if (targetExists && DeleteDenied(to)) return FailWith(FALSE, ERROR_SHARING_VIOLATION);
  // A target seen above may be replaced, since the flag and its attributes were checked. If none
  // was seen, RENAME_NOREPLACE makes the kernel fail with EEXIST should one have appeared since,
  // instead of overwriting it unchecked.
  const int r = targetExists ? ::rename(from.c_str(), to.c_str())
                             : ::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE);
  if (r == 0) return TRUE;
  if (errno == EEXIST) return FailWith(FALSE, ERROR_ALREADY_EXISTS);
  if (errno != EXDEV) return Fail(FALSE, to);
  // Only a rename across file systems gets this far. Folders are not copied, so for them it ends
  // here.
  if (!(flags & MOVEFILE_COPY_ALLOWED) || S_ISDIR(st.st_mode)) return FailWith(FALSE, ERROR_NOT_SAME_DEVICE);
  if (!CopyFileA(existingName, newName, !(flags & MOVEFILE_REPLACE_EXISTING))) return FALSE;
  // The source goes only after the copy has succeeded in full.
  return ::unlink(from.c_str()) == 0 ? TRUE : Fail(FALSE);
}

BOOL CopyFileA(LPCSTR existingName, LPCSTR newName, BOOL failIfExists) {
  // Other readers may stay, but a handle already open for writing makes this fail, and none can
  // open for writing while the copy runs.
  const HANDLE in = CreateFileA(existingName, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  if (in == INVALID_HANDLE_VALUE) return FALSE;
  struct stat st;
  const bool readOnly = ::stat(NativePath(existingName).c_str(), &st) == 0 && ReadOnlyMode(st);
  // Share mode 0 keeps everybody else out of the unfinished copy. It also makes copying a file
  // onto itself fail: the source handle holds kHasRead, and the conflict is found before
  // CREATE_ALWAYS would truncate.
  const HANDLE out =
      CreateFileA(newName, GENERIC_WRITE, 0, nullptr, failIfExists ? CREATE_NEW : CREATE_ALWAYS, 0, nullptr);
  if (out == INVALID_HANDLE_VALUE) {
    // Kept because closing the other handle may change the last error.
    const DWORD err = GetLastError();
    CloseHandle(in);
    return FailWith(FALSE, err);
  }
  char buffer[1 << 16];
  DWORD n = 0;
  BOOL ok = TRUE;
  // ReadFile sets n to the bytes obtained, and 0 at the end of the file stops the loop. WriteFile
  // takes the count by value, so reusing n for its result does no harm.
  while (ok && (ok = ReadFile(in, buffer, sizeof buffer, &n, nullptr)) && n > 0)
    ok = WriteFile(out, buffer, n, &n, nullptr);
  const DWORD err = GetLastError();
  CloseHandle(in);
  CloseHandle(out);
  if (!ok) return FailWith(FALSE, err);
  if (readOnly) SetFileAttributesA(newName, FILE_ATTRIBUTE_READONLY);  // attributes travel with the copy
  return TRUE;
}

// Unlike ReadOnlyMode this also answers true for a folder whose owner may not write.
bool IsReadOnlyPath(const std::string& path) {
  struct stat st;
  return ::stat(NativePath(path.c_str()).c_str(), &st) == 0 && OwnerCannotWrite(st);
}

DWORD GetFileAttributesA(LPCSTR fileName) {
  const std::string path = NativePath(fileName);
  struct stat st;
  if (!fileName || ::stat(path.c_str(), &st) != 0) return Fail(INVALID_FILE_ATTRIBUTES, path);
  if (S_ISDIR(st.st_mode)) return FILE_ATTRIBUTE_DIRECTORY;
  return ReadOnlyMode(st) ? FILE_ATTRIBUTE_READONLY : FILE_ATTRIBUTE_NORMAL;
}

BOOL SetFileAttributesA(LPCSTR fileName, DWORD attributes) {
  const std::string path = NativePath(fileName);
  struct stat st;
  if (!fileName || ::stat(path.c_str(), &st) != 0) return Fail(FALSE, path);
  if (S_ISDIR(st.st_mode)) return TRUE;
  // Setting the attribute clears all three write bits, while removing it restores only the
  // owner's: 0666 becomes 0444 and then 0644.
  const mode_t mode = (attributes & FILE_ATTRIBUTE_READONLY) ? (st.st_mode & ~mode_t(0222)) : (st.st_mode | S_IWUSR);
  // The mask strips the file type bits that stat puts into st_mode.
  return ::chmod(path.c_str(), mode & 07777) == 0 ? TRUE : Fail(FALSE, path);
}

BOOL CreateDirectoryA(LPCSTR pathName, void*) {
  const std::string path = NativePath(pathName);
  if (::mkdir(path.c_str(), 0777) == 0) return TRUE;
  if (errno == EEXIST) return FailWith(FALSE, ERROR_ALREADY_EXISTS);
  // mkdir reports ENOENT when a parent is missing, so no look at the parent is needed as in Fail.
  if (errno == ENOENT) return FailWith(FALSE, ERROR_PATH_NOT_FOUND);
  return Fail(FALSE);
}

BOOL RemoveDirectoryA(LPCSTR pathName) {
  const std::string path = NativePath(pathName);
  return ::rmdir(path.c_str()) == 0 ? TRUE : Fail(FALSE, path);
}

namespace {

// Copies text to a caller's buffer as the Get...PathA calls do: the length written, or the size needed
// (with the NUL) when it does not fit.
DWORD DeliverPath(const std::string& text, DWORD bufferLength, LPSTR buffer) {
  // "/tmp/" needs 6 bytes: a buffer of 6 gets the text and the result 5, a buffer of 5 stays
  // untouched and the result is 6. A result not below the buffer length thus means it did not fit.
  if (!buffer || text.size() + 1 > bufferLength) return static_cast<DWORD>(text.size() + 1);
  std::memcpy(buffer, text.c_str(), text.size() + 1);
  return static_cast<DWORD>(text.size());
}

}  // namespace

DWORD GetTempPathA(DWORD bufferLength, LPSTR buffer) {
  const char* env = std::getenv("TMPDIR");
  // An empty TMPDIR counts as unset, so dir has at least one character when back() is called.
  std::string dir = env && *env ? env : "/tmp";
  if (dir.back() != '/') dir += '/';
  return DeliverPath(dir, bufferLength, buffer);
}

UINT GetTempFileNameA(LPCSTR pathName, LPCSTR prefix, UINT unique, LPSTR tempFileName) {
  if (!pathName || !tempFileName) return FailWith(0u, ERROR_INVALID_PARAMETER);
  std::string base = NativePath(pathName);
  if (!base.empty() && base.back() != '/') base += '/';
  base += std::string(prefix ? prefix : "").substr(0, 3);
  auto nameFor = [&](UINT n) {
    char hex[8];
    // The mask limits the number to four hex digits, which fit the buffer. Path "/tmp", prefix
    // "data" and 0x1A2B give "/tmp/dat1A2B.TMP".
    std::snprintf(hex, sizeof hex, "%X", n & 0xFFFFu);
    return base + hex + ".TMP";
  };
  if (unique != 0) {
    const std::string name = nameFor(unique);
    if (name.size() >= MAX_PATH) return FailWith(0u, ERROR_BUFFER_OVERFLOW);
    std::memcpy(tempFileName, name.c_str(), name.size() + 1);
    return unique & 0xFFFFu;
  }
  // Only a starting point that spreads callers out; uniqueness comes from O_EXCL below.
  UINT n = static_cast<UINT>((::getpid() ^ std::time(nullptr)) & 0xFFFF);
  // Wraps around at 0xFFFF, so each 16-bit number comes up once. 0 is skipped because returning it
  // would mean failure.
  for (int attempt = 0; attempt < 0x10000; ++attempt, n = (n + 1) & 0xFFFF) {
    if (n == 0) continue;
    const std::string name = nameFor(n);
    if (name.size() >= MAX_PATH) return FailWith(0u, ERROR_BUFFER_OVERFLOW);
    const int fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd >= 0) {
      ::close(fd);
      std::memcpy(tempFileName, name.c_str(), name.size() + 1);
      return n;
    }
    // Only a name already in use is worth another number; other errors, such as a missing folder,
    // would repeat.
    if (errno != EEXIST) return Fail(0u, name);
  }
  return FailWith(0u, ERROR_FILE_EXISTS);
}

DWORD GetCurrentDirectoryA(DWORD bufferLength, LPSTR buffer) {
  // With a null buffer getcwd allocates one of the right size, which must be released with free.
  char* cwd = ::getcwd(nullptr, 0);
  if (!cwd) return Fail(0u);
  const std::string dir = cwd;
  std::free(cwd);
  return DeliverPath(dir, bufferLength, buffer);
}

BOOL SetCurrentDirectoryA(LPCSTR pathName) {
  const std::string path = NativePath(pathName);
  return ::chdir(path.c_str()) == 0 ? TRUE : Fail(FALSE, path);
}

namespace {

// State of one search: the matching names, fixed when it starts, and the index of the next to
// deliver. Entries created later are not seen.
class FindObject : public KernelObject {
 public:
  std::string folder;
  std::vector<std::string> names;
  size_t next = 0;
};

// '*' and '?' wildcards, letters compared without case; linear with one backtracking point.
bool WildcardMatch(std::string_view pattern, std::string_view name) {
  // starP is the last '*' passed and starN the name position its match currently ends at. On a
  // mismatch that '*' swallows one more character and matching resumes behind it. For "a*c" and
  // "abcbc" the '*' first takes "b", then, as name text remains after the 'c', grows to "bcb" and
  // the rest matches.
  size_t p = 0, n = 0, starP = std::string_view::npos, starN = 0;
  while (n < name.size()) {
    if (p < pattern.size() && pattern[p] == '*') {
      starP = p++;
      starN = n;
    } else if (p < pattern.size() && (pattern[p] == '?' || Cp1252ToUpper(pattern[p]) == Cp1252ToUpper(name[n]))) {
      ++p;
      ++n;
    } else if (starP != std::string_view::npos) {
      p = starP + 1;
      n = ++starN;
    } else {
      return false;
    }
  }
  while (p < pattern.size() && pattern[p] == '*') ++p;
  // The name is used up, so only trailing '*' may have been left over in the pattern.
  return p == pattern.size();
}

bool PatternMatches(std::string_view pattern, std::string_view name) {
  if (WildcardMatch(pattern, name)) return true;
  // "name.*" also finds "name"; "*.*" finds everything.
  return pattern.size() >= 2 && pattern.substr(pattern.size() - 2) == ".*" &&
         name.find('.') == std::string_view::npos && WildcardMatch(pattern.substr(0, pattern.size() - 2), name);
}

void FillFindData(const FindObject& find, const std::string& name, WIN32_FIND_DATAA* data) {
  *data = WIN32_FIND_DATAA{};
  // Details are read when the entry is delivered, not when the search began, so a file deleted in
  // between is still listed, with normal attributes and size 0.
  struct stat st;
  const std::string full = find.folder + "/" + name;
  if (::stat(full.c_str(), &st) == 0) {
    data->dwFileAttributes = S_ISDIR(st.st_mode) ? FILE_ATTRIBUTE_DIRECTORY
                             : ReadOnlyMode(st)  ? FILE_ATTRIBUTE_READONLY
                                                 : FILE_ATTRIBUTE_NORMAL;
    const FILETIME t = UnixNanosecondsToFileTime(int64_t(st.st_mtim.tv_sec) * 1'000'000'000 + st.st_mtim.tv_nsec);
    data->ftCreationTime = data->ftLastAccessTime = data->ftLastWriteTime = t;
    if (!S_ISDIR(st.st_mode)) {
      data->nFileSizeHigh = static_cast<DWORD>(uint64_t(st.st_size) >> 32);
      data->nFileSizeLow = static_cast<DWORD>(st.st_size);
    }
  } else {
    data->dwFileAttributes = FILE_ATTRIBUTE_NORMAL;  // a dangling link: listed, nothing to tell
  }
  // Longer names are cut; the NUL comes from the clearing of the structure above.
  const size_t n = std::min(name.size(), size_t(MAX_PATH - 1));
  std::memcpy(data->cFileName, name.data(), n);
}

}  // namespace

HANDLE FindFirstFileA(LPCSTR fileName, WIN32_FIND_DATAA* findData) {
  if (!fileName || !findData) return FailWith(INVALID_HANDLE_VALUE, ERROR_INVALID_PARAMETER);
  const std::string path = NativePath(fileName);
  const size_t slash = path.find_last_of('/');
  auto find = std::make_shared<FindObject>();
  find->folder = slash == std::string::npos ? "." : (slash == 0 ? "/" : path.substr(0, slash));
  const std::string pattern = slash == std::string::npos ? path : path.substr(slash + 1);
  DIR* dir = ::opendir(find->folder.c_str());
  if (!dir) return FailWith(INVALID_HANDLE_VALUE, errno == EACCES ? ERROR_ACCESS_DENIED : ERROR_PATH_NOT_FOUND);
  while (const dirent* e = ::readdir(dir))
    if (PatternMatches(pattern, e->d_name)) find->names.emplace_back(e->d_name);
  ::closedir(dir);
  if (find->names.empty()) return FailWith(INVALID_HANDLE_VALUE, ERROR_FILE_NOT_FOUND);
  // readdir gives no useful order, so sorting makes the results predictable.
  std::sort(find->names.begin(), find->names.end(),
            [](const std::string& a, const std::string& b) { return CompareNoCase(a, b) < 0; });
  FillFindData(*find, find->names[0], findData);
  // Entry 0 has just been delivered, so FindNextFileA goes on with entry 1.
  find->next = 1;
  SetLastError(0);
  return HandleTable::Instance().Add(std::move(find));
}

BOOL FindNextFileA(HANDLE handle, WIN32_FIND_DATAA* findData) {
  const auto find = HandleTable::Instance().GetAs<FindObject>(handle);
  if (!find) return FailWith(FALSE, ERROR_INVALID_HANDLE);
  if (!findData) return FailWith(FALSE, ERROR_INVALID_PARAMETER);
  if (find->next >= find->names.size()) return FailWith(FALSE, ERROR_NO_MORE_FILES);
  FillFindData(*find, find->names[find->next++], findData);
  return TRUE;
}

BOOL FindClose(HANDLE handle) {
  // The type check keeps a handle of another kind, such as an open file, from being removed here.
  if (!HandleTable::Instance().GetAs<FindObject>(handle)) return FailWith(FALSE, ERROR_INVALID_HANDLE);
  HandleTable::Instance().Remove(handle);
  return TRUE;
}

BOOL GetDiskFreeSpaceExA(LPCSTR directory, ULARGE_INTEGER* freeBytesAvailable, ULARGE_INTEGER* totalBytes,
                         ULARGE_INTEGER* totalFreeBytes) {
  const std::string path = directory && *directory ? NativePath(directory) : ".";
  struct statvfs vfs;
  if (::statvfs(path.c_str(), &vfs) != 0) return Fail(FALSE, path);
  // Counts are in units of f_frsize and widened before multiplying: 1000 blocks of 4096 bytes give
  // 4096000. f_bavail leaves out blocks reserved for privileged users, which f_bfree includes.
  if (freeBytesAvailable) freeBytesAvailable->QuadPart = uint64_t(vfs.f_bavail) * vfs.f_frsize;
  if (totalBytes) totalBytes->QuadPart = uint64_t(vfs.f_blocks) * vfs.f_frsize;
  if (totalFreeBytes) totalFreeBytes->QuadPart = uint64_t(vfs.f_bfree) * vfs.f_frsize;
  return TRUE;
}
