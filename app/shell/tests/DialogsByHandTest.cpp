// Dialogs as a person meets them: opened from the menu bar, filled with keys and pressed with the mouse, in the
// program with the sample run open.
#include "app/document/CKorvaneDoc.h"
#include "app/processing/logic/SignalProcessingDlgs.h"
#include "app/session/SampleData.h"
#include "app/shell/CKorvaneApp.h"
#include "app/shell/CMainFrame.h"
#include "app/shell/OutputBar.h"
#include "app/shell/logic/CResultNameDlg.h"
#include "app/shell/tests/AppFixture.h"
#include "data/calibration/ui/logic/CIntMassCalibDlg.h"
#include "data/records/ui/logic/VXStorageDlgs.h"
#include "peakutil/ui/logic/CChroPkDetectSetupDlg.h"
#include "platform/ui/DialogWindow.h"
#include "platform/ui/testing/ScriptedBoxes.h"

#include <QApplication>
#include <QFontMetrics>
#include <QHeaderView>
#include <QLineEdit>
#include <QListWidget>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QPushButton>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>
#include <filesystem>
#include <functional>
#include <gtest/gtest.h>

using namespace korvane::ui;
using namespace korvane::shell;

namespace {

// The item at a path of menu texts in the menu bar; each menu's update handlers run as when it opens.
QAction* MenuItem(CMainFrame* frame, const std::vector<QString>& path) {
  QList<QAction*> actions = frame->menuBar()->actions();
  QAction* found = nullptr;
  for (const QString& text : path) {
    found = nullptr;
    for (QAction* a : actions)
      if (a->isVisible() && a->text() == text) found = a;
    if (!found) return nullptr;
    if (QMenu* menu = found->menu()) {
      Q_EMIT menu->aboutToShow();
      actions = menu->actions();
    }
  }
  return found;
}

// Chooses an item as a person does: it must be there and enabled.
void Choose(CMainFrame* frame, const std::vector<QString>& path) {
  QAction* item = MenuItem(frame, path);
  ASSERT_NE(item, nullptr) << path.back().toStdString();
  ASSERT_TRUE(item->isEnabled()) << path.back().toStdString();
  item->trigger();
}

// A left click at a point of a widget, delivered to its window as the window system does: whatever lies on top
// of that point takes it.
void Click(QWidget* widget, QPoint at = QPoint(-1, -1)) {
  ASSERT_NE(widget, nullptr);
  QWidget* top = widget->window();
  ASSERT_NE(top->windowHandle(), nullptr);
  const QPoint local = at == QPoint(-1, -1) ? widget->rect().center() : at;
  QTest::mouseClick(top->windowHandle(), Qt::LeftButton, {}, widget->mapTo(top, local));
  QApplication::processEvents();
}

// The shown top-level dialog with a title.
DialogWindow* Shown(const QString& title) {
  for (QWidget* w : QApplication::topLevelWidgets())
    if (w->isVisible() && w->windowTitle() == title)
      if (auto* d = dynamic_cast<DialogWindow*>(w)) return d;
  return nullptr;
}

// Runs `step` on the next modal dialog once it is up; a dialog still open after the step is rejected so that a
// failed step does not leave the test waiting.
void WhenModal(std::function<void(DialogWindow&)> step, bool* ran = nullptr) {
  QTimer::singleShot(0, [step, ran] {
    auto* d = dynamic_cast<DialogWindow*>(QApplication::activeModalWidget());
    if (!d) {
      ADD_FAILURE() << "no modal dialog";
      return;
    }
    QPointer<QWidget> guard(d);
    d->activateWindow();
    QApplication::processEvents();
    step(*d);
    if (ran) *ran = true;
    if (guard && guard->isVisible()) static_cast<QDialog*>(guard.data())->reject();
  });
}

class ByHandTest : public AppTest {
 protected:
  void SetUp() override {
    Start(true);
    ASSERT_TRUE(app->InitInstance(argc, argv).run);
    frame = app->mainFrame();
    frame->show();
    std::string error;
    ASSERT_TRUE(korvane::session::WriteSamples(registry.path() + "/samples", &files, &error)) << error;
  }
  CKorvaneDoc* OpenRun() {
    auto* doc = dynamic_cast<CKorvaneDoc*>(app->OpenDocumentFile(files.run));
    QApplication::processEvents();
    return doc;
  }
  // Brings the file's spectrum or chromatogram frame to the front.
  void Activate(bool spectrum) {
    for (QMdiSubWindow* w : frame->mdiArea()->subWindowList()) {
      auto* data = dynamic_cast<CDataFrame*>(w);
      if (data && data->isSpectrumFrame() == spectrum) frame->mdiArea()->setActiveSubWindow(w);
    }
    QApplication::processEvents();
    ASSERT_EQ(frame->menuKind(), spectrum ? FrameMenuKind::Spectrum : FrameMenuKind::Chromatogram);
  }
  korvane::ui::testing::ScriptedBoxes boxes;
  korvane::session::SampleFiles files;
  CMainFrame* frame = nullptr;
};

// Process > Baseline Offset ...: keys typed into Left Baseline say nothing; pressing OK without a picked point
// refuses it.
TEST_F(ByHandTest, BaselineOffsetChecksTheLeftPointOnlyWhenApplied) {
  ASSERT_NE(OpenRun(), nullptr);
  for (const bool spectrum : {true, false}) {
    SCOPED_TRACE(spectrum ? "spectrum" : "chromatogram");
    Activate(spectrum);
    Choose(frame, {"&Process", "Base&line Offset ..."});
    DialogWindow* w = Shown("Baseline Offset");
    ASSERT_NE(w, nullptr);
    auto* left = qobject_cast<QLineEdit*>(w->control(CBaselineOffsetDlg::IDC_LEFT_Y));
    ASSERT_NE(left, nullptr);
    Click(left);
    QTest::keyClicks(left, "125");
    QTest::keyClick(left, Qt::Key_Delete);
    EXPECT_TRUE(boxes.shown().empty()) << boxes.shown().front().text;
    boxes.expect("Left baseline must be specified");
    Click(w->control(IDOK));
    EXPECT_EQ(boxes.pending(), 0u);
    ASSERT_EQ(Shown("Baseline Offset"), w) << "the refusal keeps the dialog open";
    Click(w->control(IDCANCEL));
    EXPECT_EQ(Shown("Baseline Offset"), nullptr);
  }
}

// Peaks > Peak Detection... in the chromatogram window: OK fills the Chro Peak List with the active trace's peaks.
TEST_F(ByHandTest, ChromatogramPeakDetectionFillsThePeakList) {
  ASSERT_NE(OpenRun(), nullptr);
  Activate(false);
  COutputBar* bar = frame->outputBar();
  ASSERT_NE(bar, nullptr);
  QTabBar* tabs = bar->tabs()->tabBar();
  Click(tabs, tabs->tabRect(1).center());
  ASSERT_EQ(bar->tabs()->currentIndex(), 1);
  // The list as the tab showed it, then cleared so that only the detection can fill it again.
  bar->core().ClearPeakList(FALSE);
  ASSERT_EQ(bar->core().PeakList(false).RowCount(), 0);
  Choose(frame, {"Pea&ks", "&Peak Detection..."});
  DialogWindow* w = Shown("Chromatogram Peak Detection Setup");
  ASSERT_NE(w, nullptr);
  Click(w->control(IDOK));
  EXPECT_EQ(Shown("Chromatogram Peak Detection Setup"), nullptr);
  EXPECT_GT(bar->core().PeakList(false).RowCount(), 0);
}

// File > Export > New Data Format...: a mouse click on OK converts, and the finished conversion is a notice.
TEST_F(ByHandTest, NewDataFormatTakesAClickOnOkAndReportsWithAnInformationIcon) {
  const std::string folder = registry.path() + "/flat";
  std::filesystem::create_directories(folder);
  ASSERT_NE(app->OpenDocumentFile(WriteAcquisition(folder, "run")), nullptr);
  QApplication::processEvents();
  Activate(true);
  bool clicked = false;
  WhenModal(
      [&](DialogWindow& d) {
        EXPECT_EQ(d.windowTitle(), "Convert to .DAT Format");
        Click(d.control(IDOK));
      },
      &clicked);
  boxes.expect("Conversion complete. New file\nname is " + folder + "/run.dat");
  Choose(frame, {"&File", "&Export", "&New Data Format..."});
  EXPECT_TRUE(clicked);
  ASSERT_EQ(boxes.shown().size(), 1u);
  EXPECT_EQ(boxes.shown()[0].type, MB_OK | MB_ICONINFORMATION);
  EXPECT_TRUE(std::filesystem::exists(folder + "/run.dat"));
}

// File > Result Spectrum > Open ...: one click on a stored result enables OK, and OK restores it.
TEST_F(ByHandTest, OpenResultTakesASingleClickOnAResult) {
  CKorvaneDoc* doc = OpenRun();
  ASSERT_NE(doc, nullptr);
  ASSERT_TRUE(doc->SaveResultSpectrum("first"));
  ASSERT_TRUE(doc->SaveResultSpectrum("second"));
  Activate(true);
  bool ran = false;
  WhenModal(
      [&](DialogWindow& d) {
        EXPECT_EQ(d.windowTitle(), "Open Result Spectrum");
        auto* list = qobject_cast<QListWidget*>(d.control(CResultNameDlg::IDC_RESULT_LIST));
        ASSERT_NE(list, nullptr);
        ASSERT_EQ(list->count(), 2);
        EXPECT_FALSE(d.control(IDOK)->isEnabled());
        Click(list->viewport(), list->visualItemRect(list->item(1)).center());
        EXPECT_TRUE(d.control(IDOK)->isEnabled());
        Click(d.control(IDOK));
      },
      &ran);
  Choose(frame, {"&File", "&Result Spectrum", "Open ..."});
  EXPECT_TRUE(ran);
  EXPECT_NE(doc->GetSpecTraceTitle(0).find("second"), std::string::npos) << doc->GetSpecTraceTitle(0);
}

// Process > Mass Calibration > Manual Calibration ...: each column of the matched peaks holds a mass.
TEST_F(ByHandTest, ManualCalibrationColumnsHoldAMass) {
  ASSERT_NE(OpenRun(), nullptr);
  Activate(true);
  Choose(frame, {"&Process", "&Mass Calibration", "&Manual Calibration ..."});
  DialogWindow* w = Shown("Manual Mass Calibration");
  ASSERT_NE(w, nullptr);
  auto* list = qobject_cast<QTreeWidget*>(w->control(CIntMassCalibDlg::IDC_MATCH_LIST));
  ASSERT_NE(list, nullptr);
  ASSERT_EQ(list->columnCount(), 3);
  const QFontMetrics metrics(list->font());
  for (int c = 0; c < 3; ++c) {
    EXPECT_GE(list->columnWidth(c), metrics.horizontalAdvance("1234.56789")) << c;
    EXPECT_GE(list->columnWidth(c), list->header()->fontMetrics().horizontalAdvance(list->headerItem()->text(c)))
        << c;
  }
  Click(w->control(CIntMassCalibDlg::IDC_CLOSE));
}

// Noise Reduction ... sits under Process after Noise Filter/Smooth ... in both windows and runs on the active trace.
TEST_F(ByHandTest, NoiseReductionIsReachedFromTheProcessMenu) {
  CKorvaneDoc* doc = OpenRun();
  ASSERT_NE(doc, nullptr);
  for (const bool spectrum : {true, false}) {
    SCOPED_TRACE(spectrum ? "spectrum" : "chromatogram");
    Activate(spectrum);
    QAction* item = MenuItem(frame, {"&Process", "Noise &Reduction ..."});
    ASSERT_NE(item, nullptr);
    const QList<QAction*> process = MenuItem(frame, {"&Process"})->menu()->actions();
    const qsizetype at = process.indexOf(item);
    ASSERT_GT(at, 0);
    EXPECT_EQ(process[at - 1]->text(), "Noise &Filter/Smooth ...");
    const std::string before = spectrum ? doc->GetSpecTraceTitle(0) : doc->GetChroTraceTitle(0);
    bool ran = false;
    WhenModal(
        [&](DialogWindow& d) {
          EXPECT_EQ(d.windowTitle(), "Noise Reduction");
          Click(d.control(IDOK));
        },
        &ran);
    Choose(frame, {"&Process", "Noise &Reduction ..."});
    EXPECT_TRUE(ran);
    EXPECT_NE(spectrum ? doc->GetSpecTraceTitle(0) : doc->GetChroTraceTitle(0), before);
  }
}

// Automatic Calibration ...: Save Settings keeps the dialog open and says in the status bar that it saved.
TEST_F(ByHandTest, SaveSettingsSaysThatItSaved) {
  ASSERT_NE(OpenRun(), nullptr);
  Activate(true);
  Choose(frame, {"&Process", "&Mass Calibration", "&Automatic Calibration ..."});
  DialogWindow* w = Shown("Auto Calibration Settings");
  ASSERT_NE(w, nullptr);
  frame->setMessageText("");
  Click(w->control(IDOK));
  EXPECT_EQ(Shown("Auto Calibration Settings"), w);
  EXPECT_EQ(frame->paneText(-1), "Automatic calibration settings saved");
  Click(w->control(IDCANCEL));
}

}  // namespace
