#include "app/shell/CKorvaneApp.h"
#include "app/shell/CMainFrame.h"
#include "app/shell/MainFrameCommands.h"
#include "app/shell/ResultNameWindow.h"
#include "app/shell/logic/CActivateFileDlg.h"
#include "app/processing/ui/ElemToolWindows.h"
#include "app/views/ViewEnvironment.h"
#include "data/calculators/ui/ProteinFragmCalcWnd.h"
#include "toolkit_client/CZTElementIO.h"
#include "toolkit_client/CZTElementIniFile.h"
#include "toolkit_client/ui/CZTPeriodicTable.h"

#include "platform/core/Registry.h"
#include "platform/core/WholeFile.h"
#include "platform/ui/testing/ScriptedBoxes.h"
#include "platform/ui/testing/TempRegistry.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QSplashScreen>
#include <QTimer>
#include <QToolBar>
#include <filesystem>
#include <map>
#include <set>
#include <gtest/gtest.h>
#include <sys/wait.h>

using namespace korvane::ui;
using namespace korvane::shell;

namespace {

namespace fs = std::filesystem;

int Register(const char* library) {
  const int status = std::system((std::string("'") + KORVANE_REGSVR + "' '" + library + "' >/dev/null 2>&1").c_str());
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// A started application whose main frame the tests drive.
class FrameTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(Register(NQSPL_LIBRARY), 0);
    ASSERT_EQ(Register(NQPARAMLIB_LIBRARY), 0);
    ASSERT_EQ(Register(ZTCONTROLS_LIBRARY), 0);
    RegistryResetCache();
    app = std::make_unique<CKorvaneApp>(argc, argv);
    ASSERT_TRUE(app->InitInstance(argc, argv).run);
    frame = app->mainFrame();
  }
  void TearDown() override {
    if (app) app->ExitInstance();
    app.reset();
  }
  bool Enabled(UINT id) {
    CmdUI ui(id);
    frame->route().update(ui);
    return ui.enabled().value_or(true);
  }
  QMenu* Popup(const char* text) {
    for (QAction* a : frame->menuBar()->actions())
      if (a->text() == text) return a->menu();
    return nullptr;
  }
  int argc = 1;
  char name[8] = "Korvane";
  char* argv[2] = {name, nullptr};
  korvane::ui::testing::TempRegistry registry;
  std::unique_ptr<CKorvaneApp> app;
  CMainFrame* frame = nullptr;
};

bool WaitFor(const std::function<bool()>& done) {
  QElapsedTimer t;
  t.start();
  while (!done() && t.elapsed() < 60000) QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
  return done();
}

TEST_F(FrameTest, AUserToolRunsItsProgramWithItsArguments) {
  const fs::path dir = fs::path(std::getenv("XDG_CONFIG_HOME")).parent_path() / "tool";
  fs::create_directories(dir);
  const std::string script = (dir / "tool.sh").string();
  ASSERT_TRUE(
      WriteFileAtomically(script, "#!/bin/sh\nout=\"$1\"; shift\nprintf '%s\\n' \"$@\" \"$PWD\" > \"$out\"\n", 0755)
          .Ok());
  const std::string out = (dir / "out file.txt").string();
  ASSERT_TRUE(frame->commands().SetTools({{"&Probe", script, "\"" + out + "\" \"two words\" $HOME;ls", dir.string()},
                                          {"Broken", "/no/such/program", "", ""}}));
  EXPECT_TRUE(fs::exists(UserToolsPath()));

  // The Tools menu lists the tools when it opens; positions without a tool are disabled.
  QMenu* tools = Popup("&Tools");
  ASSERT_NE(tools, nullptr);
  emit tools->aboutToShow();
  std::vector<std::string> texts;
  for (QAction* a : tools->actions()) texts.push_back(a->text().toStdString());
  ASSERT_GE(texts.size(), 2u);
  EXPECT_EQ(texts[texts.size() - 2], "&Probe");
  EXPECT_TRUE(Enabled(ID_USER_TOOL1 + 1));
  EXPECT_FALSE(Enabled(ID_USER_TOOL1 + 2));

  EXPECT_TRUE(frame->executeCommand(ID_USER_TOOL1));
  ASSERT_TRUE(WaitFor([&] { return fs::exists(out) && fs::file_size(out) > 0; }));
  std::string text;
  ASSERT_TRUE(WaitFor([&] {
    text.clear();
    return ReadRegularFile(out, 4096, text).Ok() && std::count(text.begin(), text.end(), '\n') == 3;
  }));
  EXPECT_EQ(text, "two words\n$HOME;ls\n" + dir.string() + "\n");
  {
    korvane::ui::testing::ScriptedBoxes boxes;
    boxes.expect("Could not execute tool");
    EXPECT_TRUE(frame->executeCommand(ID_USER_TOOL1 + 1));
  }
  // An empty list removes the file.
  ASSERT_TRUE(frame->commands().SetTools({}));
  EXPECT_FALSE(fs::exists(UserToolsPath()));
}

