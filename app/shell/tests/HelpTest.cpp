// Help with a help file where the program looks for it: F1 and the Help buttons start the system's help viewer at
// the topic of the window asked. The viewer on the test's path notes each target it is asked to open.
#include "app/session/SampleData.h"
#include "app/shell/CMainFrame.h"
#include "app/shell/OutputBar.h"
#include "app/shell/tests/AppFixture.h"
#include "app/shell/tests/MenuPath.h"
#include "app/views/CChroView.h"
#include "app/views/CSpecView.h"
#include "data/calculators/ui/IonFragmCalcWnd.h"
#include "data/calculators/ui/logic/CIonFragmCalcDlg.h"
#include "data/calculators/ui/logic/CUserDefAAsDlg.h"
#include "graph/NQPlotGraph.h"
#include "platform/chart/GraphWidget.h"
#include "platform/core/Registry.h"
#include "app/processing/logic/PeakLabelDlgs.h"
#include "peakutil/ui/VXUserLabelListWnd.h"
#include "platform/ui/DialogWindow.h"

#include <QAbstractButton>
#include <QApplication>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPointer>
#include <QTest>
#include <QTimer>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

using namespace korvane::shell;
using korvane::ui::DialogWindow;

namespace {

class HelpTest : public AppTest {
 protected:
  void SetUp() override {
    const std::string folder = registry.path() + "/help";
    std::filesystem::create_directories(folder);
    helpFile = folder + "/Korvane.chm";
    std::ofstream(helpFile, std::ios::binary) << "ITSF";
    viewerLog = folder + "/opened.txt";
    const std::string viewer = folder + "/xdg-open";
    std::ofstream(viewer) << "#!/bin/sh\nprintf '%s\\n' \"$*\" >> '" << viewerLog << "'\n";
    std::filesystem::permissions(viewer, std::filesystem::perms::owner_all);
    const char* path = std::getenv("PATH");
    oldPath = path ? path : "";
    ::setenv("PATH", (folder + ":" + oldPath).c_str(), 1);
    macroDir = registry.path() + "/macros";
    std::filesystem::create_directories(macroDir);
    ::setenv("KORVANE_MACRO_DIR", macroDir.c_str(), 1);
  }
  void TearDown() override {
    AppTest::TearDown();
    ::setenv("PATH", oldPath.c_str(), 1);
    ::unsetenv("KORVANE_MACRO_DIR");
  }
  // The program on the sample run, the help file named in the machine-wide settings, the main window active.
  void StartWithRun() {
    Start(true);
    HKEY key = nullptr;
    ASSERT_EQ(RegCreateKeyExA(HKEY_LOCAL_MACHINE, "SOFTWARE\\Dunmere\\Korvane", 0, nullptr, 0, KEY_WRITE, nullptr, &key,
                              nullptr),
              ERROR_SUCCESS);
    RegSetValueExA(key, "HelpFileLocation", 0, REG_SZ, reinterpret_cast<const BYTE*>(helpFile.c_str()),
                   static_cast<DWORD>(helpFile.size() + 1));
    RegCloseKey(key);
    std::string error;
    ASSERT_TRUE(korvane::session::WriteSamples(registry.path() + "/samples", &files, &error, 40)) << error;
    char* args[] = {name, files.run.data(), nullptr};
    ASSERT_TRUE(app->InitInstance(2, args).run);
    frame = app->mainFrame();
    ASSERT_NE(frame, nullptr);
    frame->show();
    frame->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(frame));
  }
  // What the viewer was asked to open so far, waiting a while for `count` requests (the viewer runs detached).
  std::vector<std::string> Opened(size_t count = 1) {
    std::vector<std::string> lines;
    for (int wait = 0; wait < 200; ++wait) {
      lines.clear();
      std::ifstream in(viewerLog);
      for (std::string line; std::getline(in, line);) lines.push_back(line);
      if (lines.size() >= count) break;
      QTest::qWait(25);
    }
    return lines;
  }
  std::string Topic(const char* hex) const { return helpFile + "#" + hex; }
  void ForgetOpened() { std::filesystem::remove(viewerLog); }

  // A left click on a widget as the window system delivers it: whatever lies on top of that point takes it.
  static void Click(QWidget* widget) {
    QWidget* top = widget->window();
    QTest::mouseClick(top->windowHandle(), Qt::LeftButton, {}, widget->mapTo(top, widget->rect().center()));
    QApplication::processEvents();
  }
  // F1 as the window system delivers it to the active window: to its focus widget, through its shortcuts.
  static void PressF1() {
    QWidget* active = QApplication::activeWindow();
    ASSERT_NE(active, nullptr);
    QTest::keyClick(active->windowHandle(), Qt::Key_F1);
    QApplication::processEvents();
  }
  // The file's window of a kind brought to the front; its active graph's chart.
  chart::GraphWidget* FrontGraph(bool spectrum) {
    for (QMdiSubWindow* child : frame->mdiArea()->subWindowList())
      if (auto* data = dynamic_cast<CDataFrame*>(child); data && data->isSpectrumFrame() == spectrum) {
        Click(child);
        frame->mdiArea()->setActiveSubWindow(child);
        auto* view = dynamic_cast<TracePlotView*>(data->view());
        NQPlotGraph* graph = view ? view->Graph(view->GetActiveTraceIndex(FALSE)) : nullptr;
        return graph ? graph->Kit() : nullptr;
      }
    return nullptr;
  }
  // The shown top-level window of a type that holds a control.
  template <class W>
  static W* Shown(int id) {
    for (QWidget* w : QApplication::topLevelWidgets())
      if (auto* window = dynamic_cast<W*>(w); window && window->isVisible() && window->control(id)) return window;
    return nullptr;
  }

