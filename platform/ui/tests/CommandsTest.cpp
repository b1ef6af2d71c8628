#include "platform/ui/core/Commands.h"

#include <gtest/gtest.h>

#include <string>

using namespace korvane::ui;

namespace {

TEST(CommandsTest, RouteOffersCommandsInOrderAndEndsAtTheLastStage) {
  CmdTarget view, frame, document, app;
  std::string log;
  frame.onCommand(100, [&] { log += "frame100 "; });
  document.onCommand(100, [&] { log += "doc100 "; });
  document.onCommand(101, [&] { log += "doc101 "; });
  app.onCommandRange(200, 210, [&](UINT id) { log += "app" + std::to_string(id) + " "; });
  CommandRoute route;
  route.then(&view).then(&frame).then(&document).then(&app).then(nullptr).lastStage([&](UINT id, CmdUI* ui) {
    if (ui || id != 300) return false;
    log += "last300 ";
    return true;
  });
  EXPECT_TRUE(route.execute(100));
  EXPECT_TRUE(route.execute(101));
  EXPECT_TRUE(route.execute(205));
  EXPECT_TRUE(route.execute(300));
  EXPECT_FALSE(route.execute(301));
  EXPECT_EQ(log, "frame100 doc101 app205 last300 ");
}

TEST(CommandsTest, MenuOpeningRunsUpdatesAndADirectSendIgnoresThem) {
  MenuModel menu({{5030, "&Tools"}, {0, ""}, {5031, "&Print"}, {Menu::kPopupId, "&More", {{5040, "x"}}}});
  CmdTarget frame;
  int ran = 0;
  frame.onCommand(5030, [&] { ++ran; });
  frame.onUpdate(5030, [](CmdUI& ui) {
    ui.Enable(false);
    ui.SetText("&Tools (none)");
  });
  frame.onUpdate(5031, [&](CmdUI& ui) {
    ASSERT_EQ(ui.menu(), &menu);
    EXPECT_EQ(ui.index(), 2);
    ui.SetCheck(1);
    ui.menu()->enableAt(3, false);  // greys a popup by position
  });
  CommandRoute route;
  route.then(&frame);
  route.updateMenu(menu);
  EXPECT_FALSE(menu.enabledAt(0));
  EXPECT_EQ(menu.textAt(0), "&Tools (none)");
  EXPECT_TRUE(menu.checkedAt(2));
  EXPECT_FALSE(menu.enabledAt(3));
  EXPECT_EQ(menu.popupAt(3)->idAt(0), 5040u);
  EXPECT_TRUE(route.execute(5030));
  EXPECT_EQ(ran, 1);
}

TEST(CommandsTest, AnItemNoHandlerTakesIsDisabledAndARemovedItemSkipsNone) {
  // 1: no handler anywhere; 2: a command handler only; 3: the last stage's; 4: an update handler that enables a
  // command nobody handles (the update decides); 5 removes itself, so 6 moves up and must still be updated.
  MenuModel menu({{1, "none"}, {2, "handled"}, {3, "last"}, {4, "updated"}, {5, "removed"}, {6, "next"}});
  CmdTarget frame;
  frame.onCommand(2, [] {});
  frame.onUpdate(4, [](CmdUI& ui) { ui.Enable(true); });
  frame.onUpdate(5, [](CmdUI& ui) { ui.menu()->removeAt(ui.index()); });
  CommandRoute route;
  route.then(&frame).lastStage([](UINT, CmdUI*) { return false; }).lastStageHas([](UINT id) { return id == 3; });
  route.updateMenu(menu);
  ASSERT_EQ(menu.count(), 5);
  const std::pair<UINT, bool> expected[] = {{1, false}, {2, true}, {3, true}, {4, true}, {6, false}};
  for (int i = 0; i < 5; ++i) {
    EXPECT_EQ(menu.idAt(i), expected[i].first);
    EXPECT_EQ(menu.enabledAt(i), expected[i].second) << expected[i].first;
  }
}

TEST(CommandsTest, LaterHandlersReplaceEarlierOnesAndMenusEditById) {
  CmdTarget t;
  int which = 0;
  t.onCommand(7, [&] { which = 1; });
  t.onCommand(7, [&] { which = 2; });
  EXPECT_TRUE(t.OnCmdMsg(7, nullptr));
  EXPECT_EQ(which, 2);

  MenuModel m({{1, "a"}, {2, "b"}});
  m.insertAt(m.find(2), 9, "nine");
  m.removeAt(m.find(1));
  EXPECT_EQ(m.count(), 2);
  EXPECT_EQ(m.idAt(0), 9u);
  EXPECT_EQ(m.find(1), -1);
}

TEST(CommandsTest, RegistryRefusesADifferentSecondEntry) {
  CommandInfo open{5249, "&Open...\tCtrl+O", 0, "Ctrl+O", "open"};
  EXPECT_TRUE(RegisterCommand(open));
  EXPECT_TRUE(RegisterCommand(open));
  CommandInfo other = open;
  other.menuText = "&Load";
  EXPECT_FALSE(RegisterCommand(other));
  ASSERT_NE(FindCommand(5249), nullptr);
  EXPECT_EQ(FindCommand(5249)->shortcut, "Ctrl+O");
  EXPECT_EQ(FindCommand(5250), nullptr);
}

}  // namespace
