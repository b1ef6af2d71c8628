/*
 * Drives the isotope calculator, the isotope range dialog and the periodic table dialog without a
 * screen. The calculator tests set controls, send the notifications a user would cause, and then
 * look at the codes the owner received and at the request the dialog built. Posted codes reach the
 * owner only when the queue is drained, so each check of them follows a drain. The other tests
 * call the layout functions directly and script the sub-dialogs that the periodic table opens.
 */
#include "app/processing/logic/IsotopeDlgs.h"
#include "app/processing/logic/tests/ElemToolsTestUtil.h"
#include "app/processing/logic/tests/RecordingOwner.h"
#include "platform/ui/testing/ScriptedBoxes.h"

#include <gtest/gtest.h>

using namespace korvane::ui;
using elemtest::Ok;
using korvane::ui::testing::ScriptedBoxes;
using proctest::RecordingOwner;
using D = CIsotopeCalcDlg;

namespace {

// Gives the combo's entries in list order, so comparisons also check the sorting.
std::vector<std::string> Items(DialogBase& d, int id) {
  std::vector<std::string> items;
  for (int i = 0; i < d.controls().itemCount(id); ++i) items.push_back(d.controls().itemText(id, i));
  return items;
}

// The owner is declared before the dialog, so it is built first and destroyed last and its handle
// outlives the dialog that posts to it. The members are set before Create so that the controls
// start from known values; later expectations such as 5000 for the resolving power and 1 for the
// threshold come from here.
class IsotopeCalcDlgTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dlg.m_formulaType = 0;
    dlg.m_resolutionMode = 0;
    dlg.m_resDalton = 0.5f;
    dlg.m_resPPM = 10.0f;
    dlg.m_resPower = 5000.0f;
    dlg.m_subtract = 0;
    dlg.m_threshold = 1.0f;
    ASSERT_TRUE(dlg.Create(owner.handle()));
  }
  // The click only posts to the owner; without the drain its code would not be recorded yet.
  void Calculate() {
    dlg.notify(IDOK, Notify::clicked);
    drain();
  }
  RecordingOwner owner{D::kMessage};
  D dlg;
};

TEST_F(IsotopeCalcDlgTest, CombosHoldTheirExamplesSortedWithTheFirstSelected) {
  EXPECT_EQ(
      Items(dlg, D::IDC_ELEMENTAL),
      (std::vector<std::string>{"C100 H202 - Hydrocarbon", "C2393 H3779 N637 O696 S17 - Angiotensinogen",
                                "C24 H20 Si - JASMS '97, 8, 170-182", "C25 H22 N O3 Cl - Pydrin",
                                "C254 H377 N65 O75 S6 - Bovine Insulin", "C4938 H7758 N1358 O1477 S42 - Averagine"}));
  EXPECT_EQ(Items(dlg, D::IDC_GROUP), (std::vector<std::string>{"H", "K", "Li", "Na"}));
  EXPECT_EQ(Items(dlg, D::IDC_AMINO).size(), 8u);
  EXPECT_EQ(Items(dlg, D::IDC_AMINO)[0],
            "Ala12 Arg2 Asn3 Asp Cys2 Gln6 Gly17 His Ile5 Leu4 Met2 Phe3 Ser5 Thr2 Trp9 Tyr7 Val6");
  // Selection 0 is the first entry after sorting, whatever order the examples were added in.
  for (int id : D::kTypeCombos) EXPECT_EQ(dlg.controls().curSel(id), 0);
  EXPECT_EQ(dlg.controls().rangeMax(D::IDC_SPIN), 1000);
  // Water is off while the elemental type is chosen, and the group combo is off until its box is
  // checked.
  EXPECT_FALSE(dlg.controls().isEnabled(D::IDC_PLUS_WATER));
  EXPECT_FALSE(dlg.controls().isEnabled(D::IDC_GROUP));
  EXPECT_EQ(dlg.GetDlgItemText(D::IDC_COUNT_LABEL), "Charge");
  dlg.CheckDlgButton(D::IDC_GROUP_ON, 1);
  dlg.notify(D::IDC_GROUP_ON, Notify::clicked);
  EXPECT_TRUE(dlg.controls().isEnabled(D::IDC_GROUP));
  EXPECT_EQ(dlg.GetDlgItemText(D::IDC_COUNT_LABEL), "Group Count/Charge");
}

