/*
 * Runs the calibration and filter dialogs inside their Qt windows and checks that texts, members
 * and messages agree. For a modal dialog the checks are queued on a zero timer before DoModal,
 * because DoModal returns only when the dialog has ended. The modeless dialogs and the PSD sheet
 * are created against a RecordingView and closed, and drain() then delivers what they posted
 * before the codes are compared. Some tests notify controls directly; others press and release the
 * mouse on widgets, so focus and tab changes take part too.
 */
#include "data/calibration/tests/ui/CalDlgTestSupport.h"
#include "data/calibration/ui/CalibrationWnds.h"
#include "platform/ui/Services.h"
#include "platform/ui/testing/DesktopInput.h"
#include "platform/ui/testing/ScriptedBoxes.h"

#include <QApplication>
#include <QHeaderView>
#include <QLayout>
#include <QPushButton>
#include <QTabBar>
#include <QTest>
#include <QTabWidget>
#include <QTimer>
#include <gtest/gtest.h>

using namespace caldlgtest;
using namespace korvane::ui;
using namespace vxcaldlgui;
using korvane::ui::testing::ScriptedBoxes;

namespace {

// Controls laid out in the same grid cell draw over each other's text.
void ExpectNoOverlappingControls(QWidget& window) {
  // Qt may put off laying out a window; activating the layout now makes the geometries below
  // current.
  window.layout()->activate();
  const auto children = window.findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly);
  for (int i = 0; i < children.size(); ++i)
    for (int j = i + 1; j < children.size(); ++j)
      if (children[i]->isVisible() && children[j]->isVisible()) {
        // Each visible pair is compared once. Hidden controls are skipped, since they may share a
        // place with a visible one without drawing over it.
        EXPECT_FALSE(children[i]->geometry().intersects(children[j]->geometry()))
            << children[i]->metaObject()->className() << " and " << children[j]->metaObject()->className();
      }
}

// Both passes share one imported file. The second pass finding a single row again shows that
// answering No kept the inserted entry out of it.
TEST(CalibrationWindows, TheEditorOpensInBothModesAndMovesValues) {
  RegisterStrings();
  TempDir dir;
  CRefMassFile file;
  file.m_fileName = dir.Write("refs.ref", "500.000000\t1\tr\tA\tC\r\n");
  ASSERT_TRUE(file.Import());
  for (bool editMode : {false, true}) {
    CRefMassDlg dlg(editMode);
    dlg.m_pRefMassFile = &file;
    CRefMassWnd window(dlg);
    dlg.setHeadlessScript(nullptr);
    // Queued before DoModal and run by its event loop, so the checks see the open dialog. Queued
    // after DoModal they would come too late.
    QTimer::singleShot(0, [&] {
      EXPECT_EQ(window.windowTitle().toStdString(),
                editMode ? "Edit/Create Reference Peak Information" : "Select or Create Reference Peak Information");
      EXPECT_EQ(window.text(IDOK), editMode ? "&Close" : "&OK");
      // Cancel is there only when a reference is being selected; the edit mode has a single way
      // out, titled "&Close".
      EXPECT_EQ(window.isVisible(IDCANCEL), !editMode);
      EXPECT_EQ(window.itemCount(CRefMassDlg::IDC_LIST), 1);
      EXPECT_EQ(window.text(CRefMassDlg::IDC_NAME), "A");
      window.setText(CRefMassDlg::IDC_MASS, "750.5");
      window.setText(CRefMassDlg::IDC_NAME, "B");
      // Inserting takes the typed mass and name as a new entry. The list grows from 1 to 2 and now
      // differs from the file, which is what enables Save.
      window.dialog().notify(CRefMassDlg::IDC_INSERT, Notify::clicked);
      EXPECT_EQ(window.itemCount(CRefMassDlg::IDC_LIST), 2);
      EXPECT_TRUE(window.isEnabled(CRefMassDlg::IDC_SAVE));
      // The box must be scripted before the dialog is told to close, because the question about
      // unsaved changes comes up during that call.
      ScriptedBoxes boxes;
      boxes.expect("Reference peak information has been changed. Do you want to save it?", IDNO);
      window.dialog().notify(IDOK, Notify::clicked);
    });
    EXPECT_EQ(dlg.DoModal(), IDOK);
    if (!editMode) {
      // In the selecting mode the dialog hands back the current entry, here the inserted 750.5 and
      // not the file's 500.
      EXPECT_EQ(dlg.m_refInfo.mass, 750.5);
    }
  }
}

