#include "app/shell/Shell.h"

#include "data/records/VXRDataMessages.h"
#include "platform/ui/Services.h"
#include "platform/ui/testing/ScriptedBoxes.h"

#include <QApplication>
#include <QLabel>
#include <QMenuBar>
#include <QPushButton>
#include <QTimer>
#include <cstdio>
#include <gtest/gtest.h>
#include <sys/wait.h>

using namespace korvane::ui;
using namespace korvane::shell;

namespace {

std::vector<std::string> Texts(const QList<QAction*>& actions) {
  std::vector<std::string> out;
  for (QAction* a : actions) out.push_back(a->isSeparator() ? "-" : a->text().toStdString());
  return out;
}

TEST(ShellTest, StartsWithTitleMenusAndStatusBarAndClosesCleanly) {
  int argc = 1;
  char name[] = "Korvane";
  char* argv[] = {name, nullptr};
  setlocale(LC_NUMERIC, "");
  Application app(argc, argv);
  EXPECT_STREQ(setlocale(LC_NUMERIC, nullptr), "C");
  EXPECT_EQ(CurrentAppProfile(), &app.profile());
  EXPECT_EQ(app.profile().Company(), "Dunmere");
  auto frame = CreateShell(app);
  frame->show();
  EXPECT_EQ(frame->windowTitle(), "Korvane");
  EXPECT_NE(frame->mdiArea(), nullptr);
  const QList<QAction*> top = frame->menuBar()->actions();
  ASSERT_EQ(top.size(), 2);
  EXPECT_EQ(top[0]->text(), "&File");
  EXPECT_EQ(Texts(top[0]->menu()->actions()), (std::vector<std::string>{"&Open...", "-", "E&xit"}));
  EXPECT_EQ(top[0]->menu()->actions()[0]->shortcut(), QKeySequence("Ctrl+O"));
  EXPECT_EQ(top[1]->text(), "&Help");
  EXPECT_EQ(Texts(top[1]->menu()->actions()), (std::vector<std::string>{"&About Korvane..."}));
  EXPECT_EQ(frame->paneText(-1), "Ready");

  // Open with no document type yet: the chosen file cannot be opened.
  SetFileDialogScript([](const FileDialogRequest& r) {
    EXPECT_EQ(r.filter.substr(0, 45), "Korvane Files (*.dat;*.spc;*.ms;*.t2d; *.rs*)");
    return std::vector<std::string>{"/tmp/run1.spc"};
  });
  {
    korvane::ui::testing::ScriptedBoxes boxes;
    boxes.expect("The file /tmp/run1.spc cannot be opened: no document type is available for it.");
    EXPECT_TRUE(frame->executeCommand(ID_FILE_OPEN_DATA));
  }
  SetFileDialogScript(nullptr);

  // The data library's Yes/No questions reach the user as Yes/No boxes, and the answer comes back.
  {
    korvane::ui::testing::ScriptedBoxes boxes;
    boxes.expect("Open read-only?", IDNO).expect("Open read-only?", IDYES);
    EXPECT_FALSE(VXRDataMessages::Ask(0, "Open read-only?"));
    EXPECT_TRUE(VXRDataMessages::Ask(0, "Open read-only?"));
    ASSERT_EQ(boxes.shown().size(), 2u);
    EXPECT_EQ(boxes.shown()[0].type & 0x0F, MB_YESNO);
  }

  // About shows the version, the program path and its file time; OK closes it.
  std::vector<std::string> labels;
  QTimer::singleShot(0, [&] {
    QWidget* about = QApplication::activeModalWidget();
    ASSERT_NE(about, nullptr);
    EXPECT_EQ(about->windowTitle(), "About Korvane");
    for (QLabel* l : about->findChildren<QLabel*>())
      if (!l->isHidden()) labels.push_back(l->text().toStdString());
    for (QPushButton* b : about->findChildren<QPushButton*>()) b->click();
  });
  EXPECT_TRUE(frame->executeCommand(ID_APP_ABOUT));
  ASSERT_GE(labels.size(), 5u);
  EXPECT_EQ(labels[0], "Korvane Version 4.5");
  EXPECT_EQ(labels[1], "Exe Name:");
  EXPECT_EQ(labels[2], QCoreApplication::applicationFilePath().toStdString());
  EXPECT_EQ(labels[3], "Build Date:");
  EXPECT_EQ(labels[4].size(), std::string("12/13/2026 15:49:06").size()) << labels[4];
  EXPECT_EQ(std::count(labels.begin(), labels.end(), "Warning: UNRELEASED FEATURES ARE ENABLED."), 0);

  EXPECT_TRUE(frame->executeCommand(ID_APP_EXIT));
  EXPECT_FALSE(frame->isVisible());
}

TEST(ShellTest, WithoutADisplayTheProgramSaysSoAndFails) {
  const std::string command =
      "env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM '" + std::string(KORVANE_PROGRAM) + "' 2>&1";
  FILE* out = popen(command.c_str(), "r");
  ASSERT_NE(out, nullptr);
  std::string text;
  char buffer[256];
  while (fgets(buffer, sizeof buffer, out)) text += buffer;
  const int status = pclose(out);
  EXPECT_TRUE(WIFEXITED(status));
  EXPECT_NE(WEXITSTATUS(status), 0);
  EXPECT_NE(text.find("needs a graphical display"), std::string::npos) << text;
}

}  // namespace
