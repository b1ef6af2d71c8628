/*
 * Drives the elemental, isotope, deconvolution and peak modeling windows as a user would and
 * checks what reaches their dialogs and the owning view. The View template makes the dialog first,
 * then Open attaches the window and creates the dialog, so a test sets starting values between the
 * two. Controls are found by id, clicked or typed into, and Pump runs before the codes the view
 * has recorded are compared. Modal sub-dialogs are answered by a handler given to OnModal
 * beforehand.
 */
#include "app/processing/logic/tests/RecordingOwner.h"
#include "app/processing/ui/ElemToolWindows.h"
#include "app/processing/ui/tests/WindowTestUtil.h"
#include "deconvolution/KPXToolsLoader.h"
#include "platform/ui/testing/ScriptedBoxes.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QTreeWidget>
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>

using namespace korvane::ui;
using korvane::ui::testing::ScriptedBoxes;
using proctest::Control;
using proctest::OnModal;
using proctest::Pump;
using proctest::RecordingOwner;

namespace {

// A view owning one tool and its window; it destroys both on the tool's OK or close code.
template <class Dlg, class Wnd>
struct View : RecordingOwner {
  // The window is built on a reference to the dialog, so the dialog has to be made first and
  // released last.
  std::unique_ptr<Dlg> dialog;
  std::unique_ptr<Wnd> window;
  template <class... Args>
  explicit View(UINT message, Args&&... args) : RecordingOwner(message) {
    // Makes the dialog alone; the window waits for Open, which leaves room to set the dialog's
    // members first.
    dialog = std::make_unique<Dlg>(std::forward<Args>(args)...);
  }
  template <class... Extra>
  void Open(Extra&&... extra) {
    // Extra arguments go to the window's constructor after the dialog, as the peak modeling test
    // does with its model control.
    window = std::make_unique<Wnd>(*dialog, std::forward<Extra>(extra)...);
    onMessage = [this](const Message& m) {
      // Code 2 ends the tool. Code 1 leaves dialog and window alive, which is why tests can go on
      // reading both after OK.
      if (m.wParam == 2) Close();
    };
    // A failed assertion here returns from Open, not from the test that called it.
    ASSERT_TRUE(dialog->Create(handle()));
  }
  ~View() override { Close(); }
  void Close() {
    // A second call finds no dialog and does nothing, so the destructor may follow a close that
    // the view has already made on code 2.
    if (!dialog) return;
    // The order matters: the dialog is destroyed first, then the window that refers to it is
    // released, and the dialog object goes last.
    dialog->DestroyWindow();
    window.reset();
    dialog.reset();
  }
};

TEST(ElemToolWindowsTest, CompositionCalculatorAndItsSubDialogsMoveTheirValues) {
  // The tool and its sub-dialogs write into this object, so it is declared before the view and
  // outlives it.
  CElemCompSettings settings;
  settings.maxResult = 40;
  settings.elementLimit = {{"C", 0, 30}};
  View<CElemCompCalcDlg, CElemCompCalcWnd> view(CElemCompCalcDlg::kMessage, settings, nullptr);
  view.Open();
  using D = CElemCompCalcDlg;
  DialogWindow& w = *view.window;
  // Set after Open because the runner takes the window as the parent of the sub-dialogs.
  view.dialog->m_runner = ElemToolRunner(&w);
  EXPECT_EQ(w.windowTitle(), "Elemental Composition Calculator");
  EXPECT_EQ(Control<QComboBox>(w, D::IDC_RESULT_TYPE)->count(), 5);
  EXPECT_EQ(Control<QLineEdit>(w, D::IDC_MAX_RESULTS)->text(), "40");
  EXPECT_EQ(Control<QPushButton>(w, D::IDC_LIMITS)->text(), "Element Limits...");
  // Nothing is being calculated yet; the same button is expected to be enabled once OK has been
  // clicked.
  EXPECT_FALSE(Control<QPushButton>(w, D::IDC_CANCEL_CALC)->isEnabled());
  view.dialog->AddTargetMass(445.12345, 2);
  EXPECT_EQ(Control<QTreeWidget>(w, D::IDC_TARGETS)->topLevelItem(0)->text(1), "2");

  // The limits dialog in its window: OK rewrites the list.
  OnModal<CElementLimitWnd>([](CElementLimitWnd& limits) {
    EXPECT_EQ(limits.windowTitle(), "Element Limits");
    auto* list = Control<QTreeWidget>(limits, CElementLimitDlg::IDC_LIST);
    EXPECT_EQ(list->headerItem()->text(0), "Elements");
    // Column 2 is the upper limit: the row C, 0, 30 becomes C, 0, 25.
    list->topLevelItem(0)->setText(2, "25");
    Control<QPushButton>(limits, IDOK)->click();
  });
  Control<QPushButton>(w, D::IDC_LIMITS)->click();
  // Already changed before the tool's own OK, so the limits dialog's OK is what writes the list.
  EXPECT_EQ(settings.elementLimit, (ElemLimitList{{"C", 0, 25}}));

  OnModal<CElemCompParamsWnd>([](CElemCompParamsWnd& params) {
    EXPECT_EQ(params.windowTitle(), "Elemental Composition Calculation Parameters");
    Control<QLineEdit>(params, CElemCompParamsDlg::IDC_DBE_MAX)->setText("12");
    Control<QPushButton>(params, IDOK)->click();
  });
  Control<QPushButton>(w, D::IDC_MORE)->click();
  Control<QPushButton>(w, IDOK)->click();
  Pump();
  EXPECT_EQ(view.codes(), (std::vector<WPARAM>{1}));
  EXPECT_EQ(settings.dbeMax, 12.0f);
  // The list carries the mass alone; the charge 2 given with it is not part of this field.
  EXPECT_EQ(settings.targetMasses, (std::vector<double>{445.12345}));
  EXPECT_TRUE(Control<QPushButton>(w, D::IDC_CANCEL_CALC)->isEnabled());
  // Escape posts 2, on which the view destroys the pair, so w must not be used after the next
  // Pump. The codes stay readable because they belong to the view.
  QTest::keyClick(&w, Qt::Key_Escape);
  Pump();
  EXPECT_EQ(view.codes(), (std::vector<WPARAM>{1, 2}));
}

// A double click on a target row opens Element Target Mass; the m/z typed there and its OK rewrite the row.
TEST(ElemToolWindowsTest, ADoubleClickedTargetRowTakesTheMassTypedInItsDialog) {
  CElemCompSettings settings;
  View<CElemCompCalcDlg, CElemCompCalcWnd> view(CElemCompCalcDlg::kMessage, settings, nullptr);
  view.Open();
  DialogWindow& w = *view.window;
  view.dialog->m_runner = ElemToolRunner(&w);
  view.dialog->AddTargetMass(445.12345, 2);
  auto* targets = Control<QTreeWidget>(w, CElemCompCalcDlg::IDC_TARGETS);
  ASSERT_EQ(targets->topLevelItemCount(), 1);
  // The clicks below go to the native window rather than to the list, so the row's centre is
  // converted from viewport to window coordinates.
  const QPoint at = targets->viewport()->mapTo(&w, targets->visualItemRect(targets->topLevelItem(0)).center());
  QTest::mouseClick(w.windowHandle(), Qt::LeftButton, Qt::NoModifier, at);
  // Without this flag the test could miss a dialog that never opened, because the checks in the
  // handler would not run at all.
  bool opened = false;
  OnModal<CElemTargetMassWnd>([&opened](CElemTargetMassWnd& mass) {
    opened = true;
    auto* mz = Control<QLineEdit>(mass, CElemTargetMassDlg::IDC_MZ);
    mz->setFocus();
    // Selects the mass already in the field so that typing replaces it instead of adding to it.
    QTest::keyClick(mz, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(mz, "301.1410");
    auto* ok = Control<QPushButton>(mass, IDOK);
    EXPECT_NE(ok, nullptr) << "the dialog has no OK button";
    // Escape is the way out when there is no OK button: the modal loop ends and the test fails
    // instead of hanging.
    if (ok)
      QTest::mouseClick(ok, Qt::LeftButton);
    else
      QTest::keyClick(&mass, Qt::Key_Escape);
  });
  QTest::mouseDClick(w.windowHandle(), Qt::LeftButton, Qt::NoModifier, at);
  Pump();
  EXPECT_TRUE(opened);
  // The row shows the mass with the four decimals typed, and the charge 2 survives the edit.
  EXPECT_EQ(targets->topLevelItem(0)->text(0), "301.1410");
  EXPECT_EQ(targets->topLevelItem(0)->text(1), "2");
}

// The Mass Type frame shares the Tolerance frame's row, to its right, each radio inside its own frame.
TEST(ElemToolWindowsTest, TheMassTypeFrameStandsBesideTheToleranceFrame) {
  CElemCompSettings settings;
  View<CElemCompCalcDlg, CElemCompCalcWnd> view(CElemCompCalcDlg::kMessage, settings, nullptr);
  view.Open();
  DialogWindow& w = *view.window;
  // Geometry means something only after the window has been shown and laid out.
  w.show();
  Pump();
  QGroupBox *tolerance = nullptr, *massType = nullptr;
  for (QGroupBox* box : w.findChildren<QGroupBox*>()) {
    if (box->title() == "Tolerance") tolerance = box;
    if (box->title() == "Mass Type") massType = box;
  }
  ASSERT_TRUE(tolerance && massType);
  const QRect left = tolerance->geometry(), right = massType->geometry();
  EXPECT_EQ(right.top(), left.top());
  // QRect::right() is the last pixel inside the frame, so a greater left edge means the frames do
  // not overlap.
  EXPECT_GT(right.left(), left.right());
  EXPECT_TRUE(w.rect().contains(right)) << "inside the window";
  const struct {
    QGroupBox* frame;
    int radio;
  } radios[] = {{tolerance, CElemCompCalcDlg::IDC_DALTON},
                {tolerance, CElemCompCalcDlg::IDC_PPM},
                {massType, CElemCompCalcDlg::IDC_MONO},
                {massType, CElemCompCalcDlg::IDC_AVERAGE}};
  for (const auto& r : radios) {
    QWidget* radio = w.control(r.radio);
    // The radio is mapped to the window while the frame's geometry is relative to its parent, so
    // the comparison relies on the frames being direct children of the window.
    EXPECT_TRUE(r.frame->geometry().contains(QRect(radio->mapTo(&w, QPoint(0, 0)), radio->size()))) << r.radio;
  }
}

// As a person uses the Isotope Calculator: a formula typed over the one shown is what Calculate computes, with no
// Return pressed first; each resolution radio carries its own name beside its field.
TEST(ElemToolWindowsTest, TheIsotopeCalculatorComputesTheFormulaTypedAndNamesItsResolutionRadios) {
  View<CIsotopeCalcDlg, CIsotopeCalcWnd> view(CIsotopeCalcDlg::kMessage);
  view.dialog->m_formulaType = 0;
  // Chained assignment gives the three resolutions the same starting value before the window
  // opens.
  view.dialog->m_resDalton = view.dialog->m_resPPM = view.dialog->m_resPower = 1.0f;
  view.Open();
  DialogWindow& w = *view.window;
  const struct {
    int radio, edit;
    const char* text;
  } resolutions[] = {{CIsotopeCalcDlg::IDC_RES_DALTON, CIsotopeCalcDlg::IDC_DALTON, "Da"},
                     {CIsotopeCalcDlg::IDC_RES_PPM, CIsotopeCalcDlg::IDC_PPM, "PPM"},
                     {CIsotopeCalcDlg::IDC_RES_POWER, CIsotopeCalcDlg::IDC_POWER, "Resolving Power"}};
  for (const auto& r : resolutions) {
    auto* radio = Control<QRadioButton>(w, r.radio);
    EXPECT_EQ(radio->text(), r.text);
    const int apart = radio->geometry().center().y() - Control<QLineEdit>(w, r.edit)->geometry().center().y();
    // One pixel of slack allows for rounding when a radio and a field of different heights are
    // centred on one row.
    EXPECT_LE(std::abs(apart), 1) << r.text << " stands on its field's row";
  }
  // The second formula shows that Calculate reads the field anew rather than keeping the first. It
  // can run in the same window because code 1 does not close it.
  for (const char* formula : {"C6H12O6", "CH4"}) {
    QLineEdit* edit = Control<QComboBox>(w, CIsotopeCalcDlg::IDC_ELEMENTAL)->lineEdit();
    edit->setFocus();
    edit->selectAll();
    QTest::keyClicks(edit, formula);
    Control<QPushButton>(w, IDOK)->click();
    Pump();
    EXPECT_EQ(view.dialog->m_formula, formula);
  }
  EXPECT_EQ(view.codes(), (std::vector<WPARAM>{1, 1}));
}

// Opens the remaining tools one after another, each in a block of its own so that its view is gone
// before the next begins.
TEST(ElemToolWindowsTest, TargetIsotopeAndChargeToolsOpenWithTheirTexts) {
  {
    View<CElemTargetDlg, CElemTargetWnd> view(CElemTargetDlg::kMessage, nullptr);
    view.dialog->m_tolUnit = 0;
    view.Open();
    DialogWindow& w = *view.window;
    EXPECT_EQ(w.windowTitle(), "Elemental Target");
    EXPECT_EQ(Control<QTreeWidget>(w, CElemTargetDlg::IDC_LIST)->headerItem()->text(0), "Formula");
    EXPECT_FALSE(Control<QLineEdit>(w, CElemTargetDlg::IDC_RESOLUTION)->isEnabled());
    {
      ScriptedBoxes boxes;
      // OK is refused with this message and posts nothing, which is why the codes below hold the 2
      // of Cancel and no 1.
      boxes.expect(CElemTargetDlg::kToleranceText);
      Control<QPushButton>(w, IDOK)->click();
    }
    Control<QPushButton>(w, IDCANCEL)->click();
    Pump();
    EXPECT_EQ(view.codes(), (std::vector<WPARAM>{2}));
  }
  {
    View<CIsotopeCalcDlg, CIsotopeCalcWnd> view(CIsotopeCalcDlg::kMessage);
    view.dialog->m_formulaType = 1;
    view.dialog->m_resolutionMode = 0;
    view.dialog->m_resDalton = view.dialog->m_resPPM = view.dialog->m_resPower = 1.0f;
    view.Open();
    DialogWindow& w = *view.window;
    EXPECT_EQ(w.windowTitle(), "Isotope Calculator");
    EXPECT_EQ(Control<QComboBox>(w, CIsotopeCalcDlg::IDC_GROUP)->itemText(3), "Na");
    EXPECT_TRUE(Control<QCheckBox>(w, CIsotopeCalcDlg::IDC_PLUS_WATER)->isEnabled());
    EXPECT_EQ(Control<QLabel>(w, CIsotopeCalcDlg::IDC_COUNT_LABEL)->text(), "Charge");
    Control<SpinArrows>(w, CIsotopeCalcDlg::IDC_SPIN)->step(1);
    Control<QPushButton>(w, IDOK)->click();
    Pump();
    EXPECT_EQ(view.codes(), (std::vector<WPARAM>{1}));
    // The residues stand between bars in alphabetical order of their short names, and Asp and His
    // carry no number.
    EXPECT_EQ(view.dialog->m_formula,
              "|Ala12 Arg2 Asn3 Asp Cys2 Gln6 Gly17 His Ile5 Leu4 Met2 Phe3 Ser5 Thr2 Trp9 Tyr7 Val6|");
  }
  {
    View<CDeconvolutionDlg, CDeconvolutionWnd> view(CDeconvolutionDlg::kMessage);
    view.Open();
    DialogWindow& w = *view.window;
    EXPECT_EQ(w.windowTitle(), "Deconvolution");
    EXPECT_FALSE(Control<QRadioButton>(w, CDeconvolutionDlg::IDC_SELECT_PEAK)->isVisible());
    Control<QPushButton>(w, IDOK)->click();
    Pump();
    // This view does no calculation when it gets code 1, so the dialog stays in its started state
    // with OK disabled.
    EXPECT_EQ(Control<QPlainTextEdit>(w, CDeconvolutionDlg::IDC_STATUS)->toPlainText(), "Starting... Please wait.");
    EXPECT_FALSE(Control<QPushButton>(w, IDOK)->isEnabled());
    Control<QPushButton>(w, CDeconvolutionDlg::IDC_CANCEL_CALC)->click();
    // Checked without a Pump: the dialog enables OK itself during the click and does not wait for
    // the view.
    EXPECT_TRUE(Control<QPushButton>(w, IDOK)->isEnabled());
    Control<QPushButton>(w, IDCANCEL)->click();
    Pump();
    // In order: 1 from OK, 3 from cancelling the calculation, 2 from closing.
    EXPECT_EQ(view.codes(), (std::vector<WPARAM>{1, 3, 2}));
  }
  {
    View<CMultiChargeDeconvDlg, CMultiChargeDeconvWnd> view(CMultiChargeDeconvDlg::kMessage);
    view.Open();
    DialogWindow& w = *view.window;
    view.dialog->AddIon("500.00000", 10);
    view.dialog->AddIon("600.00000", 20);
    auto* ions = Control<QListWidget>(w, CMultiChargeDeconvDlg::IDC_IONS);
    ions->setCurrentRow(1);
    // Ctrl+Up swaps the current ion with the one above. The selection moves with it, so the Delete
    // that follows removes 600 and leaves 500.
    QTest::keyClick(ions, Qt::Key_Up, Qt::ControlModifier);
    EXPECT_EQ(view.dialog->Ions()[0], (CMultiChargeDeconvDlg::Ion{"600.00000", 20}));
    QTest::keyClick(ions, Qt::Key_Delete);
    EXPECT_EQ(view.dialog->Ions(), (std::vector<CMultiChargeDeconvDlg::Ion>{{"500.00000", 10}}));
    EXPECT_EQ(Control<QComboBox>(w, CMultiChargeDeconvDlg::IDC_ADDUCT)->count(), 4);
  }
  {
    View<CDeisotopingDlg, CDeisotopingWnd> view(CDeisotopingDlg::kMessage, nullptr);
    view.dialog->m_formula = "C4938H7758N1358O147S42 - Peptides";
    view.Open();
    DialogWindow& w = *view.window;
    // The text set before Open matches the first preset in the list, hence index 0.
    EXPECT_EQ(Control<QComboBox>(w, CDeisotopingDlg::IDC_FORMULA)->currentIndex(), 0);
    ScriptedBoxes boxes;
    // The dialog was given a null element source above, so OK ends in this message.
    boxes.expect("Element database not available!");
    Control<QPushButton>(w, IDOK)->click();
  }
  {
    View<CSingleChargeDlg, CSingleChargeWnd> single(CSingleChargeDlg::kMessage);
    single.Open();
    EXPECT_EQ(Control<QComboBox>(*single.window, CSingleChargeDlg::IDC_ADDUCT)->currentText(), "H");
    View<CZeroChargeDlg, CZeroChargeWnd> zero(CZeroChargeDlg::kMessage);
    zero.Open();
    EXPECT_EQ(zero.window->windowTitle(), "Zero Charge Spectrum Conversion");
  }
}

// Hands out views of its two vectors. They must not grow or be replaced while a dialog still uses
// a span taken from them.
struct Trace : ActiveSpectrumSource {
  std::vector<double> x, y;
  std::span<const double> ActiveSpectrumX() override { return x; }
  std::span<const double> ActiveSpectrumY() override { return y; }
};

TEST(ElemToolWindowsTest, PeakModelingFitsADraggedPeakThroughTheModelControl) {
  // Loads the library that the model control computes with. It is declared before the view and
  // given to the control by pointer, so it must outlive both.
  kpx::KPXToolsLoader loader(KPX_TOOLS_LIBRARY);
  ASSERT_TRUE(loader.isLoaded());
  Trace trace;
  for (int i = 0; i < 200; ++i) {
    trace.x.push_back(1000.0 + i);
    // A Lorentzian peak of height 500 at index 100, which is mass 1100. At index 108 d is 1 and
    // the value is 250, so the half width is 8.
    const double d = (i - 100) / 8.0;
    trace.y.push_back(500.0 / (1.0 + d * d));
  }
  auto* model = new CKPXXModel(&loader);
  View<CPeakModelingDlg, CPeakModelingWnd> view(CPeakModelingDlg::kMessage, &trace, model);
  // The window receives the same control that the dialog was built with, so the dialog's results
  // show up in it.
  view.Open(model);
  DialogWindow& w = *view.window;
  EXPECT_EQ(w.windowTitle(), "Peak Modeling");
  view.dialog->SetMassRange(1060.0, 1140.0);
  // Masses are one unit apart and both ends count: 1060 to 1140 gives 81 points.
  EXPECT_EQ(view.dialog->data().size(), 81u);
  Control<QPushButton>(w, CPeakModelingDlg::IDC_CALC_PARAMS)->click();
  // The fit may miss the true height of 500 by 25, or five percent.
  EXPECT_NEAR(view.dialog->m_height, 500.0f, 25.0f);
  EXPECT_GT(view.dialog->m_leftWidth, 0.0f);
  // The control draws the handed intensities in black and the fitted shape in red.
  const QImage picture = model->grab().toImage();
  bool black = false, red = false;
  for (int y = 0; y < picture.height(); ++y)
    for (int x = 0; x < picture.width(); ++x) {
      // One matching pixel is enough for either flag. The margins of 60 and 200 let slightly
      // blended line colours count.
      const QColor c = picture.pixelColor(x, y);
      black |= c.red() < 60 && c.green() < 60 && c.blue() < 60;
      red |= c.red() > 200 && c.green() < 60 && c.blue() < 60;
    }
  EXPECT_TRUE(black);
  EXPECT_TRUE(red);
  Control<QPushButton>(w, IDOK)->click();
  Pump();
  EXPECT_EQ(view.codes(), (std::vector<WPARAM>{1}));

  // Select Peak Model's window through the runner.
  CPeakModelSelectDlg select({{"a.dat", {}}, {"b.dat", {}}});
  OnModal<CPeakModelSelectWnd>([](CPeakModelSelectWnd& s) {
    EXPECT_EQ(s.windowTitle(), "Peak Model Selection");
    Control<QListWidget>(s, CPeakModelSelectDlg::IDC_LIST)->setCurrentRow(1);
    Control<QPushButton>(s, IDOK)->click();
  });
  // The runner makes the window that fits the dialog's type, here without a parent, and returns
  // the modal result.
  EXPECT_EQ(ElemToolRunner(nullptr)(select), IDOK);
  EXPECT_EQ(select.m_selected, 1);
}

}  // namespace
