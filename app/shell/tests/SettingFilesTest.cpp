/*
 * Checks how a setting file picked from a recent-file list is restored, kept or dropped, and how
 * the submenu mirrors that list. The fixture fills the list with two files on disk and one that is
 * absent, and its restore callback records each file name it is handed. Both tests change the list
 * as they go, so the order of their steps matters.
 */
#include "app/shell/logic/SettingFiles.h"

#include "platform/core/WholeFile.h"
#include "platform/ui/testing/ScriptedBoxes.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace korvane::shell {
namespace {

namespace fs = std::filesystem;
using korvane::ui::Document;
using korvane::ui::MenuModel;
using korvane::ui::RecentFileList;

class SettingFilesTest : public ::testing::Test {
 protected:
  SettingFilesTest() {
    // XDG_CONFIG_HOME must be set before the fixture is built, since a null getenv result cannot
    // form a path.
    folder = fs::path(std::getenv("XDG_CONFIG_HOME")) / "sets";
    fs::create_directories(folder);
    for (const char* name : {"a.set", "b.set"}) EXPECT_TRUE(WriteFileAtomically((folder / name).string(), "x").Ok());
    // The newest entry goes to the front, so adding in reverse gives a.set at 0, b.set at 1 and
    // gone.set at 2.
    list.Add((folder / "gone.set").string());
    list.Add((folder / "b.set").string());
    list.Add((folder / "a.set").string());
  }
  fs::path folder;
  RecentFileList list{ID_SETTING_FILE1, "RQSetting File List", "File%d", 4, 30};
  Document doc;
  std::vector<std::string> restored;
  SettingsRestorer restore = [this](Document&, const std::string& path) {
    restored.push_back(fs::path(path).filename().string());
    return path.find("b.set") == std::string::npos;  // b.set cannot be used
  };
};

TEST_F(SettingFilesTest, CommandsRestoreOrDropTheirEntry) {
  const struct {
    int index;
    bool withDocument;
    const char* box;
    std::vector<std::string> restored;
    int countAfter;
  } cases[] = {
      {0, false, "", {}, 3},        // no active document: nothing
      {7, true, "", {}, 3},         // routed beyond the list: nothing
      {0, true, "", {"a.set"}, 3},  // restored, kept
      {1, true, "", {"b.set"}, 2},  // unusable: dropped without a message
      {1, true, "gone", {}, 1},     // missing: reported and dropped
  };
  // The cases share one list: dropping b.set moves gone.set from index 2 to 1, which is why index
  // 1 appears twice with different outcomes.
  for (const auto& c : cases) {
    restored.clear();
    korvane::ui::testing::ScriptedBoxes boxes;
    if (*c.box) boxes.expect((folder / "gone.set").string() + " file not found.");
    OnSettingFile(list, c.index, c.withDocument ? &doc : nullptr, restore);
    EXPECT_EQ(restored, c.restored) << c.index;
    EXPECT_EQ(list.count(), c.countAfter) << c.index;
  }
  EXPECT_EQ(fs::path(list[0]).filename(), "a.set");
}

TEST_F(SettingFilesTest, SubmenuFollowsTheList) {
  MenuModel file({{5249, "&Open..."}, {MenuModel::kPopupId, "Setting Files", {{ID_SETTING_FILE1, "Setting Files"}}}});
  ASSERT_TRUE(UpdateSettingFilesMenu(file, list));
  EXPECT_TRUE(file.enabledAt(1));
  korvane::ui::Menu* sub = file.popupAt(1);
  ASSERT_EQ(sub->count(), 3);
  EXPECT_EQ(sub->idAt(2), ID_SETTING_FILE1 + 2);
  EXPECT_EQ(sub->textAt(0).substr(0, 3), "&1 ");
  while (list.count() > 0) list.Remove(0);
  // With the list emptied, the update still succeeds but greys the popup; false means the menu has
  // no such popup.
  ASSERT_TRUE(UpdateSettingFilesMenu(file, list));
  EXPECT_FALSE(file.enabledAt(1));
  EXPECT_EQ(file.textAt(1), "Setting Files");
  MenuModel other({{5249, "&Open..."}});
  EXPECT_FALSE(UpdateSettingFilesMenu(other, list));
}

}  // namespace
}  // namespace korvane::shell
