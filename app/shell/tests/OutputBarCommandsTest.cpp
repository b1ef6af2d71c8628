// The output window's peak-list commands on an opened run: each list acts on its own kind of trace.
#include "app/document/CKorvaneDoc.h"
#include "app/session/SampleData.h"
#include "app/shell/CMainFrame.h"
#include "app/shell/OutputBar.h"
#include "app/shell/tests/AppFixture.h"
#include "app/views/CChroView.h"
#include "app/views/CSpecView.h"
#include "app/views/TracePlotView.h"
#include "graph/NQPlotGraph.h"
#include "peakutil/VXPeakTable.h"
#include "platform/chart/GraphWidget.h"
#include "platform/ui/Services.h"
#include "platform/ui/testing/ScriptedBoxes.h"

#include <QApplication>
#include <QTabWidget>
#include <QTableView>
#include <QTest>
#include <algorithm>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

using namespace korvane::shell;

namespace {

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> out;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) out.push_back(line);
  return out;
}

// The program on the sample run, its main window active; any message box fails the test.
class OutputBarCommands : public AppTest {
 protected:
  void SetUp() override {
    StartOnSamples(files, {&korvane::session::SampleFiles::run});
    if (HasFatalFailure()) return;
    boxes = std::make_unique<korvane::ui::testing::ScriptedBoxes>();
    frame = app->mainFrame();
    bar = frame->outputBar();
    ASSERT_NE(bar, nullptr);
    doc = dynamic_cast<CKorvaneDoc*>(app->docManager().documents().at(0));
    ASSERT_NE(doc, nullptr);
    spec = dynamic_cast<CSpecView*>(doc->FindSpecView());
    chro = dynamic_cast<CChroView*>(doc->FindChroView());
    ASSERT_TRUE(spec && chro);
    frame->show();
    frame->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(frame));
  }
  void TearDown() override {
    boxes.reset();
    AppTest::TearDown();
  }
  korvane::session::SampleFiles files;
  std::unique_ptr<korvane::ui::testing::ScriptedBoxes> boxes;
  CMainFrame* frame = nullptr;
  COutputBar* bar = nullptr;
  CKorvaneDoc* doc = nullptr;
  CSpecView* spec = nullptr;
  CChroView* chro = nullptr;
};

// Copy All Peaks copies the peaks of the list's own view; Delete Peak takes the selected row's peak from the active
// trace of the list's kind and leaves the other kind's peaks alone.
TEST_F(OutputBarCommands, PeakListCommandsActOnTheListsOwnKindOfTrace) {
  const auto peaks = [&](bool spectrum) {
    const int a = spectrum ? spec->GetActiveTraceIndex(FALSE) : chro->GetActiveTraceIndex(FALSE);
    CTrace& t = spectrum ? static_cast<CTrace&>(doc->SpecTrace(a)) : static_cast<CTrace&>(doc->ChroTrace(a));
    const VXPeakTable* table = t.GetPeakTable(-1);
    return table ? table->GetNumPeaks() : 0;
  };

  struct Case {
    int tab;
    bool spectrum;
    std::vector<std::string> xColumns;  // the second column's title, by the list's x kind
  };
  const Case cases[] = {{kSpecPeakTab, true, {"Apex Mass", "Centroid Mass"}},
                        {kChroPeakTab, false, {"Time", "Spectrum #"}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.tab);
    bar->tabs()->setCurrentIndex(c.tab);  // as a click on the tab does
    QApplication::processEvents();
    ASSERT_EQ(bar->core().ActiveTab(), c.tab);
    const int rows = bar->core().PeakList(c.spectrum).RowCount();
    ASSERT_GE(rows, 1);

    bar->RunCommand(57634);
    const std::vector<std::string> copied = Lines(korvane::ui::GetClipboardText().value_or(""));
    ASSERT_FALSE(copied.empty());
    const std::string column = copied[0].substr(0, copied[0].find('\t', 6)).substr(6);
    EXPECT_NE(std::find(c.xColumns.begin(), c.xColumns.end(), column), c.xColumns.end()) << copied[0];
    EXPECT_EQ(copied.size(), static_cast<size_t>(rows) + 1);

    // Copy Mass List: the spectrum list's masses, one a line; from the chromatogram list nothing and no message.
    bar->RunCommand(1318);
    const std::vector<std::string> masses = Lines(korvane::ui::GetClipboardText().value_or(""));
    if (c.spectrum) {
      ASSERT_EQ(masses.size(), static_cast<size_t>(rows));
      EXPECT_EQ(masses[0].find_first_not_of("0123456789."), std::string::npos) << masses[0];
    } else {
      EXPECT_EQ(masses, copied);
    }

    auto* list = static_cast<QTableView*>(bar->pane(c.tab));
    const QRect first = list->visualRect(list->model()->index(0, 0));
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, first.center());
    ASSERT_EQ(list->selectionModel()->selectedRows().size(), 1);
    const int own = peaks(c.spectrum), other = peaks(!c.spectrum);
    bar->RunCommand(5209);
    EXPECT_EQ(peaks(c.spectrum), own - 1);
    EXPECT_EQ(peaks(!c.spectrum), other);
    EXPECT_EQ(bar->core().PeakList(c.spectrum).RowCount(), rows - 1);
  }
}

