#include "platform/ui/Application.h"
#include "platform/ui/MainFrame.h"
#include "platform/ui/core/CommandCode.h"

#include "platform/core/Profile.h"
#include "platform/core/Registry.h"
#include "platform/ui/testing/ScriptedBoxes.h"
#include "platform/ui/testing/TitleBar.h"

#include <QDockWidget>
#include <QApplication>
#include <QLabel>
#include <QMimeData>
#include <QPointer>
#include <QTest>
#include <QUrl>
#include <QMdiArea>
#include <QMenu>
#include <QMenuBar>
#include <QShortcutEvent>
#include <QTimer>
#include <QToolBar>
#include <QWindow>
#include <thread>
#include <unistd.h>
#include <gtest/gtest.h>

using namespace korvane::ui;

namespace {

struct TextView : View {
  std::string* log;
  explicit TextView(std::string* l) : log(l) {
    onCommand(500, [this] { *log += "view500 "; });
  }
};

class FrameTest : public ::testing::Test {
 protected:
  int argc = 1;
  char name[8] = "Korvane";
  char* argv[2] = {name, nullptr};
  Application app{argc, argv};
  std::string log;
};

TEST_F(FrameTest, CommandsRouteViewFrameDocumentMainApplicationLastStage) {
  MainFrame frame(&app);
  DocTemplate t(0, [] { return std::make_unique<Document>(); });
  Document* doc = t.adopt(std::make_unique<Document>());
  auto* view = new TextView(&log);
  doc->AddView(view);
  auto* child = new ChildFrame(view, new QLabel("spectrum"), "run1.spc");
  frame.addChild(child);
  child->onCommand(500, [this] { log += "child500 "; });
  child->onCommand(501, [this] { log += "child501 "; });
  doc->onCommand(502, [this] { log += "doc502 "; });
  frame.onCommand(503, [this] { log += "main503 "; });
  app.onCommand(504, [this] { log += "app504 "; });
  app.setLastStage([this](UINT id, CmdUI* ui) {
    if (ui || id != 505) return false;
    log += "last505 ";
    return true;
  });
  for (UINT id = 500; id <= 506; ++id) frame.executeCommand(id);
  EXPECT_EQ(log, "view500 child501 doc502 main503 app504 last505 ");
  // WM_COMMAND sent to the main window takes the same route.
  log.clear();
  send(frame.handle(), WM_COMMAND, 502);
  EXPECT_EQ(log, "doc502 ");
  app.setLastStage(nullptr);

  // Closing the last frame closes the document within the close.
  child->close();
  EXPECT_TRUE(t.documents().empty());
}

// A click on the close box of a document's last frame, press and release apart: the frame's own step, the
// document's question, then the document's close while its frame and view are there; the frame and view are
// destroyed and the document freed before the click has returned. No to the question keeps all open; the frame
// still goes with its document's close later, at once.
TEST_F(FrameTest, TheCloseBoxOfADocumentsLastFrameClosesItInTheFrameworksOrder) {
  struct Closing : Document {
    std::vector<std::string>* events = nullptr;
    BOOL answer = TRUE;
    ~Closing() override { events->push_back("freed"); }
    BOOL SaveModified() override {
      events->push_back("asked");
      return answer;
    }
    void OnCloseDocument() override {
      const View* v = views().empty() ? nullptr : views().front();
      events->push_back(v && v->frame() ? "close sees view and frame" : "close sees no view");
      Document::OnCloseDocument();
    }
  };
  struct LoggedView : View {
    std::vector<std::string>* events = nullptr;
    ~LoggedView() override { events->push_back("view gone"); }
  };
  for (const BOOL answer : {FALSE, TRUE}) {
    SCOPED_TRACE(answer);
    MainFrame frame(&app);
    frame.resize(800, 600);
    frame.show();
    std::vector<std::string> events;
    DocTemplate t(0, [] { return nullptr; });
    auto* doc = static_cast<Closing*>(t.adopt(std::make_unique<Closing>()));
    doc->events = &events;
    doc->answer = answer;
    auto* view = new LoggedView;
    view->events = &events;
    doc->AddView(view);
    QPointer<ChildFrame> child = new ChildFrame(view, new QLabel("spectrum"), "run1.spc");
    child->onClose([&] {
      events.push_back("frame's step");
      return true;
    });
    child->onDestroy([&] { events.push_back("frame destroyed"); });
    frame.addChild(child);
    QApplication::processEvents();
    QWindow* window = frame.windowHandle();
    const QPoint box = korvane::ui::testing::CloseBox(child, &frame).center();
    QTest::mouseMove(window, box);
    QTest::mousePress(window, Qt::LeftButton, Qt::NoModifier, box);
    QTest::mouseRelease(window, Qt::LeftButton, Qt::NoModifier, box);
    if (!answer) {
      EXPECT_EQ(events, (std::vector<std::string>{"frame's step", "asked"}));
      ASSERT_FALSE(child.isNull());
      EXPECT_EQ(frame.mdiArea()->subWindowList(), QList<QMdiSubWindow*>{child.data()});
      EXPECT_EQ(t.documents().size(), 1u);
      events.clear();
      t.CloseAllDocuments();
      EXPECT_EQ(events,
                (std::vector<std::string>{"close sees view and frame", "frame destroyed", "view gone", "freed"}));
      EXPECT_TRUE(child.isNull());
      continue;
    }
    EXPECT_EQ(events, (std::vector<std::string>{"frame's step", "asked", "close sees view and frame", "frame destroyed",
                                                "view gone", "freed"}));
    EXPECT_TRUE(frame.mdiArea()->subWindowList().isEmpty());
    EXPECT_TRUE(t.documents().empty());
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(child.isNull());
  }
}

TEST_F(FrameTest, MenusUpdateWhenOpenedThenThePopupHookRuns) {
  MainFrame frame(&app);
  frame.setMenus({{Menu::kPopupId, "&Tools", {{5030, "&Run"}, {5031, "&Stop"}}}});
  int ran = 0;
  frame.onCommand(5030, [&] { ++ran; });
  frame.onUpdate(5030, [](CmdUI& ui) { ui.Enable(false); });
  frame.onUpdate(5031, [](CmdUI& ui) { ui.SetCheck(1); });
  std::vector<std::string> order;
  frame.setPopupHook([&](Menu& menu, int index) {
    order.push_back("hook" + std::to_string(index) + (menu.enabledAt(0) ? "-enabled" : "-disabled"));
    menu.insertAt(-1, 5100, "Tool &1");
  });
  QMenu* tools = frame.menuBar()->actions()[0]->menu();
  emit tools->aboutToShow();
  EXPECT_EQ(order, std::vector<std::string>{"hook0-disabled"});
  EXPECT_FALSE(tools->actions()[0]->isEnabled());
  EXPECT_TRUE(tools->actions()[1]->isChecked());
  EXPECT_EQ(tools->actions()[2]->text(), "Tool &1");
  // A command message, as a menu item or a key sends it, is dropped while the update handler disables the command;
  // the program's own run goes ahead.
  EXPECT_EQ(send(frame.handle(), WM_COMMAND, 5030), 0);
  EXPECT_EQ(ran, 0);
  EXPECT_TRUE(frame.executeCommand(5030));
  EXPECT_EQ(ran, 1);
}

// A command a person gives runs only while its update handler enables it, whatever the item or button last showed:
// the key of an item its popup showed greyed runs once the command is enabled, the key of an item shown enabled is
// dropped once it is not, and so are a toolbar button not yet brought up to date and an item the popup added.
TEST_F(FrameTest, AGivenCommandRunsOnlyWhileItsUpdateHandlerEnablesIt) {
  MainFrame frame(&app);
  frame.setMenus({{Menu::kPopupId, "&Tools", {{5030, "&Run\tCtrl+R"}}}});
  QToolBar* bar = frame.addCommandBar("Bar", "Bar", {5031});
  frame.setPopupHook([](Menu& menu, int) {
    if (menu.find(5100) < 0) menu.insertAt(-1, 5100, "Tool &1");
  });
  bool enabled = false;
  std::vector<UINT> ran;
  frame.onCommandRange(5030, 5100, [&](UINT id) { ran.push_back(id); });
  frame.onUpdateRange(5030, 5100, [&](CmdUI& ui) { ui.Enable(enabled); });
  frame.resize(600, 400);
  frame.show();
  frame.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&frame));
  QWindow* window = frame.windowHandle();
  QMenu* tools = frame.menuBar()->actions()[0]->menu();
  QWidget* button = bar->widgetForAction(bar->actions()[0]);
  for (const bool now : {false, true}) {
    SCOPED_TRACE(now ? "enabled" : "greyed");
    ran.clear();
    // The popup opens from its key with the state of that moment, then closes.
    enabled = !now;
    QTest::keyPress(window, Qt::Key_T, Qt::AltModifier);
    QTest::keyRelease(window, Qt::Key_T, Qt::AltModifier);
    ASSERT_EQ(QApplication::activePopupWidget(), tools);
    EXPECT_EQ(tools->actions()[0]->isEnabled(), !now);
    EXPECT_EQ(tools->actions()[1]->isEnabled(), !now);
    QTest::keyPress(tools->windowHandle(), Qt::Key_Escape);
    QTest::keyRelease(tools->windowHandle(), Qt::Key_Escape);
    ASSERT_EQ(QApplication::activePopupWidget(), nullptr);
    // The button shows the state the last idle time found.
    frame.updateToolbars();
    ASSERT_EQ(button->isEnabled(), !now);
    enabled = now;
    QTest::keyPress(window, Qt::Key_R, Qt::ControlModifier);
    QTest::keyRelease(window, Qt::Key_R, Qt::ControlModifier);
    const QPoint center = button->mapTo(&frame, button->rect().center());
    QTest::mousePress(window, Qt::LeftButton, Qt::NoModifier, center);
    QTest::mouseRelease(window, Qt::LeftButton, Qt::NoModifier, center);
    tools->actions()[1]->trigger();
    EXPECT_EQ(ran, now ? (std::vector<UINT>{5030, 5100}) : std::vector<UINT>{});
  }
}

