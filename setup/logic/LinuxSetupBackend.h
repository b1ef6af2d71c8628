// The tool's backend on Linux: the macro runtime is part of Korvane, so there is nothing to install or remove and
// no separate uninstaller; removal cleans up the product's registrations (the classes keys of the registry store,
// the desktop entry and the file types). Boxes and the window are the program's.
#pragma once

#include "setup/logic/MacroSetup.h"

namespace setup {

class LinuxSetupBackend : public SetupBackend {
 public:
  // `dataHome` holds the desktop entry and file types the program registered ($XDG_DATA_HOME or ~/.local/share).
  explicit LinuxSetupBackend(std::string dataHome);

  uint32_t PreparePackage(const std::string&) override { return 0; }
  uint32_t SelectFeatures(const uint32_t[5]) override { return 0; }
  void RequiredSizes(const std::string&, uint32_t& systemRequired, const std::string&,
                     uint32_t& sharedRequired) override {
    systemRequired = sharedRequired = 0;
  }
  uint32_t Install() override { return 0; }
  uint32_t Remove() override { return 0x20000016; }  // nothing installed
  bool DescribeError(uint32_t, std::string&) override { return false; }
  void AfterFailure() override {}

  // Drive texts mean nothing here: the free space is that of the tool's own file system.
  bool FreeSpace(const std::string& drive, uint64_t& bytes) override;
  // The log and the uninstaller are a Windows installer's: the log counts as found and the start does nothing.
  bool FindFile(const std::string&) override { return true; }
  bool Start(const std::string&, const std::vector<std::string>&) override { return true; }
  std::string ProgramFolder() override;
  void DeleteClassesKey(const std::string& name) override;

 private:
  std::string dataHome_;
};

// $XDG_DATA_HOME, else ~/.local/share.
std::string UserDataHome();

}  // namespace setup
