// What follows the graphs as a person works them: the data cursors' decimals after restored settings, the open
// peak-detection sheet after Add Trace, and the Select File to Activate dialog after a press in a graph.
#include "app/document/CKorvaneDoc.h"
#include "app/session/SampleData.h"
#include "app/shell/CMainFrame.h"
#include "app/shell/OutputBar.h"
#include "app/shell/tests/AppFixture.h"
#include "app/shell/tests/MenuPath.h"
#include "app/views/CChroView.h"
#include "app/views/CSpecView.h"
#include "graph/NQPlotGraph.h"
#include "graph/VXDataCursors.h"
#include "peakutil/ui/logic/PeakDetectSheet.h"
#include "platform/chart/GraphWidget.h"
#include "platform/core/Crt.h"
#include "platform/core/Profile.h"
#include "platform/ui/Services.h"
#include "platform/ui/core/Messages.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QToolBar>
#include <filesystem>
#include <string>
#include <vector>

using namespace korvane::shell;

namespace {

class GraphFollowsTest : public AppTest {
 protected:
  // The program started on `files` with the simple peak-detection sheet chosen; the first file's spectrum window
  // in front.
  void Open(const std::vector<std::string>& files) {
    AppProfile("Dunmere", "Korvane").WriteProfileInt("MainFrame", "PeakDetectType", 0);
    Start(true);
    std::vector<char*> args{name};
    paths = files;
    for (std::string& f : paths) args.push_back(f.data());
    args.push_back(nullptr);
    ASSERT_TRUE(app->InitInstance(static_cast<int>(paths.size() + 1), args.data()).run);
    frame = app->mainFrame();
    frame->show();
    frame->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(frame));
    ASSERT_EQ(app->docManager().documents().size(), paths.size());
    doc = Doc(0);
    ASSERT_NE(doc, nullptr);
    spec = SpecOf(doc);
    ASSERT_NE(spec, nullptr);
    spec->ActivateView();
    QApplication::processEvents();
  }
  korvane::session::SampleFiles Samples() {
    korvane::session::SampleFiles files;
    std::string error;
    EXPECT_TRUE(korvane::session::WriteSamples(registry.path() + "/samples", &files, &error)) << error;
    return files;
  }
  CKorvaneDoc* Doc(size_t i) { return dynamic_cast<CKorvaneDoc*>(app->docManager().documents().at(i)); }
  static CSpecView* SpecOf(CKorvaneDoc* d) { return dynamic_cast<CSpecView*>(d->FindSpecView()); }
  static CChroView* ChroOf(CKorvaneDoc* d) { return dynamic_cast<CChroView*>(d->FindChroView()); }

  // A left press and release at the middle of a graph's plot, delivered to the main window as the window system
  // does: the window clicked into is made the active one, as a window manager does.
  static void PressIn(NQPlotGraph* graph) {
    ASSERT_NE(graph, nullptr);
    chart::GraphWidget* kit = graph->Kit();
    ASSERT_NE(kit, nullptr);
    ASSERT_TRUE(kit->isVisible());
    QWidget* top = kit->window();
    top->activateWindow();
    QApplication::processEvents();
    const QPoint at = kit->mapTo(top, kit->plotRect().center());
    QTest::mousePress(top->windowHandle(), Qt::LeftButton, {}, at);
    QTest::mouseRelease(top->windowHandle(), Qt::LeftButton, {}, at);
    QApplication::processEvents();
  }
  static QString CursorLabel(NQPlotGraph* graph) { return graph->Kit()->text(graph->DataCursors()->LabelObject(1)); }
  // The open Select File to Activate window, or null.
  static QWidget* ActivateDialog() {
    for (QWidget* w : QApplication::topLevelWidgets())
      if (w->isVisible() && w->windowTitle() == "Select File to Activate") return w;
    return nullptr;
  }
  // The dialog list's row of a file, or -1.
  static int RowOf(const QListWidget& list, const std::string& path) {
    const QString file = QString::fromStdString(std::filesystem::path(path).filename().string());
    for (int i = 0; i < list.count(); ++i)
      if (list.item(i)->text() == file) return i;
    return -1;
  }

