/*
 * Drives the charge and deconvolution dialogs as a user and their owner would, and checks what
 * they show, refuse and report. The tests create dialogs on a RecordingOwner, set edits and click
 * through notify; where reports matter, drain runs before the recorded codes are read, since a
 * report is posted and arrives later. Expected message boxes are announced to a ScriptedBoxes
 * object that lives in a small scope around the step that raises them. Within a test the steps
 * build on each other, so their order matters.
 */
#include "app/processing/logic/ChargeStateDlgs.h"
#include "app/processing/logic/tests/ElemToolsTestUtil.h"
#include "app/processing/logic/tests/RecordingOwner.h"
#include "platform/core/Crt.h"
#include "platform/ui/testing/ScriptedBoxes.h"

#include <gtest/gtest.h>

using namespace korvane::ui;
using korvane::ui::testing::ScriptedBoxes;
using proctest::RecordingOwner;

namespace {

// Consecutive values tell the fields and the models apart: Model(10) has leftWidth 10 and height
// 15, while Model(0) has the zero width that makes it invalid.
CPeakModelParams Model(float base) {
  CPeakModelParams m;
  m.leftWidth = base;
  m.leftShape = base + 1;
  m.rightWidth = base + 2;
  m.rightShape = base + 3;
  m.center = base + 4;
  m.height = base + 5;
  m.degree = 1.25f;
  return m;
}

TEST(DeconvolutionDlgTest, CalculateRunsUntilTheFrameOrTheUserEndsIt) {
  using D = CDeconvolutionDlg;
  RecordingOwner owner(D::kMessage);
  D dlg;
  dlg.m_model = Model(0.0f);  // height 5 but left width 0: not valid
  ASSERT_TRUE(dlg.Create(owner.handle()));
  dlg.DisableCalculate(!dlg.m_model.IsValid());  // as the frame does
  EXPECT_FALSE(dlg.controls().isEnabled(IDOK));
  EXPECT_EQ(dlg.GetDlgItemText(D::IDC_LEFT_SHAPE), "1.0000");
  EXPECT_EQ(dlg.GetDlgItemText(D::IDC_DEGREE), "1.2500");
  EXPECT_FALSE(dlg.controls().isEnabled(D::IDC_START));

  // Select Peak Model takes the chosen document's model and enables Calculate.
  elemtest::ScriptedRunner runner;
  dlg.m_runner = runner.runner();
  dlg.m_collectModels = [] { return std::vector<PeakModelEntry>{{"a.dat", Model(1)}, {"b.dat", Model(10)}}; };
  // Queued now, run when the click on Select Peak Model opens the list through m_runner. The first
  // OK, with no row chosen, raises a box and leaves the list open; the second takes row 1.
  runner.then([](DialogBase& d) {
    EXPECT_EQ(d.controls().itemText(CPeakModelSelectDlg::IDC_LIST, 1), "b.dat");
    {
      ScriptedBoxes boxes;
      boxes.expect(CPeakModelSelectDlg::kSelectModel);
      elemtest::Ok(d);
    }
    EXPECT_FALSE(d.ended());
    d.controls().setCurSel(CPeakModelSelectDlg::IDC_LIST, 1);
    elemtest::Ok(d);
  });
  dlg.notify(D::IDC_SELECT_MODEL, Notify::clicked);
  EXPECT_EQ(dlg.m_model.leftWidth, 10.0f);
  EXPECT_EQ(dlg.GetDlgItemText(D::IDC_HEIGHT), "15.0000");
  EXPECT_TRUE(dlg.controls().isEnabled(IDOK));
  EXPECT_FALSE(dlg.controls().isEnabled(D::IDC_CANCEL_CALC));

  // A degree outside 0..4 posts nothing.
  dlg.SetDlgItemText(D::IDC_DEGREE, "4.5");
  {
    ScriptedBoxes boxes;
    boxes.expect("Please enter a number between 0 and 4.");
    dlg.notify(IDOK, Notify::clicked);
  }
  // With Select Peak and no peak: refused.
  dlg.SetDlgItemText(D::IDC_DEGREE, "0.5");
  dlg.CheckRadioButton(D::IDC_ALL_RANGES, D::IDC_ENTIRE, D::IDC_SELECT_PEAK);
  dlg.notify(D::IDC_SELECT_PEAK, Notify::clicked);
  EXPECT_TRUE(dlg.controls().isEnabled(D::IDC_TARGET));
  {
    ScriptedBoxes boxes;
    boxes.expect(D::kSelectPeak);
    dlg.notify(IDOK, Notify::clicked);
  }
  {
    ScriptedBoxes boxes;
    boxes.expect("No peaks found in selected range.\nTry adjusting peak detection parameters.");
    dlg.OnPeakPicked(std::nullopt);
  }
  dlg.OnPeakPicked(612.345678);
  // The mass is shown with five decimals, so 612.345678 is rounded up to 612.34568.
  EXPECT_EQ(dlg.GetDlgItemText(D::IDC_TARGET), "612.34568");
  // Delivers anything posted so far; an empty record then proves that the refused clicks reported
  // nothing.
  drain();
  EXPECT_TRUE(owner.got.empty());

  dlg.notify(IDOK, Notify::clicked);
  drain();
  EXPECT_EQ(owner.codes(), (std::vector<WPARAM>{1}));
  EXPECT_EQ(dlg.m_model.degree, 0.5f);
  EXPECT_EQ(dlg.GetDlgItemText(D::IDC_STATUS), D::kStarting);
  EXPECT_TRUE(dlg.running());
  EXPECT_FALSE(dlg.controls().isEnabled(IDOK));
  EXPECT_TRUE(dlg.controls().isEnabled(D::IDC_CANCEL_CALC));
  // Neither call may bring Calculate back during a run, or a second one could be started.
  dlg.EnableCalculate(TRUE);  // ignored while running
  dlg.DisableCalculate(FALSE);
  EXPECT_FALSE(dlg.controls().isEnabled(IDOK));

  // Cancel Calc re-enables at once.
  dlg.notify(D::IDC_CANCEL_CALC, Notify::clicked);
  drain();
  EXPECT_EQ(owner.codes(), (std::vector<WPARAM>{1, 3}));
  EXPECT_FALSE(dlg.running());
  EXPECT_TRUE(dlg.controls().isEnabled(IDOK));
  EXPECT_FALSE(dlg.controls().isEnabled(D::IDC_CANCEL_CALC));

  // A run the frame refuses: it clears the flag, then enables Calculate.
  dlg.notify(IDOK, Notify::clicked);
  // The flag goes first, because EnableCalculate does nothing while a run is on.
  dlg.ClearRunning();
  dlg.EnableCalculate(TRUE);
  EXPECT_TRUE(dlg.controls().isEnabled(IDOK));

  // A dragged range fills Start and End only with "Selected Range".
  dlg.OnRangePicked(100.0, 200.0);
  // Select Peak is still the chosen option here, so the range is dropped.
  EXPECT_EQ(dlg.GetDlgItemText(D::IDC_START), "");
  dlg.CheckRadioButton(D::IDC_ALL_RANGES, D::IDC_ENTIRE, D::IDC_SELECTED_RANGE);
  dlg.notify(D::IDC_SELECTED_RANGE, Notify::clicked);
  EXPECT_TRUE(dlg.controls().isEnabled(D::IDC_START));
  dlg.OnRangePicked(100.0, 200.125);
  EXPECT_EQ(dlg.GetDlgItemText(D::IDC_END), "200.12500");

  dlg.notify(IDCANCEL, Notify::clicked);
  drain();
  // Only the last code is compared, as the refused run above has posted a 1 of its own.
  EXPECT_EQ(owner.codes().back(), 2u);
  EXPECT_FALSE(dlg.running());
}

TEST(MultiChargeDeconvDlgTest, IonRowsAndAdductList) {
  using D = CMultiChargeDeconvDlg;
  RecordingOwner owner(D::kMessage);
  D dlg;
  dlg.m_adduct = "22.9";  // selects the entry it starts
  ASSERT_TRUE(dlg.Create(owner.handle()));
  EXPECT_EQ(dlg.controls().itemText(D::IDC_ADDUCT, dlg.controls().curSel(D::IDC_ADDUCT)), "22.98977");
  EXPECT_TRUE(dlg.Ions().empty());
  for (int i = 0; i < 101; ++i) dlg.AddIon(StringPrintf("%.5lf", 500.0 + i), 1000 + i);
  const auto ions = dlg.Ions();
  // The 101st ion, 600.00000, finds no room, so the last row is 599.00000 with 1099.
  ASSERT_EQ(ions.size(), 100u);
  EXPECT_EQ(ions[99], (D::Ion{"599.00000", 1099}));
  // The view deconvolutes the rows it reads that have a text.
  dlg.controls().setItemText(D::IDC_IONS, 1, 0, "");
  std::vector<double> masses, intensities;
  dlg.SelectedPeaks(masses, intensities);
  // Emptying row 1 takes 501 out of both vectors: 502 moves up to index 1 together with its own
  // intensity, 1002.
  ASSERT_EQ(masses.size(), 99u);
  EXPECT_EQ(masses[0], 500.0);
  EXPECT_EQ(masses[1], 502.0);
  EXPECT_EQ(intensities[1], 1002.0);
  EXPECT_EQ(masses.back(), 599.0);
  dlg.controls().setItemText(D::IDC_IONS, 1, 0, "501.00000");
  dlg.controls().setCurSel(D::IDC_IONS, 1);
  // Row 1, 501.00000, moves to the top, stays selected and is the one deleted; 500.00000 is first
  // again and the list keeps its 100 rows.
  dlg.MoveSelectedIon(-1);
  dlg.MoveSelectedIon(-1);  // at the top: stays
  dlg.DeleteSelectedIon();
  EXPECT_EQ(dlg.Ions()[0], (D::Ion{"500.00000", 1000}));
  EXPECT_EQ(dlg.controls().itemCount(D::IDC_IONS), 100);

  D other;
  other.m_adduct = "17.5";  // a mass of its own joins the sorted list
  ASSERT_TRUE(other.Create(owner.handle()));
  EXPECT_EQ(other.controls().itemText(D::IDC_ADDUCT, 2), "17.5");
  EXPECT_EQ(other.controls().curSel(D::IDC_ADDUCT), 2);
}

TEST(DeisotopingDlgTest, ChecksTableFormulaAndAdductInOrder) {
  using D = CDeisotopingDlg;
  elemtest::FakeSets sets;
  RecordingOwner owner(D::kMessage);
  D dlg(&sets);
  dlg.m_formula = "C6H12O6";
  ASSERT_TRUE(dlg.Create(owner.handle()));
  EXPECT_EQ(dlg.controls().curSel(D::IDC_FORMULA), 3);
  // Each refused row has one thing wrong, so its box shows which check spoke. A null box means the
  // click must go through, which two rows do, hence the two codes after the loop. The adduct is
  // case-sensitive and may be empty, and a formula may carry a name after it.
  const struct {
    bool table;
    const char* formula;
    const char* adduct;
    const char* box;
  } cases[] = {
      {false, "C6H12O6", "Na", "Element database not available!"},
      {true, "C6Qq - Peptides", "Na", "Failed to parse given formula!"},
      {true, "C6H12O6", "NaCl", "Invalid Adduct formula"},
      {true, "C6H12O6", "na", "Invalid Adduct formula"},
      {true, "C4938H7758N1358O147S42 - Peptides", "Na", nullptr},
      {true, "C6H12O6", "", nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.formula);
    sets.noTable = !c.table;
    // Drops the list selection so that the typed text is what counts.
    dlg.controls().setCurSel(D::IDC_FORMULA, -1);
    dlg.SetDlgItemText(D::IDC_FORMULA, c.formula);
    dlg.SetDlgItemText(D::IDC_ADDUCT, c.adduct);
    ScriptedBoxes boxes;
    if (c.box) boxes.expect(c.box);
    dlg.notify(IDOK, Notify::clicked);
  }
  drain();
  EXPECT_EQ(owner.codes(), (std::vector<WPARAM>{1, 1}));
  EXPECT_EQ(sets.loads.back(), 0);

  D fresh(&sets);
  fresh.m_formula = "C2H4";  // not in the list: added last and selected
  ASSERT_TRUE(fresh.Create(owner.handle()));
  EXPECT_EQ(fresh.controls().itemCount(D::IDC_FORMULA), 5);
  EXPECT_EQ(fresh.controls().curSel(D::IDC_FORMULA), 4);
}

TEST(ChargeConversionDlgsTest, ZeroAndSingleChargeExchangeTheirValues) {
  RecordingOwner zeroOwner(CZeroChargeDlg::kMessage);
  CZeroChargeDlg zero;
  zero.m_adduct = "1.007276456";
  ASSERT_TRUE(zero.Create(zeroOwner.handle()));
  EXPECT_EQ(zero.controls().focusId(), CZeroChargeDlg::IDC_FROM);
  zero.SetInputRange(1000.4, 2000.6);
  // The ends are rounded to whole numbers: 1000.4 becomes 1000 and 2000.6 becomes 2001.
  EXPECT_EQ(zero.GetDlgItemText(CZeroChargeDlg::IDC_TO), "2001");
  zero.notify(IDOK, Notify::clicked);
  drain();
  EXPECT_EQ(zeroOwner.codes(), (std::vector<WPARAM>{1}));
  EXPECT_EQ(zero.m_from, 1000.0f);
  EXPECT_EQ(zero.m_adduct, "1.007276456");

  RecordingOwner singleOwner(CSingleChargeDlg::kMessage);
  CSingleChargeDlg single;
  ASSERT_TRUE(single.Create(singleOwner.handle()));
  EXPECT_EQ(single.controls().itemText(CSingleChargeDlg::IDC_ADDUCT, 2), "Li");
  single.CheckRadioButton(CSingleChargeDlg::IDC_POSITIVE, CSingleChargeDlg::IDC_NEGATIVE,
                          CSingleChargeDlg::IDC_NEGATIVE);
  // The button is set first and the click notified afterwards; the two calls together stand for
  // one user action.
  single.notify(CSingleChargeDlg::IDC_NEGATIVE, Notify::clicked);
  single.notify(IDOK, Notify::clicked);
  drain();
  EXPECT_EQ(singleOwner.codes(), (std::vector<WPARAM>{1}));
  // Negative is the second button of the pair, hence 1.
  EXPECT_EQ(single.m_polarity, 1);
  EXPECT_EQ(single.m_adduct, "H");
}

}  // namespace
