#include "platform/core/RuntimeMarker.h"

#include <cerrno>
#include <charconv>
#include <cstdint>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/core/WholeFile.h"

namespace {

// A folder we may trust: a real folder, ours, and nobody else's to write or list.
bool IsPrivateFolder(const std::string& path) {
  struct stat st {};
  return ::lstat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == ::getuid() && (st.st_mode & 077) == 0;
}

std::string MarkerPath(const std::string& name) {
  const std::string folder = UserRuntimeFolder();
  return folder.empty() ? std::string() : folder + "/" + name;
}

}  // namespace

std::string UserRuntimeFolder() {
  std::string folder;
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  if (runtime && *runtime) {
    folder = std::string(runtime) + "/Korvane";
  } else {
    std::error_code ec;
    const std::filesystem::path temp = std::filesystem::temp_directory_path(ec);
    folder = (ec ? std::filesystem::path("/tmp") : temp).string() + "/korvane-" + std::to_string(::getuid());
  }
  if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) return {};
  return IsPrivateFolder(folder) ? folder : std::string();
}

bool WriteRuntimeMarker(const std::string& name) {
  const std::string path = MarkerPath(name);
  return !path.empty() && WriteFileAtomically(path, std::to_string(::getpid()) + "\n", 0600).Ok();
}

void RemoveRuntimeMarker(const std::string& name) {
  const std::string path = MarkerPath(name);
  if (path.empty()) return;
  struct stat st {};
  std::string text;
  if (::lstat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && ReadRegularFile(path, 32, text).Ok() &&
      text == std::to_string(::getpid()) + "\n")
    ::unlink(path.c_str());
}

std::optional<pid_t> LiveRuntimeMarker(const std::string& name) {
  const std::string path = MarkerPath(name);
  struct stat link {
  }, read{};
  std::string text;
  if (path.empty() || ::lstat(path.c_str(), &link) != 0 || !S_ISREG(link.st_mode) || link.st_uid != ::getuid())
    return std::nullopt;
  // The file read must be the one just looked at, not a link swapped in between.
  if (!ReadRegularFile(path, 32, text, &read).Ok() || read.st_ino != link.st_ino || read.st_dev != link.st_dev)
    return std::nullopt;
  while (!text.empty() && (text.back() == '\n' || text.back() == ' ')) text.pop_back();
  long long pid = 0;
  const char* end = text.data() + text.size();
  const auto [stop, error] = std::from_chars(text.data(), end, pid);
  if (error != std::errc() || stop != end || pid <= 0 || pid > INT32_MAX) return std::nullopt;
  if (::kill(static_cast<pid_t>(pid), 0) != 0 && errno != EPERM) return std::nullopt;
  return static_cast<pid_t>(pid);
}
