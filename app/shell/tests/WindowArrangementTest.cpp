// The data windows of the three sample files as a person arranges them through the Window menu, maximises, restores,
// minimises and closes them by their buttons and system menus, and shows them as tabs with or without their icons;
// the window a person works in staying in front through the Display commands; and a file's last window closed by
// each way, the file's close storing what it shows.
#include "app/automation/CVBAHost.h"
#include "app/automation/MacroCommands.h"
#include "app/document/CKorvaneDoc.h"
#include "app/processing/logic/ProcHistoryDialogs.h"
#include "app/processing/settings/CProcHistoryOptions.h"
#include "app/processing/ui/PromptWindows.h"
#include "app/session/SampleData.h"
#include "app/shell/ActivateFileWindow.h"
#include "app/shell/CMainFrame.h"
#include "app/shell/FileOpenWindow.h"
#include "app/shell/FileTreeBar.h"
#include "app/shell/MacroHost.h"
#include "app/shell/OutputBar.h"
#include "app/shell/logic/OutputPanes.h"
#include "app/shell/tests/AppFixture.h"
#include "app/shell/tests/MenuPath.h"
#include "app/views/CChroView.h"
#include "graph/tests/TracePixels.h"
#include "peakutil/VXUserPeakLabelItem.h"
#include "peakutil/VXUserPkLabels.h"
#include "platform/chart/GraphWidget.h"
#include "platform/chart/TextMeasure.h"
#include "platform/ui/Services.h"
#include "platform/ui/testing/ScriptedBoxes.h"
#include "platform/ui/testing/TitleBar.h"
#include "platform/vba/MacroRuntime.h"

#include <QAbstractButton>
#include <QApplication>
#include <QFontMetrics>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QTabBar>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>
#include <QWindow>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <set>
#include <string>
#include <utility>
#include <vector>

using korvane::shell::CDataFrame;
using korvane::shell::CMainFrame;
using korvane::shell::FrameMenuKind;
using korvane::ui::testing::CloseBox;
using korvane::ui::testing::MenuBarWindowButton;
using korvane::ui::testing::TitleBarButton;