  std::vector<std::string> paths;
  CMainFrame* frame = nullptr;
  CKorvaneDoc* doc = nullptr;
  CSpecView* spec = nullptr;
};

// Decimals restored from a settings file (as File > Restore Processing Settings or a macro's RestorePreferences
// does) reach the data cursors of both windows, not only the peak labels.
TEST_F(GraphFollowsTest, DataCursorsShowTheRestoredLabelDecimals) {
  Open({Samples().run});
  CChroView* chro = ChroOf(doc);
  ASSERT_NE(chro, nullptr);
  const std::string settings = registry.path() + "/decimals.set";
  doc->m_SpecSettings.GlobalPeaks.decimals = 4;
  doc->m_ChroSettings.PeakDecimalPrec = 3;
  ASSERT_TRUE(doc->SavePreferences(settings, FALSE, TRUE));
  doc->m_SpecSettings.GlobalPeaks.decimals = 1;
  doc->m_ChroSettings.PeakDecimalPrec = 1;

  struct Case {
    NQPlotGraph* graph;
    int decimals;
    double at = 0;
  } cases[] = {{spec->Graph(spec->GetActiveTraceIndex(FALSE)), 4}, {chro->Graph(chro->GetActiveTraceIndex(FALSE)), 3}};
  // A cursor in each graph a little right of the middle of what it shows.
  for (Case& c : cases) {
    ASSERT_NE(c.graph, nullptr);
    double lo = 0, hi = 0;
    c.graph->GetCurXRange(&lo, &hi);
    c.at = lo + (hi - lo) * 0.55 + 0.0123456;
    c.graph->ShowDataCursor(1, 0);
    c.graph->SetDataCursorLocation(1, c.at);
    EXPECT_EQ(CursorLabel(c.graph).toStdString(), StringPrintf("%.1f", c.at));
  }
  korvane::ui::SetFileDialogScript([&](const korvane::ui::FileDialogRequest&) { return std::vector{settings}; });
  const auto chosen = ChooseMenu(frame->menuBar(), {"&File", "Restore Processing Settings ..."});
  korvane::ui::SetFileDialogScript(nullptr);
  ASSERT_TRUE(chosen);
  ASSERT_EQ(doc->m_SpecSettings.GlobalPeaks.decimals, 4);
  for (const Case& c : cases) {
    EXPECT_EQ(CursorLabel(c.graph).toStdString(), StringPrintf("%.*f", c.decimals, c.at));
    EXPECT_EQ(c.graph->GetDataCursorLabelPrecision(), c.decimals);
  }
}

// With the peak-detection sheet open, the Add Trace button opens a slot after the active one and the sheet works
// on that new trace, as after a press in its graph.
TEST_F(GraphFollowsTest, AddTraceTurnsTheOpenPeakDetectionSheetToTheNewTrace) {
  Open({Samples().run});
  ASSERT_TRUE(ChooseMenu(frame->menuBar(), {"Pea&ks", "&Peak Detection..."}));
  PeakDetectSheet* sheet = spec->PeakDetection();
  ASSERT_NE(sheet, nullptr);
  const int first = spec->GetActiveTraceIndex(FALSE);
  ASSERT_EQ(sheet->m_activeTrace, first);

  QAction* addTrace = nullptr;
  auto* bar = frame->findChild<QToolBar*>("GraphBar");
  ASSERT_NE(bar, nullptr);
  for (QAction* a : bar->actions())
    if (a->data().toUInt() == 5065) addTrace = a;
  ASSERT_NE(addTrace, nullptr);
  // Once with the sheet's settings shared by every trace, once with settings of each trace.
  for (const BOOL linked : {TRUE, FALSE}) {
    if (!linked) {
      QCheckBox* same = nullptr;
      for (QWidget* w : QApplication::topLevelWidgets())
        for (QCheckBox* box : w->findChildren<QCheckBox*>())
          if (box->isVisible() && box->text() == "&Use same settings for all traces in view") same = box;
      ASSERT_NE(same, nullptr);
      ASSERT_TRUE(same->isChecked());
      QTest::mouseClick(same, Qt::LeftButton, {}, QPoint(8, same->height() / 2));
      QApplication::processEvents();
      ASSERT_FALSE(same->isChecked());
    }
    const int before = spec->GetActiveTraceIndex(FALSE);
    QWidget* button = bar->widgetForAction(addTrace);
    ASSERT_NE(button, nullptr);
    ASSERT_TRUE(button->isEnabled());
    QTest::mouseClick(button, Qt::LeftButton);
    QApplication::processEvents();
    ASSERT_EQ(spec->GetActiveTraceIndex(FALSE), before + 1) << linked;
    EXPECT_EQ(spec->PeakDetection(), sheet);
    EXPECT_EQ(sheet->m_activeTrace, before + 1) << linked;
  }
  EXPECT_TRUE(sheet->GetCaption().ends_with(" - Trace " + std::to_string(first + 3))) << sheet->GetCaption();
}