TEST_F(FrameTest, CustomisedToolbarsAreKeptWithTheBarState) {
  std::vector<ToolbarSpec> bars = frame->commands().toolbars();
  ASSERT_EQ(bars.size(), 5u);
  bars[0].buttons = {5249, 0, 5267};
  bars[4].visible = true;
  frame->commands().ApplyToolbars(bars);
  QToolBar* file = frame->findChild<QToolBar*>("FileBar");
  ASSERT_NE(file, nullptr);
  ASSERT_EQ(file->actions().size(), 3);
  EXPECT_EQ(file->actions()[2]->data().toUInt(), 5267u);
  EXPECT_TRUE(frame->findChild<QToolBar*>("MacrosBar")->isVisibleTo(frame));

  EXPECT_TRUE(frame->executeCommand(ID_APP_EXIT));
  EXPECT_EQ(app->profile().GetProfileString("KorvaneBarState", "Buttons.FileBar"), "5249,0,5267");
  // Read back at the next start; a damaged list keeps the defaults.
  app->profile().WriteProfileString("KorvaneBarState", "Buttons.GraphBar", "28018,oops");
  std::vector<ToolbarSpec> next = DefaultToolbars(0);
  frame->commands().LoadToolbarButtons(next, {"FileBar", "FunctionBar", "GraphBar", "WindowBar", "MacrosBar"});
  EXPECT_EQ(next[0].buttons, (std::vector<UINT>{5249, 0, 5267}));
  EXPECT_EQ(next[2].buttons, DefaultToolbars(0)[2].buttons);
}