namespace {

void Pump() {
  for (int i = 0; i < 3; ++i) QApplication::processEvents();
}

class WindowArrangement : public AppTest {
 protected:
  void SetUp() override {
    using korvane::session::SampleFiles;
    StartOnSamples(files, {&SampleFiles::run, &SampleFiles::flat, &SampleFiles::maldi});
    if (HasFatalFailure()) return;
    frame = app->mainFrame();
    // The main window as a window manager gives it on a 1280 x 800 screen.
    frame->showNormal();
    frame->setGeometry(0, 0, 1280, 745);
    Pump();
    ASSERT_EQ(frame->mdiArea()->subWindowList().size(), 4);
  }
  void TearDown() override {
    korvane::ui::SetFileDialogScript({});
    if (app) app->CloseAllDocuments();
    AppTest::TearDown();
  }
  // The spectrum frame of the LC run (the file with both kinds of window).
  CDataFrame* RunFrame(bool spectrum) const {
    const std::string stem = std::filesystem::path(files.run).stem().string();
    for (QMdiSubWindow* child : frame->mdiArea()->subWindowList())
      if (auto* data = dynamic_cast<CDataFrame*>(child);
          data && data->isSpectrumFrame() == spectrum && data->document() &&
          std::filesystem::path(data->document()->GetPathName()).stem() == stem)
        return data;
    return nullptr;
  }
  // The data window of a file with one window only.
  CDataFrame* FrameOf(const std::string& path) const {
    for (QMdiSubWindow* child : frame->mdiArea()->subWindowList())
      if (auto* data = dynamic_cast<CDataFrame*>(child);
          data && data->document() && data->document()->GetPathName() == path)
        return data;
    return nullptr;
  }
  // A click as a person gives it: press and release apart, at `at` in the main window.
  void Click(const QPoint& at) {
    QWindow* window = frame->windowHandle();
    QTest::mouseMove(window, at);
    QTest::mousePress(window, Qt::LeftButton, Qt::NoModifier, at);
    Pump();
    QTest::mouseRelease(window, Qt::LeftButton, Qt::NoModifier, at);
    Pump();
  }
  // The Close item of `window`'s system menu, press and release apart, once a click at `opener` has opened it.
  void CloseFromSystemMenu(QMdiSubWindow* window, const QPoint& opener) {
    Click(opener);
    QMenu* menu = window->systemMenu();
    ASSERT_TRUE(menu && menu->isVisible());
    QAction* close = nullptr;
    for (QAction* a : menu->actions())
      if (a->text() == "&Close") close = a;
    ASSERT_NE(close, nullptr);
    const QPoint at = menu->actionGeometry(close).center();
    QTest::mouseMove(menu, at);
    QTest::mousePress(menu, Qt::LeftButton, Qt::NoModifier, at);
    Pump();
    QTest::mouseRelease(menu, Qt::LeftButton, Qt::NoModifier, at);
    Pump();
  }
  korvane::session::SampleFiles files;
  CMainFrame* frame = nullptr;
};

// Where a window's plots fail to be readable: a graph cut off by its window or the area, a plot too low for a few
// tick labels, or no room for the X axis's labels under it.
std::vector<std::string> UnreadablePlots(QMdiSubWindow* window, const QRect& area) {
  std::vector<std::string> faults;
  const std::string name = window->windowTitle().toStdString();
  int graphs = 0;
  for (QWidget* child : window->findChildren<QWidget*>()) {
    auto* kit = dynamic_cast<chart::GraphWidget*>(child);
    if (!kit || !kit->isVisible()) continue;
    ++graphs;
    const QRect inWindow(kit->mapTo(window, QPoint(0, 0)), kit->size());
    const QRect inside = window->widget()->geometry();
    if (!inside.contains(inWindow)) faults.push_back(name + ": a graph is cut off by its window");
    if (!area.contains(window->geometry())) faults.push_back(name + ": the window sticks out of the area");
    const chart::GraphWidget::AxisSettings& x = kit->axis(chart::Axis::X);
    const int line = QFontMetrics(chart::toQFont(x.labelFont)).height();
    const QRect plot = kit->plotRect();
    if (plot.height() < 3 * line)
      faults.push_back(name + ": a plot " + std::to_string(plot.height()) + " pixels tall, under three label lines");
    if (kit->height() - 1 - plot.bottom() < line) faults.push_back(name + ": no room for the X labels");
    if (plot.width() < kit->width() / 2) faults.push_back(name + ": a plot narrower than half its graph");
  }
  if (graphs == 0) faults.push_back(name + ": no graph shown");
  return faults;
}

TEST_F(WindowArrangement, EveryArrangementOfTheWindowMenuLeavesEachPlotReadable) {
  QMdiArea* mdi = frame->mdiArea();
  const QRect area = mdi->viewport()->rect();
  ASSERT_GE(area.height(), 400);
  for (const char* item : {"&Cascade", "Tile &Horizontal", "Tile &Vertical", "&Cascade"}) {
    SCOPED_TRACE(item);
    ASSERT_TRUE(ChooseMenu(frame->menuBar(), {"&Window", item}));
    Pump();
    const QList<QMdiSubWindow*> windows = mdi->subWindowList(QMdiArea::StackingOrder);
    ASSERT_EQ(windows.size(), 4);
    for (QMdiSubWindow* w : windows)
      for (const std::string& fault : UnreadablePlots(w, area)) ADD_FAILURE() << fault;
    if (std::string(item) == "&Cascade") {
      // Windows large enough to work in, each a title bar below and right of the one behind it, the active
      // window in front.
      EXPECT_EQ(windows.back(), mdi->activeSubWindow());
      for (qsizetype i = 0; i < windows.size(); ++i) {
        const QRect g = windows[i]->geometry();
        EXPECT_GE(g.height(), area.height() * 3 / 5) << i;
        EXPECT_GE(g.width(), area.width() * 3 / 5) << i;
        if (i == 0) continue;
        const QRect before = windows[i - 1]->geometry();
        const int titleBar = windows[i - 1]->widget()->y();
        EXPECT_GE(titleBar, 15);
        EXPECT_EQ(g.top() - before.top(), titleBar) << i;
        EXPECT_EQ(g.left() - before.left(), titleBar) << i;
      }
    } else {
      // Tiles: the area shared without overlap.
      int covered = 0;
      for (qsizetype i = 0; i < windows.size(); ++i) {
        covered += windows[i]->width() * windows[i]->height();
        for (qsizetype j = i + 1; j < windows.size(); ++j)
          EXPECT_FALSE(windows[i]->geometry().intersects(windows[j]->geometry())) << i << " " << j;
      }
      EXPECT_EQ(covered, area.width() * area.height());
    }
  }
}

// One click on the close box of a window behind the active one closes it, whichever kind of window is active: when
// the pointer moved onto the box, and when the windows, tiled again after a close, bring the next box under a
// pointer that stayed where it was (a person closing windows one after another).
TEST_F(WindowArrangement, OneClickOnTheCloseBoxOfAWindowBehindClosesIt) {
  QMdiArea* mdi = frame->mdiArea();
  ASSERT_TRUE(ChooseMenu(frame->menuBar(), {"&Window", "Tile &Horizontal"}));
  Pump();
  QWindow* window = frame->windowHandle();
  ASSERT_NE(window, nullptr);
  CDataFrame* chromatogram = RunFrame(false);
  CDataFrame* maldi = nullptr;
  for (QMdiSubWindow* child : mdi->subWindowList())
    if (auto* data = dynamic_cast<CDataFrame*>(child);
        data && data->document() && data->document()->GetPathName() == files.maldi)
      maldi = data;
  ASSERT_NE(chromatogram, nullptr);
  ASSERT_NE(maldi, nullptr);
  // The close box of the window at the top of the right-hand column.
  QMdiSubWindow* topRight = nullptr;
  for (QMdiSubWindow* w : mdi->subWindowList())
    if (!topRight || w->x() > topRight->x() || (w->x() == topRight->x() && w->y() < topRight->y())) topRight = w;
  const QPoint pointer = CloseBox(topRight, frame).center();
  struct Step {
    const char* what;
    CDataFrame* active;
    bool moveOntoBox;
  };
  const Step steps[] = {{"the pointer moved onto the box, the chromatogram active", chromatogram, true},
                        {"the box tiled under the pointer, the chromatogram active", chromatogram, false},
                        {"the box tiled under the pointer, a spectrum active", maldi, false}};
  for (const Step& step : steps) {
    SCOPED_TRACE(step.what);
    mdi->setActiveSubWindow(step.active);
    Pump();
    QPointer<QMdiSubWindow> target;
    for (QMdiSubWindow* w : mdi->subWindowList())
      if (CloseBox(w, frame).contains(pointer)) target = w;
    ASSERT_NE(target, nullptr) << "no close box under the pointer";
    ASSERT_NE(target.data(), mdi->activeSubWindow());
    ASSERT_NE(dynamic_cast<CDataFrame*>(target.data())->isSpectrumFrame(), step.active->isSpectrumFrame());
    const qsizetype before = mdi->subWindowList().size();
    if (step.moveOntoBox) QTest::mouseMove(window, pointer);
    QTest::mousePress(window, Qt::LeftButton, Qt::NoModifier, pointer);
    Pump();
    QTest::mouseRelease(window, Qt::LeftButton, Qt::NoModifier, pointer);
    Pump();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    Pump();
    EXPECT_TRUE(target.isNull()) << "the window is still open";
    EXPECT_EQ(mdi->subWindowList().size(), before - 1);
    // The window worked in before the click is in front again, with its menu bar.
    const auto* active = dynamic_cast<CDataFrame*>(mdi->activeSubWindow());
    ASSERT_NE(active, nullptr);
    EXPECT_EQ(active, step.active);
    EXPECT_EQ(frame->menuKind(), active->isSpectrumFrame() ? FrameMenuKind::Spectrum : FrameMenuKind::Chromatogram);
  }
}

// Six windows side by side in three columns, each chromatogram window showing three graphs: every graph is
// shorter than its margins, and each still plots its trace.
TEST_F(WindowArrangement, SixWindowsInThreeColumnsStillPlotEveryChromatogram) {
  // A second run opened through File Open brings its spectrum and chromatogram windows.
  const std::string second = registry.path() + "/samples/second run.dat";
  std::filesystem::copy_file(files.run, second);
  korvane::ui::SetFileDialogScript([&](const korvane::ui::FileDialogRequest& r) {
    if (auto* controls = dynamic_cast<korvane::shell::FileOpenControls*>(r.extra)) {
      controls->Add({second});
      EXPECT_TRUE(controls->Finish());
      return std::vector<std::string>{};
    }
    return std::vector<std::string>{second};
  });
  ASSERT_TRUE(ChooseMenu(frame->menuBar(), {"&File", "&Open..."}));
  Pump();
  QMdiArea* mdi = frame->mdiArea();
  ASSERT_EQ(mdi->subWindowList().size(), 6);
  ASSERT_TRUE(ChooseMenu(frame->menuBar(), {"&Window", "Tile &Vertical"}));
  Pump();
  std::vector<std::pair<QMdiSubWindow*, CChroView*>> chromatograms;
  std::set<int> columns;
  for (QMdiSubWindow* w : mdi->subWindowList()) {
    columns.insert(w->geometry().left());
    auto* data = dynamic_cast<CDataFrame*>(w);
    auto* chro = data ? dynamic_cast<CChroView*>(data->view()) : nullptr;
    if (!chro) continue;
    chromatograms.emplace_back(w, chro);
    mdi->setActiveSubWindow(w);
    Pump();
    for (int copy = 0; copy < 2; ++copy) {
      ASSERT_TRUE(ChooseMenu(frame->menuBar(), {"&Display", "&Duplicate Active Trace"}));
      Pump();
    }
  }
  EXPECT_EQ(columns.size(), 3u);
  ASSERT_EQ(chromatograms.size(), 2u);
  for (const auto& [window, chro] : chromatograms) {
    int graphs = 0;
    for (int slot = 0; slot < chro->GetGraphCount(); ++slot) {
      NQPlotGraph* graph = chro->Graph(slot);
      if (!graph || !graph->Kit()->isVisible()) continue;
      ++graphs;
      SCOPED_TRACE(window->windowTitle().toStdString() + " graph " + std::to_string(slot));
      const QRect plot = graph->Kit()->plotRect();
      EXPECT_TRUE(plot.width() > 2 && plot.height() > 2 && graph->Kit()->rect().contains(plot))
          << plot.left() << "," << plot.top() << " to " << plot.right() << "," << plot.bottom();
      EXPECT_GT(TracePixels(*graph), 0);
    }
    EXPECT_EQ(graphs, 3);
  }
}

TEST_F(WindowArrangement, TheDisplayCommandsLeaveTheSpectrumWindowInFront) {
  CDataFrame* spectrum = RunFrame(true);
  CDataFrame* chromatogram = RunFrame(false);
  ASSERT_NE(spectrum, nullptr);
  ASSERT_NE(chromatogram, nullptr);
  // A graphic settings file to restore, saved beforehand; the open dialog answers with it.
  const std::string settings = registry.path() + "/graphic.set";
  ASSERT_TRUE(dynamic_cast<CKorvaneDoc*>(spectrum->document())->SavePreferences(settings, TRUE, FALSE));
  korvane::ui::SetFileDialogScript(
      [&](const korvane::ui::FileDialogRequest&) { return std::vector<std::string>{settings}; });
  const auto menuBarIsTheSpectrumWindows = [&] {
    for (QAction* a : frame->menuBar()->actions())
      if (a->text() == "&File" && a->menu()) {
        Q_EMIT a->menu()->aboutToShow();
        for (QAction* item : a->menu()->actions())
          if (item->text() == "&Restore Chromatogram Window") return true;
      }
    return false;
  };
  chart::GraphWidget* kit = nullptr;
  for (QWidget* child : spectrum->findChildren<QWidget*>())
    if (!kit) kit = dynamic_cast<chart::GraphWidget*>(child);
  ASSERT_NE(kit, nullptr);
  const std::vector<std::vector<std::string>> paths = {
      {"&Display", "&Dark Background"}, {"&Display", "&White Background"}, {"&File", "Restore Graphic Settings ..."}};
  std::vector<uint16_t> backgrounds;
  for (const std::vector<std::string>& path : paths) {
    SCOPED_TRACE(path.back());
    frame->mdiArea()->setActiveSubWindow(spectrum);
    Pump();
    ASSERT_TRUE(menuBarIsTheSpectrumWindows());
    ASSERT_TRUE(ChooseMenu(frame->menuBar(), path));
    Pump();
    EXPECT_EQ(frame->mdiArea()->activeSubWindow(), spectrum);
    EXPECT_TRUE(menuBarIsTheSpectrumWindows());
    backgrounds.push_back(kit->background());
  }
  EXPECT_NE(backgrounds[0], backgrounds[1]) << "the presets were read";
}

// The windows that are not minimised share the area above the minimised ones' row without overlapping, none of them
// maximised, and no minimised window lies under them.
void ExpectTiled(QMdiArea* mdi) {
  const QRect area = mdi->viewport()->rect();
  int bottom = area.bottom() + 1;
  QList<QMdiSubWindow*> shown, down;
  for (QMdiSubWindow* w : mdi->subWindowList()) (w->isMinimized() ? down : shown).push_back(w);
  for (QMdiSubWindow* w : down) bottom = std::min(bottom, w->y());
  ASSERT_FALSE(shown.isEmpty());
  int covered = 0;
  for (qsizetype i = 0; i < shown.size(); ++i) {
    EXPECT_FALSE(shown[i]->isMaximized()) << shown[i]->windowTitle().toStdString();
    covered += shown[i]->width() * shown[i]->height();
    for (qsizetype j = i + 1; j < shown.size(); ++j)
      EXPECT_FALSE(shown[i]->geometry().intersects(shown[j]->geometry())) << i << " " << j;
    for (QMdiSubWindow* d : down) EXPECT_FALSE(shown[i]->geometry().intersects(d->geometry())) << i;
  }
  EXPECT_EQ(covered, area.width() * (bottom - area.top()));
}

// A window maximised by its title-bar button, then restored, minimised or closed by the buttons the menu bar shows
// for it or through its system menu: the maximised state goes with it, the others are tiled again, and a file opened
// afterwards opens tiled; the open Select File to Activate dialog offers Maximize exactly while a window is maximised.
TEST_F(WindowArrangement, AMaximisedWindowRestoredMinimisedOrClosedLeavesTheOthersTiled) {
  QMdiArea* mdi = frame->mdiArea();
  ASSERT_TRUE(ChooseMenu(frame->menuBar(), {"&Window", "Activate File..."}));
  Pump();
  korvane::shell::ActivateFileWindow* dialog = nullptr;
  for (QWidget* w : QApplication::topLevelWidgets())
    if (auto* d = dynamic_cast<korvane::shell::ActivateFileWindow*>(w); d && d->isVisible()) dialog = d;
  ASSERT_NE(dialog, nullptr);
  const auto maximizeShown = [&] { return static_cast<QAbstractButton*>(dialog->control(1300))->isChecked(); };
  ASSERT_FALSE(maximizeShown());

  enum class Then { Restore, Minimise, Close, CloseFromSystemMenu };
  struct Row {
    const char* what;
    std::function<CDataFrame*()> window;
    Then then;
  };
  const Row rows[] = {
      {"the MALDI spectrum restored by its button", [&] { return FrameOf(files.maldi); }, Then::Restore},
      {"the flat spectrum closed through its system menu", [&] { return FrameOf(files.flat); },
       Then::CloseFromSystemMenu},
      {"the run's spectrum closed by its close box", [&] { return RunFrame(true); }, Then::Close},
      {"the MALDI spectrum minimised by its button", [&] { return FrameOf(files.maldi); }, Then::Minimise},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    ASSERT_TRUE(ChooseMenu(frame->menuBar(), {"&Window", "Tile &Horizontal"}));
    Pump();
    QPointer<CDataFrame> target = row.window();
    ASSERT_NE(target, nullptr);
    Click(TitleBarButton(target, frame, QStyle::SC_TitleBarMaxButton).center());
    ASSERT_TRUE(target->isMaximized());
    EXPECT_TRUE(frame->frames().m_bChildrenMaximized);
    EXPECT_TRUE(maximizeShown());

    if (row.then == Then::CloseFromSystemMenu) {
      // The window's icon at the menu bar's left end opens its system menu.
      QWidget* icon = frame->menuBar()->cornerWidget(Qt::TopLeftCorner);
      ASSERT_NE(icon, nullptr);
      CloseFromSystemMenu(target, icon->mapTo(frame, icon->rect().center()));
    } else {
      const QStyle::SubControl button = row.then == Then::Restore    ? QStyle::SC_MdiNormalButton
                                        : row.then == Then::Minimise ? QStyle::SC_MdiMinButton
                                                                     : QStyle::SC_MdiCloseButton;
      const QRect box = MenuBarWindowButton(frame->menuBar(), frame, button);
      ASSERT_FALSE(box.isEmpty()) << "no window buttons in the menu bar";
      Click(box.center());
    }
    Pump();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    Pump();

    const bool closed = row.then == Then::Close || row.then == Then::CloseFromSystemMenu;
    EXPECT_EQ(target.isNull(), closed);
    if (row.then == Then::Minimise) {
      ASSERT_FALSE(target.isNull());
      EXPECT_TRUE(target->isMinimized());
      EXPECT_NE(mdi->activeSubWindow(), target.data());
    }
    EXPECT_FALSE(frame->frames().m_bChildrenMaximized);
    EXPECT_FALSE(maximizeShown());
    ExpectTiled(mdi);
  }

  // A file opened now opens tiled with the others, not maximised.
  korvane::ui::SetFileDialogScript([&](const korvane::ui::FileDialogRequest& r) {
    if (auto* controls = dynamic_cast<korvane::shell::FileOpenControls*>(r.extra)) {
      controls->Add({files.flat});
      EXPECT_TRUE(controls->Finish());
      return std::vector<std::string>{};
    }
    return std::vector<std::string>{files.flat};
  });
  ASSERT_TRUE(ChooseMenu(frame->menuBar(), {"&File", "&Open..."}));
  Pump();
  CDataFrame* reopened = FrameOf(files.flat);
  ASSERT_NE(reopened, nullptr);
  EXPECT_FALSE(reopened->isMaximized());
  ExpectTiled(mdi);
}

// The program on the sample files with a macro folder of the test's own.
class MacroWindowArrangement : public WindowArrangement {
 protected:
  void SetUp() override {
    macroDir = registry.path() + "/macros";
    std::filesystem::create_directories(macroDir);
    ::setenv("KORVANE_MACRO_DIR", macroDir.c_str(), 1);
    WindowArrangement::SetUp();
  }
  void TearDown() override {
    WindowArrangement::TearDown();
    ::unsetenv("KORVANE_MACRO_DIR");
  }
  std::string macroDir;
};

// A macro that brings back a file's closed spectrum window while another window is maximised tiles the windows
// again, the new one with them, none maximised.
TEST_F(MacroWindowArrangement, AMacroRestoringAClosedWindowTilesTheWindowsOutOfAMaximisedOne) {
  korvane::ui::testing::ScriptedBoxes boxes;
  QMdiArea* mdi = frame->mdiArea();
  ASSERT_TRUE(ChooseMenu(frame->menuBar(), {"&Window", "Tile &Horizontal"}));
  Pump();
  QPointer<CDataFrame> spectrum = RunFrame(true);
  ASSERT_NE(spectrum, nullptr);
  Click(TitleBarButton(spectrum, frame, QStyle::SC_TitleBarCloseButton).center());
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  Pump();
  ASSERT_TRUE(spectrum.isNull());
  ASSERT_EQ(RunFrame(true), nullptr);
  CDataFrame* chromatogram = RunFrame(false);
  ASSERT_NE(chromatogram, nullptr);
  Click(TitleBarButton(chromatogram, frame, QStyle::SC_TitleBarMaxButton).center());
  ASSERT_TRUE(chromatogram->isMaximized());
  ASSERT_TRUE(frame->frames().m_bChildrenMaximized);

  korvane::automation::MacroCommands& macros = app->macros().commands();
  korvane::vba::MacroRuntime* rt = macros.host().Runtime();
  ASSERT_NE(rt, nullptr);
  if (rt->FindModule("Macros") < 0) rt->AddModule("Macros");
  rt->SetModuleText(static_cast<size_t>(rt->FindModule("Macros")),
                    "Sub Restore()\n"
                    "\tActiveDocument.RestoreSpecView\n"
                    "End Sub\n");
  ASSERT_TRUE(macros.RunMacroByName("Macros.Restore")) << rt->LastError().text;
  Pump();

  ASSERT_NE(RunFrame(true), nullptr) << "the spectrum window is back";
  EXPECT_EQ(mdi->subWindowList().size(), 4);
  EXPECT_FALSE(frame->frames().m_bChildrenMaximized);
  ExpectTiled(mdi);
}

// A window the person minimised stays down, in sight below the tiles, when another window is maximised and then
// restored or closed, also when the window brought forward is its own file's other window.
TEST_F(WindowArrangement, AMinimisedWindowStaysDownWhenAMaximisedOneIsRestoredOrClosed) {
  QMdiArea* mdi = frame->mdiArea();
  ASSERT_TRUE(ChooseMenu(frame->menuBar(), {"&Window", "Tile &Horizontal"}));
  Pump();
  QPointer<CDataFrame> down = RunFrame(true);
  ASSERT_NE(down, nullptr);
  Click(TitleBarButton(down, frame, QStyle::SC_TitleBarMinButton).center());
  ASSERT_TRUE(down->isMinimized());

  const struct {
    const char* what;
    std::function<CDataFrame*()> window;
    QStyle::SubControl then;
  } rows[] = {
      {"the run's chromatogram restored", [&] { return RunFrame(false); }, QStyle::SC_MdiNormalButton},
      {"the MALDI spectrum closed", [&] { return FrameOf(files.maldi); }, QStyle::SC_MdiCloseButton},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.what);
    CDataFrame* target = row.window();
    ASSERT_NE(target, nullptr);
    Click(TitleBarButton(target, frame, QStyle::SC_TitleBarMaxButton).center());
    ASSERT_TRUE(target->isMaximized());
    const QRect box = MenuBarWindowButton(frame->menuBar(), frame, row.then);
    ASSERT_FALSE(box.isEmpty()) << "no window buttons in the menu bar";
    Click(box.center());
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    Pump();

    ASSERT_FALSE(down.isNull());
    EXPECT_TRUE(down->isMinimized());
    EXPECT_TRUE(down->isVisible());
    ExpectTiled(mdi);
  }
}

