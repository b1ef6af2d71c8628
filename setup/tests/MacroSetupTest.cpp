/*
 * Checks the setup logic by running RunSetup against a scripted backend and comparing its exit
 * code and its exact, ordered list of backend calls with tables of cases. The fake turns each call
 * into one line of text, so a missing, extra or reordered step fails the comparison. Other tests
 * call the error text lookup and the registry tree deletion directly. The last test starts the
 * built program as a separate process and shares a data directory and registry store with it, so
 * the order of flushing and resetting the registry matters there.
 */
#include "setup/logic/MacroSetup.h"

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "platform/core/Registry.h"
#include "setup/logic/LinuxSetupBackend.h"

namespace {

using setup::kIconExclamation;
using setup::kIconInformation;

// Records every call in order as one line and answers from its script.
class FakeBackend : public setup::SetupBackend {
 public:
  // The key is the number that starts the logged line: 1 PreparePackage, 2 SelectFeatures, 4
  // Install, 5 Remove. A number without an entry answers 0, so a case lists just the steps that
  // should return something else.
  std::map<int, uint32_t> answers;  // by operation number
  // Keyed by the error code written in decimal. Left empty, DescribeError fails and the setup
  // logic has to fall back on its own texts.
  std::map<std::string, std::string> texts;
  std::map<std::string, uint64_t> free;  // by drive text; a missing drive fails the query
  // Handed out by RequiredSizes for the system and the shared volume, and weighed by the setup
  // logic against the figures in free.
  uint32_t systemRequired = 0, sharedRequired = 0;
  bool logFound = true, starts = true;
  // Returned for every box, plain messages as well as questions; a case that declines the
  // confirmation changes it.
  int boxAnswer = setup::kAnswerYes;
  std::vector<std::string> calls;

  uint32_t PreparePackage(const std::string& path) override { return Call("1 " + path, 1); }
  uint32_t SelectFeatures(const uint32_t r[5]) override {
    return Call("2 " + std::to_string(r[0]) + "," + std::to_string(r[1]) + "," + std::to_string(r[2]) + "," +
                    std::to_string(r[3]) + "," + std::to_string(r[4]),
                2);
  }
  // This operation has no status to return, so an entry for 3 in answers would have no effect.
  void RequiredSizes(const std::string& s, uint32_t& sr, const std::string& h, uint32_t& hr) override {
    calls.push_back("3 " + s + " " + h);
    sr = systemRequired;
    hr = sharedRequired;
  }
  uint32_t Install() override { return Call("4", 4); }
  uint32_t Remove() override { return Call("5", 5); }
  bool DescribeError(uint32_t code, std::string& text) override {
    const auto found = texts.find(std::to_string(code));
    if (found == texts.end()) return false;
    text = found->second;
    return true;
  }
  void AfterFailure() override { calls.push_back("10"); }
  // The query is logged before the lookup, so a failing one still appears in the list; bytes is
  // then left untouched.
  bool FreeSpace(const std::string& drive, uint64_t& bytes) override {
    calls.push_back("free " + drive);
    const auto found = free.find(drive);
    if (found == free.end()) return false;
    bytes = found->second;
    return true;
  }
  // The answer is the same for whichever path is asked, so a wrong path shows up in the logged
  // line and not in the result.
  bool FindFile(const std::string& path) override {
    calls.push_back("find " + path);
    return logFound;
  }
  bool Start(const std::string& program, const std::vector<std::string>& args) override {
    std::string line = "start " + program;
    // The brackets keep argument boundaries visible: one argument "-a -f" would read differently
    // from two.
    for (const std::string& a : args) line += " [" + a + "]";
    calls.push_back(line);
    return starts;
  }
  std::string ProgramFolder() override { return "/opt/korvane"; }
  void DeleteClassesKey(const std::string& name) override { calls.push_back("delete " + name); }
  // The type is written in decimal with button and icon bits together, so a wrong icon or button
  // set fails the comparison too.
  int Box(const std::string& text, const std::string& caption, unsigned type) override {
    calls.push_back("box " + caption + " " + std::to_string(type) + ": " + text);
    return boxAnswer;
  }
  void ErrorText(const std::string& text) override { calls.push_back("stderr " + text); }
  void ShowWindow(const std::string& line) override { calls.push_back("window " + line); }