// A double click on a peak row re-centres the active trace of the list's own kind on the row's peak, keeping its
// width, and leaves the other window's trace where it was.
TEST_F(OutputBarCommands, ADoubleClickOnAPeakRowCentresItsOwnKindOfTraceOnThePeak) {
  const auto range = [](TracePlotView* view) {
    double lo = 0, hi = 0;
    view->Graph(view->GetActiveTraceIndex(FALSE))->GetCurXRange(&lo, &hi);
    return std::pair{lo, hi};
  };
  // A left-button band over the view's active graph from x1 to x2: the person's zoom.
  const auto zoom = [](TracePlotView* view, double x1, double x2) {
    chart::GraphWidget* kit = view->Graph(view->GetActiveTraceIndex(FALSE))->Kit();
    const QRect plot = kit->plotRect();
    const QPoint from(kit->pixelPosition(x1, 0).x(), plot.center().y()),
        to(kit->pixelPosition(x2, 0).x(), plot.top() + 5);
    QTest::mousePress(kit, Qt::LeftButton, Qt::NoModifier, from);
    QTest::mouseMove(kit, (from + to) / 2);
    QTest::mouseMove(kit, to);
    QTest::mouseRelease(kit, Qt::LeftButton, Qt::NoModifier, to);
    QApplication::processEvents();
  };

  struct Case {
    int tab;
    bool spectrum;
  };
  for (const Case& c : {Case{kSpecPeakTab, true}, Case{kChroPeakTab, false}}) {
    SCOPED_TRACE(c.tab);
    bar->tabs()->setCurrentIndex(c.tab);
    QApplication::processEvents();
    ASSERT_GE(bar->core().PeakList(c.spectrum).RowCount(), 1);
    TracePlotView* own = c.spectrum ? static_cast<TracePlotView*>(spec) : chro;
    TracePlotView* other = c.spectrum ? static_cast<TracePlotView*>(chro) : spec;
    // Zoomed in a quarter of the full range wide, the peak near the band's end on the side with less room.
    const double peak = bar->core().PeakList(c.spectrum).Row(0).x;
    const auto [first, last] = range(own);
    const double toward = peak - first > last - peak ? -1.0 : 1.0;
    zoom(own, peak - toward * (last - first) / 20, peak + toward * (last - first) / 5);
    const auto [lo, hi] = range(own);
    ASSERT_LT(hi - lo, (last - first) / 2) << "zoomed in";
    ASSERT_GT(std::abs((lo + hi) / 2 - peak), (hi - lo) / 10) << "the peak is off centre";
    const auto otherBefore = range(other);

    auto* list = static_cast<QTableView*>(bar->pane(c.tab));
    const QRect row = list->visualRect(list->model()->index(0, 0));
    // A person's double click through the main window: a click, then the second press that makes it double.
    const QPoint at = list->viewport()->mapTo(frame, row.center());
    QTest::mouseClick(frame->windowHandle(), Qt::LeftButton, Qt::NoModifier, at);
    QTest::mouseDClick(frame->windowHandle(), Qt::LeftButton, Qt::NoModifier, at);
    QApplication::processEvents();
    const auto [lo2, hi2] = range(own);
    // The axis ends are rounded to whole units.
    EXPECT_NEAR((lo2 + hi2) / 2, peak, (hi - lo) / 20);
    EXPECT_NEAR(hi2 - lo2, hi - lo, (hi - lo) / 10);
    EXPECT_EQ(range(other), otherBefore);
  }
}

}  // namespace