  std::string helpFile, viewerLog, oldPath, macroDir;
  korvane::session::SampleFiles files;
  CMainFrame* frame = nullptr;
};

// F1 opens the topic of where the person is working: the view clicked last, or the output pane.
TEST_F(HelpTest, F1OpensTheTopicOfTheWindowInFront) {
  StartWithRun();
  struct Case {
    const char* where;
    std::function<QWidget*()> click;
    const char* topic;
  };
  const Case cases[] = {
      {"spectrum view", [&] { return static_cast<QWidget*>(FrontGraph(true)); }, "20083"},
      {"output pane", [&] { return frame->outputBar()->GetActivePane(); }, "30001"},
      {"spectrum view, in front already", [&] { return static_cast<QWidget*>(FrontGraph(true)); }, "20083"},
      {"chromatogram view", [&] { return static_cast<QWidget*>(FrontGraph(false)); }, "20082"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.where);
    ForgetOpened();
    QWidget* target = c.click();
    ASSERT_NE(target, nullptr);
    Click(target);
    PressF1();
    EXPECT_EQ(Opened(), std::vector<std::string>{Topic(c.topic)});
  }
}

// A dialog without help of its own opens the program's help at its own topic, from F1 as from its Help button; the
// macro windows share the macros' topic.
TEST_F(HelpTest, DialogsWithoutHelpOfTheirOwnOpenTheirTopic) {
  StartWithRun();
  ASSERT_NE(ActivateSpectrumWindow(frame), nullptr);
  struct Case {
    std::vector<std::string> menu;
    const char* topic;
  };
  const Case cases[] = {
      {{"&Tools", "Processing &History Options..."}, "200F4"},
      {{"&Tools", "&Assign Macro..."}, "30009"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.menu.back());
    ForgetOpened();
    bool shown = false;
    WhenModal([&](DialogWindow&) {
      shown = true;
      PressF1();
    });
    EXPECT_TRUE(ChooseMenu(frame->menuBar(), c.menu));
    EXPECT_TRUE(shown);
    EXPECT_EQ(Opened(), std::vector<std::string>{Topic(c.topic)});
  }

  // The Macros window, the macro runtime's own, shares that topic too.
  ForgetOpened();
  QTimer::singleShot(0, [] {
    QPointer<QWidget> macros = QApplication::activeModalWidget();
    ASSERT_NE(macros, nullptr);
    macros->activateWindow();
    QApplication::processEvents();
    PressF1();
    if (macros) macros->close();
  });
  ASSERT_TRUE(ChooseMenu(frame->menuBar(), {"&Tools", "&Macros..."}));
  EXPECT_EQ(Opened(), std::vector<std::string>{Topic("30009")});

  // User-defined Amino Acids, opened from the ion calculator, has a Help button of the framework's.
  ForgetOpened();
  ASSERT_TRUE(ChooseMenu(frame->menuBar(), {"&Applications", "Ion &Fragmentation Calculator ..."}));
  auto* calculator = Shown<CIonFragmCalcWnd>(CIonFragmCalcDlg::IDC_USER_AAS);
  ASSERT_NE(calculator, nullptr);
  bool helped = false;
  WhenModal([&](DialogWindow& aminoAcids) {
    auto* help = qobject_cast<QAbstractButton*>(aminoAcids.control(CUserDefAAsDlg::IDC_HELP_BUTTON));
    ASSERT_NE(help, nullptr);
    ASSERT_TRUE(help->isEnabled());
    Click(help);
    helped = true;
  });
  auto* button = qobject_cast<QAbstractButton*>(calculator->control(CIonFragmCalcDlg::IDC_USER_AAS));
  ASSERT_NE(button, nullptr);
  Click(button);
  EXPECT_TRUE(helped);
  EXPECT_EQ(Opened(), std::vector<std::string>{Topic("261B9")});
}

// The user-label tool of either view, reached from its Peak Label dialog: F1 in it opens its topic for that view.
TEST_F(HelpTest, F1InTheUserLabelToolOpensItsTopic) {
  StartWithRun();
  for (const auto& [spectrum, topic] : {std::pair{true, "30006"}, std::pair{false, "30005"}}) {
    SCOPED_TRACE(topic);
    ForgetOpened();
    ASSERT_NE(FrontGraph(spectrum), nullptr);
    ASSERT_TRUE(ChooseMenu(frame->menuBar(), {"Pea&ks", "Peak &Label ..."}));
    auto* peakLabels = Shown<DialogWindow>(CPeakLabelDlgBase::IDC_USER_LABEL_SETUP);
    ASSERT_NE(peakLabels, nullptr);
    Click(peakLabels->control(CPeakLabelDlgBase::IDC_USER_LABEL_SETUP));
    auto* userLabels = Shown<VXUserLabelListWnd>(korvane::ui::IDCANCEL);
    ASSERT_NE(userLabels, nullptr);
    userLabels->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(userLabels));
    PressF1();
    EXPECT_EQ(Opened(), std::vector<std::string>{Topic(topic)});
    EXPECT_TRUE(userLabels->isVisible()) << "help leaves the tool open";
    Click(userLabels->control(korvane::ui::IDCANCEL));
    // The Peak Label dialog is modeless: closed, so that the other view's round finds its own.
    QPointer<DialogWindow> closing(peakLabels);
    Click(peakLabels->control(korvane::ui::IDCANCEL));
    ASSERT_TRUE(!closing || !closing->isVisible());
  }
}

}  // namespace