// The window the person minimises by its title button hands the activation on: the output panes and the file tree
// show the file whose window is active now, not the one gone down.
TEST_F(WindowArrangement, TheWindowActiveAfterAMinimiseShowsItsFileInThePanes) {
  using korvane::shell::kInstrumentTab;
  using korvane::shell::kSampleInfoTab;
  using korvane::shell::kSpecPeakTab;
  ASSERT_TRUE(ChooseMenu(frame->menuBar(), {"&Window", "Tile &Horizontal"}));
  Pump();
  korvane::shell::COutputBar* bar = frame->outputBar();
  ASSERT_NE(bar, nullptr);
  bar->core().ActivateTab(kSpecPeakTab);
  QTreeWidget* tree = frame->fileView()->tree();
  const auto shown = [&](CKorvaneDoc* doc) {
    std::string settings;
    doc->GetInstrumentSettingsText(static_cast<unsigned>(doc->GetSpectrumIndex(1)), settings);
    QTreeWidgetItem* current = tree->currentItem();
    while (current && current->parent()) current = current->parent();
    const std::string treeFile = current ? current->text(0).toStdString() : std::string();
    return bar->core().Text(kSampleInfoTab).Text() ==
               doc->GetSampleInfoText(static_cast<int>(doc->GetSpectrumIndex(1))) &&
           bar->core().Text(kInstrumentTab).Text() == settings && treeFile == doc->GetFileInfo()->m_path;
  };
  QPointer<CDataFrame> flat = FrameOf(files.flat);
  ASSERT_NE(flat, nullptr);
  // The flat file's window made active by a click on its title.
  const QRect title = TitleBarButton(flat, frame, QStyle::SC_TitleBarLabel);
  Click(title.center());
  ASSERT_EQ(frame->mdiArea()->activeSubWindow(), flat.data());
  auto* flatDoc = dynamic_cast<CKorvaneDoc*>(flat->document());
  ASSERT_NE(flatDoc, nullptr);
  ASSERT_TRUE(shown(flatDoc));
  const auto peakRows = [&] {
    std::vector<std::string> out;
    for (int r = 0; r < bar->core().PeakList(true).RowCount(); ++r)
      out.push_back(bar->core().PeakList(true).RowLine(r));
    return out;
  };
  const std::vector<std::string> flatRows = peakRows();

  Click(TitleBarButton(flat, frame, QStyle::SC_TitleBarMinButton).center());
  ASSERT_FALSE(flat.isNull());
  ASSERT_TRUE(flat->isMinimized());
  auto* active = dynamic_cast<CDataFrame*>(frame->mdiArea()->activeSubWindow());
  ASSERT_NE(active, nullptr);
  auto* activeDoc = dynamic_cast<CKorvaneDoc*>(active->document());
  ASSERT_NE(activeDoc, nullptr);
  ASSERT_NE(activeDoc, flatDoc);
  EXPECT_TRUE(shown(activeDoc)) << "the panes stayed on the minimised file";
  // The spectrum peak list is the active file's: the same rows as its refill when the tab is shown again.
  const std::vector<std::string> rows = peakRows();
  bar->tabs()->setCurrentIndex(kSampleInfoTab);
  bar->tabs()->setCurrentIndex(kSpecPeakTab);
  Pump();
  ASSERT_NE(peakRows(), flatRows) << "the two files list the same peaks: the check below sees nothing";
  EXPECT_EQ(rows, peakRows());
}

