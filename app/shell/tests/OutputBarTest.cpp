/*
 * Drives a real COutputBar widget through commands, key events and header clicks, and checks what
 * reaches its host and its Qt views. The host is built before the bar, which takes it in its
 * constructor, so it also outlives the bar. Text enters through bar.core() into the pane of the
 * active tab and comes out as clipboard text, table rows or a PDF. The tests create widgets but no
 * QApplication, so one must already exist when they run.
 */
#include "app/shell/OutputBar.h"

#include "app/shell/tests/PdfText.h"
#include "data/records/ui/QtPrintSurface.h"
#include "platform/ui/testing/ScriptedBoxes.h"

#include <QAbstractItemModel>
#include <QApplication>
#include <QHeaderView>
#include <QKeyEvent>
#include <QPlainTextEdit>
#include <QPrinter>
#include <QTabWidget>
#include <QTableView>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace korvane::shell {
namespace {

// Stands in for the application around the bar: it has no document, reports detector type 2, and
// records the calls it gets so that a test can read them back.
class FakeHost : public OutputBarHost {
 public:
  bool AutomatedProcessing() const override { return false; }
  int PeakDetectType() const override { return 2; }
  CKorvaneDoc* ActiveDoc() const override { return nullptr; }
  void TileChildWindows(bool) override { ++tiles; }
  void ShowHelp(UINT context) override { help = context; }
  bool SetClipboard(const std::string& text) override {
    clipboard = text;
    return true;
  }
  std::unique_ptr<VXPrintSurface> ChoosePrinter(const std::string& job) override {
    jobs.push_back(job);
    // An empty path plays the user cancelling the printer dialog. The job name is stored before
    // this check, so a cancelled request is recorded too.
    if (pdf.empty()) return nullptr;
    printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
    printer->setOutputFormat(QPrinter::PdfFormat);
    printer->setOutputFileName(QString::fromStdString(pdf));
    // QPrinter cannot be copied, so the surface works on this very object and the host has to keep
    // it alive while printing goes on.
    return std::make_unique<QtPrintSurface>(*printer);
  }
  int tiles = 0;
  UINT help = 0;
  std::string clipboard;
  std::vector<std::string> jobs;
  std::string pdf;
  std::unique_ptr<QPrinter> printer;
};

TEST(OutputBarWidgetTest, TextPanesCopyTheirSelectionAndIgnoreEscape) {
  FakeHost host;
  COutputBar bar(host);
  bar.core().WriteToActivePane("first line");
  bar.core().WriteToActivePane("second\tline");
  auto* result = static_cast<QPlainTextEdit*>(bar.pane(kResultTab));
  EXPECT_EQ(result->toPlainText().toStdString(), "first line\nsecond\tline");

  // Nothing is selected yet, so the copy command takes the whole text.
  bar.RunCommand(57634);
  EXPECT_EQ(host.clipboard, "first line\nsecond\tline");
  QTextCursor cursor = result->textCursor();
  // Positions 6 to 17 run from the "l" of "line" to the end of "second", across the line break.
  // QTextCursor::selectedText() gives such a break as U+2029, while the clipboard must receive
  // '\n'.
  cursor.setPosition(6);
  cursor.setPosition(17, QTextCursor::KeepAnchor);
  result->setTextCursor(cursor);
  bar.RunCommand(57634);
  EXPECT_EQ(host.clipboard, "line\nsecond");

  QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
  EXPECT_TRUE(QApplication::sendEvent(result, &escape) && escape.isAccepted());
  QKeyEvent f1(QEvent::KeyPress, Qt::Key_F1, Qt::NoModifier);
  QApplication::sendEvent(result, &f1);
  EXPECT_EQ(host.help, 0x30001u);

  bar.RunCommand(5042);
  EXPECT_TRUE(result->toPlainText().isEmpty());
  // This command hides the bar and asks the host to tile the child windows once.
  bar.RunCommand(43041);
  EXPECT_TRUE(bar.isHidden());
  EXPECT_EQ(host.tiles, 1);
  bar.core().ShowOutputBar(TRUE, FALSE);
  EXPECT_FALSE(bar.isHidden());
}

TEST(OutputBarWidgetTest, ListsShowRowsAfterAFlushAndSortOnHeaderClicks) {
  FakeHost host;
  COutputBar bar(host);
  bar.core().ActivateTab(kElemAnalysisTab);
  EXPECT_EQ(bar.tabs()->currentIndex(), kElemAnalysisTab);
  // Seven numbers and then the formula; the fourth number is the error in ppm that the header
  // click sorts by below.
  bar.core().WriteToActivePane("301.1 301.2 0.1 1.5 7.5 0.9 1 C17H21NO4");
  bar.core().WriteToActivePane("301.1 301.3 0.2 -2.0 7.5 0.8 1 C16H19N3O3");
  auto* view = static_cast<QTableView*>(bar.pane(kElemAnalysisTab));
  QAbstractItemModel* model = view->model();
  bar.FlushRows();
  ASSERT_EQ(model->rowCount(), 2);
  EXPECT_EQ(model->columnCount(), 8);
  EXPECT_EQ(model->headerData(7, Qt::Horizontal).toString(), "Isotope Match Score");
  EXPECT_FALSE(model->flags(model->index(0, 0)) & Qt::ItemIsEditable);
  EXPECT_EQ(view->columnWidth(5), 70);

  // Emitting the signal takes the place of a mouse click, so the test does not depend on window
  // layout. Column 4 sorts by the size of the error: 1.5 comes before -2.0, where a signed sort
  // would put -2.0 first.
  emit view->horizontalHeader()->sectionClicked(4);
  EXPECT_EQ(model->data(model->index(1, 4)).toString(), "-2.0000");
  bar.RunCommand(57634);
  // Skips the heading line and looks at the first cell of the first row, which is the index given
  // when the row was added.
  EXPECT_EQ(host.clipboard.substr(host.clipboard.find('\n') + 1, 2), "1\t");
}

TEST(OutputBarWidgetTest, PeakListsPrintThroughTheChosenPrinter) {
  QTemporaryDir dir;
  FakeHost host;
  COutputBar bar(host);
  bar.core().ActivateTab(kSpecPeakTab);
  // Without a document the columns stay unbuilt; the pane builds them as a document's fill would.
  bar.core().PeakList(true).SetSpecColumns(TRUE);
  // Centroids 500.3, 501.3 and 502.3 get heights 1000, 2000 and 3000, so sorting by height turns
  // the order of entry around.
  for (int i = 0; i < 3; ++i)
    bar.core().AddSpecPeak(500.25 + i, 1000 * (i + 1), 500.3 + i, 12.5, 1, 499, 501, 30, 9.5, 0.75, 0, 0);
  bar.core().SortPane(kSpecPeakTab, 5);
  bar.core().PeakList(true).traceTitle = "Scan 7";

  bar.RunCommand(57607);  // cancelled: nothing printed
  EXPECT_EQ(host.jobs, std::vector<std::string>{"List"});

  host.pdf = dir.filePath("list.pdf").toStdString();
  bar.RunCommand(57607);
  // Lets go of the printer before the PDF is read, so that no printer object is still tied to the
  // file.
  host.printer.reset();
  const std::string text = PdfText(host.pdf);
  EXPECT_NE(text.find("Trace: Scan 7"), std::string::npos) << text;
  EXPECT_NE(text.find("Centroid Mass"), std::string::npos) << text;
  // Larger heights first.
  const size_t first = text.find("502.30000"), last = text.find("500.30000");
  ASSERT_NE(first, std::string::npos) << text;
  EXPECT_LT(first, last);
}

// Without a file's window in front the mass list cannot be copied, and the user is told so.
TEST(OutputBarWidgetTest, CopyMassListWithoutAFileSaysItFailed) {
  FakeHost host;
  COutputBar bar(host);
  bar.core().ActivateTab(kSpecPeakTab);
  bar.core().PeakList(true).SetSpecColumns(TRUE);
  // The list holds a row, so the failure comes from the missing document and not from an empty
  // list.
  bar.core().AddSpecPeak(500.25, 1000, 500.3, 12.5, 1, 499, 501, 30, 9.5, 0.75, 0, 0);
  {
    korvane::ui::testing::ScriptedBoxes boxes;
    boxes.expect("Failed to copy mass list to the clipboard.");
    bar.RunCommand(1318);
  }
  EXPECT_TRUE(host.clipboard.empty());
}

// Clear empties the pane in front and no other: each clearable pane in turn, with all three filled.
TEST(OutputBarWidgetTest, ClearEmptiesOnlyThePaneInFront) {
  const int tabs[] = {kElemAnalysisTab, kElemTargetTab, kResultTab};
  for (const int& cleared : tabs) {
    // A new host and bar for each round keep one round's clearing out of the next.
    FakeHost host;
    COutputBar bar(host);
    bar.core().ActivateTab(kElemAnalysisTab);
    bar.core().WriteToActivePane("301.1 301.2 0.1 1.5 7.5 0.9 1 C17H21NO4");
    bar.core().ActivateTab(kElemTargetTab);
    bar.core().WriteToActivePane("524.2650 0.950000 0.870000 1 C27H35N6O5");
    bar.core().ActivateTab(kResultTab);
    bar.core().WriteToActivePane("Calibrated");
    bar.FlushRows();
    // Filling left the result tab in front, so the pane under test has to be brought forward again
    // before the clear command.
    bar.core().ActivateTab(cleared);
    bar.RunCommand(5042);
    bar.FlushRows();
    EXPECT_EQ(bar.core().ElemAnalysis().RowCount(), cleared == kElemAnalysisTab ? 0 : 1) << cleared;
    EXPECT_EQ(bar.core().ElemTarget().RowCount(), cleared == kElemTargetTab ? 0 : 1) << cleared;
    EXPECT_EQ(bar.core().Text(kResultTab).IsEmpty(), cleared == kResultTab) << cleared;
  }
}

}  // namespace
}  // namespace korvane::shell
