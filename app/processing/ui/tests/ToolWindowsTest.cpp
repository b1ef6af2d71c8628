/*
 * Drives the processing tool windows and the peak-detection sheet with clicks and keys and checks
 * the values they move and the codes they post. OwningView plays the program's view: it holds a
 * dialog with its window, records the codes, and destroys both on codes 1, 2 and 115. A test sets
 * the dialog's members, calls Create, works the controls, then pumps so that posted codes arrive.
 * After a closing code has been delivered, references to the window or its controls are dead,
 * while settings kept outside the view can still be read.
 */
#include "app/processing/logic/tests/RecordingOwner.h"
#include "app/processing/ui/tests/WindowTestUtil.h"
#include "app/processing/ui/ProcessingToolWindows.h"
#include "app/processing/ui/SPLPeakDetectSheetWnd.h"
#include "platform/ui/testing/ScriptedBoxes.h"

#include <QApplication>
#include <QCheckBox>
#include <QFontMetrics>
#include <QHeaderView>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>
#include <QTimer>
#include <QToolTip>
#include <QTreeWidget>
#include <gtest/gtest.h>

#include <algorithm>

#include <memory>

using namespace korvane::ui;
using korvane::ui::testing::ScriptedBoxes;
using proctest::Control;
using proctest::OnModal;
using proctest::Pump;
using proctest::RecordingOwner;

