#include "app/shell/FileTreeBar.h"

#include <QTreeWidget>
#include <gtest/gtest.h>

namespace korvane::shell {
namespace {

class FakeFileHost : public FileViewHost {
 public:
  CKorvaneDoc* FindDocument(const std::string&) const override { return nullptr; }
  void ActivateDocument(CKorvaneDoc*) override {}
  void RestoreFrames(CKorvaneDoc*) override {}
  void OpenFile(const std::string& path) override { opened.push_back(path); }
  bool SetClipboard(const std::string& text) override {
    clipboard = text;
    return true;
  }
  void RunAppCommand(UINT id) override { commands.push_back(id); }
  std::string clipboard;
  std::vector<std::string> opened;
  std::vector<UINT> commands;
};

CFileInfo FileWithChannel(const std::string& path) {
  CFileInfo file;
  file.m_path = path;
  CDataInfo channel;
  channel.m_name = "UV";
  channel.m_kind = 0;
  channel.m_word = 1;
  channel.m_points = 5;
  file.m_items = {channel};
  return file;
}

TEST(FileViewTest, FilesComeAndGoAndTheMenuFollowsTheClick) {
  FakeFileHost host;
  CProjWorkSpaceBar bar(host);
  FileView& view = *bar.fileView();
  QTreeWidget* tree = view.tree();
  CFileInfo first = FileWithChannel("/data/a.spc");
  CFileInfo again = FileWithChannel("/DATA/A.SPC");
  CFileInfo second = FileWithChannel("/data/b.spc");
  view.AddFile(&first);
  view.AddFile(&again);
  view.AddFile(&second);
  ASSERT_EQ(tree->topLevelItemCount(), 2);
  EXPECT_EQ(tree->currentItem(), tree->topLevelItem(1));

  // Empty space: Copy Text is greyed; the tree of every file is copied.
  view.SetHitItem(nullptr);
  EXPECT_FALSE(view.ContextMenuItems()[4].enabled);
  view.RunCommand(5111);
  EXPECT_EQ(host.clipboard,
            "/data/a.spc\n\tInformation\n\tData\n\t\tUV\n\t\t\t# Points: 5\n"
            "/data/b.spc\n\tInformation\n\tData\n\t\tUV\n\t\t\t# Points: 5\n");
  view.RunCommand(5108);
  EXPECT_TRUE(tree->topLevelItem(0)->child(1)->child(0)->isExpanded());

  // A line below a data item is a data hit; its tree is the item's.
  QTreeWidgetItem* points = tree->topLevelItem(0)->child(1)->child(0)->child(0);
  view.SetHitItem(points);
  const std::vector<OutputMenuItem> dataMenu = view.ContextMenuItems();
  EXPECT_EQ(dataMenu.back().id, 5114u);
  EXPECT_TRUE(dataMenu.back().enabled);
  view.RunCommand(5110);
  EXPECT_EQ(host.clipboard, "# Points: 5");
  view.RunCommand(5111);
  EXPECT_EQ(host.clipboard, "UV\n\t# Points: 5\n");

  // A file hit collapses its own three levels only.
  view.SetHitItem(tree->topLevelItem(0)->child(0));
  view.RunCommand(5109);
  EXPECT_FALSE(tree->topLevelItem(0)->isExpanded());
  EXPECT_TRUE(tree->topLevelItem(1)->isExpanded());
  EXPECT_FALSE(view.ContextMenuItems()[2].enabled);  // Collapse File Tree while collapsed

  view.SetHitItem(nullptr);
  view.RunCommand(5095);
  EXPECT_EQ(host.commands, std::vector<UINT>{5095});

  view.RemoveFile(&again);
  ASSERT_EQ(tree->topLevelItemCount(), 1);
  EXPECT_EQ(tree->topLevelItem(0)->text(0), "/data/b.spc");
  view.AddFile(nullptr);
  EXPECT_EQ(tree->topLevelItemCount(), 1);
}

}  // namespace
}  // namespace korvane::shell