// A command carries the accelerator's notification code only when a shortcut or a message with that code sent it.
TEST_F(FrameTest, CommandsKnowWhetherAnAcceleratorSentThem) {
  MainFrame frame(&app);
  frame.setMenus({{Menu::kPopupId, "&View", {{5230, "Print View ...\tCtrl+Shift+P"}}}});
  std::vector<UINT> codes;
  frame.onCommand(5230, [&] { codes.push_back(CurrentCommandCode()); });
  QAction* action = frame.menuBar()->actions()[0]->menu()->actions()[0];
  action->trigger();
  QShortcutEvent shortcut(action->shortcut(), 0, false);
  QCoreApplication::sendEvent(action, &shortcut);
  action->trigger();
  send(frame.handle(), WM_COMMAND, (WPARAM{kCodeAccelerator} << 16) | 5230);
  send(frame.handle(), WM_COMMAND, 5230);
  EXPECT_EQ(codes, (std::vector<UINT>{0, kCodeAccelerator, 0, kCodeAccelerator, 0}));
  EXPECT_EQ(CurrentCommandCode(), 0u);
}

TEST_F(FrameTest, BarLayoutIsSavedInTheProfileAndADamagedOneGivesTheDefaults) {
  const std::string section = "FrameTest-" + std::to_string(::getpid());
  {
    MainFrame frame(&app);
    frame.addCommandBar("MainToolbar", "Standard", {ID_FILE_OPEN, 0, ID_APP_ABOUT});
    QDockWidget* dock = frame.addDockBar("OutputBar", "Output", new QLabel("log"));
    frame.show();
    dock->hide();
    ASSERT_TRUE(frame.saveBarState(section));
  }
  {
    MainFrame frame(&app);
    frame.addCommandBar("MainToolbar", "Standard", {ID_FILE_OPEN});
    QDockWidget* dock = frame.addDockBar("OutputBar", "Output", new QLabel("log"));
    frame.show();
    EXPECT_TRUE(frame.loadBarState(section));
    EXPECT_TRUE(dock->isHidden());
  }
  const BYTE junk[] = {1, 2, 3, 4, 5};
  app.profile().WriteProfileBinary(section.c_str(), "BarState", junk, sizeof junk);
  {
    MainFrame frame(&app);
    QDockWidget* dock = frame.addDockBar("OutputBar", "Output", new QLabel("log"));
    frame.show();
    EXPECT_FALSE(frame.loadBarState(section));
    EXPECT_FALSE(dock->isHidden());
  }
  app.profile().WriteProfileString(section.c_str(), nullptr, nullptr);
}

