#include "peakutil/VXTextFile.h"

#include "platform/core/Crt.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

VXTextFile::Result VXTextFile::WriteTextFile(const std::string& path, const std::string& text) {
  const std::string bytes = TextModeWrite(text);
  std::string temp = path + ".XXXXXX";
  const int fd = mkstemp(temp.data());
  if (fd < 0) return Result::OpenFailed;
  // Keep the permissions a plain create would give.
  const mode_t mask = umask(0);
  umask(mask);
  fchmod(fd, 0666 & ~mask);
  size_t done = 0;
  bool ok = true;
  while (done < bytes.size()) {
    const ssize_t w = write(fd, bytes.data() + done, bytes.size() - done);
    if (w < 0 && errno == EINTR) continue;
    if (w <= 0) {
      ok = false;
      break;
    }
    done += static_cast<size_t>(w);
  }
  if (ok && fsync(fd) != 0) ok = false;
  if (close(fd) != 0) ok = false;
  if (ok && std::rename(temp.c_str(), path.c_str()) != 0) ok = false;
  if (!ok) {
    unlink(temp.c_str());
    return Result::WriteFailed;
  }
  return Result::Ok;
}

VXTextFile::Result VXTextFile::ReadTextFile(const std::string& path, std::string& text, size_t maxBytes) {
  FILE* f = std::fopen(path.c_str(), "rb");
  if (f == nullptr) return Result::OpenFailed;
  std::string bytes;
  char buffer[65536];
  Result result = Result::Ok;
  for (;;) {
    const size_t r = std::fread(buffer, 1, sizeof buffer, f);
    bytes.append(buffer, r);
    if (bytes.size() > maxBytes) {
      result = Result::TooLarge;
      break;
    }
    if (r < sizeof buffer) {
      if (std::ferror(f)) result = Result::ReadFailed;
      break;
    }
  }
  std::fclose(f);
  if (result == Result::Ok) text = TextModeRead(bytes);
  return result;
}