// The editor as Process > Mass Calibration > Edit/Create Reference File opens it, driven by the mouse: a file
// browsed to is listed by mass and its first row fills the fields; a click on the Name title sorts by name and the
// chosen reference moves with its row; the file browsed to again is listed by name, and the first row by name is
// the one chosen, not the file's lightest entry.
TEST(CalibrationWindows, TheEditorChoosesTheFirstRowOfTheSortedList) {
  using korvane::ui::testing::PressOn;
  using korvane::ui::testing::ReleaseOn;
  RegisterStrings();
  TempDir dir;
  const std::string path = dir.Write("unsorted.ref",
                                     "1500.500000\t2\tr\tGamma\tC3\r\n"
                                     "500.000000\t1\tr\tZeta\tC1\r\n"
                                     "1000.250000\t1\ta\tAlpha\tC2\r\n");
  // The script answers each file dialog with the same path. It refers to the local `path`, so it
  // must not outlive this test.
  SetFileDialogScript([&](const FileDialogRequest&) { return std::vector<std::string>{path}; });
  // Takes the script away again on every way out of the test, an early return from an ASSERT
  // included; otherwise it would reach into later tests.
  struct ScriptEnds {
    ~ScriptEnds() { SetFileDialogScript(nullptr); }
  } scriptEnds;
  CRefMassDlg dlg(true);
  CRefMassWnd window(dlg);
  dlg.setHeadlessScript(nullptr);
  // Set near the end of the queued checks, so the test cannot pass when they never ran.
  bool ran = false;
  QTimer::singleShot(0, [&] {
    // The events are processed right after the click, so that whatever it queued has happened
    // before the next check.
    const auto click = [](QWidget* widget, std::optional<QPoint> at = std::nullopt) {
      PressOn(widget, at);
      ReleaseOn(widget, at);
      QApplication::processEvents();
    };
    auto* list = qobject_cast<ReportList*>(window.control(CRefMassDlg::IDC_LIST));
    ASSERT_NE(list, nullptr);
    // Column 2 holds the name; reading it row by row gives the order as displayed.
    const auto names = [list] {
      std::vector<std::string> n;
      for (int r = 0; r < list->topLevelItemCount(); ++r) n.push_back(list->topLevelItem(r)->text(2).toStdString());
      return n;
    };
    // Gives a row only if exactly one is selected and it is also the current one. Selection and
    // current row are separate things in Qt and could drift apart in a sort, which shows here as
    // -1.
    const auto chosen = [list] {
      const QList<QTreeWidgetItem*> selected = list->selectedItems();
      return selected.size() == 1 && list->currentItem() == selected.front() ? list->indexOfTopLevelItem(selected.front())
                                                                              : -1;
    };
    QWidget* browse = window.control(CRefMassDlg::IDC_BROWSE);
    click(browse);
    // The file lists 1500.5, 500 and 1000.25; by mass that becomes Zeta (500), Alpha (1000.25),
    // Gamma (1500.5).
    EXPECT_EQ(names(), (std::vector<std::string>{"Zeta", "Alpha", "Gamma"}));
    EXPECT_EQ(chosen(), 0);
    EXPECT_EQ(window.text(CRefMassDlg::IDC_NAME), "Zeta");
    EXPECT_EQ(window.text(CRefMassDlg::IDC_MASS), "500");

    QHeaderView* header = list->header();
    // Aims at the middle of the Name title. The section position is already in viewport
    // coordinates, so it holds when the header is scrolled.
    click(header->viewport(), QPoint(header->sectionViewportPosition(2) + header->sectionSize(2) / 2,
                                     header->viewport()->height() / 2));
    EXPECT_EQ(names(), (std::vector<std::string>{"Alpha", "Gamma", "Zeta"}));
    // Zeta moves from row 0 to row 2 and stays chosen: the choice follows the entry, not the row
    // number.
    EXPECT_EQ(chosen(), 2);
    EXPECT_EQ(window.text(CRefMassDlg::IDC_NAME), "Zeta");

    click(browse);
    EXPECT_EQ(names(), (std::vector<std::string>{"Alpha", "Gamma", "Zeta"}));
    EXPECT_EQ(chosen(), 0);
    EXPECT_EQ(window.text(CRefMassDlg::IDC_NAME), "Alpha");
    // Alpha's 1000.25 tells the first displayed row apart from the lightest entry, which would
    // show 500.
    EXPECT_EQ(window.text(CRefMassDlg::IDC_MASS), "1000.25");
    ran = true;
    click(window.control(IDOK));  // "&Close": nothing was changed, so nothing is asked
  });
  EXPECT_EQ(dlg.DoModal(), IDOK);
  EXPECT_TRUE(ran);
}

