// Macrosetup: the installers' tool that installs or removes the macro runtime and removes the product. Its
// decisions and texts are plain functions over SetupBackend, so the program and the tests share them.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/core/Registry.h"

namespace setup {

// Box icons and answers, as the platform's boxes number them.
inline constexpr unsigned kIconExclamation = 0x30;
inline constexpr unsigned kIconInformation = 0x40;
inline constexpr unsigned kYesNo = 0x04;
inline constexpr int kAnswerYes = 6;

// What the tool asks of the machine: the runtime installer by its operation numbers, the file system, the
// uninstaller, the registry, boxes and the window.
class SetupBackend {
 public:
  virtual ~SetupBackend() = default;
  // 1: prepare the package (0 when ready).
  virtual uint32_t PreparePackage(const std::string& packagePath) = 0;
  // 2: select the features of the five-value record (0 when selected).
  virtual uint32_t SelectFeatures(const uint32_t record[5]) = 0;
  // 3: the bytes the installation needs on the system and the shared drive.
  virtual void RequiredSizes(const std::string& systemDrive, uint32_t& systemRequired, const std::string& sharedDrive,
                             uint32_t& sharedRequired) = 0;
  // 4: install (0, 0x20000001 and 0x20000008 count as success).
  virtual uint32_t Install() = 0;
  // 5: remove (0 and 0x20000016 count as success).
  virtual uint32_t Remove() = 0;
  // 6: the installer's own text for a code; false when it has none.
  virtual bool DescribeError(uint32_t code, std::string& text) = 0;
  // 10: after a reported installation failure.
  virtual void AfterFailure() = 0;

  // Free bytes available to the caller on a drive; false when the query fails.
  virtual bool FreeSpace(const std::string& drive, uint64_t& bytes) = 0;
  virtual bool FindFile(const std::string& path) = 0;
  // Starts a program by path with an argument list (no shell) and does not wait; false when it cannot start.
  virtual bool Start(const std::string& program, const std::vector<std::string>& arguments) = 0;
  // The folder holding this tool, the uninstaller's folder.
  virtual std::string ProgramFolder() = 0;
  // Deletes a key of the classes root with everything below it.
  virtual void DeleteClassesKey(const std::string& name) = 0;

  // A box: the answer of the button pressed.
  virtual int Box(const std::string& text, const std::string& caption, unsigned type) = 0;
  // A text for unattended runs, on standard error.
  virtual void ErrorText(const std::string& text) = 0;
  // Shows the window with its one line and paints it once.
  virtual void ShowWindow(const std::string& line) = 0;
};

// The tool's switches as found in its command text.
struct SetupCommand {
  std::string text;  // the arguments joined by single blanks
  bool install = false, uninstall = false, silent = false, help = false;
  bool hasPath = false;
  std::string path;
  std::string systemDrive = "C:\\", sharedDrive = "C:\\";
};

// Switches count only in the text before "/PATH", which takes the rest after one separator.
SetupCommand ParseSetupCommand(const std::vector<std::string>& arguments);

// The whole tool after the arguments (its own path excluded); answers the exit code: 0 after success or a usage
// message asked for, 1 after a failure, a No, or the usage message for a missing action.
int RunSetup(const std::vector<std::string>& arguments, SetupBackend& backend);

// The installer's text for a code, else the tool's own for the codes it knows; false for the rest.
bool InstallerErrorText(SetupBackend& backend, uint32_t code, std::string& text);

// The usage message.
const std::string& SetupUsageText();

// Deletes `name` below `root` with all its subkeys (deepest first). An empty name answers ERROR_BADKEY.
LONG DeleteRegistryTree(HKEY root, const std::string& name);

// The classes keys the product's registration creates, in the order removal deletes them.
const std::vector<std::string>& ProductClassesKeys();

}  // namespace setup
