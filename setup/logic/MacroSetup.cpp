#include "setup/logic/MacroSetup.h"

#include <cstdio>
#include <map>

#include "platform/core/Crt.h"
#include "platform/core/Registry.h"

namespace setup {

namespace {

// Paths beyond this are refused with the usage message rather than handed on.
constexpr std::size_t kLongestPath = 4096;

bool Has(const std::string& text, const char* what) { return text.find(what) != std::string::npos; }

// The two characters after a drive switch and one separator, "C:" when absent or cut short; then "\".
std::string DriveAfter(const std::string& switches, const char* name) {
  const std::size_t at = switches.find(name);
  if (at == std::string::npos) return "C:\\";
  const std::size_t drive = at + std::char_traits<char>::length(name) + 1;
  if (drive + 2 > switches.size()) return "C:\\";
  return switches.substr(drive, 2) + "\\";
}

std::string CodeText(const char* lead, const char* leadWithCode, uint32_t code, SetupBackend& backend) {
  std::string text;
  if (InstallerErrorText(backend, code, text)) return std::string(lead) + "\n" + text;
  return StringPrintf("%s\nError Code: %lx", leadWithCode, static_cast<unsigned long>(code));
}

class Run {
 public:
  Run(const SetupCommand& command, SetupBackend& backend) : c_(command), b_(backend) {}

  // A failure: a box, or standard error in unattended runs where nobody would answer one.
  void Report(const std::string& text, const std::string& caption, unsigned icon) {
    if (c_.silent)
      b_.ErrorText(caption + ": " + text);
    else
      b_.Box(text, caption, icon);
  }

  int Usage(bool asked) {
    if (c_.silent)
      b_.ErrorText(SetupUsageText());
    else
      b_.Box(SetupUsageText(), "Macrosetup Usage", kIconInformation);
    return asked ? 0 : 1;
  }

  int Install() {
    std::string package = c_.path;
    if (!Has(package, "vba6.msi")) package += "\\vba6.msi";
    if (const uint32_t code = b_.PreparePackage(package)) {
      Report(CodeText("VBA installation initialization failed!", "VBA installation initialization failed!", code, b_),
             "Initialization Error", kIconExclamation);
      return 1;
    }
    const uint32_t record[5] = {0x14, 3, 3, 3, 3};
    if (const uint32_t code = b_.SelectFeatures(record)) {
      Report(CodeText("Feature selection failed!", "Feature selection failed!", code, b_), "Feature Selection Failure",
             kIconExclamation);
      b_.AfterFailure();
      return 1;
    }
    uint32_t systemRequired = 0, sharedRequired = 0;
    b_.RequiredSizes(c_.systemDrive, systemRequired, c_.sharedDrive, sharedRequired);
    uint64_t systemFree = 0, sharedFree = 0;
    if (!b_.FreeSpace(c_.systemDrive, systemFree) || !b_.FreeSpace(c_.sharedDrive, sharedFree)) return 1;
    // Sizes are unsigned and summed wide, so two large requirements cannot wrap into a small one.
    const bool enough = c_.systemDrive == c_.sharedDrive ? systemFree > uint64_t{systemRequired} + sharedRequired
                                                         : systemFree > systemRequired && sharedFree > sharedRequired;
    if (!enough) {
      Report("Not enough disk space for installation!\nClear some room or try another drive.",
             "VBA Installation Failure", kIconExclamation);
      b_.AfterFailure();
      return 1;
    }
    const uint32_t code = b_.Install();
    if (code == 0 || code == 0x20000001 || code == 0x20000008) return 0;
    Report(CodeText("VBA Installation Failed", "VBA Installation Failed!", code, b_), "Installation Error",
           kIconExclamation);
    b_.AfterFailure();
    return 1;
  }