TEST_F(FrameTest, PostedMessagesArriveThroughTheQtLoop) {
  MessageTarget target;
  std::vector<WPARAM> seen;
  target.on(WM_USER + 14, [&](const Message& m) {
    seen.push_back(m.wParam);
    if (seen.size() == 3) QCoreApplication::quit();
    return 0;
  });
  std::thread worker([&] {
    for (WPARAM i = 0; i < 3; ++i) post(target.handle(), WM_USER + 14, i);
  });
  worker.join();
  QCoreApplication::exec();
  EXPECT_EQ(seen, (std::vector<WPARAM>{0, 1, 2}));
}

TEST_F(FrameTest, ChildFramesReportActivationWindowCommandsAndMayOpenBehind) {
  MainFrame frame(&app);
  frame.show();
  auto* first = new ChildFrame(new View, new QLabel("one"), "run1.spc");
  std::vector<int> shown;
  std::vector<std::string> commands;
  first->onFirstActivate([&](int show) { shown.push_back(show); });
  first->onSysCommand([&](int command, bool after) {
    commands.push_back(std::to_string(command) + (after ? " after" : " before"));
    return command != 6;  // minimising is refused
  });
  frame.addChild(first);
  first->activateFrame();
  EXPECT_EQ(shown, std::vector<int>{1});
  EXPECT_TRUE(first->sysCommand(3));
  EXPECT_TRUE(first->isMaximized());
  EXPECT_FALSE(first->sysCommand(6));
  EXPECT_FALSE(first->isMinimized());
  EXPECT_EQ(commands, (std::vector<std::string>{"3 before", "3 after", "6 before"}));
  EXPECT_EQ(first->windowTitle(), "run1.spc");
  // The window's own buttons change its state directly; the changes report through the hook after the fact.
  commands.clear();
  first->showNormal();
  first->showMinimized();
  first->showNormal();
  EXPECT_EQ(commands, (std::vector<std::string>{"9 after", "6 after", "9 after"}));

  auto* behind = new ChildFrame(new View, new QLabel("two"), "run1.spc (chromatogram)");
  frame.addChild(behind, false);
  EXPECT_EQ(frame.activeChild(), first);
  frame.setTabbedView(true, false);
  EXPECT_EQ(frame.mdiArea()->viewMode(), QMdiArea::TabbedView);
  frame.setTabbedView(false);
  frame.tile(true);
  frame.cascade();
  EXPECT_EQ(frame.mdiArea()->subWindowList().size(), 2);
}

