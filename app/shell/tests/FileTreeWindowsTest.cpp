// The project workspace's file tree over the three sample files open in the program: a click on a file's node
// brings that file's window forward, a double click restores its windows, and closing the file in front leaves
// the selection on a neighbouring node whose file comes forward.
#include "app/document/CKorvaneDoc.h"
#include "app/session/SampleData.h"
#include "app/shell/CMainFrame.h"
#include "app/shell/FileTreeBar.h"
#include "app/shell/tests/AppFixture.h"
#include "app/shell/tests/MenuPath.h"
#include "platform/ui/testing/ScriptedBoxes.h"
#include "platform/ui/testing/TitleBar.h"

#include <QApplication>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>
#include <QWindow>

#include <filesystem>
#include <string>
#include <vector>

using korvane::session::SampleFiles;
using korvane::shell::CDataFrame;
using korvane::shell::CMainFrame;
using korvane::ui::testing::CloseBox;
using korvane::ui::testing::TitleBarButton;

namespace {

void Pump() {
  for (int i = 0; i < 3; ++i) QApplication::processEvents();
}

class FileTreeWindows : public AppTest {
 protected:
  void SetUp() override {
    StartOnSamples(files, {&SampleFiles::run, &SampleFiles::flat, &SampleFiles::maldi});
    if (HasFatalFailure()) return;
    frame = app->mainFrame();
    frame->showNormal();
    frame->setGeometry(0, 0, 1280, 745);
    Pump();
    tree = frame->fileView()->tree();
    ASSERT_TRUE(tree->isVisible());
    ASSERT_EQ(tree->topLevelItemCount(), 3);
  }
  void TearDown() override {
    if (app) app->CloseAllDocuments();
    AppTest::TearDown();
  }
  // The tree's node of the file at `path`, or null.
  QTreeWidgetItem* NodeOf(const std::string& path) const {
    const auto& listed = frame->fileView()->files().Files();
    for (size_t i = 0; i < listed.size(); ++i) {
      std::error_code ec;
      if (std::filesystem::equivalent(listed[i].m_path, path, ec)) return tree->topLevelItem(static_cast<int>(i));
    }
    return nullptr;
  }
  // The file whose window is in front ("" when none).
  std::string ActiveFile() const {
    CKorvaneDoc* doc = app->docHost().ActiveDocument();
    return doc ? doc->GetPathName() : "";
  }
  std::vector<CDataFrame*> FramesOf(const std::string& path) const {
    std::vector<CDataFrame*> out;
    for (QMdiSubWindow* child : frame->mdiArea()->subWindowList())
      if (auto* data = dynamic_cast<CDataFrame*>(child);
          data && data->document() && data->document()->GetPathName() == path)
        out.push_back(data);
    return out;
  }
  // A press and a release apart of `button` at `at` in the main window, as the window system delivers them.
  void Click(const QPoint& at, Qt::MouseButton button = Qt::LeftButton) {
    QWindow* window = frame->windowHandle();
    QTest::mouseMove(window, at);
    QTest::mousePress(window, button, Qt::NoModifier, at);
    Pump();
    QTest::mouseRelease(window, button, Qt::NoModifier, at);
    Pump();
  }
  QPoint CentreOf(QTreeWidgetItem* node) const {
    return tree->viewport()->mapTo(frame, tree->visualItemRect(node).center());
  }
  void ClickNode(const std::string& path) {
    QTreeWidgetItem* node = NodeOf(path);
    ASSERT_NE(node, nullptr) << path;
    Click(CentreOf(node));
  }
  // The node's context menu, opened by a right click, and its "Close File" chosen with a click.
  void CloseFromTheTree(const std::string& path) {
    QTreeWidgetItem* node = NodeOf(path);
    ASSERT_NE(node, nullptr) << path;
    bool chosen = false;
    // The menu is answered once it is up.
    QTimer answering;
    QObject::connect(&answering, &QTimer::timeout, [&] {
      auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
      if (!menu || !menu->isVisible()) return;
      answering.stop();
      for (QAction* a : menu->actions())
        if (a->text() == "Close File" && a->isEnabled()) {
          const QPoint at = menu->actionGeometry(a).center();
          QTest::mouseMove(menu, at);
          QTest::mousePress(menu, Qt::LeftButton, Qt::NoModifier, at);
          QTest::mouseRelease(menu, Qt::LeftButton, Qt::NoModifier, at);
          chosen = true;
          return;
        }
      menu->close();
    });
    answering.start(20);
    Click(CentreOf(node), Qt::RightButton);
    ASSERT_TRUE(chosen) << "no \"Close File\" in the node's menu";
  }
  SampleFiles files;
  CMainFrame* frame = nullptr;
  QTreeWidget* tree = nullptr;
};

TEST_F(FileTreeWindows, AClickOnANodeBringsItsFileForwardAndADoubleClickRestoresItsWindows) {
  for (const std::string* file : {&files.flat, &files.run, &files.maldi, &files.flat}) {
    ClickNode(*file);
    EXPECT_EQ(ActiveFile(), *file);
    EXPECT_EQ(tree->currentItem(), NodeOf(*file));
  }

  // The run's two windows minimised by their buttons, then its node double-clicked.
  ASSERT_TRUE(ChooseMenu(frame->menuBar(), {"&Window", "Tile &Horizontal"}));
  Pump();
  ASSERT_EQ(FramesOf(files.run).size(), 2u);
  for (int i = 0; i < 2; ++i) {
    CDataFrame* shown = nullptr;
    for (CDataFrame* f : FramesOf(files.run))
      if (!f->isMinimized()) shown = f;
    ASSERT_NE(shown, nullptr);
    Click(TitleBarButton(shown, frame, QStyle::SC_TitleBarMinButton).center());
    ASSERT_TRUE(shown->isMinimized());
  }
  const QPoint at = CentreOf(NodeOf(files.run));
  Click(at);
  QTest::mouseDClick(frame->windowHandle(), Qt::LeftButton, Qt::NoModifier, at);
  Pump();
  EXPECT_EQ(ActiveFile(), files.run);
  for (CDataFrame* f : FramesOf(files.run))
    EXPECT_FALSE(f->isMinimized() || f->isMaximized()) << f->windowTitle().toStdString();
}

// The files were opened run, flat, maldi, so the tree lists them in that order. The file that closes is the one
// whose node was clicked last, in front; the one brought forward is the next file in the tree, or the one before
// for the last, whichever window was in front before.
TEST_F(FileTreeWindows, ClosingTheFileInFrontBringsItsNeighbourInTheTreeForward) {
  korvane::ui::testing::ScriptedBoxes boxes;  // any box fails the test
  const struct {
    const char* what;
    std::vector<std::string SampleFiles::*> clicked;  // the nodes clicked in turn; the last file is closed
    bool byTree;                                      // closed by the node's menu, else by its window's close box
    std::string SampleFiles::*forward;
  } rows[] = {
      {"the last file, by its close box", {&SampleFiles::run, &SampleFiles::maldi}, false, &SampleFiles::flat},
      {"the middle file, by its close box",
       {&SampleFiles::maldi, &SampleFiles::run, &SampleFiles::flat},
       false,
       &SampleFiles::maldi},
      {"the first file, by the tree",
       {&SampleFiles::flat, &SampleFiles::maldi, &SampleFiles::run},
       true,
       &SampleFiles::flat},
      {"the last file, by the tree", {&SampleFiles::run, &SampleFiles::maldi}, true, &SampleFiles::flat},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.what);
    // The three files open afresh, in the first order.
    app->CloseAllDocuments();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    Pump();
    ASSERT_EQ(tree->topLevelItemCount(), 0);
    for (auto file : {&SampleFiles::run, &SampleFiles::flat, &SampleFiles::maldi}) {
      ASSERT_NE(app->OpenDataFile(files.*file, true), nullptr);
    }
    Pump();
    ASSERT_TRUE(ChooseMenu(frame->menuBar(), {"&Window", "Tile &Horizontal"}));
    Pump();
    for (auto file : r.clicked) ClickNode(files.*file);
    const std::string& closed = files.*r.clicked.back();
    ASSERT_EQ(ActiveFile(), closed);
    if (r.byTree) {
      CloseFromTheTree(closed);
    } else {
      const std::vector<CDataFrame*> windows = FramesOf(closed);
      ASSERT_EQ(windows.size(), 1u);
      Click(CloseBox(windows.front(), frame).center());
    }
    ASSERT_EQ(NodeOf(closed), nullptr) << "the file is still listed";
    EXPECT_TRUE(FramesOf(closed).empty());
    const std::string& expected = files.*r.forward;
    EXPECT_EQ(ActiveFile(), expected);
    EXPECT_EQ(tree->currentItem(), NodeOf(expected));
    EXPECT_EQ(frame->mdiArea()->activeSubWindow(), FramesOf(expected).front());
  }
}

}  // namespace