  int Remove() {
    if (!c_.silent && b_.Box("Are you sure you want to remove Korvane VBA and all of its components?",
                             "Confirm File Deletion", kYesNo) != kAnswerYes)
      return 1;
    std::string log = c_.path, package = c_.path;
    if (!Has(log, ".isu")) log += "\\KorvaneUninst.isu";
    if (!b_.FindFile(log)) {
      Report("Removal of Korvane Failed!\nCheck Korvane file path and try again.", "Missing Uninstall File",
             kIconExclamation);
      return 1;
    }
    bool failed = false;
    if (!Has(package, "vba6.msi")) package += "\\vba\\release\\vba6.msi";
    if (b_.PreparePackage(package) == 0) {
      const uint32_t code = b_.Remove();
      if (code != 0 && code != 0x20000016) {
        Report("VBA removal failed!\nMake sure that no files are in use and try again.", "VBA Uninstall Failure",
               kIconExclamation);
        failed = true;
      }
    }
    // By absolute path and an argument list: nothing from the command line can name another program.
    std::vector<std::string> arguments;
    if (c_.silent) arguments.push_back("-a");
    arguments.push_back("-f" + log);
    if (!b_.Start(b_.ProgramFolder() + "/IsUninst.exe", arguments)) {
      Report("Removal of Korvane Failed!\nMake sure that Korvane is actually installed\nand try again.",
             "Korvane Uninstall Failure", kIconExclamation);
      failed = true;
    }
    for (const std::string& key : ProductClassesKeys()) b_.DeleteClassesKey(key);
    return failed ? 1 : 0;
  }