// Where the opaque pixels of `icon` lie in `image` as they are, at some place inside `within`.
bool ShowsIcon(const QImage& image, const QRect& within, const QImage& icon) {
  for (int y = within.top(); y + icon.height() <= within.bottom() + 1; ++y)
    for (int x = within.left(); x + icon.width() <= within.right() + 1; ++x) {
      bool all = true;
      for (int v = 0; all && v < icon.height(); ++v)
        for (int u = 0; all && u < icon.width(); ++u)
          if (qAlpha(icon.pixel(u, v)) == 255 && image.pixel(x + u, y + v) != icon.pixel(u, v)) all = false;
      if (all) return true;
    }
  return false;
}

// In tabbed mode, Window > Show Tab Icon takes each window's own icon off its tab and puts it back: the spectrum
// windows' icon on theirs, the chromatogram window's on its own.
TEST_F(WindowArrangement, ShowTabIconPutsEachWindowsOwnIconOnItsTab) {
  QMdiArea* mdi = frame->mdiArea();
  ASSERT_TRUE(ChooseMenu(frame->menuBar(), {"&Window", "Tabbed Window"}));
  Pump();
  auto* tabs = mdi->findChild<QTabBar*>();
  ASSERT_NE(tabs, nullptr);
  const QList<QMdiSubWindow*> windows = mdi->subWindowList();
  ASSERT_EQ(tabs->count(), windows.size());
  const auto iconOf = [](QMdiSubWindow* w) {
    return w->windowIcon().pixmap(16, 16).toImage().convertToFormat(QImage::Format_ARGB32);
  };
  // The two kinds of window carry icons of their own.
  const QImage spectrum = iconOf(RunFrame(true)), chromatogram = iconOf(RunFrame(false));
  ASSERT_FALSE(spectrum.isNull());
  EXPECT_NE(spectrum, chromatogram);
  int opaque = 0;
  for (int y = 0; y < 16; ++y)
    for (int x = 0; x < 16; ++x) opaque += qAlpha(spectrum.pixel(x, y)) == 255 ? 1 : 0;
  EXPECT_GE(opaque, 40) << "an icon to be seen";

  for (const bool shown : {true, false, true}) {
    SCOPED_TRACE(shown ? "icons shown" : "icons hidden");
    QAction* item = FindMenuItem(frame->menuBar(), {"&Window", "Show Tab Icon"});
    ASSERT_NE(item, nullptr);
    if (item->isChecked() != shown) {
      ASSERT_TRUE(ChooseMenu(frame->menuBar(), {"&Window", "Show Tab Icon"}));
      Pump();
      item = FindMenuItem(frame->menuBar(), {"&Window", "Show Tab Icon"});
    }
    EXPECT_EQ(item->isChecked(), shown);
    const QImage bar = tabs->grab().toImage().convertToFormat(QImage::Format_ARGB32);
    for (int i = 0; i < windows.size(); ++i) {
      const bool isSpectrum = dynamic_cast<CDataFrame*>(windows[i])->isSpectrumFrame();
      SCOPED_TRACE(windows[i]->windowTitle().toStdString());
      EXPECT_EQ(ShowsIcon(bar, tabs->tabRect(i), iconOf(windows[i])), shown);
      EXPECT_FALSE(ShowsIcon(bar, tabs->tabRect(i), isSpectrum ? chromatogram : spectrum));
    }
  }
}

}  // namespace