// Every slot of the spectrum window filled with Duplicate Active Trace and the traces linked: Divide Active Trace
// To Two shows the active spectrum's two halves in the first two graphs, unlinked, and closes the other six.
TEST_F(GraphFollowsTest, DividingTheLastOfEightLinkedSpectraShowsItsTwoHalves) {
  Open({Samples().maldi});
  for (int copy = 0; copy < 7; ++copy)
    ASSERT_TRUE(ChooseMenu(frame->menuBar(), {"&Display", "&Duplicate Active Trace"}));
  ASSERT_EQ(spec->NumVisibleGraph(), 8);
  ASSERT_EQ(spec->GetActiveTraceIndex(FALSE), 7);
  if (!spec->Graph(7)->IsLinked()) {
    ASSERT_TRUE(ChooseMenu(frame->menuBar(), {"&Display", "&Link Traces"}));
  }
  for (int slot = 0; slot < 8; ++slot) ASSERT_TRUE(spec->Graph(slot)->IsLinked()) << slot;
  double lo = 0, hi = 0;
  spec->Graph(7)->GetCurXRange(&lo, &hi);
  ASSERT_LT(lo, hi);

  ASSERT_TRUE(ChooseMenu(frame->menuBar(), {"&Display", "Di&vide Active Trace", "To Two"}));
  EXPECT_EQ(spec->NumVisibleGraph(), 2);
  EXPECT_EQ(spec->GetActiveTraceIndex(FALSE), 0);
  const double half = (hi - lo) / 2;
  for (int slot = 0; slot < 2; ++slot) {
    SCOPED_TRACE(slot);
    NQPlotGraph* graph = spec->Graph(slot);
    EXPECT_FALSE(graph->IsLinked());
    double from = 0, to = 0;
    graph->GetCurXRange(&from, &to);
    // The axis rounds its ends to whole units.
    EXPECT_NEAR(from, lo + slot * half, 1.0);
    EXPECT_NEAR(to, lo + (slot + 1) * half, 1.0);
  }
}

// A press in a graph of another file selects that file in the open Select File to Activate dialog.
TEST_F(GraphFollowsTest, APressInAGraphSelectsItsFileInTheActivateDialog) {
  const korvane::session::SampleFiles files = Samples();
  Open({files.run, files.maldi});
  ASSERT_TRUE(ChooseMenu(frame->menuBar(), {"&Window", "Activate File..."}));
  QWidget* dialog = ActivateDialog();
  ASSERT_NE(dialog, nullptr);
  QListWidget* list = dialog->findChild<QListWidget*>();
  ASSERT_NE(list, nullptr);
  ASSERT_EQ(list->count(), 2);
  const int run = RowOf(*list, files.run), maldi = RowOf(*list, files.maldi);
  ASSERT_GE(run, 0);
  ASSERT_GE(maldi, 0);
  CKorvaneDoc* other = Doc(1);
  ASSERT_NE(other, nullptr);
  ASSERT_NE(SpecOf(other), nullptr);
  spec->ActivateView();
  QApplication::processEvents();
  list->setCurrentRow(run);

  // The other file's spectrum, then the first file's chromatogram.
  struct Case {
    TracePlotView* view;
    int row;
  } cases[] = {{SpecOf(other), maldi}, {ChroOf(doc), run}};
  for (const Case& c : cases) {
    ASSERT_NE(c.view, nullptr);
    PressIn(c.view->Graph(c.view->GetActiveTraceIndex(FALSE)));
    EXPECT_EQ(frame->activeChild()->document(), c.view->GetDocument());
    EXPECT_EQ(list->currentRow(), c.row);
  }
}

