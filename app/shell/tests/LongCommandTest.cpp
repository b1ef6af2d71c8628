// A long command on the window's thread: the window's timers and paints go on while it runs and the progress pane
// advances; the Stop of a running macro ends the command the macro called, leaving no file behind.
#include "app/automation/CVBAHost.h"
#include "app/automation/MacroCommands.h"
#include "app/document/CKorvaneDoc.h"
#include "app/session/SampleData.h"
#include "app/shell/CKorvaneApp.h"
#include "app/shell/CMainFrame.h"
#include "app/shell/MacroHost.h"
#include "app/shell/tests/AppFixture.h"
#include "platform/ui/Services.h"
#include "platform/ui/testing/ScriptedBoxes.h"
#include "platform/vba/MacroRuntime.h"
#include "platform/vba/ui/StopWindow.h"

#include <QAction>
#include <QDialog>
#include <QEvent>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <set>
#include <string>
#include <vector>

using korvane::shell::CMainFrame;

namespace {

// Long enough that the copy takes several of the window's event rounds even on a fast machine.
#if defined(__SANITIZE_ADDRESS__)
constexpr int kSpectra = 400;
#else
constexpr int kSpectra = 1500;
#endif

// Counts the paint events a widget receives while `counting` holds.
class PaintCounter : public QObject {
 public:
  PaintCounter(QWidget* widget, std::function<bool()> counting) : counting_(std::move(counting)) {
    widget->installEventFilter(this);
  }
  int paints = 0;

 protected:
  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() == QEvent::Paint && counting_()) ++paints;
    return false;
  }

 private:
  std::function<bool()> counting_;
};

std::set<std::string> Listing(const std::string& folder) {
  std::set<std::string> names;
  for (const auto& e : std::filesystem::directory_iterator(folder)) names.insert(e.path().filename().string());
  return names;
}

// The menu bar's action for a command, searched through its menus.
QAction* MenuAction(QMenu* menu, UINT id) {
  for (QAction* a : menu->actions()) {
    if (a->menu()) {
      if (QAction* found = MenuAction(a->menu(), id)) return found;
    } else if (!a->isSeparator() && a->data().toUInt() == id) {
      return a;
    }
  }
  return nullptr;
}

class LongCommand : public AppTest {
 protected:
  // The program started on a run of kSpectra spectra, with a macro folder of its own.
  void StartOnRun() {
    macroDir = registry.path() + "/macros";
    std::filesystem::create_directories(macroDir);
    ::setenv("KORVANE_MACRO_DIR", macroDir.c_str(), 1);
    Start(true);
    folder = registry.path() + "/runs";
    std::string error;
    ASSERT_TRUE(korvane::session::WriteSamples(folder, &files, &error, kSpectra)) << error;
    char* args[] = {name, files.run.data(), nullptr};
    ASSERT_TRUE(app->InitInstance(2, args).run);
    frame = app->mainFrame();
    ASSERT_NE(frame, nullptr);
    copy = folder + "/copy.dat";
  }
  void TearDown() override {
    korvane::ui::SetFileDialogScript({});
    if (app) app->CloseAllDocuments();
    AppTest::TearDown();
    ::unsetenv("KORVANE_MACRO_DIR");
  }
  korvane::session::SampleFiles files;
  std::string macroDir, folder, copy;
  CMainFrame* frame = nullptr;
};

TEST_F(LongCommand, TheWindowPaintsAndTheProgressAdvancesWhileTheCentroidedCopyIsWritten) {
  StartOnRun();
  korvane::ui::testing::ScriptedBoxes boxes;  // any box fails the test
  korvane::ui::SetFileDialogScript([this](const korvane::ui::FileDialogRequest&) {
    return std::vector<std::string>{copy};
  });
  QAction* action = nullptr;
  for (QAction* top : frame->menuBar()->actions())
    if (top->menu() && (action = MenuAction(top->menu(), ID_CONVERT_TO_CENTROID))) break;
  ASSERT_NE(action, nullptr);

  // A timer asks the menu bar to paint on every tick; both happen only while the window handles its events.
  std::vector<int> progress;
  PaintCounter menuBar(frame->menuBar(), [this] { return frame->progressVisible(); });
  QTimer tick;
  QObject::connect(&tick, &QTimer::timeout, [&] {
    if (!frame->progressVisible()) return;
    progress.push_back(frame->progressValue());
    frame->menuBar()->update();
  });
  tick.start(5);
  action->trigger();
  tick.stop();

  ASSERT_GE(progress.size(), 2u) << "the window's timers ran during the copy";
  EXPECT_TRUE(std::is_sorted(progress.begin(), progress.end()));
  EXPECT_GT(progress.back(), progress.front()) << "the progress pane advanced between two of them";
  EXPECT_GE(2 * progress.back(), frame->progressMaximum()) << "the bar was at least half full near the end";
  EXPECT_GT(menuBar.paints, 0) << "a paint asked for during the copy was done during it";
  EXPECT_FALSE(frame->progressVisible());
  EXPECT_TRUE(std::filesystem::exists(copy));
}

TEST_F(LongCommand, TheStopOfAMacroEndsTheCopyItCalledAndLeavesNoFile) {
  StartOnRun();
  korvane::ui::testing::ScriptedBoxes boxes;
  korvane::automation::MacroCommands& macros = app->macros().commands();
  korvane::vba::MacroRuntime* rt = macros.host().Runtime();
  ASSERT_NE(rt, nullptr);
  if (rt->FindModule("Macros") < 0) rt->AddModule("Macros");
  // The Stop window shows after a second of the run, so the copy starts after it.
  rt->SetModuleText(static_cast<size_t>(rt->FindModule("Macros")),
                    "Sub LongCopy()\n"
                    "\tDim t As Double\n"
                    "\tt = Timer\n"
                    "\tDo While Timer < t + 1.2\n"
                    "\tLoop\n"
                    "\tActiveDocument.ConvertDataToCentroid \"" + copy + "\"\n"
                    "\tActiveDocument.SpecSetup.SmoothFilterWidth = 15\n"
                    "End Sub\n");
  auto* doc = dynamic_cast<CKorvaneDoc*>(app->docManager().documents().at(0));
  ASSERT_NE(doc, nullptr);
  const int width = doc->m_SpecSettings.SmoothFilterWidth;
  ASSERT_NE(width, 15);
  const std::set<std::string> before = Listing(folder);

  korvane::vba::StopWindowMonitor* monitor = app->macros().stopMonitor();
  ASSERT_NE(monitor, nullptr);
  bool clicked = false, disabled = false;
  QTimer poll;
  QObject::connect(&poll, &QTimer::timeout, [&] {
    if (clicked || !monitor->window() || !monitor->window()->isVisible() || !frame->progressVisible()) return;
    clicked = true;
    disabled = !frame->isEnabled();
    QTest::mouseClick(monitor->stopButton(), Qt::LeftButton);
  });
  poll.start(10);
  EXPECT_TRUE(macros.RunMacroByName("Macros.LongCopy"));  // a stopped run is no failure
  poll.stop();

  ASSERT_TRUE(clicked) << "the Stop window took its click while the copy ran";
  EXPECT_TRUE(disabled);
  EXPECT_EQ(Listing(folder), before) << "neither the copy nor a temporary file is left";
  EXPECT_EQ(doc->m_SpecSettings.SmoothFilterWidth, width) << "the macro ended at the stopped call";
  EXPECT_FALSE(frame->progressVisible());
  EXPECT_TRUE(frame->isEnabled());
}

}  // namespace