TEST(CalibrationWindows, TheModelessDialogsPostTheirLastCodeAfterTheirWindowIsGone) {
  RegisterStrings();
  TempDir dir;
  RecordingView view;
  {
    // The window is built on the dialog and refers to it, so the dialog is made first and deleted
    // last.
    auto* dlg = new VXAutoCalDlg(view.handle());
    auto* window = new VXAutoCalWnd(*dlg);
    ASSERT_TRUE(dlg->Create());
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(window->itemCount(VXAutoCalDlg::IDC_TOLERANCE_UNITS), 2);
    ExpectNoOverlappingControls(*window);
    window->setText(VXAutoCalDlg::IDC_MAX_OUTLIER, "0.5");
    // TRUE carries the window's texts into the members; FALSE below carries the members back into
    // the window.
    dlg->UpdateData(TRUE);
    EXPECT_EQ(dlg->m_dMaxOutlierError, 0.5);
    dlg->m_nMinPeaksToMatch = 4;
    dlg->UpdateData(FALSE);
    EXPECT_EQ(window->text(VXAutoCalDlg::IDC_MIN_PEAKS), "4");
    window->reject();
    EXPECT_FALSE(window->isVisible());
    // The closing code is posted, not sent, so it reaches the view only when the queue is run.
    // Comparing the codes before this would miss the final 0.
    drain();
    EXPECT_EQ(view.codes(vxcaldlg::WM_AUTO_CALIB), (std::vector<WPARAM>{1, 0}));
    delete window;
    delete dlg;
  }
  {
    auto* dlg = new CIntMassCalibDlg(view.handle());
    auto* window = new CIntMassCalibWnd(*dlg);
    ASSERT_TRUE(dlg->Create());
    EXPECT_EQ(window->columnCount(CIntMassCalibDlg::IDC_MATCH_LIST), 3);
    EXPECT_FALSE(window->isVisible(CIntMassCalibDlg::IDC_APPLY_TO_ALL));
    ExpectNoOverlappingControls(*window);
    dlg->AddMatches(std::vector<VXPeakTableElement>{Peak(100.1)}, std::vector<CRefMassInfo>{Ref(100)});
    // The error is the peak minus its reference, 100.1 - 100, shown with four decimals.
    EXPECT_EQ(window->itemText(CIntMassCalibDlg::IDC_MATCH_LIST, 0, 2), "0.1000");
    window->setText(CIntMassCalibDlg::IDC_MASS_TOLERANCE, "0.75");
    window->dialog().notify(CIntMassCalibDlg::IDC_CLOSE, Notify::clicked);
    EXPECT_FALSE(window->isVisible());
    drain();
    // Typed but never exchanged by hand: closing itself reads the field into the member.
    EXPECT_EQ(dlg->m_dMassTolerance, 0.75);
    // Only the last code is compared, because adding the match and closing have sent others before
    // it.
    EXPECT_EQ(view.codes(vxcaldlg::WM_MANUAL_CALIB).back(), 5u);
    delete window;
    delete dlg;
  }
}