// A window whose close box comes under a pointer at rest (the windows arranged again, a neighbour closed) closes
// with one click, though the pointer last moved over another window or over another part of its own title bar.
TEST_F(FrameTest, OneClickClosesAWindowWhoseCloseBoxCameUnderThePointer) {
  for (const bool lastOverItsTitle : {false, true}) {
    SCOPED_TRACE(lastOverItsTitle ? "the pointer last moved over its title" : "the pointer last moved over another");
    MainFrame frame(&app);
    frame.resize(800, 600);
    frame.show();
    auto* front = new ChildFrame(nullptr, new QLabel("front"), "front");
    QPointer<ChildFrame> behind = new ChildFrame(nullptr, new QLabel("behind"), "behind");
    frame.addChild(behind);
    frame.addChild(front);
    frame.tile(false);
    QApplication::processEvents();
    ASSERT_EQ(frame.activeChild(), front);
    ASSERT_GT(front->x(), behind->x());
    QWindow* window = frame.windowHandle();
    const QWidget* over = lastOverItsTitle ? static_cast<QWidget*>(behind) : front;
    const QPoint rest = over->mapTo(&frame, QPoint(over->width() / 2, behind->widget()->y() / 2));
    QTest::mouseMove(window, rest);
    // The window behind moves so that its close box lies under the pointer, and on top.
    behind->move(behind->pos() + rest - korvane::ui::testing::CloseBox(behind, &frame).center());
    behind->raise();
    QApplication::processEvents();
    ASSERT_TRUE(korvane::ui::testing::CloseBox(behind, &frame).contains(rest));
    QTest::mousePress(window, Qt::LeftButton, Qt::NoModifier, rest);
    QTest::mouseRelease(window, Qt::LeftButton, Qt::NoModifier, rest);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(behind.isNull());
    EXPECT_EQ(frame.mdiArea()->subWindowList(), QList<QMdiSubWindow*>{front});
  }
}

TEST(WindowArrangement, TilesShareTheAreaInStripsThenInAGrid) {
  const QRect area(0, 0, 1200, 450);
  struct Case {
    int count;
    bool horizontal;
    std::vector<int> perColumn;  // windows in each column, left to right
  } cases[] = {
      {1, true, {1}},    {3, true, {3}},    {3, false, {1, 1, 1}}, {4, true, {2, 2}},     {4, false, {2, 2}},
      {5, true, {2, 3}}, {6, true, {3, 3}}, {6, false, {2, 2, 2}}, {9, false, {3, 3, 3}}, {10, true, {3, 3, 4}},
  };
  for (const Case& c : cases) {
    const std::vector<QRect> tiles = TileRects(c.count, area, c.horizontal);
    ASSERT_EQ(tiles.size(), static_cast<size_t>(c.count)) << c.count;
    std::vector<int> perColumn;
    int covered = 0;
    for (size_t i = 0; i < tiles.size(); ++i) {
      if (i == 0 || tiles[i].left() != tiles[i - 1].left()) perColumn.push_back(0);
      ++perColumn.back();
      covered += tiles[i].width() * tiles[i].height();
      EXPECT_TRUE(area.contains(tiles[i])) << c.count;
      for (size_t j = i + 1; j < tiles.size(); ++j) EXPECT_FALSE(tiles[i].intersects(tiles[j])) << c.count;
    }
    EXPECT_EQ(perColumn, c.perColumn) << c.count << (c.horizontal ? " H" : " V");
    EXPECT_EQ(covered, area.width() * area.height()) << c.count;
  }
  EXPECT_TRUE(TileRects(0, area, true).empty());
}