 private:
  const SetupCommand& c_;
  SetupBackend& b_;
};

}  // namespace

SetupCommand ParseSetupCommand(const std::vector<std::string>& arguments) {
  SetupCommand c;
  for (const std::string& a : arguments) c.text += (c.text.empty() ? "" : " ") + a;
  const std::size_t pathAt = c.text.find("/PATH");
  // "/PATH" comes last: its text is a path, never switches.
  const std::string switches = c.text.substr(0, pathAt);
  c.install = Has(switches, "/INSTALL");
  c.uninstall = Has(switches, "/UNINSTALL");
  c.silent = Has(switches, "/SILENT");
  c.help = Has(switches, "/H") || Has(switches, "/h") || Has(switches, "/?");
  if (pathAt != std::string::npos) {
    c.hasPath = true;
    const std::size_t start = pathAt + 5 + 1;
    c.path = start < c.text.size() ? c.text.substr(start) : std::string();
  }
  c.systemDrive = DriveAfter(switches, "/SYSVOL");
  c.sharedDrive = DriveAfter(switches, "/SHAREVOL");
  return c;
}

int RunSetup(const std::vector<std::string>& arguments, SetupBackend& backend) {
  const SetupCommand command = ParseSetupCommand(arguments);
  Run run(command, backend);
  if (!command.silent)
    backend.ShowWindow(command.install ? "Installing Microsoft VBA 6..." : "Removing Microsoft VBA 6...");
  if (command.path.size() > kLongestPath) return run.Usage(false);
  if (command.install) return run.Install();
  if (command.help || !command.uninstall) return run.Usage(command.help);
  return run.Remove();
}

bool InstallerErrorText(SetupBackend& backend, uint32_t code, std::string& text) {
  std::string own;
  if (backend.DescribeError(code, own) && !own.empty()) {
    text = own;
    return true;
  }
  static const std::map<uint32_t, const char*> kTexts = {
      {0x20000002, "Could not locate the package MSI file in the path provided."},
      {0x20000003, "The function was called out of order."},
      {0x20000004, "The size of the structure is not recognized by this version of the Installer."},
      {0x20000006,
       "The type of Help requested is inconsistent with the Help previously installed by this application."},
      {0x20000007, "Not enough disk space to complete the installation."},
      {0x20000009, "Cannot install because the volume chosen for installation is marked read-only."},
      {0x2000000A, "Problem reading from the distribution volume."},
      {0x2000000B, "Target is unwritable."},
      {0x2000000C, "Cannot find a file required by the installation."},
      {0x2000000D, "Directory is unwritable."},
      {0x2000000E, "Failure to update the system registry."},
      {0x2000000F, "The system does not have enough free memory to complete the installation."},
      {0x20000010, "No temp space is available on the system."},
      {0x20000011, "A fatal Windows Installer error has occurred."},
      {0x20000012, "An error occurred during installation."},
      {0x20000013, "The WIndows installer is already running."},
      {0x20000015, "The Windows Installer is not present on the system or in the path provided"},
      {0x20000016, "No features are currently installed."},
      {0x20000017, "The MSI file has the wrong GUID."},
      {0x20000018, "The Windows Installer failed to complete the installation."},
  };
  const auto found = kTexts.find(code);
  if (found == kTexts.end()) return false;
  text += found->second;
  return true;
}

const std::string& SetupUsageText() {
  static const std::string kUsage = std::string(
                                        "Usage:\n\tMacrosetup.exe [/H /h /?] [/INSTALL] [/UNINSTALL] [/SYSVOL X:] "
                                        "[/SHAREVOL Y:]\n\t\t\t[/PATH \"path to VBA.msi file\"]\n\n") +
                                    "Where:\n" + "\t/H /h /?\t- Display usage information\n\n" +
                                    "\t/INSTALL\t- A flag to indicate whether installing or removing VBA.\n" +
                                    "\t\t  If not present, removal is assumed.\n\n" +
                                    "\t/UNINSTALL - Remove all VBA6 files.\n\n" +
                                    "\t/SYSVOL X: - A flag to indicate the drive volume where system files\n" +
                                    "\t\t  are to be installed.\n\t\t  If omitted, C: is assumed.\n\n" +
                                    "\t/SHAREVOL Y: - A flag to indicate the drive volume where shared files\n" +
                                    "\t\t  are to be installed.\n\t\t  If omitted, C: is assumed.\n\n" +
                                    "\t/PATH \t- A flag to indicate the full path to the VBA installation script\n" +
                                    "\t\t  file containing the unique GUID for Korvane.\n" +
                                    "\t\t  This MUST be the last flag in the parameter list.\n" +
                                    "\t\t  If omitted, the path will be assumed to be the path of this\n\t\t  "
                                    "executable.\n\n" +
                                    "\t/SILENT \t- Performs the installation with no visible notification to the user.";
  return kUsage;
}

LONG DeleteRegistryTree(HKEY root, const std::string& name) {
  if (name.empty()) return ERROR_BADKEY;
  HKEY key = nullptr;
  if (const LONG r = RegOpenKeyExA(root, name.c_str(), 0, KEY_ALL_ACCESS, &key); r != ERROR_SUCCESS) return r;
  DWORD subKeys = 0, longest = 0;
  LONG result = RegQueryInfoKeyA(key, nullptr, nullptr, nullptr, &subKeys, &longest, nullptr, nullptr, nullptr, nullptr,
                                 nullptr, nullptr);
  LONG firstChild = ERROR_SUCCESS;
  // The deepest keys go first; the last index down, so deleting one does not move those still to come.
  for (DWORD i = subKeys; result == ERROR_SUCCESS && i-- > 0;) {
    std::string child(static_cast<std::size_t>(longest) + 1, '\0');
    DWORD size = longest + 1;
    result = RegEnumKeyExA(key, i, child.data(), &size, nullptr, nullptr, nullptr, nullptr);
    if (result != ERROR_SUCCESS) break;
    child.resize(size);
    const LONG r = DeleteRegistryTree(key, child);
    if (i == 0) firstChild = r;
  }
  RegCloseKey(key);
  if (result != ERROR_SUCCESS) return result;
  if (firstChild != ERROR_SUCCESS) return firstChild;
  return RegDeleteKeyA(root, name.c_str());
}

const std::vector<std::string>& ProductClassesKeys() {
  static const std::vector<std::string> kKeys = {
      "Korvane.Application", "Korvane.Document", ".dat;*.spc;*.ms", ".ms*", ".rc*", ".rs*"};
  return kKeys;
}

}  // namespace setup
