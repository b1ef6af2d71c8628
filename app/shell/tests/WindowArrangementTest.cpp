// The data windows of the three sample files as a person arranges them through the Window menu and closes them by
// their close boxes, and the window a person works in staying in front through the Display commands.
#include "app/document/CKorvaneDoc.h"
#include "app/session/SampleData.h"
#include "app/shell/CMainFrame.h"
#include "app/shell/FileOpenWindow.h"
#include "app/shell/tests/AppFixture.h"
#include "app/shell/tests/MenuPath.h"
#include "app/views/CChroView.h"
#include "graph/tests/TracePixels.h"
#include "platform/chart/GraphWidget.h"
#include "platform/chart/TextMeasure.h"
#include "platform/ui/Services.h"
#include "platform/ui/testing/TitleBar.h"

#include <QApplication>
#include <QFontMetrics>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenuBar>
#include <QPointer>
#include <QTest>
#include <QWindow>

#include <algorithm>
#include <filesystem>
#include <set>
#include <string>
#include <utility>
#include <vector>

using korvane::shell::CDataFrame;
using korvane::shell::CMainFrame;
using korvane::shell::FrameMenuKind;
using korvane::ui::testing::CloseBox;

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

}  // namespace
