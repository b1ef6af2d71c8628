#include "app/shell/CKorvaneApp.h"
#include "app/shell/CMainFrame.h"
#include "app/shell/Shell.h"

#include "data/records/VXRDataMessages.h"
#include "platform/ui/Services.h"
#include "platform/ui/testing/ScriptedBoxes.h"
#include "platform/ui/testing/TempRegistry.h"
#include "toolkit_client/CZTElementIO.h"

#include <QApplication>
#include <QLabel>
#include <QMenuBar>
#include <QPushButton>
#include <QTimer>
#include <QToolBar>
#include <cstdio>
#include <filesystem>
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

// Runs the program with arguments (already quoted) and an environment prefix; its exit code and output.
int RunProgram(const std::string& env, const std::string& args, std::string* output = nullptr) {
  const std::string command = env + " '" + std::string(KORVANE_PROGRAM) + "' " + args + " 2>&1";
  FILE* out = popen(command.c_str(), "r");
  if (!out) return -1;
  std::string text;
  char buffer[256];
  while (fgets(buffer, sizeof buffer, out)) text += buffer;
  const int status = pclose(out);
  if (output) *output = text;
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

int RegisterServer(const char* library) {
  const int status = std::system((std::string("'") + KORVANE_REGSVR + "' '" + library + "' >/dev/null 2>&1").c_str());
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// The application started in this process over a registry store of its own.
class AppTest : public ::testing::Test {
 protected:
  void Start(bool registerServers) {
    if (registerServers) {
      ASSERT_EQ(RegisterServer(NQSPL_LIBRARY), 0);
      ASSERT_EQ(RegisterServer(NQPARAMLIB_LIBRARY), 0);
      ASSERT_EQ(RegisterServer(ZTCONTROLS_LIBRARY), 0);
      RegistryResetCache();
    }
    app = std::make_unique<CKorvaneApp>(argc, argv);
  }
  void TearDown() override {
    if (app) app->ExitInstance();
    app.reset();
  }
  int argc = 1;
  char name[8] = "Korvane";
  char* argv[2] = {name, nullptr};
  korvane::ui::testing::TempRegistry registry;
  std::unique_ptr<CKorvaneApp> app;
};

TEST_F(AppTest, WithoutTheSignalProcessingServersStartUpStops) {
  Start(false);
  korvane::ui::testing::ScriptedBoxes boxes;
  boxes.expect("Cannot initialize Spectrum Processing Library.\nKorvane Exiting.");
  const StartResult r = app->InitInstance(argc, argv);
  EXPECT_FALSE(r.run);
  EXPECT_NE(r.exitCode, 0);
  // The profile was read, so the settings go back unchanged.
  app->ExitInstance();
  EXPECT_EQ(app->profile().GetProfileString("MainFrame", "WindowSize"), "0,0,0,0");
}

TEST_F(AppTest, StartsWithMenusBarsAndTheElementTable) {
  Start(true);
  app->profile().WriteProfileInt("MainFrame", "DefaultSystemType", 2);
  const StartResult r = app->InitInstance(argc, argv);
  ASSERT_TRUE(r.run);
  CMainFrame* frame = app->mainFrame();
  ASSERT_NE(frame, nullptr);
  EXPECT_EQ(frame->windowTitle(), "Korvane");
  const QList<QAction*> top = frame->menuBar()->actions();
  ASSERT_EQ(top.size(), 5);
  EXPECT_EQ(Texts(top[0]->menu()->actions()),
            (std::vector<std::string>{"&Open...", "P&rint Setup...", "-", "Recent File", "-", "E&xit"}));
  EXPECT_EQ(top[2]->text(), "&Tools");
  EXPECT_EQ(top[4]->text(), "&Help");
  // System type 2: the Window and Macros bars start hidden.
  std::map<std::string, bool> visible;
  for (QToolBar* bar : frame->findChildren<QToolBar*>()) visible[bar->windowTitle().toStdString()] = bar->isVisible();
  EXPECT_EQ(visible, (std::map<std::string, bool>{
                         {"File", true}, {"Function", true}, {"Graph", true}, {"Window", false}, {"Macros", false}}));
  EXPECT_EQ(frame->paneText(-1), "Ready");
  ASSERT_NE(app->elementTable(), nullptr);
  EXPECT_EQ(app->superatomSet(), 1);
  EXPECT_GT(app->elementTable()->GetSuperatomCount(), 0);
  EXPECT_NE(app->peakDetector(), nullptr);
  EXPECT_NE(app->peakParameters(), nullptr);

  // The same set loads nothing; 5 clears the superatoms and is recorded.
  EXPECT_TRUE(app->LoadSuperatomSet(1));
  EXPECT_TRUE(app->LoadSuperatomSet(5));
  EXPECT_EQ(app->superatomSet(), 5);
  EXPECT_EQ(app->elementTable()->GetSuperatomCount(), 0);

  // The progress pane shows its text and steps, then goes.
  frame->ProgressStart("Reading", 3);
  EXPECT_TRUE(frame->progressVisible());
  frame->ProgressStep();
  frame->ProgressStep();
  EXPECT_EQ(frame->progressValue(), 2);
  frame->ProgressEnd();
  EXPECT_FALSE(frame->progressVisible());

  // Boxes during an automation call are answered without showing.
  app->SetInAutomationCall(true);
  EXPECT_EQ(ask("Continue?", MB_YESNO), IDYES);
  EXPECT_EQ(ask("Retry?", MB_ABORTRETRYIGNORE), IDABORT);
  app->SetInAutomationCall(false);

  // Exit writes the window's settings back.
  EXPECT_TRUE(frame->executeCommand(ID_APP_EXIT));
  EXPECT_FALSE(frame->isVisible());
}

TEST(ShellTest, AboutShowsTheVersionAndTheProgramsPath) {
  std::vector<std::string> labels;
  QTimer::singleShot(0, [&] {
    QWidget* about = QApplication::activeModalWidget();
    ASSERT_NE(about, nullptr);
    EXPECT_EQ(about->windowTitle(), "About Korvane");
    for (QLabel* l : about->findChildren<QLabel*>())
      if (!l->isHidden()) labels.push_back(l->text().toStdString());
    for (QPushButton* b : about->findChildren<QPushButton*>()) b->click();
  });
  ShowAbout(nullptr);
  ASSERT_GE(labels.size(), 5u);
  EXPECT_EQ(labels[0], "Korvane Version 4.5");
  EXPECT_EQ(labels[1], "Exe Name:");
  EXPECT_EQ(labels[2], QCoreApplication::applicationFilePath().toStdString());
  EXPECT_EQ(labels[3], "Build Date:");
  EXPECT_EQ(labels[4].size(), std::string("12/13/2026 15:49:06").size()) << labels[4];
  EXPECT_EQ(std::count(labels.begin(), labels.end(), "Warning: UNRELEASED FEATURES ARE ENABLED."), 0);
}

TEST(ShellTest, TheLibrariesQuestionsBecomeYesNoBoxes) {
  RegisterShellServices();
  korvane::ui::testing::ScriptedBoxes boxes;
  boxes.expect("Open read-only?", IDNO).expect("Open read-only?", IDYES);
  EXPECT_FALSE(VXRDataMessages::Ask(0, "Open read-only?"));
  EXPECT_TRUE(VXRDataMessages::Ask(0, "Open read-only?"));
  ASSERT_EQ(boxes.shown().size(), 2u);
  EXPECT_EQ(boxes.shown()[0].type & 0x0F, MB_YESNO);
}

TEST(ShellTest, TheProgramsSwitches) {
  korvane::ui::testing::TempRegistry registry;
  const std::string dataHome = registry.path() + "/data";
  const std::string env =
      "env KORVANE_REGISTRY_DIR='" + registry.path() + "' XDG_DATA_HOME='" + dataHome + "' QT_QPA_PLATFORM=offscreen";
  std::string out;
  EXPECT_EQ(RunProgram(env, "/Embedding", &out), 1);
  EXPECT_NE(out.find("embedding or automation"), std::string::npos) << out;
  EXPECT_EQ(RunProgram(env, "-Automation /tmp/x.spc", &out), 1);
  EXPECT_EQ(RunProgram(env, "/regserver", &out), 0) << out;
  EXPECT_TRUE(std::filesystem::exists(dataHome + "/applications/korvane.desktop"));
  EXPECT_TRUE(std::filesystem::exists(dataHome + "/mime/packages/korvane.xml"));
  const std::string noDisplay = "env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM";
  EXPECT_EQ(RunProgram(noDisplay, "", &out), 1);
  EXPECT_NE(out.find("needs a graphical display"), std::string::npos) << out;
}

}  // namespace
