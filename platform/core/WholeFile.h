// Whole-file reads and saves. A save writes a temporary file with an unpredictable name beside the target,
// flushes it to disk and renames it over the target, so readers see the old file or the new one, never half of
// either, and a failed save leaves the old file as it was. A read takes regular files only, up to a cap the
// caller chooses, so a device, a FIFO or a huge file cannot hang the program or exhaust its memory.
#pragma once

#include <sys/stat.h>
#include <sys/types.h>

#include <cstddef>
#include <string>
#include <string_view>

enum class FileStatus {
  Ok,
  OpenFailed,      // the file (or, for a save, the temporary file beside it) cannot be opened or created
  NotRegularFile,  // a folder, device, FIFO or socket
  TooLarge,        // over the caller's cap
  ReadFailed,
  WriteFailed,  // writing, flushing or renaming the temporary file failed
};

struct FileResult {
  FileStatus status = FileStatus::Ok;
  int error = 0;     // errno of the failing call (EFBIG for TooLarge, ENODEV for NotRegularFile)
  size_t limit = 0;  // the cap, for TooLarge

  bool Ok() const { return status == FileStatus::Ok; }
  // "cannot open 'path': No such file or directory", "'path' is larger than 67108864 bytes", ...; empty when Ok.
  std::string Message(const std::string& path) const;
};

// Reads the whole of a regular file of at most maxBytes bytes into `out` (left unchanged on failure). `info`,
// when given, receives the status of the file that was read.
FileResult ReadRegularFile(const std::string& path, size_t maxBytes, std::string& out, struct stat* info = nullptr);

// A file being written beside its target; Commit puts it in the target's place. Destroying it uncommitted
// removes the temporary file. The descriptor stays open (and owned) after Commit.
class AtomicFile {
 public:
  AtomicFile() = default;
  ~AtomicFile();
  AtomicFile(const AtomicFile&) = delete;
  AtomicFile& operator=(const AtomicFile&) = delete;

  // An existing target's permission bits are kept; a new one gets newFileMode less the umask.
  FileResult Create(const std::string& target, mode_t newFileMode = 0666);
  // Writes all of `data` at the current position.
  FileResult Write(std::string_view data);
  // fsync, rename over the target, fsync the folder. Once the rename is done the new file is in place, so a
  // folder that refuses to sync is not reported (it leaves only the rename's durability to the file system).
  FileResult Commit();

  int Fd() const { return fd_; }
  const std::string& TempPath() const { return tempPath_; }
  bool Committed() const { return committed_; }

 private:
  int fd_ = -1;
  std::string target_;
  std::string tempPath_;
  bool committed_ = false;
};

// Replaces (or creates) `path` with `data` through an AtomicFile. `written`, when given, receives the status
// of the new file.
FileResult WriteFileAtomically(const std::string& path, std::string_view data, mode_t newFileMode = 0666,
                               struct stat* written = nullptr);
