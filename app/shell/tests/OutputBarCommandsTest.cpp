// The output window's peak-list commands on an opened run: each list acts on its own kind of trace.
#include "app/document/CKorvaneDoc.h"
#include "app/processing/logic/ElemCompDlgs.h"
#include "app/session/SampleData.h"
#include "app/shell/CMainFrame.h"
#include "app/shell/OutputBar.h"
#include "app/shell/tests/AppFixture.h"
#include "app/shell/tests/MenuPath.h"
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
#include <QTreeWidget>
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

  // The X range the view's active graph shows.
  static std::pair<double, double> Range(TracePlotView* view) {
    double lo = 0, hi = 0;
    view->Graph(view->GetActiveTraceIndex(FALSE))->GetCurXRange(&lo, &hi);
    return {lo, hi};
  }
  // A left-button band over the view's active graph, a quarter of its range wide, with `x` near the band's end on
  // the side with less room: the person's zoom, off centre.
  static void ZoomBeside(TracePlotView* view, double x) {
    const auto [first, last] = Range(view);
    const double toward = x - first > last - x ? -1.0 : 1.0;
    const double x1 = x - toward * (last - first) / 20, x2 = x + toward * (last - first) / 5;
    chart::GraphWidget* kit = view->Graph(view->GetActiveTraceIndex(FALSE))->Kit();
    const QRect plot = kit->plotRect();
    const QPoint from(kit->pixelPosition(x1, 0).x(), plot.center().y()),
        to(kit->pixelPosition(x2, 0).x(), plot.top() + 5);
    QTest::mousePress(kit, Qt::LeftButton, Qt::NoModifier, from);
    QTest::mouseMove(kit, (from + to) / 2);
    QTest::mouseMove(kit, to);
    QTest::mouseRelease(kit, Qt::LeftButton, Qt::NoModifier, to);
    QApplication::processEvents();
  }
  // A person's double click on a row of a pane, through the main window: a click, then the press that makes it
  // double.
  void DoubleClickRow(int tab, int row) {
    auto* list = static_cast<QTableView*>(bar->pane(tab));
    const QPoint at = list->viewport()->mapTo(frame, list->visualRect(list->model()->index(row, 0)).center());
    QTest::mouseClick(frame->windowHandle(), Qt::LeftButton, Qt::NoModifier, at);
    QTest::mouseDClick(frame->windowHandle(), Qt::LeftButton, Qt::NoModifier, at);
    QApplication::processEvents();
  }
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
    const double peak = bar->core().PeakList(c.spectrum).Row(0).x;
    const auto [first, last] = Range(own);
    ZoomBeside(own, peak);
    const auto [lo, hi] = Range(own);
    ASSERT_LT(hi - lo, (last - first) / 2) << "zoomed in";
    ASSERT_GT(std::abs((lo + hi) / 2 - peak), (hi - lo) / 10) << "the peak is off centre";
    const auto otherBefore = Range(other);

    DoubleClickRow(c.tab, 0);
    const auto [lo2, hi2] = Range(own);
    // The axis ends are rounded to whole units.
    EXPECT_NEAR((lo2 + hi2) / 2, peak, (hi - lo) / 20);
    EXPECT_NEAR(hi2 - lo2, hi - lo, (hi - lo) / 10);
    EXPECT_EQ(Range(other), otherBefore);
  }
}

// A double click on a row of the elemental composition results shows the row's isotope pattern and moves no trace of
// the chromatogram window.
TEST_F(OutputBarCommands, ADoubleClickOnACompositionRowShowsItsIsotopesAndMovesNoChromatogram) {
  CSpecView* shown = ActivateSpectrumWindow(frame);
  ASSERT_EQ(shown, spec);
  ASSERT_TRUE(ChooseMenu(frame->menuBar(), {"&Applications", "&Elemental Composition ..."}));
  QApplication::processEvents();
  korvane::ui::DialogWindow* calculator = nullptr;
  for (QWidget* w : QApplication::topLevelWidgets())
    if (auto* d = dynamic_cast<korvane::ui::DialogWindow*>(w);
        d && d->isVisible() && d->windowTitle() == CElemCompCalcDlg::kCaption)
      calculator = d;
  ASSERT_NE(calculator, nullptr);
  // A new target row, its m/z typed into the dialog a double click on the row opens.
  QTest::mouseClick(calculator->control(IDC_LIST_ADD), Qt::LeftButton);
  auto* targets = qobject_cast<QTreeWidget*>(calculator->control(CElemCompCalcDlg::IDC_TARGETS));
  ASSERT_TRUE(targets && targets->topLevelItemCount() == 1);
  const QPoint at = targets->viewport()->mapTo(calculator, targets->visualItemRect(targets->topLevelItem(0)).center());
  QTest::mouseClick(calculator->windowHandle(), Qt::LeftButton, Qt::NoModifier, at);
  bool typed = false;
  WhenModal(
      [](korvane::ui::DialogWindow& d) {
        QWidget* mz = d.control(CElemTargetMassDlg::IDC_MZ);
        QTest::mouseClick(mz, Qt::LeftButton);
        QTest::keyClick(mz, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(mz, "301.1410");
        QTest::mouseClick(d.control(korvane::ui::IDOK), Qt::LeftButton);
      },
      &typed);
  QTest::mouseDClick(calculator->windowHandle(), Qt::LeftButton, Qt::NoModifier, at);
  ASSERT_TRUE(typed);
  ASSERT_EQ(targets->topLevelItem(0)->text(0).toStdString(), "301.1410");
  QTest::mouseClick(calculator->control(korvane::ui::IDOK), Qt::LeftButton);  // Calculate
  ASSERT_TRUE(QTest::qWaitFor([&] { return bar->core().ElemAnalysis().RowCount() > 0; }, 60000)) << "no results";

  // The chromatogram zoomed in off the first peak of its list, where a re-centre on it would show.
  bar->tabs()->setCurrentIndex(kChroPeakTab);
  QApplication::processEvents();
  ASSERT_GE(bar->core().PeakList(false).RowCount(), 1);
  ZoomBeside(chro, bar->core().PeakList(false).Row(0).x);
  const auto chroBefore = Range(chro);
  bar->tabs()->setCurrentIndex(kElemAnalysisTab);
  QApplication::processEvents();
  DoubleClickRow(kElemAnalysisTab, 0);
  EXPECT_EQ(Range(chro), chroBefore);
  // The spectrum window shows the row's isotope pattern, a few units wide about the target.
  const auto [lo, hi] = Range(spec);
  EXPECT_TRUE(lo < 301.141 && 301.141 < hi && hi - lo < 10) << lo << ".." << hi;
}

}  // namespace