TEST_F(IsotopeCalcDlgTest, CalculateBuildsTheTextAndTheRequest) {
  // A sequence with water, subtracting a typed group.
  dlg.CheckRadioButton(D::IDC_TYPE_ELEMENTAL, D::IDC_TYPE_CARBO, D::IDC_TYPE_AMINO);
  // Setting the radio changes only its state; the notification is what makes the dialog enable the
  // water box.
  dlg.notify(D::IDC_TYPE_AMINO, Notify::clicked);
  EXPECT_TRUE(dlg.controls().isEnabled(D::IDC_PLUS_WATER));
  const auto items = Items(dlg, D::IDC_AMINO);
  // The entry is looked up by its text because the list is sorted, which makes a fixed index break
  // when an example is added.
  const int angiotensin = int(std::find(items.begin(), items.end(), "DRVYI HPFHL - Angiotensin I") - items.begin());
  dlg.controls().setCurSel(D::IDC_AMINO, angiotensin);
  dlg.CheckDlgButton(D::IDC_PLUS_WATER, 1);
  dlg.CheckDlgButton(D::IDC_GROUP_ON, 1);
  dlg.controls().setCurSel(D::IDC_GROUP, -1);  // typed, as a user would
  dlg.SetDlgItemText(D::IDC_GROUP, "Cs");
  dlg.CheckRadioButton(D::IDC_ADD, D::IDC_SUBTRACT, D::IDC_SUBTRACT);
  dlg.CheckRadioButton(D::IDC_RES_DALTON, D::IDC_RES_POWER, D::IDC_RES_POWER);
  dlg.CheckRadioButton(D::IDC_FWHM, D::IDC_VALLEY, D::IDC_VALLEY);
  // The spin's top shows "1,000", read as 1000.
  dlg.SetDlgItemText(D::IDC_COUNT, "998");
  // From 998 the steps give 999, then 1000, then 1000 again because the top is reached. Before the
  // third step the field is rewritten as "1,000"; reading that as 1 would show up as 2 at the end.
  for (int step = 0; step < 3; ++step) {
    Notification up{D::IDC_SPIN, Notify::deltaPos};
    up.delta = 1;
    dlg.notify(up);
    if (step == 1) {
      EXPECT_EQ(dlg.GetDlgItemText(D::IDC_COUNT), "1000");
      dlg.SetDlgItemText(D::IDC_COUNT, "1,000");  // as the spin shows it
      dlg.notify(D::IDC_COUNT, Notify::changed);
    }
  }
  EXPECT_EQ(dlg.GetDlgItemText(D::IDC_COUNT), "1000");
  Calculate();
  EXPECT_EQ(owner.codes(), (std::vector<WPARAM>{1}));
  // The name after " - " is dropped, the sequence is put between bars and the water is appended as
  // " H2O". Subtracting turns the count of 1000 into -1000, and 5000 is the resolving power,
  // picked by mode 2.
  EXPECT_EQ(dlg.Request(), (IsotopeRequest{1, "|DRVYI HPFHL| H2O", "Cs", 5000.0f, 2, false, -1000, 1.0f}));
  // Calculating also added the typed group to its list, in sorted position.
  EXPECT_EQ(Items(dlg, D::IDC_GROUP), (std::vector<std::string>{"Cs", "H", "K", "Li", "Na"}));

  // A typed elemental formula joins its list once; text after a later "-" is cut.
  dlg.CheckRadioButton(D::IDC_TYPE_ELEMENTAL, D::IDC_TYPE_CARBO, D::IDC_TYPE_ELEMENTAL);
  dlg.CheckDlgButton(D::IDC_GROUP_ON, 0);
  // The second pass types the same text again; the list must stay at the six examples plus one.
  for (int i = 0; i < 2; ++i) {
    dlg.controls().setCurSel(D::IDC_ELEMENTAL, -1);
    dlg.SetDlgItemText(D::IDC_ELEMENTAL, " c6h6 - benzene ");
    Calculate();
  }
  EXPECT_EQ(Items(dlg, D::IDC_ELEMENTAL).size(), 7u);
  // The list keeps the text exactly as typed, blanks and name included, while the request below
  // gets the trimmed formula "c6h6". The leading blank sorts it to the front.
  EXPECT_EQ(Items(dlg, D::IDC_ELEMENTAL)[0], " c6h6 - benzene ");
  EXPECT_EQ(dlg.Request(), (IsotopeRequest{0, "c6h6", "", 5000.0f, 2, false, -1000, 1.0f}));
  dlg.controls().setCurSel(D::IDC_ELEMENTAL, -1);
  dlg.SetDlgItemText(D::IDC_ELEMENTAL, "-C2");  // a leading "-" is kept
  Calculate();
  EXPECT_EQ(dlg.m_formula, "-C2");
}