// Every toolbar button shows a picture, its own, also after the bars were customised to hold every button the
// customisation offers.
TEST_F(FrameTest, EveryToolbarButtonShowsAPictureOfItsOwn) {
  const auto pictures = [&] {
    std::map<UINT, QImage> out;
    for (QToolBar* bar : frame->findChildren<QToolBar*>()) {
      EXPECT_EQ(bar->toolButtonStyle(), Qt::ToolButtonIconOnly);
      for (QAction* a : bar->actions()) {
        if (a->isSeparator()) continue;
        const UINT id = a->data().toUInt();
        EXPECT_FALSE(a->icon().isNull()) << id;
        out[id] = a->icon().pixmap(16, 16).toImage();
      }
    }
    return out;
  };
  std::set<UINT> shown, offered;
  for (const ToolbarSpec& b : DefaultToolbars(0)) shown.insert(b.buttons.begin(), b.buttons.end());
  for (const ToolbarSpec& b : CustomizeToolbars()) offered.insert(b.buttons.begin(), b.buttons.end());
  shown.erase(kSeparator);
  offered.erase(kSeparator);
  EXPECT_EQ(pictures().size(), shown.size());

  frame->commands().ApplyToolbars(CustomizeToolbars());
  const std::map<UINT, QImage> all = pictures();
  ASSERT_EQ(all.size(), offered.size());
  const QImage blank = [] {
    QImage image(16, 16, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    return image;
  }();
  for (auto i = all.begin(); i != all.end(); ++i) {
    EXPECT_EQ(i->second.size(), QSize(16, 16)) << i->first;
    EXPECT_NE(i->second.convertToFormat(QImage::Format_ARGB32_Premultiplied), blank) << i->first;
    for (auto j = std::next(i); j != all.end(); ++j) EXPECT_NE(i->second, j->second) << i->first << " " << j->first;
  }
}

TEST_F(FrameTest, ActivateFileRaisesTheOpenDialogAndDropsStaleMessages) {
  frame->OnActivateFile();
  CActivateFileDlg* first = frame->activateFileDialog();
  ASSERT_NE(first, nullptr);
  EXPECT_TRUE(first->IsWindowVisible());
  frame->OnActivateFile();
  EXPECT_EQ(frame->activateFileDialog(), first);
  // "Close" only posts; the frame then closes the dialog.
  const LPARAM oldTag = first->tag;
  first->notify(IDCANCEL, Notify::clicked);
  ASSERT_TRUE(WaitFor([&] { return frame->activateFileDialog() == nullptr; }));
  frame->OnActivateFile();
  CActivateFileDlg* second = frame->activateFileDialog();
  ASSERT_NE(second, nullptr);
  // A close from the dialog that is gone leaves the new one open.
  post(frame->handle(), 0x44E, 2, oldTag);
  drain();
  QCoreApplication::processEvents();
  EXPECT_EQ(frame->activateFileDialog(), second);
}

TEST_F(FrameTest, SplashAndAutomationHelp) {
  EXPECT_TRUE(frame->executeCommand(5081));
  ASSERT_NE(frame->commands().splash(), nullptr);
  EXPECT_TRUE(frame->commands().splash()->isVisible());
  // Automation help is offered only while the program folder holds its file.
  const std::string chm = app->GetAppDirectory() + "Automation.chm";
  ASSERT_FALSE(fs::exists(chm));
  EXPECT_FALSE(Enabled(5268));
  ASSERT_TRUE(WriteFileAtomically(chm, "help").Ok());
  EXPECT_TRUE(Enabled(5268));
  fs::remove(chm);
}

// Periodic Table shows the application's element table, every element selected; its result is unused.
TEST_F(FrameTest, PeriodicTableShowsTheApplicationsElementTable) {
  ASSERT_NE(app->elementTable(), nullptr);
  ASSERT_TRUE(CZTElementIniFile::Read(KORVANE_ELEMENTS_INI, "Element Table", *app->elementTable()));
  bool shown = false;
  QTimer::singleShot(0, [&] {
    auto* w = dynamic_cast<CPeriodicTableWnd*>(QApplication::activeModalWidget());
    ASSERT_NE(w, nullptr);
    shown = true;
    EXPECT_EQ(w->windowTitle(), "Periodic Table");
    EXPECT_TRUE(w->Table().GetElementSelected(1));
    EXPECT_TRUE(w->Table().GetElementSelected(26));
    static_cast<QPushButton*>(w->control(IDCANCEL))->click();
  });
  EXPECT_TRUE(frame->executeCommand(CMainFrame::kPeriodicTable));
  EXPECT_TRUE(shown);
}

// The spectrum views open their protein calculator in the calculator's own window while the frame lives.
TEST_F(FrameTest, ProteinCalculatorGetsItsWindow) {
  const auto& make = korvane::views::Environment().proteinCalculatorWindow;
  ASSERT_TRUE(make);
  CProteinFragmCalcDlg calc({}, nullptr);
  std::unique_ptr<QWidget> window = make(calc, frame);
  ASSERT_NE(dynamic_cast<CProteinFragmCalcWnd*>(window.get()), nullptr);
  EXPECT_EQ(window->windowTitle(), "Protein Calculator");
  window.reset();
  app->ExitInstance();
  app.reset();
  EXPECT_FALSE(korvane::views::Environment().proteinCalculatorWindow);
}

TEST(ResultNameWindowTest, PicksSeveralNamesToDelete) {
  QTimer::singleShot(0, [] {
    QWidget* dialog = QApplication::activeModalWidget();
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->windowTitle(), "Delete Result Spectrum");
    auto* list = dialog->findChild<QListWidget*>();
    ASSERT_NE(list, nullptr);
    list->item(0)->setSelected(true);
    list->item(2)->setSelected(true);
    for (QPushButton* b : dialog->findChildren<QPushButton*>())
      if (b->text() == "OK") b->click();
  });
  const auto names = RunResultNameDialog({CResultNameDlg::kDelete, "Delete Result Spectrum", {"a", "b", "c d"}, ""});
  ASSERT_TRUE(names.has_value());
  EXPECT_EQ(*names, (std::vector<std::string>{"a", "c d"}));
}

}  // namespace
