/*
 * Checks a bounded list of recently used paths: its order, its round trip through the application
 * profile and its display in a menu. Add puts a path at index 0, while profile entries and menu
 * numbers count from 1. WriteList and ReadList carry the list to and from the profile, and
 * UpdateMenu writes it into a menu model.
 */
#include "platform/ui/core/RecentFiles.h"

#include "platform/ui/testing/TempRegistry.h"

#include <gtest/gtest.h>

using namespace korvane::ui;

namespace {

TEST(RecentFilesTest, NewestFirstReopenedMovesUpOldestDrops) {
  RecentFileList list(ID_FILE_MRU_FILE1, "Recent File List", "File%d", 3);
  // Names that differ in letter case are two files.
  for (const char* f : {"/d/a.spc", "/d/b.spc", "/D/A.SPC"}) list.Add(f);
  ASSERT_EQ(list.count(), 3);
  EXPECT_EQ(list[2], "/d/a.spc");
  // The list is now A.SPC, b, a. Adding b again moves it to the front without growing the list,
  // and adding e then pushes out a, the oldest of the three.
  list.Add("/d/b.spc");
  list.Add("/d/e.spc");
  ASSERT_EQ(list.count(), 3);
  EXPECT_EQ(list[0], "/d/e.spc");
  EXPECT_EQ(list[1], "/d/b.spc");
  EXPECT_EQ(list[2], "/D/A.SPC");
}

TEST(RecentFilesTest, ListsRoundTripThroughTheProfileUnderTheirEntryNames) {
  korvane::ui::testing::TempRegistry registry;
  AppProfile profile("Dunmere", "Korvane");
  RecentFileList list(ID_FILE_MRU_FILE1, "Recent File List", "File%d", 4);
  list.Add("/data/one.dat");
  list.Add("/data/two.dat");
  list.WriteList(profile);
  EXPECT_EQ(profile.GetProfileString("Recent File List", "File1", ""), "/data/two.dat");
  EXPECT_EQ(profile.GetProfileString("Recent File List", "File2", ""), "/data/one.dat");
  RecentFileList again(ID_FILE_MRU_FILE1, "Recent File List", "File%d", 4);
  again.ReadList(profile);
  ASSERT_EQ(again.count(), 2);
  EXPECT_EQ(again[0], "/data/two.dat");
  again.Remove(0);
  again.WriteList(profile);
  // The shorter list must also clear the entry left by the first write; otherwise the removed
  // file's old slot would come back on the next read.
  EXPECT_EQ(profile.GetProfileString("Recent File List", "File2", "gone"), "gone");
}

TEST(RecentFilesTest, LongPathsAreShortenedAndMenusRebuilt) {
  const struct {
    const char* path;
    int max;
    const char* shown;
  } cases[] = {
      {"/data/short.spc", 30, "/data/short.spc"},
      {"/data/projects/2026/december/run1.spc", 30, "/data/.../run1.spc"},
      {"/a/very/long/folder/with/a_really_long_file_name.spc", 30, "a_really_long_file_name.spc"},
      {"C:\\Data\\Projects\\2026\\run12.spc", 20, "C:\\...\\run12.spc"},
  };
  // The limit counts characters. In the third case "/a/.../" plus the 27-character name makes 34,
  // over the limit of 30, so the bare name is shown.
  for (const auto& c : cases) EXPECT_EQ(AbbreviatePath(c.path, c.max), c.shown) << c.path;

  MenuModel file({{ID_FILE_OPEN, "&Open..."}, {ID_FILE_MRU_FILE1, "Recent File"}, {0, ""}, {ID_APP_EXIT, "E&xit"}});
  RecentFileList list(ID_FILE_MRU_FILE1, "Recent File List", "File%d", 4);
  list.UpdateMenu(file);
  // An empty list keeps its placeholder item, but disabled.
  EXPECT_FALSE(file.enabledAt(1));
  list.Add("/d/R&D.spc");
  list.Add("/d/b.spc");
  list.UpdateMenu(file);
  // Two files take the place of the one placeholder, so four items become five and Exit moves from
  // index 3 to 4.
  ASSERT_EQ(file.count(), 5);
  EXPECT_EQ(file.textAt(1), "&1 /d/b.spc");
  // The ampersand before the number marks the menu shortcut, so one inside a file name is doubled
  // to show as itself.
  EXPECT_EQ(file.textAt(2), "&2 /d/R&&D.spc");
  EXPECT_EQ(file.idAt(2), ID_FILE_MRU_FILE1 + 1);
  EXPECT_EQ(file.idAt(4), ID_APP_EXIT);
}

}  // namespace