TEST_F(IsotopeCalcDlgTest, RangeChecksBlockCalculate) {
  const struct {
    int id;
    const char* text;
    const char* box;
  } cases[] = {
      {D::IDC_COUNT, "1001", "Please enter an integer between 1 and 1000."},
      {D::IDC_COUNT, "0", "Please enter an integer between 1 and 1000."},
      {D::IDC_COUNT, "1.000", "Please enter an integer."},
      {D::IDC_THRESHOLD, "100.5", "Please enter a number between 0 and 100."},
      {D::IDC_POWER, "0", "Please enter a number between 1.2e-38 and 3.4e+38."},  // Dalton mode chosen
  };
  for (const auto& c : cases) {
    // Each case puts the old text back, so the next one is refused for its own field and not for a
    // leftover.
    const std::string before = dlg.GetDlgItemText(c.id);
    dlg.SetDlgItemText(c.id, c.text);
    {
      ScriptedBoxes boxes;
      boxes.expect(c.box);
      Calculate();
    }
    dlg.SetDlgItemText(c.id, before);
  }
  // None of the refused calculations may have told the owner anything.
  EXPECT_TRUE(owner.got.empty());
  dlg.SetDlgItemText(D::IDC_COUNT, "1000");
  Calculate();
  EXPECT_EQ(owner.codes(), (std::vector<WPARAM>{1}));
  // Cancel is reported to the owner as code 2, after the single accepted calculation.
  dlg.notify(IDCANCEL, Notify::clicked);
  drain();
  EXPECT_EQ(owner.codes(), (std::vector<WPARAM>{1, 2}));
}

TEST(IsotopeDlgTest, ButtonsSitAroundTheCentreAndTheControlFillsTheRest) {
  // The buttons stand 10 either side of the centre: 400 / 2 = 200, so the left one starts at 200 -
  // 10 - 75 = 115 and the right one at 210. Their top is 300 - 23 - 10 = 267, and the control ends
  // 10 above that, at 257.
  EXPECT_EQ(LayoutIsotopeDialog(400, 300, 75, 23),
            (ToolLayout{{115, 267, 75, 23}, {210, 267, 75, 23}, {0, 0, 400, 257}}));
  // An odd width rounds down, 601 / 2 = 300, which gives 210 and 310. Here the control ends 15
  // above the buttons, 415 - 15 = 400.
  EXPECT_EQ(LayoutPeriodicTableDialog(601, 450, 80, 25),
            (ToolLayout{{210, 415, 80, 25}, {310, 415, 80, 25}, {0, 0, 601, 400}}));
  // With a height of 10 the buttons' top would be 10 - 23 - 10 = -23, so the control's height is
  // held at 0 instead of going negative.
  EXPECT_EQ(LayoutIsotopeDialog(50, 10, 75, 23).control.height, 0);
}

TEST(IsotopeDlgTest, ARefusedRangeIsShownBackAndThePeriodicTableKeepsTheLastConfirmedElement) {
  CIsotopeDlg iso(nullptr, 6, 0, 10);
  std::vector<std::pair<long, long>> shown;
  iso.m_showRange = [&](long lower, long upper) { shown.emplace_back(lower, upper); };
  iso.OnElementRangeChanged(6, 2, 4);
  {
    ScriptedBoxes boxes;
    boxes.expect("Lower limit cannot be greater than upper limit");
    iso.OnElementRangeChanged(6, 9, 3);
  }
  // Only the refused 9..3 calls back, with the last good range 2..4; the accepted range is not
  // echoed.
  EXPECT_EQ(shown, (std::vector<std::pair<long, long>>{{2, 4}}));
  EXPECT_EQ(iso.m_lower, 2);
  EXPECT_EQ(iso.m_upper, 4);

  elemtest::ScriptedRunner runner;
  CPeriodicTableDlg table(nullptr);
  table.m_runner = runner.runner();
  EXPECT_EQ(table.m_atomicNumber, 0);
  runner
      .then([](DialogBase& d) {
        // The cast relies on a click on an element opening a CIsotopeDlg. With nothing confirmed
        // before, the range starts at 0..0.
        auto& i = static_cast<CIsotopeDlg&>(d);
        EXPECT_EQ(i.m_atomicNumber, 8);
        EXPECT_EQ(i.m_lower, 0);
        EXPECT_EQ(i.m_upper, 0);
        i.OnElementRangeChanged(8, 1, 2);
        Ok(d);
      })
      .then([](DialogBase& d) {
        static_cast<CIsotopeDlg&>(d).OnElementRangeChanged(7, 3, 3);
        d.notify(IDCANCEL, Notify::clicked);
      });
  // Each click takes the next script from the queue, so the order of the clicks must match the
  // order of the scripts.
  table.OnClickElement(8);
  table.OnClickElement(7);  // cancelled: the confirmed one stays
  EXPECT_EQ(table.m_atomicNumber, 8);
  EXPECT_EQ(table.m_lower, 1);
  EXPECT_EQ(table.m_upper, 2);
}

}  // namespace