namespace {

// A view that owns one dialog and its window and destroys both on the dialog's first OK or cancel code.
template <class Dlg, class Wnd>
struct OwningView : RecordingOwner {
  // Made before the window, which is built on a reference to it, and released after it.
  std::unique_ptr<Dlg> dialog;
  std::unique_ptr<Wnd> window;
  template <class... Args>
  explicit OwningView(UINT message, Args&&... args)
      : RecordingOwner(message), dialog(std::make_unique<Dlg>(std::forward<Args>(args)...)) {
    // The window attaches here, but tests still set dialog members afterwards, since Create is
    // what brings the values into the controls.
    window = std::make_unique<Wnd>(*dialog);
    onMessage = [this](const Message& m) {
      // 115 is what the advanced baseline tool posts on closing. Other codes, such as 12321 from
      // Apply or 1166 from Reset, leave the pair open.
      if (m.wParam == 1 || m.wParam == 2 || m.wParam == 115) Close();
    };
  }
  ~OwningView() override { Close(); }
  void Close() {
    // Makes a repeated call harmless: the destructor runs this again after a closing code. Tests
    // also read a null dialog as proof that the view closed it.
    if (!dialog) return;
    // Destroy the dialog while its window still exists, then release the window, then the dialog
    // it refers to.
    dialog->DestroyWindow();
    window.reset();
    dialog.reset();
  }
};

// A width reads as one row: the field with its arrows inside its right end, "Points" after it.
TEST(ToolWindowsTest, SmoothingAndNoiseFilterWidthsReadAsOneRowWithTheirArrowsAndPoints) {
  // Compares the three controls in window coordinates, because they may have different parents and
  // their own positions would not be comparable.
  const auto check = [](DialogWindow& w, int edit, int spin, QLabel* points) {
    Pump();
    auto* field = Control<QLineEdit>(w, edit);
    auto* arrows = Control<SpinArrows>(w, spin);
    // Ends this lambda alone when it fails; the calling test goes on.
    ASSERT_NE(points, nullptr);
    const QRect f(field->mapTo(&w, QPoint()), field->size());
    const QRect a(arrows->mapTo(&w, QPoint()), arrows->size());
    const QRect p(points->mapTo(&w, QPoint()), points->size());
    EXPECT_TRUE(f.contains(a)) << "arrows inside the field";
    // Equal right edges and equal heights place the arrows flush at the end of the field.
    EXPECT_EQ(a.right(), f.right());
    EXPECT_EQ(a.height(), f.height());
    EXPECT_GT(p.left(), f.right()) << "Points after the field";
    // The field's centre line must pass through the label, which allows for a label and field of
    // different heights.
    EXPECT_TRUE(p.top() < f.center().y() && f.center().y() < p.bottom()) << "Points in the field's row";
  };
  {
    OwningView<CSmoothingDlg, CSmoothingWnd> view(CSmoothingDlg::kMessage);
    ASSERT_TRUE(view.dialog->Create(view.handle()));
    QLabel* points = nullptr;
    // This label is looked up by its text; the noise filter's one has an id and is fetched
    // directly.
    for (QLabel* label : view.window->findChildren<QLabel*>())
      if (label->text() == "Points") points = label;
    check(*view.window, CSmoothingDlg::IDC_WIDTH, CSmoothingDlg::IDC_SPIN, points);
  }
  {
    OwningView<CNoiseFilterDlg, CNoiseFilterWnd> view(CNoiseFilterDlg::kMessage);
    // Set before Create. Opened this way the dialog starts on Gaussian Smooth, whose width row is
    // the one on show.
    view.dialog->m_chromatogramOwner = true;
    ASSERT_TRUE(view.dialog->Create(view.handle()));
    check(*view.window, CNoiseFilterDlg::IDC_WIDTH, CNoiseFilterDlg::IDC_SPIN,
          Control<QLabel>(*view.window, CNoiseFilterDlg::IDC_POINTS_TITLE));
  }
}

// The baseline edits are read-only: a digit or Delete released in either clears the picked points, once a left point
// was picked; before that the key is refused with the message, the focus back in the left edit and nothing cleared.
TEST(ToolWindowsTest, AKeyInTheBaselineEditsClearsThePointsOnlyOnceALeftOneWasPicked) {
  using D = CBaselineOffsetDlg;
  OwningView<D, CBaselineOffsetWnd> view(D::kMessage);
  // Stored points whose left x is 0: a left point never picked, beside a right one and the range-only choice.
  view.dialog->m_block = D::Block{1, 1, 0.0, 3.5, 9.0, 2.0};
  // The stored block opens the left edit at 3.5 and the right one at 2, with the range-only box
  // enabled and checked.
  ASSERT_TRUE(view.dialog->Create(view.handle()));
  DialogWindow& w = *view.window;
  w.activateWindow();
  // The test depends on keyboard focus, so it waits until the window is really active.
  ASSERT_TRUE(QTest::qWaitForWindowActive(&w));
  auto* left = Control<QLineEdit>(w, D::IDC_LEFT_Y);
  auto* right = Control<QLineEdit>(w, D::IDC_RIGHT_Y);
  auto* rangeOnly = Control<QCheckBox>(w, D::IDC_RANGE_ONLY);
  ASSERT_TRUE(left && right && rangeOnly);
  // Folds the state into one string to compare: left value, right value, on or off for whether the
  // range-only box is enabled, and checked when it is ticked.
  const auto shown = [&] {
    return left->text().toStdString() + " " + right->text().toStdString() + (rangeOnly->isEnabled() ? " on" : " off") +
           (rangeOnly->isChecked() ? " checked" : "");
  };
  // Typed into one edit: the message, if any, and what the dialog shows after it.
  const auto type = [&](QLineEdit* edit, Qt::Key key, bool refused, const std::string& after) {
    ScriptedBoxes boxes;
    if (refused) boxes.expect("Left baseline must be specified");
    QTest::keyClick(edit, key);
    if (refused) {
      // Exactly one message per refused key; the assertion also guards the index on the next line.
      ASSERT_EQ(boxes.shown().size(), 1u);
      EXPECT_EQ(boxes.shown()[0].type, MB_OK | MB_ICONEXCLAMATION);
      EXPECT_EQ(view.dialog->controls().focusId(), D::IDC_LEFT_Y);
    }
    EXPECT_EQ(shown(), after);
  };
  // The right edit stays disabled until a left point has been picked, even though a stored right
  // value is shown in it.
  EXPECT_FALSE(right->isEnabled());
  type(left, Qt::Key_5, true, "3.5 2 on checked");
  type(left, Qt::Key_Delete, true, "3.5 2 on checked");

  // Picked left, then right: Delete in the right edit clears both and the range-only choice.
  left->setFocus();
  // The point goes to the edit that has the focus, hence setFocus before it and
  // FocusNextBaselineEdit before the second. The arguments start with x and y: y 10 appears as
  // 10.0.
  view.dialog->SetBaselinePoint(2.0, 10.0, 1);
  view.dialog->FocusNextBaselineEdit();
  view.dialog->SetBaselinePoint(4.0, 12.0, 1);
  EXPECT_EQ(shown(), "10.0 12.0 on checked");
  // Clearing resets both edits to 0 and leaves the range-only box disabled and unchecked.
  type(right, Qt::Key_Delete, false, "0 0 off");
  // Cleared, the points are asked for again.
  type(right, Qt::Key_7, true, "0 0 off");
  // Picked left only: a digit clears it.
  view.dialog->SetBaselinePoint(3.0, 8.0, 2);
  // The refused key before this put the focus back in the left edit, so the point with y 8 landed
  // there and the digit may clear it.
  type(left, Qt::Key_1, false, "0 0 off");
  QTest::keyClick(&w, Qt::Key_Escape);
  Pump();
  EXPECT_EQ(view.codes(), (std::vector<WPARAM>{2}));
}

// Opens the modeless tools in turn, checks their first state, and ends most of them through OK,
// Cancel or closing the window to see which code the owner gets.
TEST(ToolWindowsTest, ModelessToolsOpenMoveValuesAndAreClosedByTheirOwner) {
  {
    // Declared before the view because the dialog writes into it on OK and the test reads it after
    // the dialog is gone.
    CExMassSettings settings;
    settings.from[0] = 500.5f;
    OwningView<CExtractedIonDlg, CExtractedRangesWnd> view(WM_USER + 0x3A, &settings);
    ASSERT_TRUE(view.dialog->Create(view.handle()));
    DialogWindow& w = *view.window;
    EXPECT_EQ(w.windowTitle(), "Extracted Ion Chromatogram");
    EXPECT_EQ(Control<QComboBox>(w, 1298)->count(), 3);
    EXPECT_EQ(Control<QLabel>(w, 1073)->text(), QString::fromUtf8("Window (\u00b1 m/z)"));
    EXPECT_EQ(Control<QLineEdit>(w, 1070)->text(), "500.5");
    // A value picked in the graph goes to the focused edit. Field 1080 is the start of the third
    // range, as settings.from[2] shows at the end.
    Control<QLineEdit>(w, 1080)->setFocus();
    Pump();
    view.dialog->SetRangeFromGraph(321.0, 0, 0);
    // A picked mass is written with five decimals.
    EXPECT_EQ(Control<QLineEdit>(w, 1080)->text(), "321.00000");
    Control<QPushButton>(w, IDOK)->click();
    Pump();
    EXPECT_EQ(view.codes(), (std::vector<WPARAM>{1}));
    // The OK code made the view destroy the pair, so w is dead from here on and the settings are
    // what is left to check.
    EXPECT_EQ(view.dialog, nullptr);
    EXPECT_EQ(settings.from[2], 321.0f);
  }
  {
    // The same window class serves this dialog too; title and list length come from the dialog it
    // is attached to.
    OwningView<CExtractedAbsorbanceDlg, CExtractedRangesWnd> view(WM_USER + 0x4F, nullptr);
    ASSERT_TRUE(view.dialog->Create(view.handle()));
    EXPECT_EQ(view.window->windowTitle(), "Extracted Absorbance Chromatogram");
    EXPECT_EQ(Control<QComboBox>(*view.window, 1323)->count(), 2);
    // Closing the window from outside reports 2, the same code as Cancel.
    view.window->close();
    Pump();
    EXPECT_EQ(view.codes(), (std::vector<WPARAM>{2}));
  }
  {
    OwningView<CSmoothingDlg, CSmoothingWnd> view(CSmoothingDlg::kMessage);
    view.dialog->m_width = 11;
    ASSERT_TRUE(view.dialog->Create(view.handle()));
    DialogWindow& w = *view.window;
    // The arrows step from the width last exchanged (11), not from text typed since.
    Control<QLineEdit>(w, CSmoothingDlg::IDC_WIDTH)->setText("51");
    Control<SpinArrows>(w, CSmoothingDlg::IDC_SPIN)->step(1);
    // One step is worth two: the stored width 11 becomes 13, and the typed 51 is overwritten.
    EXPECT_EQ(Control<QLineEdit>(w, CSmoothingDlg::IDC_WIDTH)->text(), "13");
    Control<QPushButton>(w, IDOK)->click();
    Pump();
    EXPECT_EQ(view.codes(), (std::vector<WPARAM>{1}));
  }
  {
    OwningView<CNoiseFilterDlg, CNoiseFilterWnd> view(CNoiseFilterDlg::kMessage);
    view.dialog->m_chromatogramOwner = true;
    ASSERT_TRUE(view.dialog->Create(view.handle()));
    DialogWindow& w = *view.window;
    auto* list = Control<QComboBox>(w, CNoiseFilterDlg::IDC_METHOD);
    EXPECT_EQ(list->count(), 3);
    EXPECT_EQ(list->currentText(), "Gaussian Smooth");
    // isHidden looks at the control's own state, so the answer does not depend on the window being
    // on screen.
    EXPECT_FALSE(Control<QLineEdit>(w, CNoiseFilterDlg::IDC_WIDTH)->isHidden());
    EXPECT_TRUE(Control<QLineEdit>(w, CNoiseFilterDlg::IDC_STDEV)->isHidden());
    Control<QPushButton>(w, IDCANCEL)->click();
    Pump();
    EXPECT_EQ(view.codes(), (std::vector<WPARAM>{2}));
  }
  {
    OwningView<CAdvBaselineDlg, CAdvBaselineWnd> view(CAdvBaselineDlg::kMessage);
    ASSERT_TRUE(view.dialog->Create(view.handle()));
    EXPECT_EQ(Control<QLineEdit>(*view.window, CAdvBaselineDlg::IDC_FLEXIBILITY)->text(), "0.5");
    view.window->close();
    Pump();
    // This tool reports 115 rather than 2 when its window is closed, which is why the view treats
    // 115 as a closing code.
    EXPECT_EQ(view.codes(), (std::vector<WPARAM>{115}));
  }
  {
    OwningView<CTruncateSpectrumDlg, CTruncateSpectrumWnd> view(CTruncateSpectrumDlg::kMessage);
    ASSERT_TRUE(view.dialog->Create(view.handle()));
    // Fills the range the way a selection in the graph would, before OK is clicked.
    view.dialog->SetRange(10, 20, 1);
    Control<QPushButton>(*view.window, IDOK)->click();
    Pump();
    EXPECT_EQ(view.codes(), (std::vector<WPARAM>{1}));
  }
  {
    OwningView<CChroEventFilterDlg, CChroEventFilterWnd> view(CChroEventFilterDlg::kMessage);
    // One bit is set, and it enables box 1126, Event Tag 2; box 1124 stays disabled. The mask has
    // to be in place before Create.
    view.dialog->m_availableMask = 0x02000000;
    ASSERT_TRUE(view.dialog->Create(view.handle()));
    DialogWindow& w = *view.window;
    EXPECT_EQ(Control<QCheckBox>(w, 1126)->text(), "Event Tag 2");
    EXPECT_TRUE(Control<QCheckBox>(w, 1126)->isEnabled());
    EXPECT_FALSE(Control<QCheckBox>(w, 1124)->isEnabled());
    Control<QCheckBox>(w, 1126)->click();
    Control<QPushButton>(w, IDOK)->click();
    Pump();
    EXPECT_EQ(view.codes(), (std::vector<WPARAM>{1}));
  }
  {
    OwningView<CUVTraceOffsetDlg, CUVTraceOffsetWnd> view(CUVTraceOffsetDlg::kMessage);
    ASSERT_TRUE(view.dialog->Create(view.handle()));
    DialogWindow& w = *view.window;
    // The picked time is meant for this field, so it gets the focus before the value arrives.
    Control<QLineEdit>(w, CUVTraceOffsetDlg::IDC_ALIGN_TIME)->setFocus();
    w.activateWindow();
    Pump();
    view.dialog->SetPickedTime(1.5);
    Control<QPushButton>(w, CUVTraceOffsetDlg::IDC_RESET)->click();
    Pump();
    // The picked time posts nothing by itself; Reset is the one code recorded.
    EXPECT_EQ(view.codes(), (std::vector<WPARAM>{1166}));
    EXPECT_NE(view.dialog, nullptr);  // this view leaves Reset's dialog open
  }
}

// Apply, set-up and filter requests must reach the owner while the window stays open; only OK or
// Escape ends it.
TEST(ToolWindowsTest, PeakLabelAndFilterWindowsReportWithoutClosing) {
  {
    OwningView<CSpecPeakLabelDlg, CSpecPeakLabelWnd> view(CSpecPeakLabelDlg::kMessage);
    // These are set before Create so that the dialog opens enabled, with the reference mass field
    // usable and orientation 2 showing as 45 Degree.
    view.dialog->m_enable = 1;
    view.dialog->m_labelType = 1;
    view.dialog->m_orientation = 2;
    ASSERT_TRUE(view.dialog->Create(view.handle()));
    DialogWindow& w = *view.window;
    EXPECT_EQ(Control<QComboBox>(w, 1322)->currentText(), "45 Degree");
    EXPECT_TRUE(Control<QLineEdit>(w, CSpecPeakLabelDlg::IDC_REFERENCE_MASS)->isEnabled());
    view.dialog->SetReferencePeakMass(1234.5678, 2);
    Control<QPushButton>(w, CSpecPeakLabelDlg::IDC_APPLY)->click();
    Control<QPushButton>(w, CSpecPeakLabelDlg::IDC_USER_LABEL_SETUP)->click();
    // Sent by id straight to the dialog instead of through a control.
    view.dialog->Command(CSpecPeakLabelDlg::ID_PEAK_LIST_FILTER);
    Control<QCheckBox>(w, CSpecPeakLabelDlg::IDC_ENABLE)->click();
    EXPECT_FALSE(Control<QLineEdit>(w, CSpecPeakLabelDlg::IDC_REFERENCE_MASS)->isEnabled());
    Pump();
    // The codes follow the order of the actions: Apply, user label set-up, filter. Clicking the
    // enable box in between posts nothing.
    EXPECT_EQ(view.codes(), (std::vector<WPARAM>{119, 1160, 5148}));
    // 1234.5678 was given with two decimals, so it is rounded to 1234.57, and the dialog keeps it
    // with a minus sign.
    EXPECT_EQ(view.dialog->m_referenceMass, -1234.57);
    Control<QPushButton>(w, IDOK)->click();
    Pump();
    EXPECT_EQ(view.dialog, nullptr);
  }
  {
    OwningView<CChroPeakLabelDlg, CChroPeakLabelWnd> view(CChroPeakLabelDlg::kMessage);
    view.dialog->m_enable = 1;
    ASSERT_TRUE(view.dialog->Create(view.handle()));
    EXPECT_FALSE(Control<QCheckBox>(*view.window, CChroPeakLabelDlg::IDC_VIAL_NUMBER)->isEnabled());
    EXPECT_EQ(Control<QComboBox>(*view.window, 1322)->itemText(1), "Vertical");
    QTest::keyClick(view.window.get(), Qt::Key_Escape);
    Pump();
    // Escape arrives as 2, after which the view closes the dialog.
    EXPECT_EQ(view.codes(), (std::vector<WPARAM>{2}));
  }
  {
    OwningView<CPeakListFilterDlg, CPeakListFilterWnd> view(CPeakListFilterDlg::kMessage);
    ASSERT_TRUE(view.dialog->Create(view.handle()));
    DialogWindow& w = *view.window;
    EXPECT_FALSE(Control<QCheckBox>(w, CPeakListFilterDlg::IDC_CHARGE_CHECK)->isEnabled());
    EXPECT_TRUE(Control<QCheckBox>(w, CPeakListFilterDlg::IDC_INTENSITY_CHECK)->isHidden());
    // The charge box is disabled until the filter itself is enabled, so the order of these two
    // clicks matters.
    Control<QCheckBox>(w, CPeakListFilterDlg::IDC_ENABLE)->click();
    Control<QCheckBox>(w, CPeakListFilterDlg::IDC_CHARGE_CHECK)->click();
    Control<QLineEdit>(w, CPeakListFilterDlg::IDC_CHARGE)->setText("4");
    Control<QPushButton>(w, CPeakListFilterDlg::IDC_APPLY)->click();
    Pump();
    EXPECT_EQ(view.codes(), (std::vector<WPARAM>{12321}));
    // Apply has already moved the typed charge into the member, and the dialog is still there to
    // be read.
    EXPECT_EQ(view.dialog->m_charge, 4);
    EXPECT_EQ(view.dialog->m_enable, 1);
  }
}

TEST(ToolWindowsTest, RangeListsEditInPlaceAndTakeOnlyDigitsAndColons) {
  OwningView<CAddSubtractSpectraDlg, CAddSubtractSpectraWnd> view(CAddSubtractSpectraDlg::kMessage);
  // The dialog asks the view for the number of spectra through this callback; the ranges accepted
  // below lie within 20.
  view.dialog->m_spectrumCount = [] { return 20; };
  view.dialog->m_mode = 1;
  ASSERT_TRUE(view.dialog->Create(view.handle()));
  DialogWindow& w = *view.window;
  auto* add = Control<QListWidget>(w, CAddSubtractSpectraDlg::IDC_ADD_LIST);
  auto* subtract = Control<QListWidget>(w, CAddSubtractSpectraDlg::IDC_SUBTRACT_LIST);
  ASSERT_EQ(add->count(), 1);  // the row a new entry is typed into
  // Typing needs a focused list in an active window.
  w.activateWindow();
  add->setFocus();
  add->setCurrentRow(0);
  QTest::keyClick(add, Qt::Key_A);  // dropped: no edit starts
  EXPECT_EQ(add->findChild<QLineEdit*>(), nullptr);
  QTest::keyClick(add, Qt::Key_1);  // typing starts the edit
  Pump();
  auto* editor = add->findChild<QLineEdit*>();
  ASSERT_NE(editor, nullptr);
  QTest::keyClicks(editor, "a-2:3");  // the letter and the minus are dropped
  // The 1 that opened the editor is its first character; of the keys typed after it 2, the colon
  // and 3 are kept, giving 12:3.
  EXPECT_EQ(editor->text(), "12:3");
  editor->insert("x4y");  // pasted text keeps only digits and ':'
  // Raises the signal by hand with the full text. After 12:3 the insert added x4y, and 12:34 is
  // what may remain.
  emit editor->textEdited(editor->text());
  EXPECT_EQ(editor->text(), "12:34");
  editor->setText("2:5");
  QTest::keyClick(editor, Qt::Key_Return);
  Pump();
  // Return stores the range and the list adds a new empty row, so one entry makes a count of 2.
  ASSERT_EQ(add->count(), 2);
  EXPECT_EQ(add->item(0)->text(), "2:5");
  EXPECT_EQ(add->item(1)->text(), "");

  // AppendRange adds to the list that has the focus, so the subtract list is focused first.
  subtract->setFocus();
  Pump();
  view.dialog->AppendRange("7");
  view.dialog->AppendRange("9:11");
  // Two ranges and the empty row for the next entry.
  ASSERT_EQ(subtract->count(), 3);
  subtract->setCurrentRow(0);
  // Removes the 7 in the current row; 9:11 moves up to the top and the empty row stays, leaving 2.
  QTest::keyClick(subtract, Qt::Key_Delete);
  EXPECT_EQ(subtract->item(0)->text(), "9:11");
  EXPECT_EQ(subtract->count(), 2);

  Control<QPushButton>(w, IDOK)->click();
  Pump();
  EXPECT_EQ(view.codes(), (std::vector<WPARAM>{1}));
}

// As a person uses the two lists: one click in the second list and typing fill it; Tab after typing in the first
// list keeps the row and moves on, with no new row opened there.
TEST(ToolWindowsTest, AClickInEitherRangeListStartsTypingAndTabMovesOn) {
  OwningView<CAddSubtractSpectraDlg, CAddSubtractSpectraWnd> view(CAddSubtractSpectraDlg::kMessage);
  view.dialog->m_spectrumCount = [] { return 20; };
  ASSERT_TRUE(view.dialog->Create(view.handle()));
  DialogWindow& w = *view.window;
  // Tall enough to leave free space below the rows, which the clicks further down aim at.
  w.resize(400, 500);
  w.activateWindow();
  Pump();
  auto* add = Control<QListWidget>(w, CAddSubtractSpectraDlg::IDC_ADD_LIST);
  auto* subtract = Control<QListWidget>(w, CAddSubtractSpectraDlg::IDC_SUBTRACT_LIST);
  // Finds the editor in use. Invisible ones are passed over, because a finished editor may still
  // be a child of the list.
  const auto editing = [](QListWidget* list) -> QLineEdit* {
    for (QLineEdit* e : list->findChildren<QLineEdit*>())
      if (e->isVisible()) return e;
    return nullptr;
  };
  // Ten pixels above the lower edge of the viewport, away from the one empty row at the top.
  const QPoint belowTheRows(20, subtract->viewport()->height() - 10);
  QTest::mouseClick(subtract->viewport(), Qt::LeftButton, {}, belowTheRows);
  Pump();
  QLineEdit* editor = editing(subtract);
  ASSERT_NE(editor, nullptr) << "one click starts typing";
  QTest::keyClicks(editor, "4:6");
  QTest::keyClick(editor, Qt::Key_Return);
  Pump();
  // The stored 4:6 and the fresh empty row.
  ASSERT_EQ(subtract->count(), 2);
  EXPECT_EQ(subtract->item(0)->text(), "4:6");

  QTest::mouseClick(add->viewport(), Qt::LeftButton, {}, QPoint(20, add->viewport()->height() - 10));
  Pump();
  editor = editing(add);
  ASSERT_NE(editor, nullptr);
  QTest::keyClicks(editor, "1:3");
  // Tab, unlike Return, must commit the text without opening an editor in the new row, and then
  // pass the focus on.
  QTest::keyClick(editor, Qt::Key_Tab);
  Pump();
  EXPECT_EQ(add->item(0)->text(), "1:3");
  EXPECT_EQ(add->count(), 2) << "the row typed and the empty one";
  EXPECT_EQ(editing(add), nullptr) << "no row of the first list is being edited";
  ASSERT_TRUE(subtract->hasFocus()) << "Tab moved on to the second list";
  // The key goes to the list, not to an editor: it opens the empty row at the end, so 4:6 above it
  // is not overwritten.
  QTest::keyClicks(subtract, "8");  // typing there adds an entry, over none of its own
  editor = editing(subtract);
  ASSERT_NE(editor, nullptr);
  QTest::keyClick(editor, Qt::Key_Return);
  Pump();
  // 4:6, 8 and the empty row.
  ASSERT_EQ(subtract->count(), 3);
  EXPECT_EQ(subtract->item(0)->text(), "4:6");
  EXPECT_EQ(subtract->item(1)->text(), "8");

  Control<QPushButton>(w, IDOK)->click();
  Pump();
  EXPECT_EQ(view.codes(), (std::vector<WPARAM>{1})) << "both lists' ranges are accepted";
}

// Runs two modal dialogs through windows attached beforehand. The handlers given to OnModal click
// OK, without which DoModal would not return.
TEST(ToolWindowsTest, DisplayTraceAndDualArithmeticRunModally) {
  CDisplayTraceDlg display;
  display.m_titles[1] = "TIC";
  display.m_visible[1] = 1;
  display.m_replaceMode = 0;
  // Has to exist before DoModal, and takes its values from the members set above.
  CDisplayTraceWnd displayWindow(display);
  OnModal<CDisplayTraceWnd>([](CDisplayTraceWnd& w) {
    EXPECT_EQ(Control<QCheckBox>(w, 1029)->text(), "TIC");
    Control<QCheckBox>(w, 1292)->click();
    Control<QPushButton>(w, IDOK)->click();
  });
  EXPECT_EQ(display.DoModal(), IDOK);
  // Box 1292 belongs to entry 4, as box 1029 with the title TIC belongs to entry 1.
  EXPECT_EQ(display.m_visible[4], 1);

  CDualTraceArithmeticDlg dual(1);
  dual.m_operation = "Add";
  dual.m_firstTrace = 2;
  dual.m_placement = 0;
  dual.m_toleranceType = 0;
  CDualTraceArithmeticWnd dualWindow(dual);
  OnModal<CDualTraceArithmeticWnd>([](CDualTraceArithmeticWnd& w) {
    auto* ops = Control<QComboBox>(w, CDualTraceArithmeticDlg::IDC_OPERATION);
    EXPECT_EQ(ops->count(), 5);
    EXPECT_EQ(ops->currentText(), "Add");
    EXPECT_TRUE(Control<QCheckBox>(w, 1312)->isHidden());
    // Entry 1 of the five operations is Subtract, the text expected in the member after OK.
    ops->setCurrentIndex(1);
    Control<QPushButton>(w, IDOK)->click();
  });
  EXPECT_EQ(dual.DoModal(), IDOK);
  EXPECT_EQ(dual.m_operation, "Subtract");
}

// Runs the sheet once for each engine through the same steps: load, add a point, apply, save, OK.
// Engine 1 has a second page and a noise window field that can be edited; engine 2 does not.
TEST(ToolWindowsTest, PeakSetupSheetOpensInBothEnginesAndPostsItsButtons) {
  for (int engine : {1, 2}) {
    // The message the sheet posts to its view depends on the engine, so the recording view is made
    // to match.
    RecordingOwner view(engine == 1 ? 0x450 : 0x451);
    auto sheet = std::make_unique<SPLPeakDetectSheet>(engine);
    auto window = std::make_unique<SPLPeakDetectSheetWnd>(*sheet);
    view.onMessage = [&](const Message& m) {
      if (m.wParam == 1 || m.wParam == 2) {
        // Window first: its destructor still writes to the sheet's basic page, so the sheet must
        // be alive at that moment.
        window.reset();
        sheet.reset();
      }
    };
    ASSERT_TRUE(sheet->Create(view.handle()));
    CSPLPeakSettings settings;
    // Added from high to low, as 300, 200 and 100, while the first row is expected to show 100.00:
    // the page sorts by mass and numbers the points after sorting.
    for (int i = 0; i < 3; ++i) settings.resolutionPoints.Add(100.0 * (3 - i), 1000.0 + i);
    settings.deisoFormula = "C6H5NO";
    if (engine == 1)
      sheet->Load(settings);
    else
      sheet->Load(ToolkitPeakSettings{55, 4, settings.resolutionPoints});
    EXPECT_EQ(window->windowTitle(), engine == 1 ? "SPL Peak Detect Setup" : "ZT Peak Detect Setup");
    EXPECT_EQ(window->tabs()->count(), engine == 1 ? 2 : 1);
    DialogWindow* basic = window->pageWindow(&sheet->m_basic);
    ASSERT_NE(basic, nullptr);
    auto* list = Control<ReportList>(*basic, CBasicPeakSetupPage::IDC_LIST);
    ASSERT_EQ(list->topLevelItemCount(), 3);
    EXPECT_EQ(list->topLevelItem(0)->text(1), "100.00");
    EXPECT_EQ(list->topLevelItem(2)->text(0), "Point 3");
    EXPECT_EQ(list->headerItem()->text(0), "Point(s)");
    // Eight average characters wide, or as wide as its title when that needs more.
    EXPECT_EQ(list->columnWidth(0),
              std::max(QFontMetrics(list->font()).averageCharWidth() * 8, list->header()->sectionSizeHint(0)));
    EXPECT_EQ(Control<QPushButton>(*basic, CBasicPeakSetupPage::IDC_NEW)->toolTip(), "New");
    EXPECT_FALSE(Control<QPushButton>(*basic, CBasicPeakSetupPage::IDC_NEW)->icon().isNull());
    EXPECT_TRUE(Control<QPushButton>(*basic, CBasicPeakSetupPage::IDC_DEFAULT)->isHidden());
    EXPECT_EQ(Control<QLineEdit>(*basic, CBasicPeakSetupPage::IDC_NOISE_WINDOW)->isEnabled(), engine == 1);
    // 50 is what a fresh settings object gives for engine 1; 55 was passed in for engine 2.
    EXPECT_EQ(Control<QLineEdit>(*basic, CBasicPeakSetupPage::IDC_CENTROID)->text(), engine == 1 ? "50" : "55");

    // New point through Segment Selection's window.
    OnModal<CSegmentSelectionWnd>([](CSegmentSelectionWnd& w) {
      EXPECT_EQ(w.windowTitle(), "Segment Selection");
      Control<QLineEdit>(w, CSegmentSelectionDlg::IDC_MASS)->setText("150");
      Control<QLineEdit>(w, CSegmentSelectionDlg::IDC_RESOLUTION)->setText("900");
      Control<QPushButton>(w, IDOK)->click();
    });
    Control<QPushButton>(*basic, CBasicPeakSetupPage::IDC_NEW)->click();
    ASSERT_EQ(list->topLevelItemCount(), 4);
    // 150 belongs between 100 and 200, so the new point takes the second row instead of going to
    // the end.
    EXPECT_EQ(list->topLevelItem(1)->text(1), "150.00");
    // Adding the point marks the page as changed, which enables Apply.
    EXPECT_TRUE(window->applyButton()->isEnabled());

    if (engine == 1) {
      window->tabs()->setCurrentIndex(1);
      Pump();
      DialogWindow* advanced = window->pageWindow(&sheet->m_advanced);
      ASSERT_NE(advanced, nullptr);
      auto* formula = Control<QComboBox>(*advanced, CAdvPeakSetupPage::IDC_FORMULA);
      EXPECT_EQ(formula->count(), 4);
      EXPECT_EQ(formula->currentText(), "C6H5NO");
      formula->setCurrentIndex(1);
      // Choosing an entry in code does not emit activated as a user's choice does, so the signal
      // is sent by hand to let the page take the preset.
      emit formula->activated(1);
    }
    window->applyButton()->click();
    Pump();
    EXPECT_EQ(view.codes(), (std::vector<WPARAM>{12321}));
    // The view does nothing on 12321, so the sheet itself disables Apply again, and it stays open
    // for Save.
    EXPECT_FALSE(window->applyButton()->isEnabled());
    CSPLPeakSettings saved;
    sheet->Save(saved);
    if (engine == 1) {
      EXPECT_EQ(saved.deisoFormula, "C38H49N15O24P4");
    }
    // The three loaded points and the one added through Segment Selection.
    EXPECT_EQ(saved.resolutionPoints.GetCount(), 4);

    window->okButton()->click();
    Pump();
    EXPECT_EQ(view.codes(), (std::vector<WPARAM>{12321, 1}));
    // OK posted 1 and the view released both objects, so window, basic and list must not be
    // touched after this.
    EXPECT_EQ(sheet, nullptr);
  }
}

}  // namespace
