#include "setup/logic/LinuxSetupBackend.h"

#include <unistd.h>

#include <cstdlib>
#include <filesystem>

#include "platform/core/File.h"
#include "platform/core/Registry.h"

namespace setup {

LinuxSetupBackend::LinuxSetupBackend(std::string dataHome) : dataHome_(std::move(dataHome)) {}

bool LinuxSetupBackend::FreeSpace(const std::string&, uint64_t& bytes) {
  ULARGE_INTEGER available{};
  if (!GetDiskFreeSpaceExA(ProgramFolder().c_str(), &available, nullptr, nullptr)) return false;
  bytes = available.QuadPart;
  return true;
}

std::string LinuxSetupBackend::ProgramFolder() {
  std::error_code ec;
  const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", ec);
  return ec ? std::filesystem::current_path(ec).string() : self.parent_path().string();
}

void LinuxSetupBackend::DeleteClassesKey(const std::string& name) {
  DeleteRegistryTree(HKEY_CLASSES_ROOT, name);
  RegFlushKey(HKEY_CLASSES_ROOT);
  // The document types' key goes with the desktop's view of them: the entry and the file types it registered.
  if (name == ProductClassesKeys()[2] && !dataHome_.empty()) {
    std::error_code ec;
    std::filesystem::remove(dataHome_ + "/applications/korvane.desktop", ec);
    std::filesystem::remove(dataHome_ + "/mime/packages/korvane.xml", ec);
  }
}

std::string UserDataHome() {
  const char* data = std::getenv("XDG_DATA_HOME");
  if (data && *data) return data;
  const char* home = std::getenv("HOME");
  return home && *home ? std::string(home) + "/.local/share" : std::string();
}

}  // namespace setup