TEST(WindowArrangement, ACascadeStaggersWindowsOfTwoThirdsTheAreaByTheStep) {
  const QRect area(0, 0, 1200, 450);
  const std::vector<QRect> places = CascadeRects(10, area, 25);
  ASSERT_EQ(places.size(), 10u);
  // 450 / 75: six steps of stagger, then the seventh window starts over.
  for (size_t i = 0; i < places.size(); ++i) {
    const int offset = static_cast<int>(i % 7) * 25;
    EXPECT_EQ(places[i], QRect(offset, offset, 1200 - 150, 450 - 150)) << i;
    EXPECT_TRUE(area.contains(places[i])) << i;
  }
  // In an area narrower than it is high the width bounds the stagger to a third of it: 300 / 75, four steps.
  const std::vector<QRect> narrow = CascadeRects(6, QRect(0, 0, 300, 900), 25);
  ASSERT_EQ(narrow.size(), 6u);
  for (size_t i = 0; i < narrow.size(); ++i) {
    const int offset = static_cast<int>(i % 5) * 25;
    EXPECT_EQ(narrow[i], QRect(offset, offset, 300 - 100, 900 - 100)) << i;
  }
  // An area too low for a stagger holds every window whole at its corner.
  EXPECT_EQ(CascadeRects(2, QRect(10, 10, 300, 60), 25),
            (std::vector<QRect>{QRect(10, 10, 300, 60), QRect(10, 10, 300, 60)}));
}

TEST_F(FrameTest, IdleRunsWithACounterAndTheLoopObserverCanEndTheLoop) {
  int asked = 0, waits = 0;
  app.setLoopObserver(
      [&] {
        ++asked;
        return waits < 2;  // the macro host stops the loop after two waits
      },
      [&] { ++waits; });
  QTimer::singleShot(0, [] {});
  QTimer::singleShot(20, [] {});
  EXPECT_EQ(app.Run(), 0);
  EXPECT_GE(waits, 2);
  EXPECT_GT(asked, waits);
  app.setLoopObserver(nullptr, nullptr);
}

TEST_F(FrameTest, AContextMenuFromATableDeliversToItsOwnerFirst) {
  MainFrame frame(&app);
  CmdTarget owner;
  std::string got;
  owner.onCommand(6001, [&] { got += "owner6001 "; });
  owner.onUpdate(6002, [](CmdUI& ui) { ui.Enable(false); });
  frame.onCommand(6003, [&] { got += "frame6003 "; });
  bool disabledSeen = false;
  for (UINT pick : {6001u, 6003u}) {
    QTimer::singleShot(0, [&, pick] {
      auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
      ASSERT_NE(menu, nullptr);
      for (QAction* a : menu->actions()) {
        if (a->data().toUInt() == 6002) disabledSeen = !a->isEnabled();
        if (a->data().toUInt() == pick) a->trigger();
      }
      menu->close();
    });
    frame.showContextMenu({{6001, "&Copy"}, {6002, "&Paste"}, {0, ""}, {6003, "&Properties"}}, &owner, QPoint(10, 10));
  }
  EXPECT_EQ(got, "owner6001 frame6003 ");
  EXPECT_TRUE(disabledSeen);
}

TEST_F(FrameTest, DroppedFilesAreOpened) {
  MainFrame frame(&app);
  QMimeData data;
  data.setUrls({QUrl::fromLocalFile("/tmp/dropped.spc"), QUrl("https://example.org/remote.spc")});
  korvane::ui::testing::ScriptedBoxes boxes;
  boxes.expect("The file /tmp/dropped.spc cannot be opened: no document type is available for it.");
  EXPECT_EQ(frame.openDropped(data), 1);  // only local files
}

}  // namespace