 private:
  // Logs first and answers afterwards, so a step scripted to fail is still recorded as having been
  // tried.
  uint32_t Call(const std::string& line, int op) {
    calls.push_back(line);
    const auto found = answers.find(op);
    return found == answers.end() ? 0 : found->second;
  }
};

// Splits at white space and knows no quoting, so a path in a test command must not contain blanks.
std::vector<std::string> Words(const std::string& text) {
  std::vector<std::string> out;
  std::istringstream in(text);
  for (std::string w; in >> w;) out.push_back(w);
  return out;
}

// The keys a removal deletes, in the order it must delete them. The third entry is a single key
// whose name contains semicolons and asterisks, not a list of three.
const std::vector<std::string> kDeletes = {"delete Korvane.Application",
                                           "delete Korvane.Document",
                                           "delete .dat;*.spc;*.ms",
                                           "delete .ms*",
                                           "delete .rc*",
                                           "delete .rs*"};

// Takes a by value and appends to that copy, so shared lists such as ready and kDeletes can be
// reused by many cases.
std::vector<std::string> With(std::vector<std::string> a, const std::vector<std::string>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// Builds the line FakeBackend::Box logs; the two formats must stay the same. Passing the icon
// alone as the type means a box without further button bits.
std::string Box(const std::string& caption, unsigned icon, const std::string& text) {
  return "box " + caption + " " + std::to_string(icon) + ": " + text;
}

}  // namespace

TEST(Macrosetup, UsageAndSwitches) {
  const std::string usage = setup::SetupUsageText();
  const std::string usageBox = Box("Macrosetup Usage", kIconInformation, usage);
  struct Case {
    std::string command;
    std::vector<std::string> calls;
    int code;
  };
  // A request for help with /H or /? ends with 0, even beside /UNINSTALL, while the other commands
  // here show the same usage text and end with 1. With /SILENT the text goes to ErrorText, and
  // neither window nor box appears. The lower-case /install is not taken as a switch. The path of
  // 5000 letters turns a removal into a usage error before any file is looked for.
  for (const Case& c : std::vector<Case>{
           {"", {"window Removing Microsoft VBA 6...", usageBox}, 1},
           {"/SILENT", {"stderr " + usage}, 1},
           {"/H /UNINSTALL", {"window Removing Microsoft VBA 6...", usageBox}, 0},
           {"/? /SILENT", {"stderr " + usage}, 0},
           {"/install", {"window Removing Microsoft VBA 6...", usageBox}, 1},  // switches are case-sensitive
           {"/UNINSTALL /PATH " + std::string(5000, 'p'), {"window Removing Microsoft VBA 6...", usageBox}, 1},
       }) {
    // A fresh fake for each case keeps the calls of one command out of the next one's list.
    FakeBackend b;
    EXPECT_EQ(setup::RunSetup(Words(c.command), b), c.code) << c.command;
    EXPECT_EQ(b.calls, c.calls) << c.command;
  }
}

TEST(Macrosetup, Installing) {
  // The calls between opening the package and installing when both volumes default to C:. Free
  // space is asked for twice because the system and shared volumes are queried separately, even
  // when they name the same drive.
  const std::vector<std::string> ready = {"2 20,3,3,3,3", "3 C:\\ C:\\", "free C:\\", "free C:\\"};
  struct Case {
    std::string command;
    // A code scripted here is what the numbered step returns. Codes 0x20000001 and 0x20000008 from
    // step 4 count as a successful install and end with 0; 0x20000007 is reported and ends with 1.
    std::map<int, uint32_t> answers;
    std::map<std::string, uint64_t> free;
    // These are 32-bit, so their sum has to be formed in a wider type. 0xFFFFFFF0 plus 0x20 is
    // 0x100000010; cut to 32 bits it would be 0x10, or 16, and 100 free bytes would wrongly pass.
    uint32_t systemRequired, sharedRequired;
    std::vector<std::string> calls;
    int code;
  };
  // With both requirements at 0, any free amount above 0 is enough, so cases using this never stop
  // at the space check unless they raise the requirements.
  const std::map<std::string, uint64_t> plenty = {{"C:\\", 1000}};
  const std::string noSpace = Box("VBA Installation Failure", kIconExclamation,
                                  "Not enough disk space for installation!\nClear some room or try another drive.");
  // /INSTALL wins when /UNINSTALL is given too. The package name is appended to the path unless
  // the path already ends in it, and without /PATH it follows a lone backslash. A failure to open
  // the package is reported without call 10; reported failures of later steps are followed by it.
  // A code with a known text shows that text, while 0x20000005 has none here and shows its
  // hexadecimal digits.
  for (const Case& c : std::vector<Case>{
           {"/INSTALL /UNINSTALL /SILENT", {}, plenty, 0, 0, With({"1 \\vba6.msi"}, With(ready, {"4"})), 0},
           {"/INSTALL /SILENT /PATH C:\\pkg", {}, plenty, 0, 0, With({"1 C:\\pkg\\vba6.msi"}, With(ready, {"4"})), 0},
           {"/INSTALL /SILENT /PATH C:\\pkg\\vba6.msi",
            {},
            plenty,
            0,
            0,
            With({"1 C:\\pkg\\vba6.msi"}, With(ready, {"4"})),
            0},
           {"/INSTALL",
            {{1, 0x20000002}},
            plenty,
            0,
            0,
            {"window Installing Microsoft VBA 6...", "1 \\vba6.msi",
             Box("Initialization Error", kIconExclamation,
                 "VBA installation initialization failed!\nCould not locate the package MSI file in the path "
                 "provided.")},
            1},
           {"/INSTALL",
            {{1, 0x20000005}},
            plenty,
            0,
            0,
            {"window Installing Microsoft VBA 6...", "1 \\vba6.msi",
             Box("Initialization Error", kIconExclamation,
                 "VBA installation initialization failed!\nError Code: 20000005")},
            1},
           {"/INSTALL",
            {{2, 0x20000003}},
            plenty,
            0,
            0,
            {"window Installing Microsoft VBA 6...", "1 \\vba6.msi", "2 20,3,3,3,3",
             Box("Feature Selection Failure", kIconExclamation,
                 "Feature selection failed!\nThe function was called out of order."),
             "10"},
            1},
           // One drive named twice: its free space must exceed both requirements together.
           {"/INSTALL /SILENT /SYSVOL D: /SHAREVOL D:",
            {},
            {{"D:\\", 150}},
            100,
            50,
            {"1 \\vba6.msi", "2 20,3,3,3,3", "3 D:\\ D:\\", "free D:\\", "free D:\\",
             "stderr VBA Installation Failure: Not enough disk space for installation!\nClear some room or try "
             "another drive.",
             "10"},
            1},
           {"/INSTALL /SILENT /SYSVOL D: /SHAREVOL D:",
            {},
            {{"D:\\", 151}},
            100,
            50,
            {"1 \\vba6.msi", "2 20,3,3,3,3", "3 D:\\ D:\\", "free D:\\", "free D:\\", "4"},
            0},
           // "d:" and "D:" are two drives, each with room for its own part.
           {"/INSTALL /SILENT /SYSVOL d: /SHAREVOL D:",
            {},
            {{"d:\\", 101}, {"D:\\", 51}},
            100,
            50,
            {"1 \\vba6.msi", "2 20,3,3,3,3", "3 d:\\ D:\\", "free d:\\", "free D:\\", "4"},
            0},
           // Large requirements do not wrap into a small sum.
           {"/INSTALL",
            {},
            {{"C:\\", 100}},
            0xFFFFFFF0u,
            0x20,
            With({"window Installing Microsoft VBA 6...", "1 \\vba6.msi"}, With(ready, {noSpace, "10"})),
            1},
           {"/INSTALL /SILENT", {{4, 0x20000001}}, plenty, 0, 0, With({"1 \\vba6.msi"}, With(ready, {"4"})), 0},
           {"/INSTALL /SILENT", {{4, 0x20000008}}, plenty, 0, 0, With({"1 \\vba6.msi"}, With(ready, {"4"})), 0},
           {"/INSTALL",
            {{4, 0x20000007}},
            plenty,
            0,
            0,
            With({"window Installing Microsoft VBA 6...", "1 \\vba6.msi"},
                 With(ready, {"4",
                              Box("Installation Error", kIconExclamation,
                                  "VBA Installation Failed\nNot enough disk space to complete the installation."),
                              "10"})),
            1},
           // A failed free-space query ends silently.
           {"/INSTALL /SILENT /SYSVOL E:",
            {},
            plenty,
            0,
            0,
            {"1 \\vba6.msi", "2 20,3,3,3,3", "3 E:\\ C:\\", "free E:\\"},
            1},
           // A drive switch cut short means C:.
           {"/INSTALL /SILENT /SYSVOL", {}, plenty, 0, 0, With({"1 \\vba6.msi"}, With(ready, {"4"})), 0},
       }) {
    FakeBackend b;
    // The script must be in place before RunSetup, which makes all its calls within that one run.
    b.answers = c.answers;
    b.free = c.free;
    b.systemRequired = c.systemRequired;
    b.sharedRequired = c.sharedRequired;
    EXPECT_EQ(setup::RunSetup(Words(c.command), b), c.code) << c.command;
    EXPECT_EQ(b.calls, c.calls) << c.command;
  }
}

TEST(Macrosetup, Removing) {
  // The log file follows -f without a blank as one argument. The -a argument is expected just in
  // silent runs; the interactive cases below start the same program without it.
  const std::string startLine = "start /opt/korvane/IsUninst.exe [-a] [-fC:\\k\\KorvaneUninst.isu]";
  // The full order of a removal: find the uninstall log, open the runtime's package, remove the
  // runtime, start the product's uninstaller, then delete the registry keys. Silent runs show
  // neither window nor question.
  const std::vector<std::string> silentRemoval =
      With({"find C:\\k\\KorvaneUninst.isu", "1 C:\\k\\vba\\release\\vba6.msi", "5", startLine}, kDeletes);
  struct Case {
    std::string command;
    // Changes the fake before the run; a function rather than a table of values, because these
    // cases vary different members.
    std::function<void(FakeBackend&)> script;
    std::vector<std::string> calls;
    int code;
  };
  const auto none = [](FakeBackend&) {};
  // The question carries the Yes/No button set and no icon bits, so its type is kYesNo alone.
  const std::string confirm = Box("Confirm File Deletion", setup::kYesNo,
                                  "Are you sure you want to remove Korvane VBA and all of its components?");
  // An answer of 7 stops the run with 1 before the log is looked for, and a missing log stops it
  // before anything is opened or deleted. Later failures do not stop it: when the uninstaller
  // cannot be started, the keys are still deleted and the result is 1. Code 0x20000016 from the
  // runtime removal, whose text says that no features are installed, is not an error and leaves
  // the result at 0.
  for (const Case& c : std::vector<Case>{
           {"/UNINSTALL", [](FakeBackend& b) { b.boxAnswer = 7; }, {"window Removing Microsoft VBA 6...", confirm}, 1},
           {"/UNINSTALL /SILENT /PATH C:\\k", none, silentRemoval, 0},
           {"/UNINSTALL /SILENT /PATH C:\\k\\KorvaneUninst.isu", none,
            With(
                {"find C:\\k\\KorvaneUninst.isu", "1 C:\\k\\KorvaneUninst.isu\\vba\\release\\vba6.msi", "5", startLine},
                kDeletes),
            0},
           {"/UNINSTALL /PATH C:\\k",
            [](FakeBackend& b) { b.logFound = false; },
            {"window Removing Microsoft VBA 6...", confirm, "find C:\\k\\KorvaneUninst.isu",
             Box("Missing Uninstall File", kIconExclamation,
                 "Removal of Korvane Failed!\nCheck Korvane file path and try again.")},
            1},
           {"/UNINSTALL /SILENT /PATH C:\\k", [](FakeBackend& b) { b.answers[5] = 0x20000016; }, silentRemoval, 0},
           // A failed removal of the runtime is reported and removal goes on.
           {"/UNINSTALL /PATH C:\\k", [](FakeBackend& b) { b.answers[5] = 0x20000012; },
            With({"window Removing Microsoft VBA 6...", confirm, "find C:\\k\\KorvaneUninst.isu",
                  "1 C:\\k\\vba\\release\\vba6.msi", "5",
                  Box("VBA Uninstall Failure", kIconExclamation,
                      "VBA removal failed!\nMake sure that no files are in use and try again."),
                  "start /opt/korvane/IsUninst.exe [-fC:\\k\\KorvaneUninst.isu]"},
                 kDeletes),
            1},
           // The package failing to open is not reported and the runtime removal is skipped.
           {"/UNINSTALL /SILENT /PATH C:\\k", [](FakeBackend& b) { b.answers[1] = 0x20000002; },
            With({"find C:\\k\\KorvaneUninst.isu", "1 C:\\k\\vba\\release\\vba6.msi", startLine}, kDeletes), 0},
           {"/UNINSTALL /PATH C:\\k", [](FakeBackend& b) { b.starts = false; },
            With(
                {"window Removing Microsoft VBA 6...", confirm, "find C:\\k\\KorvaneUninst.isu",
                 "1 C:\\k\\vba\\release\\vba6.msi", "5", "start /opt/korvane/IsUninst.exe [-fC:\\k\\KorvaneUninst.isu]",
                 Box("Korvane Uninstall Failure", kIconExclamation,
                     "Removal of Korvane Failed!\nMake sure that Korvane is actually installed\nand try again.")},
                kDeletes),
            1},
           // Paths hold "/h" and "/INSTALL" without being switches.
           {"/UNINSTALL /SILENT /PATH /home/u/k", none,
            With({"find /home/u/k\\KorvaneUninst.isu", "1 /home/u/k\\vba\\release\\vba6.msi", "5",
                  "start /opt/korvane/IsUninst.exe [-a] [-f/home/u/k\\KorvaneUninst.isu]"},
                 kDeletes),
            0},
           {"/UNINSTALL /SILENT /PATH /srv/INSTALL/k", none,
            With({"find /srv/INSTALL/k\\KorvaneUninst.isu", "1 /srv/INSTALL/k\\vba\\release\\vba6.msi", "5",
                  "start /opt/korvane/IsUninst.exe [-a] [-f/srv/INSTALL/k\\KorvaneUninst.isu]"},
                 kDeletes),
            0},
       }) {
    FakeBackend b;
    c.script(b);
    EXPECT_EQ(setup::RunSetup(Words(c.command), b), c.code) << c.command;
    EXPECT_EQ(b.calls, c.calls) << c.command;
  }
}

TEST(Macrosetup, InstallerErrorTexts) {
  FakeBackend b;
  // The backend's text takes precedence over the built-in one. The fake looks codes up in decimal,
  // hence 536870914 for 0x20000002.
  b.texts["536870914"] = "the installer's own";  // 0x20000002
  std::string text;
  EXPECT_TRUE(setup::InstallerErrorText(b, 0x20000002, text));
  EXPECT_EQ(text, "the installer's own");
  // The range runs past both ends of the known codes, so 0x20000000, 0x20000001 and 0x20000019
  // check that unknown ones are refused. Of the 22 codes from 0x20000003 to 0x20000018, three have
  // no text, which leaves 19; 0x20000002 succeeds here through the fake.
  for (uint32_t code = 0x20000000; code <= 0x20000019; ++code) {
    // Built-in texts are appended, so what the previous code left must go or the emptiness check
    // below would mean nothing.
    text.clear();
    const bool known =
        code >= 0x20000003 && code <= 0x20000018 && code != 0x20000005 && code != 0x20000008 && code != 0x20000014;
    EXPECT_EQ(setup::InstallerErrorText(b, code, text), known || code == 0x20000002) << std::hex << code;
    // Failure must also leave the text as it was, here empty.
    EXPECT_EQ(text.empty(), !(known || code == 0x20000002)) << std::hex << code;
  }
  // Shows the appending: a caller can put its own heading in the string first and let the lookup
  // complete it.
  text = "Prefix ";
  ASSERT_TRUE(setup::InstallerErrorText(b, 0x20000016, text));
  EXPECT_EQ(text, "Prefix No features are currently installed.");
}

TEST(Macrosetup, DeletingAKeyTree) {
  RegistryResetCache();
  HKEY key = nullptr;
  for (const char* path :
       {"Korvane.Application\\CLSID", "Korvane.Application\\a\\b\\c", "Korvane.Application\\d", "Keep\\x"}) {
    // Creating a path also creates the missing keys above it, so a\b\c yields a chain of three
    // below Korvane.Application. Keep\x is a neighbour that must survive the deletion.
    ASSERT_EQ(RegCreateKeyExA(HKEY_CLASSES_ROOT, path, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr),
              ERROR_SUCCESS);
    RegCloseKey(key);
  }
  EXPECT_EQ(setup::DeleteRegistryTree(HKEY_CLASSES_ROOT, "Korvane.Application"), ERROR_SUCCESS);
  // Opening has to fail here, so key receives no handle that would need closing.
  EXPECT_NE(RegOpenKeyExA(HKEY_CLASSES_ROOT, "Korvane.Application", 0, KEY_READ, &key), ERROR_SUCCESS);
  ASSERT_EQ(RegOpenKeyExA(HKEY_CLASSES_ROOT, "Keep\\x", 0, KEY_READ, &key), ERROR_SUCCESS);
  RegCloseKey(key);
  // Deleting the same tree again reports that it is not there instead of succeeding quietly.
  EXPECT_EQ(setup::DeleteRegistryTree(HKEY_CLASSES_ROOT, "Korvane.Application"), ERROR_FILE_NOT_FOUND);
  EXPECT_EQ(setup::DeleteRegistryTree(HKEY_CLASSES_ROOT, ""), ERROR_BADKEY);

  // Wide and deep trees.
  std::string deep = "Deep";
  // The loop adds 511 levels to the first one, 512 in all.
  for (int i = 1; i < 512; ++i) deep += "\\k";  // as deep as the store allows
  ASSERT_EQ(RegCreateKeyExA(HKEY_CLASSES_ROOT, deep.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr),
            ERROR_SUCCESS);
  RegCloseKey(key);
  // Many siblings catch a deletion that moves its index forward while removing: the remaining keys
  // shift down and every other one would be skipped.
  for (int i = 0; i < 200; ++i) {  // every change of the store is a durable save, so a few hundred suffice
    ASSERT_EQ(RegCreateKeyExA(HKEY_CLASSES_ROOT, ("Wide\\k" + std::to_string(i)).c_str(), 0, nullptr, 0, KEY_ALL_ACCESS,
                              nullptr, &key, nullptr),
              ERROR_SUCCESS);
    RegCloseKey(key);
  }
  EXPECT_EQ(setup::DeleteRegistryTree(HKEY_CLASSES_ROOT, "Deep"), ERROR_SUCCESS);
  EXPECT_EQ(setup::DeleteRegistryTree(HKEY_CLASSES_ROOT, "Wide"), ERROR_SUCCESS);
  EXPECT_NE(RegOpenKeyExA(HKEY_CLASSES_ROOT, "Wide", 0, KEY_READ, &key), ERROR_SUCCESS);
}

// The program on Linux: removal takes the product's registrations away; installing has nothing to do.
TEST(Macrosetup, TheProgramCleansUpTheRegistrations) {
  namespace fs = std::filesystem;
  // XDG_DATA_HOME must be set before the test runs, because a std::string cannot be built from a
  // null pointer. The child process inherits it and so works on the same directory.
  const std::string data = std::getenv("XDG_DATA_HOME");
  fs::create_directories(data + "/applications");
  fs::create_directories(data + "/mime/packages");
  // The temporary stream closes at the end of the statement, so the file is complete before the
  // program starts.
  std::ofstream(data + "/applications/korvane.desktop") << "[Desktop Entry]\n";
  std::ofstream(data + "/mime/packages/korvane.xml") << "<mime-info/>\n";
  RegistryResetCache();
  HKEY key = nullptr;
  for (const std::string& name : setup::ProductClassesKeys()) {
    // The extra shell subkey makes each registration a small tree, so deleting just an empty key
    // would not be enough.
    ASSERT_EQ(RegCreateKeyExA(HKEY_CLASSES_ROOT, (name + "\\shell").c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr,
                              &key, nullptr),
              ERROR_SUCCESS);
    RegCloseKey(key);
  }
  // The program is a separate process and sees the store, not this process's memory, so the keys
  // are written out first.
  RegFlushKey(HKEY_CLASSES_ROOT);
  // Runs the program through the shell with the display variables removed, so it takes its path
  // without a display even on a desktop. Returns the exit code, or -1 when the shell did not exit
  // normally. The single quotes allow blanks in the program's path.
  auto run = [](const std::string& args) {
    const int status = std::system(("env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM '" +
                                    std::string(MACROSETUP_PROGRAM) + "' " + args + " 2>/dev/null")
                                       .c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  };
  EXPECT_EQ(run("/INSTALL"), 0);
  // /SILENT is needed because the confirmation would otherwise be answered No and nothing would be
  // removed.
  EXPECT_EQ(run("/UNINSTALL /SILENT"), 0);
  // The other process changed the store, so cached keys must be dropped or the checks below could
  // see the old state.
  RegistryResetCache();
  for (const std::string& name : setup::ProductClassesKeys())
    EXPECT_NE(RegOpenKeyExA(HKEY_CLASSES_ROOT, name.c_str(), 0, KEY_READ, &key), ERROR_SUCCESS) << name;
  EXPECT_FALSE(fs::exists(data + "/applications/korvane.desktop"));
  EXPECT_FALSE(fs::exists(data + "/mime/packages/korvane.xml"));
  // Without a display nobody can confirm a removal: it counts as No.
  EXPECT_EQ(run("/UNINSTALL"), 1);
}