// A file chosen in Select File to Activate comes to the front with its sample information and instrument settings
// in the output window, filled once: the arrangement on the way shows no other file. After a press in another
// file's graph, choosing the first file again brings its panes back.
TEST_F(GraphFollowsTest, AFileActivatedFromTheDialogFillsTheOutputWindow) {
  const korvane::session::SampleFiles files = Samples();
  Open({files.run, files.maldi});
  CKorvaneDoc* other = Doc(1);
  ASSERT_NE(other, nullptr);
  const auto infoOf = [](CKorvaneDoc* d) { return d->GetSampleInfoText(static_cast<int>(d->GetSpectrumIndex(1))); };
  const std::string info = infoOf(other), runInfo = infoOf(doc);
  std::string settings;
  other->GetInstrumentSettingsText(static_cast<unsigned>(other->GetSpectrumIndex(1)), settings);
  COutputBar* bar = frame->outputBar();
  ASSERT_NE(bar, nullptr);
  ASSERT_EQ(bar->core().Text(kSampleInfoTab).Text(), runInfo);
  ASSERT_NE(info, runInfo);
  // Every text the Sample Info pane shows on the way.
  auto* pane = bar->findChild<QPlainTextEdit*>(QString("OutputPane%1").arg(kSampleInfoTab));
  ASSERT_NE(pane, nullptr);
  std::vector<std::string> shown;
  QObject::connect(pane, &QPlainTextEdit::textChanged, pane, [&] {
    if (!pane->toPlainText().isEmpty()) shown.push_back(pane->toPlainText().toStdString());
  });

  ASSERT_TRUE(ChooseMenu(frame->menuBar(), {"&Window", "Activate File..."}));
  QWidget* dialog = ActivateDialog();
  ASSERT_NE(dialog, nullptr);
  QListWidget* list = dialog->findChild<QListWidget*>();
  ASSERT_NE(list, nullptr);
  QPushButton* activate = nullptr;
  for (QPushButton* b : dialog->findChildren<QPushButton*>())
    if (b->text() == "Activate") activate = b;
  ASSERT_NE(activate, nullptr);
  const auto choose = [&](const std::string& path) {
    dialog->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(dialog));
    const int row = RowOf(*list, path);
    ASSERT_GE(row, 0);
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(list->item(row)).center());
    QTest::mouseClick(activate, Qt::LeftButton);
    korvane::ui::drain();
    QApplication::processEvents();
  };
  const QString plainInfo = QString::fromStdString(info);

  choose(files.maldi);
  ASSERT_NE(frame->activeChild(), nullptr);
  EXPECT_EQ(frame->activeChild()->document(), other);
  EXPECT_EQ(bar->core().Text(kSampleInfoTab).Text(), info);
  EXPECT_EQ(bar->core().Text(kInstrumentTab).Text(), settings);
  EXPECT_EQ(pane->toPlainText(), plainInfo);
  ASSERT_EQ(shown.size(), 1u) << "the pane was filled " << shown.size() << " times";
  EXPECT_EQ(shown[0], pane->toPlainText().toStdString());

  // A press in the run's spectrum brings its panes; the dialog then brings the other file's back.
  PressIn(spec->Graph(spec->GetActiveTraceIndex(FALSE)));
  ASSERT_EQ(frame->activeChild()->document(), doc);
  ASSERT_EQ(bar->core().Text(kSampleInfoTab).Text(), runInfo);
  ASSERT_EQ(ActivateDialog(), dialog);
  choose(files.maldi);
  EXPECT_EQ(frame->activeChild()->document(), other);
  EXPECT_EQ(bar->core().Text(kSampleInfoTab).Text(), info);
  EXPECT_EQ(pane->toPlainText(), plainInfo);
}

}  // namespace
