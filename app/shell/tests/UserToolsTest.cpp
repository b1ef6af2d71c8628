/*
 * These tests follow a user's tool list from its file on disk through argument splitting and the
 * Tools menu to the editor dialog. The file tests build their paths from XDG_CONFIG_HOME, which
 * must be set before they run because the result of getenv goes straight into a string. The dialog
 * test runs its script inside DoModal and then checks the list the dialog hands back.
 */
#include "app/shell/logic/CUserToolsDlg.h"
#include "app/shell/logic/UserTools.h"

#include "platform/core/WholeFile.h"
#include "platform/ui/testing/ScriptedBoxes.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <unistd.h>

namespace korvane::shell {
namespace {

namespace fs = std::filesystem;
using korvane::ui::IDOK;
using korvane::ui::MenuModel;
using korvane::ui::Notify;

TEST(UserToolsTest, KeptInTheConfigFolderNeverTheCurrentOne) {
  const std::string path = UserToolsPath();
  EXPECT_EQ(path, std::string(std::getenv("XDG_CONFIG_HOME")) + "/Korvane/Tools.dat");
  // A data folder's "Tools.dat" in the current folder is never read.
  const fs::path data = fs::path(std::getenv("XDG_CONFIG_HOME")).parent_path() / "data-folder";
  fs::create_directories(data);
  ASSERT_TRUE(WriteFileAtomically((data / "Tools.dat").string(), "[Tool]\nCommand=/bin/evil\n").Ok());
  const fs::path before = fs::current_path();
  // The current folder belongs to the whole process, so it is put back right after the load. No
  // ASSERT stands between the two changes, since an early return there would leave later tests in
  // the data folder.
  fs::current_path(data);
  std::vector<UserTool> tools;
  std::string error;
  EXPECT_TRUE(LoadUserTools(UserToolsPath(), tools, error));
  fs::current_path(before);
  EXPECT_TRUE(tools.empty());
}

TEST(UserToolsTest, SaveLoadAndAnEmptyListRemovesTheFile) {
  const std::string path = (fs::path(std::getenv("XDG_CONFIG_HOME")) / "round" / "Tools.dat").string();
  const std::vector<UserTool> tools = {{"&Notes", "/usr/bin/editor", "--new \"my notes.txt\"", "/tmp"},
                                       {"Line\nbreak", "/bin/echo", "", ""}};
  std::string error;
  ASSERT_TRUE(SaveUserTools(path, tools, error)) << error;
  std::vector<UserTool> read;
  ASSERT_TRUE(LoadUserTools(path, read, error));
  ASSERT_EQ(read.size(), 2u);
  // The whole tool is compared, so the ampersand and the quotes around "my notes.txt" must come
  // back unchanged.
  EXPECT_EQ(read[0], tools[0]);
  // A line break cannot split a field into a second line.
  EXPECT_EQ(read[1].menuText, "Line break");
  EXPECT_TRUE(SaveUserTools(path, {}, error));
  EXPECT_FALSE(fs::exists(path));
  // A missing file loads as an empty list, not as an error. The vector still holds two tools from
  // the load before, so this also shows that loading clears it.
  EXPECT_TRUE(LoadUserTools(path, read, error));
  EXPECT_TRUE(read.empty());
  // A damaged file: lines outside a tool and tools without a program are skipped.
  ASSERT_TRUE(WriteFileAtomically(path,
                                  "Command=/bin/outside\n[Tool]\nMenu=no program\n[Tool]\nCommand=/bin/ok\n"
                                  "garbage line\n")
                  .Ok());
  // The first Command has no tool to belong to, the first [Tool] has only a menu text, and the
  // garbage line after the second neither ends the load nor spoils that tool.
  ASSERT_TRUE(LoadUserTools(path, read, error));
  ASSERT_EQ(read.size(), 1u);
  EXPECT_EQ(read[0].command, "/bin/ok");
  // A folder in its place is reported, not read.
  fs::remove(path);
  fs::create_directory(path);
  EXPECT_FALSE(LoadUserTools(path, read, error));
  EXPECT_FALSE(error.empty());
}

// Quotes group text and may sit inside a word, and a doubled quote within them stands for one
// quote character. An empty text gives no arguments, but a bare pair of quotes gives one empty
// argument. Shell characters stay plain text.
TEST(UserToolsTest, ArgumentsSplitWithoutAShell) {
  const struct {
    const char* text;
    std::vector<std::string> args;
  } cases[] = {
      {"", {}},
      {"  a  b ", {"a", "b"}},
      {"\"my file.txt\" -x", {"my file.txt", "-x"}},
      {"pre\"fix suf\"fix", {"prefix suffix"}},
      {"\"say \"\"hi\"\"\"", {"say \"hi\""}},
      {"\"\"", {""}},
      {"$HOME;rm -rf `x` | y > z", {"$HOME;rm", "-rf", "`x`", "|", "y", ">", "z"}},
  };
  for (const auto& c : cases) EXPECT_EQ(SplitArguments(c.text), c.args) << c.text;
}

TEST(UserToolsTest, ToolsMenuIsRebuiltAfterOneSeparator) {
  MenuModel menu({{5210, "Processing &History Options..."}, {5044, "Customize Tool &Menu ..."}});
  std::vector<UserTool> tools(10, UserTool{"", "/bin/true", "", ""});
  tools[0].menuText = "&First";
  FillToolsMenu(menu, tools);
  // Two fixed items, a separator with id 0 and the tools make up the count, so tools start at
  // index 3. Ten are given, so this holds while kMaxUserTools is at most ten.
  ASSERT_EQ(menu.count(), 2 + 1 + kMaxUserTools);
  EXPECT_EQ(menu.idAt(2), 0u);
  EXPECT_EQ(menu.textAt(3), "&First");
  // A tool without a menu text is listed by its command.
  EXPECT_EQ(menu.textAt(4), "/bin/true");
  EXPECT_EQ(menu.idAt(3 + kMaxUserTools - 1), ID_USER_TOOL1 + kMaxUserTools - 1);
  // Filled again with fewer tools, and then with none: the menu ends as it began.
  FillToolsMenu(menu, {tools[0]});
  EXPECT_EQ(menu.count(), 4);
  FillToolsMenu(menu, {});
  EXPECT_EQ(menu.count(), 2);
  EXPECT_EQ(menu.idAt(1), 5044u);
}

TEST(UserToolsTest, EditorAddsMovesDeletesAndNeedsAProgram) {
  using Dlg = CUserToolsDlg;
  Dlg dlg({{"One", "/bin/one", "", ""}});
  dlg.setHeadlessScript([](korvane::ui::DialogBase& base) {
    auto& d = static_cast<Dlg&>(base);
    auto& c = d.memoryControls();
    EXPECT_EQ(c.text(Dlg::IDC_TOOL_COMMAND), "/bin/one");
    // The only tool has nothing above it to change places with.
    EXPECT_FALSE(c.isEnabled(Dlg::IDC_TOOL_UP));
    d.notify(Dlg::IDC_TOOL_NEW, Notify::clicked);
    EXPECT_EQ(c.curSel(Dlg::IDC_TOOL_LIST), 1);
    c.setText(Dlg::IDC_TOOL_MENU, "Two");
    d.notify(Dlg::IDC_TOOL_MENU, Notify::changed);
    EXPECT_EQ(c.itemText(Dlg::IDC_TOOL_LIST, 1), "Two");
    {
      korvane::ui::testing::ScriptedBoxes boxes;
      boxes.expect("Each tool needs a program to run.");
      d.OnOK();
      EXPECT_FALSE(d.ended());
      EXPECT_EQ(c.focusId(), Dlg::IDC_TOOL_COMMAND);
    }
    c.setText(Dlg::IDC_TOOL_COMMAND, "/bin/two");
    d.notify(Dlg::IDC_TOOL_COMMAND, Notify::changed);
    d.notify(Dlg::IDC_TOOL_UP, Notify::clicked);
    // The selection moves up with the tool, from row 1 to row 0.
    EXPECT_EQ(c.curSel(Dlg::IDC_TOOL_LIST), 0);
    // The new tool has no program, so OnOK would refuse the list again if Delete left it there.
    d.notify(Dlg::IDC_TOOL_NEW, Notify::clicked);
    d.notify(Dlg::IDC_TOOL_DELETE, Notify::clicked);
    d.OnOK();
  });
  ASSERT_EQ(dlg.DoModal(), IDOK);
  ASSERT_EQ(dlg.tools().size(), 2u);
  EXPECT_EQ(dlg.tools()[0].command, "/bin/two");
  EXPECT_EQ(dlg.tools()[1].command, "/bin/one");
}

}  // namespace
}  // namespace korvane::shell