namespace {

// The open document of `path`, or null.
CKorvaneDoc* DocOf(korvane::shell::CKorvaneApp& app, const std::string& path) {
  for (korvane::ui::Document* d : app.docManager().documents())
    if (d->GetPathName() == path) return dynamic_cast<CKorvaneDoc*>(d);
  return nullptr;
}

}  // namespace

// The run's chromatogram window, the file's last window once its spectrum window has gone, closed by each way a
// person closes a window. The file's close runs while that window and its view are still there: the user label
// given in the window and the x unit it shows are stored, and the file reopens with both. By the time the click
// has returned the window, its view and the file's frame entry are gone with the document.
TEST_F(WindowArrangement, TheLastWindowClosedByAnyWayKeepsTheRunsLabelAndAxis) {
  enum class Way { CloseBox, MenuBarButton, SystemMenu, MenuBarSystemMenu, TabClose };
  const struct {
    const char* what;
    Way way;
    const char* axis;  // the Display menu's choice made before the close
  } rows[] = {
      {"its close box", Way::CloseBox, "Spectrum &Number"},
      {"the menu bar's close button, maximised", Way::MenuBarButton, "&Time"},
      {"its system menu", Way::SystemMenu, "Spectrum &Number"},
      {"its system menu from the menu bar, maximised", Way::MenuBarSystemMenu, "&Time"},
      {"its tab's close button", Way::TabClose, "Spectrum &Number"},
  };
  int row = 0;
  for (const auto& r : rows) {
    SCOPED_TRACE(r.what);
    if (!DocOf(*app, files.run)) {
      ASSERT_NE(app->OpenDataFile(files.run, true), nullptr);
    }
    Pump();
    ASSERT_TRUE(ChooseMenu(frame->menuBar(), {"&Window", "Tile &Horizontal"}));
    Pump();
    CKorvaneDoc* doc = DocOf(*app, files.run);
    ASSERT_NE(doc, nullptr);
    // The spectrum window goes first, alone: the file stays open.
    CDataFrame* spectrum = RunFrame(true);
    ASSERT_NE(spectrum, nullptr);
    Click(CloseBox(spectrum, frame).center());
    ASSERT_EQ(DocOf(*app, files.run), doc);
    ASSERT_EQ(RunFrame(true), nullptr);
    QPointer<CDataFrame> chro = RunFrame(false);
    ASSERT_NE(chro, nullptr);
    frame->mdiArea()->setActiveSubWindow(chro);
    Pump();
    ASSERT_TRUE(ChooseMenu(frame->menuBar(), {"&Display", r.axis}));
    const bool time = std::string(r.axis) == "&Time";
    ASSERT_EQ(doc->FindChroView()->IsXAxisTime() != FALSE, time);
    // A label on the chromatogram's second point, in the unit shown.
    const std::string name = "B" + std::to_string(row++);
    const double x = time ? doc->GetChroTimeXVal(0, 1) : doc->GetChroScanXVal(0, 1);
    VXUserPeakLabelItem item;
    item.SetUserLabel(x, 0.001, name.c_str(), 0);
    doc->GetChroUserLabels()->AddUserLabel(item, -1);

    QPointer<QWidget> view = dynamic_cast<QWidget*>(chro->view());
    switch (r.way) {
      case Way::CloseBox:
        Click(CloseBox(chro, frame).center());
        break;
      case Way::MenuBarButton: {
        Click(TitleBarButton(chro, frame, QStyle::SC_TitleBarMaxButton).center());
        ASSERT_TRUE(chro->isMaximized());
        const QRect box = MenuBarWindowButton(frame->menuBar(), frame, QStyle::SC_MdiCloseButton);
        ASSERT_FALSE(box.isEmpty()) << "no window buttons in the menu bar";
        Click(box.center());
        break;
      }
      case Way::SystemMenu:
        CloseFromSystemMenu(chro, TitleBarButton(chro, frame, QStyle::SC_TitleBarSysMenu).center());
        break;
      case Way::MenuBarSystemMenu: {
        Click(TitleBarButton(chro, frame, QStyle::SC_TitleBarMaxButton).center());
        ASSERT_TRUE(chro->isMaximized());
        // The window's icon at the menu bar's left end opens its system menu.
        QWidget* icon = frame->menuBar()->cornerWidget(Qt::TopLeftCorner);
        ASSERT_NE(icon, nullptr);
        CloseFromSystemMenu(chro, icon->mapTo(frame, icon->rect().center()));
        break;
      }
      case Way::TabClose: {
        ASSERT_TRUE(ChooseMenu(frame->menuBar(), {"&Window", "Tabbed Window"}));
        Pump();
        QTabBar* tabs = frame->mdiArea()->findChild<QTabBar*>();
        ASSERT_NE(tabs, nullptr);
        int index = -1;
        for (int i = 0; i < tabs->count(); ++i)
          if (tabs->tabText(i) == chro->windowTitle()) index = i;
        ASSERT_GE(index, 0);
        QWidget* button = tabs->tabButton(index, QTabBar::RightSide);
        if (!button) button = tabs->tabButton(index, QTabBar::LeftSide);
        ASSERT_NE(button, nullptr);
        const QPoint at = button->rect().center();
        QTest::mouseMove(button, at);
        QTest::mousePress(button, Qt::LeftButton, Qt::NoModifier, at);
        Pump();
        QTest::mouseRelease(button, Qt::LeftButton, Qt::NoModifier, at);
        Pump();
        break;
      }
    }
    EXPECT_EQ(DocOf(*app, files.run), nullptr) << "the file is still open";
    EXPECT_TRUE(view.isNull()) << "the view outlived its file";
    EXPECT_EQ(frame->frames().EntryOf(doc), nullptr);
    EXPECT_EQ(RunFrame(false), nullptr);
    if (r.way == Way::TabClose) {
      ASSERT_TRUE(ChooseMenu(frame->menuBar(), {"&Window", "Tabbed Window"}));
    }
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    Pump();
    EXPECT_TRUE(chro.isNull());

    // Reopened, the file shows the unit chosen and holds the label where it was given.
    auto* again = dynamic_cast<CKorvaneDoc*>(app->OpenDataFile(files.run, true));
    ASSERT_NE(again, nullptr);
    Pump();
    ASSERT_NE(again->FindChroView(), nullptr);
    EXPECT_EQ(again->FindChroView()->IsXAxisTime() != FALSE, time);
    const int at = again->GetChroUserLabels()->FindLabelName(name);
    ASSERT_GE(at, 0) << name << " was not stored";
    std::string text;
    double storedX = 0.0, tolerance = 0.0;
    int charge = 0;
    ASSERT_TRUE(again->GetChroUserLabels()->GetUserLabel(at, text, storedX, tolerance, charge));
    EXPECT_DOUBLE_EQ(storedX, x);
  }
}

