/*
 * Drives the calculator windows through their Qt widgets and compares what the widgets show with
 * the logic objects behind them. A window test builds the logic object, wraps it in its window,
 * then runs Create or OnInitDialog, and only afterwards looks controls up by id to type, click or
 * emit signals. The amino acid tests share the global g_AATableInfoList, so they reset the folder
 * and refill the list before opening a dialog. Whatever answers a message box or modal window has
 * to be set up before the action that opens it, because that action does not return until it
 * closes.
 */
#include "data/calculators/AATableInfo.h"
#include "data/calculators/tests/CalculatorTestEnv.h"
#include "data/calculators/ui/IonFragmCalcWnd.h"
#include "data/calculators/ui/IonTableCtrls.h"
#include "data/calculators/ui/UserDefAAsWnd.h"
#include "data/calculators/ui/logic/CalculatorStrings.h"
#include "data/records/ui/QtPrintSurface.h"
#include "platform/ui/DialogHelp.h"
#include "platform/ui/core/StringTable.h"
#include "platform/ui/testing/DesktopInput.h"
#include "platform/ui/testing/ModalScript.h"
#include "platform/ui/testing/ScriptedBoxes.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

using namespace korvane::ui;
using korvane::ui::testing::ScriptedBoxes;
using Calc = CIonFragmCalcDlg;

