/*
 * Checks that command-line arguments are sorted into switches and files, and that the desktop
 * entry and MIME package are written for the file patterns. Both tests work on real files in a
 * temporary folder, because paths are resolved against the file system.
 */
#include "app/shell/logic/CommandLine.h"

#include "platform/core/WholeFile.h"
#include "platform/core/testing/TempFolder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace korvane::shell {
namespace {

namespace fs = std::filesystem;

struct TempDir {
  TempDir() { path = korvane::testing::MakeTempFolder("korvane-cmdline"); }
  ~TempDir() {
    // With an error code, remove_all reports failure without throwing, which a destructor must not
    // do.
    std::error_code ec;
    fs::remove_all(path, ec);
  }
  std::string path;
};

TEST(CommandLineTest, SwitchesAndFilesInOrder) {
  TempDir dir;
  const std::string file = dir.path + "/b.spc";
  std::ofstream(file) << "x";
  fs::create_directory(dir.path + "/sub");
  // The detour resolves only because "sub" exists; the result must equal the direct path.
  const std::string through = dir.path + "/sub/../b.spc";
  const std::string missing = dir.path + "/none.dat";
  // The missing file stays listed as typed, while the empty last argument counts as neither file
  // nor switch.
  const char* argv[] = {"Korvane", "/REGSERVER", through.c_str(), "-Embedding", "/p", "/zz", missing.c_str(), ""};
  const CommandLine line = ParseCommandLine(8, argv);
  EXPECT_TRUE(line.regserver);
  EXPECT_TRUE(line.server);
  EXPECT_TRUE(line.print);
  EXPECT_EQ(line.unknownSwitches, std::vector<std::string>{"/zz"});
  EXPECT_EQ(line.files, (std::vector<std::string>{CanonicalPath(file), missing}));
  EXPECT_EQ(CanonicalPath(through), fs::canonical(file).string());

  // The same array with a count of 1: nothing past the program name may be read.
  const CommandLine plain = ParseCommandLine(1, argv);
  EXPECT_FALSE(plain.regserver || plain.server || plain.print);
  EXPECT_TRUE(plain.files.empty());
  // "/regserver" must be the whole argument.
  const char* other[] = {"Korvane", "/regserverx"};
  EXPECT_FALSE(ParseCommandLine(2, other).regserver);
}

TEST(CommandLineTest, RegistersTheDesktopEntryAndOneGlobPerPattern) {
  const auto globs = TemplateGlobs({".dat;.spc;.ms;.rs*;.t2d;", ".rc*", ".ms*"});
  EXPECT_EQ(globs, (std::vector<std::string>{"*.dat", "*.spc", "*.ms", "*.rs?", "*.t2d", "*.rc?", "*.ms?"}));
  TempDir dir;
  std::string error;
  ASSERT_TRUE(RegisterDesktopEntry(dir.path, "/opt/k\"v/Korvane", globs, error)) << error;
  std::string desktop, xml;
  ASSERT_TRUE(ReadRegularFile(dir.path + "/applications/korvane.desktop", 1 << 16, desktop).Ok());
  ASSERT_TRUE(ReadRegularFile(dir.path + "/mime/packages/korvane.xml", 1 << 16, xml).Ok());
  // The quote in the path needs two backslashes in the file: Exec quoting adds one, and the string
  // escaping of desktop files doubles it.
  EXPECT_NE(desktop.find("Exec=\"/opt/k\\\\\"v/Korvane\" %F\n"), std::string::npos) << desktop;
  EXPECT_NE(xml.find("<glob pattern=\"*.rs?\"/>"), std::string::npos);
  EXPECT_NE(xml.find("<glob pattern=\"*.t2d\"/>"), std::string::npos);
  // A folder that cannot be written reports it.
  const std::string blocked = dir.path + "/blocked";
  std::ofstream(blocked) << "a file where a folder should be";
  EXPECT_FALSE(RegisterDesktopEntry(blocked, "/opt/Korvane", globs, error));
  EXPECT_FALSE(error.empty());
}

}  // namespace
}  // namespace korvane::shell
