#include "app/shell/FileTreeBar.h"
#include "app/shell/GuidesWindows.h"

#include <QListWidget>
#include <QPushButton>
#include <QScrollBar>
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

// The guides windows come with the bar but only their own creation makes their children, which then follow every
// resize of their window.
TEST(GuidesPaneTest, CreatedWindowsHoldTheGuidesAndFillTheirWindows) {
  FakeFileHost host;
  CProjWorkSpaceBar bar(host);
  ASSERT_NE(bar.guides(), nullptr);
  ASSERT_NE(bar.guidesList(), nullptr);
  EXPECT_EQ(bar.guides()->dialog(), nullptr);
  EXPECT_EQ(bar.guidesList()->list(), nullptr);

  // Shown on their own, as a pane would show them.
  CGuidesWnd guides;
  guides.show();
  ASSERT_TRUE(guides.Create());
  const struct {
    int id;
    const char* text;
  } buttons[] = {{1012, "Guide 1"}, {1014, "Guide 2"}, {1016, "Guide 3"}, {1018, "Guide 4"}};
  for (const auto& b : buttons) {
    ASSERT_NE(guides.button(b.id), nullptr) << b.id;
    EXPECT_EQ(guides.button(b.id)->text(), b.text);
  }
  EXPECT_EQ(guides.button(1013), nullptr);

  CGuidesListWnd list;
  list.show();
  ASSERT_TRUE(list.Create());
  ASSERT_EQ(list.list()->count(), 3);
  EXPECT_EQ(list.list()->item(0)->text(), "OSPREY User's Guide");
  EXPECT_EQ(list.list()->item(1)->text(), "OSPREY Reference Guide");
  EXPECT_EQ(list.list()->item(2)->text(), "Software User's Guide");

  for (const QSize size : {QSize(240, 180), QSize(90, 60)}) {
    guides.resize(size);
    list.resize(size);
    EXPECT_EQ(guides.dialog()->geometry(), QRect(QPoint(0, 0), size));
    EXPECT_EQ(list.list()->geometry(), QRect(QPoint(0, 0), size));
  }
  // A list narrower than the fixed extent scrolls sideways over it.
  list.list()->doItemsLayout();
  EXPECT_GE(list.list()->horizontalScrollBar()->maximum() + list.list()->viewport()->width(),
            CGuidesListWnd::kHorizontalExtent);
}

}  // namespace
}  // namespace korvane::shell