// Cancel at the processing-history question when the run's last window is closed by its close box keeps the
// window and the file open; the next close with Purge closes both.
TEST_F(WindowArrangement, CancelAtTheHistoryQuestionKeepsTheLastWindowAndItsFile) {
  ASSERT_TRUE(ChooseMenu(frame->menuBar(), {"&Window", "Tile &Horizontal"}));
  Pump();
  CKorvaneDoc* doc = DocOf(*app, files.run);
  ASSERT_NE(doc, nullptr);
  CProcHistoryOptions options = doc->GetHistoryOptions();
  options.enableState = 1;
  options.showDialog = 1;
  doc->SetHistoryOptions(options);
  ASSERT_TRUE(doc->AddSpecTraceToHistory(0));
  Click(CloseBox(RunFrame(true), frame).center());
  ASSERT_EQ(DocOf(*app, files.run), doc);
  QPointer<CDataFrame> chro = RunFrame(false);
  ASSERT_NE(chro, nullptr);
  for (const int answer : {korvane::ui::IDCANCEL, CProcessingHistoryDlg::IDPURGE}) {
    SCOPED_TRACE(answer);
    // The question is answered whenever it shows.
    int asked = 0;
    QTimer answering;
    QObject::connect(&answering, &QTimer::timeout, [&] {
      if (auto* prompt = dynamic_cast<CProcessingHistoryWnd*>(QApplication::activeModalWidget())) {
        ++asked;
        qobject_cast<QAbstractButton*>(prompt->control(answer))->click();
      }
    });
    answering.start(20);
    Click(CloseBox(chro, frame).center());
    answering.stop();
    EXPECT_EQ(asked, 1);
    const bool kept = answer == korvane::ui::IDCANCEL;
    EXPECT_EQ(DocOf(*app, files.run) == doc, kept);
    EXPECT_EQ(!chro.isNull() && frame->mdiArea()->subWindowList().contains(chro.data()), kept);
    if (kept) {
      EXPECT_EQ(doc->FindChroView(), dynamic_cast<ChroViewPort*>(chro->view()));
    }
  }
}