TEST(CalibrationWindows, TheSheetShowsItsPagesAndClosesThroughItsOnlyButton) {
  RegisterStrings();
  RecordingView view;
  auto* sheet = new CPSDPropSheet;
  auto* window = new CPSDSheetWnd(*sheet);
  CPSDSegListInfo rows;
  rows.AddRow(1, 1.0, 0);
  // The last argument is the page to open on: index 1 is the Calibration page. The 1000 is the
  // precursor mass, which turns up again on the Segments page.
  ASSERT_TRUE(sheet->Create(view.handle(), &rows, 1000, CPSDCalibDlgSettings(), 1));
  EXPECT_EQ(window->windowTitle().toStdString(), "PSD Calibration");
  EXPECT_EQ(window->tabs()->count(), 2);
  EXPECT_EQ(window->tabs()->currentIndex(), 1);
  EXPECT_FALSE(window->cancelButton()->isVisible());
  EXPECT_FALSE(window->applyButton()->isVisible());
  EXPECT_EQ(window->okButton()->text().toStdString(), "&Close");
  {
    // The one button stands where Apply stood: at the right end of the button row.
    QWidget* row = window->okButton()->parentWidget();
    // The row has to be laid out again before its geometry is read, since hiding Cancel and Apply
    // changes where the remaining button goes.
    row->layout()->activate();
    EXPECT_EQ(window->okButton()->geometry().right(),
              row->contentsRect().right() - row->layout()->contentsMargins().right());
  }
  DialogWindow* cal = window->pageWindow(&sheet->CalibPage());
  ASSERT_NE(cal, nullptr);
  EXPECT_EQ(cal->itemText(CPSDCalibPropPage::IDC_INTENSITY_UNITS, 0), "% Relative area");
  EXPECT_EQ(cal->columnCount(CPSDCalibPropPage::IDC_LIST), 4);
  // Typed into the page and not exchanged; the saved value read after the close shows that closing
  // collects it.
  cal->setText(CPSDCalibPropPage::IDC_MIN_INTENSITY, "7.5");
  DialogWindow* seg = window->pageWindow(&sheet->SegPage());
  ASSERT_NE(seg, nullptr);
  EXPECT_EQ(seg->text(CPSDSegPropPage::IDC_PREC_MASS), "1000");
  window->okButton()->click();
  EXPECT_FALSE(window->isVisible());
  // The saved values live in the sheet object, so they can still be read once the window is
  // hidden, until the sheet is deleted.
  EXPECT_EQ(sheet->GetSavedMinIntensity(), 7.5);
  drain();
  EXPECT_EQ(view.codes(vxcaldlg::WM_PSD_SHEET_CLOSED), (std::vector<WPARAM>{0}));
  delete window;
  delete sheet;
}

// The PSD sheet in its window over one segment, opened on its Calibration page and active.
struct PsdOnCalibration {
  RecordingView view;
  // Members are initialised in this order, and the window needs the sheet to exist.
  CPSDPropSheet* sheet = new CPSDPropSheet;
  CPSDSheetWnd* window = new CPSDSheetWnd(*sheet);
  DialogWindow* cal = nullptr;
  // Separate from construction so that a test can assert on the result. `cal` is null until this
  // has returned true.
  bool Open() {
    CPSDSegListInfo rows;
    rows.AddRow(1, 1.0, 0);
    if (!sheet->Create(view.handle(), &rows, 1000, CPSDCalibDlgSettings(), 1)) return false;
    window->activateWindow();
    // Keyboard focus counts only in the active window, so the tests wait for activation; if it
    // doesn't come in time, opening has failed.
    if (!QTest::qWaitForWindowActive(window)) return false;
    cal = window->pageWindow(&sheet->CalibPage());
    return cal != nullptr;
  }
  ~PsdOnCalibration() {
    // The window refers to the sheet, so it goes first.
    delete window;
    delete sheet;
  }
};

// The Calibration page opens with the focus in its reference-file field, and a person's click leaves it from there:
// a click on the Segments tab shows that page, one on Close closes the sheet; no message comes between.
TEST(CalibrationWindows, TheCalibrationPageIsLeftFromItsFileFieldByMouse) {
  using korvane::ui::testing::PressOn;
  using korvane::ui::testing::ReleaseOn;
  RegisterStrings();
  // Each way of leaving gets a freshly opened sheet, so that the focus starts in the file field
  // both times.
  for (const bool close : {false, true}) {
    SCOPED_TRACE(close ? "a click on Close" : "a click on the Segments tab");
    PsdOnCalibration psd;
    ASSERT_TRUE(psd.Open());
    RecordingView& view = psd.view;
    CPSDPropSheet* sheet = psd.sheet;
    CPSDSheetWnd* window = psd.window;
    DialogWindow* cal = psd.cal;
    // The precondition of the whole test: without the focus in this field the click would not make
    // the field lose it, and nothing would be proved.
    ASSERT_EQ(QApplication::focusWidget(), cal->control(CPSDCalibPropPage::IDC_REF_FILE));

    // Collects the texts of boxes that come up during the click; an empty collection below shows
    // that leaving the field raised none.
    korvane::ui::testing::PersonAtBoxes person;
    QTabBar* tabs = window->tabs()->tabBar();
    // All tabs belong to one tab bar widget, so the tab is picked by the point, here the middle of
    // tab 0.
    QWidget* target = close ? static_cast<QWidget*>(window->okButton()) : tabs;
    const QPoint at = close ? window->okButton()->rect().center() : tabs->tabRect(0).center();
    PressOn(target, at);
    ReleaseOn(target, at);
    QApplication::processEvents();
    EXPECT_TRUE(person.texts().empty());
    if (close) {
      EXPECT_FALSE(window->isVisible());
      drain();
      EXPECT_EQ(view.codes(vxcaldlg::WM_PSD_SHEET_CLOSED), (std::vector<WPARAM>{0}));
    } else {
      EXPECT_EQ(window->tabs()->currentIndex(), 0);
      EXPECT_EQ(sheet->GetActiveIndex(), 0);
      // After the tab click the sheet is still open, so it is closed before the fixture deletes
      // it.
      window->okButton()->click();
    }
  }
}