namespace {

// qobject_cast gives null for a widget of another class, so W must match the control's real type.
template <class W>
W* Control(DialogWindow& window, int id) {
  return qobject_cast<W*>(window.control(id));
}

// setText does not emit textEdited, which Qt keeps for edits by the user, so the signal is emitted
// by hand to reach handlers that listen for typing.
void Type(DialogWindow& window, int id, const char* text) {
  auto* edit = Control<QLineEdit>(window, id);
  // A fatal assertion in a helper leaves only the helper; the calling test runs on.
  ASSERT_NE(edit, nullptr);
  edit->setText(text);
  emit edit->textEdited(edit->text());
}

std::vector<std::string> Column(const QAbstractItemModel* model, int column) {
  std::vector<std::string> out;
  for (int r = 0; r < model->rowCount(); ++r) out.push_back(model->index(r, column).data().toString().toStdString());
  return out;
}

// Settings under which fragmenting also fills the internal table; the sorting test needs its five
// columns and more than three rows. The arguments are positional, so their order matters.
CIonFragmCalcDlgSettings WithInternalFragments() {
  CIonFragmCalcDlgSettings s;
  s.SetOptsDlgData(1, 1, 3, 1.0, 0, 1, 1, 0, 1, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0);
  return s;
}

TEST(CalculatorWindowsTest, TheCalculatorShowsItsTablesAsTheEngineFilledThem) {
  Calc calc({}, nullptr);
  CIonFragmCalcWnd window(calc);
  window.resize(800, 500);
  ASSERT_TRUE(calc.Create());
  EXPECT_EQ(window.windowTitle(), "Ion Fragmentation Calculator");
  EXPECT_EQ(Control<QComboBox>(window, Calc::IDC_CTERM)->itemText(1), "Amide");
  EXPECT_EQ(Control<QComboBox>(window, Calc::IDC_MASS)->currentIndex(), 1);
  EXPECT_FALSE(Control<QPushButton>(window, Calc::IDC_FRAGMENT)->isEnabled());
  EXPECT_EQ(Control<QPushButton>(window, Calc::IDC_REF_FILE)->text(), "Create &Reference File");

  // The blank layout: a fifth and four fifths of the width.
  CIonsReportListCtrl* ions = window.IonsList();
  CIntrnlFragmListCtrl* internal = window.InternalList();
  EXPECT_EQ(ions->GetNumColumns(), 2);
  EXPECT_EQ(ions->model()->headerData(0, Qt::Horizontal).toString(), "Ions(charge)");
  EXPECT_EQ(internal->model()->headerData(0, Qt::Horizontal).toString(), "Internal sequence");
  EXPECT_EQ(internal->model()->headerData(1, Qt::Horizontal).toString(), "");
  EXPECT_EQ(internal->columnWidth(0), internal->width() / 5);
  // Multiplying before dividing keeps the integer arithmetic meaningful: a width of 403 gives 322
  // here and 80 for the first column.
  EXPECT_EQ(internal->columnWidth(1), internal->width() * 4 / 5);

  Type(window, Calc::IDC_SEQUENCE, "PEPTIDE");
  EXPECT_TRUE(Control<QPushButton>(window, Calc::IDC_FRAGMENT)->isEnabled());
  Control<QPushButton>(window, Calc::IDC_FRAGMENT)->click();
  // The residues of PEPTIDE sum to about 781.3494; water (18.0106) and one hydrogen (1.0078) bring
  // that to 800.3678.
  EXPECT_EQ(Control<QLabel>(window, Calc::IDC_MH_MONO)->text(), "800.367775");
  // One label column and one column for each of the seven residues, which is why header 1 is "P".
  // Each takes an eighth of the width, cut to whole pixels.
  ASSERT_EQ(ions->GetNumColumns(), 8);
  for (int c = 0; c < 8; ++c) EXPECT_EQ(ions->columnWidth(c), static_cast<int>(ions->width() * 0.125));
  EXPECT_EQ(ions->model()->headerData(1, Qt::Horizontal).toString(), "P");
  EXPECT_EQ(ions->model()->rowCount(), calc.IonsTable().GetNumRows());
  EXPECT_EQ(ions->model()->index(0, 3).data().toString().toStdString(), calc.IonsTable().GetCellText(0, 3));
  // The ions table keeps its order; sorting by header click belongs to the internal table.
  EXPECT_FALSE(ions->horizontalHeader()->sectionsClickable());
  EXPECT_TRUE(Control<QPushButton>(window, Calc::IDC_REF_FILE)->isEnabled());

  // Clear has to bring back the blank two-column layout, not just empty the cells, and wipe the
  // computed mass as well.
  Control<QPushButton>(window, Calc::IDC_CLEAR)->click();
  EXPECT_EQ(ions->GetNumColumns(), 2);
  EXPECT_EQ(ions->model()->rowCount(), 0);
  EXPECT_EQ(Control<QLabel>(window, Calc::IDC_MH_MONO)->text(), "");
}

TEST(CalculatorWindowsTest, InternalHeaderClicksSortAscendingThenDescending) {
  const CIonFragmCalcDlgSettings settings = WithInternalFragments();
  Calc calc({}, &settings);
  CIonFragmCalcWnd window(calc);
  window.resize(900, 500);
  ASSERT_TRUE(calc.Create());
  // The reset is called on the class, not on a table, so sort directions do not carry over from
  // earlier clicks and the first click below sorts ascending.
  CIntrnlFragmTableData::InitSortOrderArr();
  Type(window, Calc::IDC_SEQUENCE, "GPEPTIDERK");
  Control<QPushButton>(window, Calc::IDC_FRAGMENT)->click();
  CIntrnlFragmListCtrl* internal = window.InternalList();
  ASSERT_EQ(internal->GetNumColumns(), 5);
  EXPECT_EQ(internal->columnWidth(2), internal->width() / 6);
  EXPECT_EQ(internal->model()->headerData(2, Qt::Horizontal).toString(), "b - NH3 ions");
  ASSERT_GT(internal->model()->rowCount(), 3);
  // The cells are the data's texts; the labels carry their charge.
  EXPECT_EQ(Column(internal->model(), 1)[2], calc.InternalTable().GetCellText(2, 1));
  EXPECT_EQ(Column(internal->model(), 0)[0].back(), ')');

  // The signal is emitted directly, with no mouse on the header. The cells are text, so they are
  // turned into numbers before comparing: as strings "1000.5" would come before "999.5".
  emit internal->horizontalHeader()->sectionClicked(4);
  std::vector<double> masses;
  for (const std::string& cell : Column(internal->model(), 4)) masses.push_back(std::stod(cell));
  EXPECT_TRUE(std::is_sorted(masses.begin(), masses.end()));
  emit internal->horizontalHeader()->sectionClicked(4);
  masses.clear();
  for (const std::string& cell : Column(internal->model(), 4)) masses.push_back(std::stod(cell));
  // Ascending when read from the back means descending from the front.
  EXPECT_TRUE(std::is_sorted(masses.rbegin(), masses.rend()));
  // A column of equal masses would pass both order checks, so the ends must differ too.
  EXPECT_GT(masses.front(), masses.back());
}

TEST(CalculatorWindowsTest, PrintingToAFileMakesAPdf) {
  const CIonFragmCalcDlgSettings settings = WithInternalFragments();
  Calc calc({}, &settings);
  CIonFragmCalcWnd window(calc);
  ASSERT_TRUE(calc.Create());
  Type(window, Calc::IDC_SEQUENCE, "PEPTIDEPEPTIDEPEPTIDE");
  Control<QPushButton>(window, Calc::IDC_FRAGMENT)->click();
  QTemporaryDir dir;
  const std::string path = dir.filePath("calc.pdf").toStdString();
  // Replacing the hook supplies a surface that writes to `path`. The lambda captures by reference,
  // so `path` and the temporary folder must outlive the click.
  calc.m_choosePrinter = [&]() -> std::unique_ptr<VXPrintSurface> {
    return QtPrintSurface::Choose("Korvane: Ion Fragm Calc", nullptr, path);
  };
  Control<QPushButton>(window, Calc::IDC_PRINT)->click();
  // The file is read straight after the click, so the print job must be complete by the time the
  // handler returns. Only the PDF signature is checked, not the pages.
  std::ifstream in(path, std::ios::binary);
  std::stringstream bytes;
  bytes << in.rdbuf();
  EXPECT_EQ(bytes.str().substr(0, 5), "%PDF-");
}

TEST(CalculatorWindowsTest, OptionsWindowMovesTheValuesAndFollowsTheEnablingRule) {
  CIonFragmCalcDlgSettings settings;
  CFragmentationOptionsDlg options(settings);
  CFragmentationOptionsWnd window(options);
  options.OnInitDialog();
  EXPECT_EQ(window.windowTitle(), "Options");
  EXPECT_TRUE(Control<QCheckBox>(window, CFragmentationOptionsDlg::IDC_A)->isChecked());
  EXPECT_FALSE(Control<QCheckBox>(window, CFragmentationOptionsDlg::IDC_C)->isChecked());
  EXPECT_EQ(Control<QLineEdit>(window, CFragmentationOptionsDlg::IDC_TOLERANCE)->text(), "1");
  auto* setMax = Control<QCheckBox>(window, CFragmentationOptionsDlg::IDC_MAX_CHARGE_SET);
  auto* maxEdit = Control<QLineEdit>(window, CFragmentationOptionsDlg::IDC_MAX_CHARGE);
  EXPECT_FALSE(setMax->isEnabled());
  // The controls unlock in a chain: multiple charges enable the "set maximum" box, and ticking
  // that box enables the edit for the maximum.
  Control<QCheckBox>(window, CFragmentationOptionsDlg::IDC_MULTI_CHARGE)->click();
  EXPECT_TRUE(setMax->isEnabled());
  EXPECT_FALSE(maxEdit->isEnabled());
  setMax->click();
  EXPECT_TRUE(maxEdit->isEnabled());
  maxEdit->setText("4");
  // OnOK carries the edit's text "4" into `settings` as the number 4, and the ticked box as 1.
  options.OnOK();
  EXPECT_EQ(options.endCode(), IDOK);
  EXPECT_EQ(settings.GetMaxMultiCharge(), 4);
  EXPECT_EQ(settings.IsMaxMultiChargeSet(), 1);
}

TEST(CalculatorWindowsTest, UserAminoAcidsFollowTheTypedNameAndCheckAFormulaTabLeaves) {
  calctest::ResetFolder();
  g_AATableInfoList.DeleteAll();
  CIonFragmCalcServices::InitAATableInfoList();
  CUserDefAAsDlg dialog;
  CUserDefAAsWnd window(dialog);
  dialog.OnInitDialog();
  EXPECT_EQ(window.windowTitle(), "User-defined Amino Acids");
  EXPECT_EQ(window.NameList()->count(), g_AATableInfoList.GetListSize());
  // The name is matched without regard to case: "GLY" selects the row of the amino acid with
  // symbol G.
  Type(window, CUserDefAAsDlg::IDC_NAME, "GLY");
  EXPECT_EQ(window.NameList()->currentRow(), 7);
  EXPECT_EQ(Control<QLineEdit>(window, CUserDefAAsDlg::IDC_SYMBOL)->text(), "G");
  EXPECT_FALSE(Control<QPushButton>(window, CUserDefAAsDlg::IDC_UPDATE)->isEnabled());
  window.NameList()->setCurrentRow(1);
  // setCurrentRow does not emit itemClicked, so the click is signalled separately; the fields then
  // follow the row.
  emit window.NameList()->itemClicked(window.NameList()->item(1));
  EXPECT_EQ(Control<QLineEdit>(window, CUserDefAAsDlg::IDC_NAME)->text(), "Arg");
  EXPECT_EQ(Control<QLineEdit>(window, CUserDefAAsDlg::IDC_SYMBOL)->text(), "R");

  // A name that is not in the list turns Add on.
  Type(window, CUserDefAAsDlg::IDC_NAME, "Xaa");
  EXPECT_TRUE(Control<QPushButton>(window, CUserDefAAsDlg::IDC_ADD)->isEnabled());
  auto* formula = Control<QLineEdit>(window, CUserDefAAsDlg::IDC_AA_FORMULA);
  // The formula is checked when focus leaves it, and real focus changes need a shown, active
  // window.
  dialog.ShowWindow(true);
  window.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
  QTest::mouseClick(formula, Qt::LeftButton, {}, formula->rect().center());
  QTest::keyClicks(formula, "Qx");
  {
    // Tab leaves the formula: its message, and the focus back in it to mend it.
    ScriptedBoxes boxes;
    // The expected text is queued before the Tab because the box opens inside keyClick. A pending
    // count of zero then proves that it was shown.
    boxes.expect("The typed in amino acid formula is not a valid chemical formula. Please re-enter.");
    QTest::keyClick(formula, Qt::Key_Tab);
    EXPECT_EQ(boxes.pending(), 0u);
  }
  EXPECT_EQ(dialog.controls().focusId(), CUserDefAAsDlg::IDC_AA_FORMULA);
  // Selecting everything makes the next keys replace "Qx" instead of adding to it.
  QTest::keyClick(formula, Qt::Key_A, Qt::ControlModifier);
  QTest::keyClicks(formula, "C3H5NO");
  QTest::keyClick(formula, Qt::Key_Tab);  // a formula that weighs: its masses, no message
  // C3H5NO weighs 3 * 12 + 5 * 1.007825 + 14.003074 + 15.994915 = 71.037114; the first seven
  // characters are compared.
  EXPECT_EQ(Control<QLineEdit>(window, CUserDefAAsDlg::IDC_AA_MONO)->text().left(7), "71.0371");
  dialog.ShowWindow(false);
}

// A formula that does not weigh, then a press on Add under a person's mouse with a real box: the one message, the
// focus back in the formula to mend it, Add neither run nor left pressed; the table is as it was.
TEST(CalculatorWindowsTest, UserAminoAcidsRefuseABadFormulaOnceWhenAddIsPressed) {
  using korvane::ui::testing::PressOn;
  using korvane::ui::testing::ReleaseOn;
  calctest::ResetFolder();
  g_AATableInfoList.DeleteAll();
  CIonFragmCalcServices::InitAATableInfoList();
  // Taken before the dialog opens, to show at the end that Add stored nothing.
  const int rows = g_AATableInfoList.GetListSize();
  CUserDefAAsDlg dialog;
  CUserDefAAsWnd window(dialog);
  dialog.OnInitDialog();
  dialog.ShowWindow(true);
  window.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
  auto* name = Control<QLineEdit>(window, CUserDefAAsDlg::IDC_NAME);
  auto* formula = Control<QLineEdit>(window, CUserDefAAsDlg::IDC_AA_FORMULA);
  auto* add = Control<QPushButton>(window, CUserDefAAsDlg::IDC_ADD);
  PressOn(name);
  ReleaseOn(name);
  QTest::keyClicks(name, "Xaa");
  PressOn(formula);
  ReleaseOn(formula);
  QTest::keyClicks(formula, "Qx");
  ASSERT_TRUE(add->isEnabled());

  korvane::ui::testing::PersonAtBoxes person;
  bool released = false;
  // The box opens while PressOn is still running, so the mouse button is let go from within the
  // box, as a person would do it.
  person.whileShown = [&] {
    ReleaseOn(add);
    released = true;
  };
  PressOn(add);
  // When no box appeared the callback never ran; releasing here keeps the press and release
  // paired.
  if (!released) ReleaseOn(add);
  // Lets queued events run first, so that a late second message or focus change would show up in
  // the checks below.
  QApplication::processEvents();
  // Comparing the whole vector also fails on a repeated message.
  EXPECT_EQ(person.texts(), std::vector<std::string>{
                                "The typed in amino acid formula is not a valid chemical formula. Please re-enter."});
  EXPECT_FALSE(add->isDown());
  EXPECT_EQ(window.focusWidget(), formula);
  EXPECT_EQ(g_AATableInfoList.GetListSize(), rows);
  dialog.ShowWindow(false);
}

// Without a help file, User-defined Amino Acids opened from the calculator's button shows its Help button, which
// carries the framework's help command, disabled.
TEST(CalculatorWindowsTest, UserAminoAcidsShowHelpDisabledWithoutAHelpFile) {
  calctest::ResetFolder();
  g_AATableInfoList.DeleteAll();
  CIonFragmCalcServices::InitAATableInfoList();
  // Must be set before the window opens. The hook is global, so it is put back to null after the
  // click and later tests do not inherit it.
  SetHelpAvailable([] { return false; });
  Calc calc({}, nullptr);
  CIonFragmCalcWnd window(calc);
  ASSERT_TRUE(calc.Create());
  QString text;
  // The starting values are the failing ones: if the window never opens or has no Help button, the
  // expectations below fail.
  bool shown = false, enabled = true;
  // Registered before the click, since the click runs the modal window to its end.
  korvane::ui::testing::OnModal<CUserDefAAsWnd>([&](CUserDefAAsWnd& aas) {
    shown = true;
    if (auto* help = Control<QPushButton>(aas, CUserDefAAsDlg::IDC_HELP_BUTTON)) {
      text = help->text();
      enabled = help->isEnabled();
    }
    // Cancelling ends the modal loop; until then the click on the calculator's button does not
    // return.
    Control<QPushButton>(aas, IDCANCEL)->click();
  });
  Control<QPushButton>(window, Calc::IDC_USER_AAS)->click();
  SetHelpAvailable(nullptr);
  EXPECT_TRUE(shown);
  EXPECT_EQ(text.toStdString(), "&Help");
  EXPECT_FALSE(enabled);
}

TEST(CalculatorWindowsTest, TheTextsAreRegisteredOnce) {
  EXPECT_TRUE(vxcalc::RegisterCalculatorStrings());
  // Registering the same text under the same id again is no conflict, so a repeated call still
  // succeeds.
  EXPECT_TRUE(vxcalc::RegisterCalculatorStrings());
  EXPECT_EQ(LoadString(26175), "Illegal Sequence");
  EXPECT_EQ(LoadString(26403), "Operation failed: masses cannot be computed.");
}

}  // namespace