// What a person typed on the Calibration page stays as typed over a visit to the Segments page, and closing takes
// its values.
TEST(CalibrationWindows, TheCalibrationPageKeepsItsFieldsAsTypedWhenShownAgain) {
  using korvane::ui::testing::PressOn;
  using korvane::ui::testing::ReleaseOn;
  RegisterStrings();
  PsdOnCalibration psd;
  ASSERT_TRUE(psd.Open());
  CPSDPropSheet* sheet = psd.sheet;
  CPSDSheetWnd* window = psd.window;
  DialogWindow* cal = psd.cal;
  // The click gives the field the focus and Ctrl+A selects its old text, so the typed keys replace
  // it instead of adding to it.
  const auto typeInto = [&](int id, const char* text) {
    QWidget* field = cal->control(id);
    PressOn(field);
    ReleaseOn(field);
    QTest::keyClick(field, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(field, text);
  };
  // Both texts are spelled in a way a number formatter would hardly choose. Had the page been
  // filled from its values again, "0.50" and "2.0e-1" would probably come back as something like
  // "0.5" and "0.2".
  typeInto(CPSDCalibPropPage::IDC_MIN_INTENSITY, "0.50");
  typeInto(CPSDCalibPropPage::IDC_MASS_TOLERANCE, "2.0e-1");
  QTabBar* tabs = window->tabs()->tabBar();
  // Away to the Segments page and back again. The assertion stops the test if a click did not
  // switch the page, since the fields would then be unchanged for the wrong reason.
  for (int tab : {0, 1}) {
    PressOn(tabs, tabs->tabRect(tab).center());
    ReleaseOn(tabs, tabs->tabRect(tab).center());
    QApplication::processEvents();
    ASSERT_EQ(sheet->GetActiveIndex(), tab);
  }
  EXPECT_EQ(cal->text(CPSDCalibPropPage::IDC_MIN_INTENSITY), "0.50");
  EXPECT_EQ(cal->text(CPSDCalibPropPage::IDC_MASS_TOLERANCE), "2.0e-1");
  PressOn(window->okButton());
  ReleaseOn(window->okButton());
  QApplication::processEvents();
  EXPECT_FALSE(window->isVisible());
  EXPECT_EQ(sheet->GetSavedMinIntensity(), 0.5);
  EXPECT_EQ(sheet->GetSavedMassTolerance(), 0.2);
  // Delivers the posted closing message while the view still exists.
  drain();
}

TEST(CalibrationWindows, FilterDialogsMoveTheirValues) {
  CNotchFilterDlg notch;
  CNotchFilterWnd nw(notch);
  QTimer::singleShot(0, [&] {
    EXPECT_EQ(nw.windowTitle().toStdString(), "Notch Filter");
    auto* spin = static_cast<SpinArrows*>(nw.control(CNotchFilterDlg::IDC_MAX_SPIN));
    // The up arrow doubles the maximum, so the 4 expected next comes from a starting value of 2.
    spin->step(1);
    EXPECT_EQ(nw.text(CNotchFilterDlg::IDC_MAX), "4");
    // The order matters: a minimum of 3 is accepted only because the maximum has already gone from
    // 2 to 4.
    nw.setText(CNotchFilterDlg::IDC_MIN, "3");
    nw.dialog().notify(IDOK, Notify::clicked);
  });
  EXPECT_EQ(notch.DoModal(), IDOK);
  EXPECT_EQ(notch.m_nMinFeatureSize, 3u);
  EXPECT_EQ(notch.m_nMaxFeatureSize, 4u);

  CNoiseReductionDlg noise;
  CNoiseReductionWnd rw(noise);
  QTimer::singleShot(0, [&] {
    // The field opens with the member's starting value of 1, so the 2.5 read at the end can only
    // come from the typed text.
    EXPECT_EQ(rw.text(CNoiseReductionDlg::IDC_STDDEV), "1");
    rw.setText(CNoiseReductionDlg::IDC_STDDEV, "2.5");
    rw.dialog().notify(IDOK, Notify::clicked);
  });
  EXPECT_EQ(noise.DoModal(), IDOK);
  EXPECT_EQ(noise.m_dStdDevToSubtract, 2.5);
}

}  // namespace
