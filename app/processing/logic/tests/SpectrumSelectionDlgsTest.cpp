#include "app/processing/logic/SpectrumSelectionDlgs.h"
#include "app/processing/logic/tests/RecordingOwner.h"
#include "platform/ui/testing/ScriptedBoxes.h"

#include <gtest/gtest.h>

using namespace korvane::ui;
using korvane::ui::testing::ScriptedBoxes;
using proctest::RecordingOwner;

namespace {

const char* const kStartEnd = ". Start spectrum number must be equal or smaller than the end number.";

TEST(SpectrumRangeParseTest, ItemsBecomeZeroBasedRangesOrTheirMessage) {
  const struct {
    const char* text;
    int count;
    int start, end;  // 0-based; -1 when refused
    std::string message;
  } cases[] = {
      {"3", 12, 2, 2, ""},
      {"1:5", 12, 0, 4, ""},
      {":7", 12, 0, 6, ""},
      {"5:", 12, 4, 4, ""},
      {"12:12", 12, 11, 11, ""},
      {"1:2:3", 12, 0, 1, ""},
      {" 4:6", 12, 3, 5, ""},
      {"4 :6", 12, 3, 3, ""},
      {"99", 12, -1, -1, "The valid range is from 1 to 12"},
      {"3:13", 12, -1, -1, "The valid range is from 1 to 12"},
      {"0:0", 12, -1, -1, "The valid range is from 1 to 12"},
      {"0", 12, -1, -1, "The valid range is from 1 to 12"},
      {":0", 12, -1, -1, "The valid range is from 1 to 12"},
      {"-2:3", 12, -1, -1, "The valid range is from 1 to 12"},
      {"99999999999999999999", 12, -1, -1, "The valid range is from 1 to 12"},
      {"1", 0, -1, -1, "The valid range is from 1 to 0"},
      {"7:3", 12, -1, -1, std::string("7:3") + kStartEnd},
      {":", 12, -1, -1, ": . Invalid format."},
      {"::5", 12, -1, -1, "::5 . Invalid format."},
      {"abc", 12, -1, -1, "abc . Invalid format."},
  };
  for (const auto& c : cases) {
    const SpectrumRangeParse p = ParseSpectrumRange(c.text, c.count);
    EXPECT_EQ(p.ok, c.message.empty()) << c.text;
    EXPECT_EQ(p.message, c.message) << c.text;
    if (p.ok) {
      EXPECT_EQ(p.range, (SpectrumRange{c.start, c.end})) << c.text;
    }
  }
  EXPECT_EQ(FilterRangeText("1a-2:3\t x4"), "12:34");
  for (char c : std::string("0123456789:\b\r")) EXPECT_TRUE(AcceptsRangeChar(c)) << int(c);
  for (char c : std::string("a-. ,+")) EXPECT_FALSE(AcceptsRangeChar(c)) << c;
}

struct AddSubtractFixture : ::testing::Test {
  using D = CAddSubtractSpectraDlg;
  RecordingOwner owner{D::kMessage};
  D dlg;
  int count = 12;
  void SetUp() override {
    dlg.m_spectrumCount = [this] { return count; };
    dlg.m_mode = 0;
    ASSERT_TRUE(dlg.Create(owner.handle()));
  }
  void Add(int list, const char* text) { dlg.controls().insertItem(list, -1, text); }
};

TEST_F(AddSubtractFixture, OkReadsEveryNonEmptyItemOfBothLists) {
  EXPECT_EQ(dlg.focusedList(), D::IDC_ADD_LIST);
  EXPECT_EQ(dlg.IsDlgButtonChecked(D::IDC_AVERAGE), 1);
  {
    ScriptedBoxes boxes;
    boxes.expect("Must select at least one range to be summed");
    Add(D::IDC_ADD_LIST, "");
    Add(D::IDC_SUBTRACT_LIST, "2");
    dlg.notify(IDOK, Notify::clicked);
  }
  Add(D::IDC_ADD_LIST, "3");
  Add(D::IDC_ADD_LIST, ":7");
  Add(D::IDC_ADD_LIST, "7:3");
  {
    ScriptedBoxes boxes;
    boxes.expect(std::string("7:3") + kStartEnd);
    dlg.notify(IDOK, Notify::clicked);
  }
  EXPECT_EQ(dlg.controls().curSel(D::IDC_ADD_LIST), 3);
  EXPECT_EQ(dlg.controls().focusId(), D::IDC_ADD_LIST);
  drain();
  EXPECT_TRUE(owner.got.empty());
  dlg.controls().setItemText(D::IDC_ADD_LIST, 3, 0, "10:12");
  dlg.CheckRadioButton(D::IDC_AVERAGE, D::IDC_ACCUMULATE, D::IDC_ACCUMULATE);
  dlg.notify(IDOK, Notify::clicked);
  drain();
  EXPECT_EQ(owner.codes(), (std::vector<WPARAM>{1}));
  EXPECT_EQ(dlg.m_add, (std::vector<SpectrumRange>{{2, 2}, {0, 6}, {9, 11}}));
  EXPECT_EQ(dlg.m_subtract, (std::vector<SpectrumRange>{{1, 1}}));
  EXPECT_EQ(dlg.m_mode, 1);

  // A bad subtract item refuses the whole OK, and a later OK starts both lists again.
  Add(D::IDC_SUBTRACT_LIST, "99");
  {
    ScriptedBoxes boxes;
    boxes.expect("The valid range is from 1 to 12");
    dlg.notify(IDOK, Notify::clicked);
  }
  EXPECT_EQ(dlg.controls().focusId(), D::IDC_SUBTRACT_LIST);
  count = 100;
  dlg.notify(IDOK, Notify::clicked);
  EXPECT_EQ(dlg.m_add.size(), 3u);
  EXPECT_EQ(dlg.m_subtract.size(), 2u);
}

TEST_F(AddSubtractFixture, EveryItemCountsAndPicksGoToTheFocusedList) {
  count = 2000;
  for (int i = 1; i <= 150; ++i) Add(D::IDC_ADD_LIST, std::to_string(i).c_str());
  for (int i = 0; i < 1000; ++i)
    Add(D::IDC_SUBTRACT_LIST, (std::to_string(i + 1) + ":" + std::to_string(i + 5)).c_str());
  dlg.notify(IDOK, Notify::clicked);
  ASSERT_EQ(dlg.m_add.size(), 150u);
  EXPECT_EQ(dlg.m_add.back(), (SpectrumRange{149, 149}));
  ASSERT_EQ(dlg.m_subtract.size(), 1000u);
  EXPECT_EQ(dlg.m_subtract.back(), (SpectrumRange{999, 1003}));

  dlg.controls().clearItems(D::IDC_SUBTRACT_LIST);
  Add(D::IDC_SUBTRACT_LIST, "");  // the row a user types a new entry into stays last
  dlg.notify(D::IDC_SUBTRACT_LIST, Notify::setFocus);
  dlg.AppendRange("4:9");
  EXPECT_EQ(dlg.controls().itemText(D::IDC_SUBTRACT_LIST, 0), "4:9");
  EXPECT_EQ(dlg.controls().itemText(D::IDC_SUBTRACT_LIST, 1), "");
  dlg.notify(D::IDC_ADD_LIST, Notify::setFocus);
  dlg.AppendRange("20");
  EXPECT_EQ(dlg.controls().itemText(D::IDC_ADD_LIST, 150), "20");

  dlg.notify(D::IDC_ACCUMULATE, Notify::clicked);
  EXPECT_EQ(dlg.m_mode, 1);
}

TEST(DisplayTraceDlgTest, AtLeastOneTraceStaysVisible) {
  CDisplayTraceDlg dlg;
  for (int i = 0; i < 8; ++i) dlg.m_titles[i] = "Trace " + std::to_string(i + 1) + " - TIC";
  dlg.m_visible[2] = 1;
  dlg.m_replaceMode = 1;
  dlg.setHeadlessScript([](DialogBase& d) {
    EXPECT_EQ(d.GetDlgItemText(1033), "Trace 3 - TIC");
    EXPECT_EQ(d.IsDlgButtonChecked(1033), 1);
    d.CheckDlgButton(1033, 0);
    {
      ScriptedBoxes boxes;
      boxes.expect("You must have at least one visible graph.");
      d.notify(IDOK, Notify::clicked);
    }
    EXPECT_FALSE(d.ended());
    EXPECT_EQ(d.IsDlgButtonChecked(1025), 1);
    d.CheckDlgButton(1295, 1);
    d.notify(IDOK, Notify::clicked);
  });
  EXPECT_EQ(dlg.DoModal(), IDOK);
  EXPECT_EQ(std::vector<int>(dlg.m_visible, dlg.m_visible + 8), (std::vector<int>{1, 0, 0, 0, 0, 0, 0, 1}));
  EXPECT_EQ(dlg.m_replaceMode, 1);
}

TEST(DualTraceArithmeticDlgTest, OperationsFollowNewFeaturesAndANinthTraceIsRefused) {
  using D = CDualTraceArithmeticDlg;
  const struct {
    int newFeatures;
    int trace;
    int placement;
    int items;
    bool accepted;
  } cases[] = {
      {0, 5, 0, 2, true}, {1, 5, 0, 5, true}, {0, 6, 0, 2, false}, {7, 7, 0, 5, false}, {0, 7, 1, 2, true},
  };
  for (const auto& c : cases) {
    D dlg(c.newFeatures);
    dlg.m_operation = "Add";
    dlg.m_firstTrace = c.trace;
    dlg.m_toleranceType = 1;
    dlg.m_tolerancePpm = 10;
    dlg.m_placement = c.placement;
    dlg.setHeadlessScript([&](DialogBase& d) {
      EXPECT_EQ(d.controls().itemCount(D::IDC_OPERATION), c.items);
      EXPECT_EQ(d.controls().curSel(D::IDC_OPERATION), 0);
      EXPECT_EQ(d.controls().itemText(D::IDC_OPERATION, c.items - 1), c.items == 5 ? "Not" : "Subtract");
      ScriptedBoxes boxes;
      if (!c.accepted) boxes.expect("Max number of traces is 8, can't create another trace.");
      d.notify(IDOK, Notify::clicked);
    });
    EXPECT_EQ(dlg.DoModal(), c.accepted ? IDOK : IDCANCEL) << c.trace;
    if (c.accepted) {
      EXPECT_EQ(dlg.m_operation, "Add");
    }
  }
  D dlg(1);
  dlg.setHeadlessScript([](DialogBase& d) {
    d.controls().setCurSel(D::IDC_OPERATION, 3);
    d.SetDlgItemText(D::IDC_DALTON_EDIT, "abc");
    {
      ScriptedBoxes boxes;
      boxes.expect("Please enter a number.");
      d.notify(IDOK, Notify::clicked);
    }
    d.SetDlgItemText(D::IDC_DALTON_EDIT, "0.5");
    d.notify(D::IDC_REPLACE_ACTIVE, Notify::clicked);
    d.CheckRadioButton(D::IDC_ADD_NEW, D::IDC_REPLACE_ACTIVE, D::IDC_REPLACE_ACTIVE);
    d.notify(IDOK, Notify::clicked);
  });
  EXPECT_EQ(dlg.DoModal(), IDOK);
  EXPECT_EQ(dlg.m_operation, "Or");
  EXPECT_EQ(dlg.m_toleranceDa, 0.5);
  EXPECT_EQ(dlg.m_placement, 1);
}

TEST(PeakListFilterDlgTest, EnablingFollowsTheChecksAndApplyReportsAfterTheExchange) {
  using D = CPeakListFilterDlg;
  RecordingOwner owner(D::kMessage);
  D dlg;
  dlg.m_enable = 1;
  dlg.m_chargeFlag = 1;
  dlg.m_charge = 2;
  ASSERT_TRUE(dlg.Create(owner.handle()));
  const Controls& c = dlg.controls();
  EXPECT_TRUE(c.isEnabled(D::IDC_MONOISOTOPIC));
  EXPECT_TRUE(c.isEnabled(D::IDC_CHARGE));
  EXPECT_FALSE(c.isEnabled(D::IDC_PERCENT));
  EXPECT_EQ(c.rangeMax(D::IDC_CHARGE_SPIN), 6);
  EXPECT_EQ(c.rangeMax(D::IDC_PERCENT_SPIN), 100);

  dlg.SetDlgItemText(D::IDC_CHARGE, "7");
  {
    ScriptedBoxes boxes;
    boxes.expect("Please enter an integer between 0 and 6.");
    dlg.notify(D::IDC_APPLY, Notify::clicked);
  }
  drain();
  EXPECT_TRUE(owner.got.empty());

  // Disabled edits holding values they would refuse are set to 0 before the exchange.
  dlg.CheckDlgButton(D::IDC_CHARGE_CHECK, 0);
  dlg.notify(D::IDC_CHARGE_CHECK, Notify::clicked);
  EXPECT_FALSE(c.isEnabled(D::IDC_CHARGE));
  dlg.SetDlgItemText(D::IDC_PERCENT, "101");
  dlg.notify(D::IDC_APPLY, Notify::clicked);
  drain();
  EXPECT_EQ(owner.codes(), (std::vector<WPARAM>{12321}));
  EXPECT_EQ(dlg.GetDlgItemText(D::IDC_CHARGE), "0");
  EXPECT_EQ(dlg.GetDlgItemText(D::IDC_PERCENT), "0");
  EXPECT_EQ(dlg.m_chargeFlag, 0);
  EXPECT_FALSE(dlg.ended());

  // Unchecking the filter greys every choice.
  dlg.CheckDlgButton(D::IDC_ENABLE, 0);
  dlg.notify(D::IDC_ENABLE, Notify::clicked);
  for (int id : {D::IDC_CHARGE_CHECK, D::IDC_MONOISOTOPIC, D::IDC_INTENSITY_CHECK, D::IDC_CHARGE, D::IDC_PERCENT})
    EXPECT_FALSE(c.isEnabled(id)) << id;
  dlg.CheckDlgButton(D::IDC_ENABLE, 1);
  dlg.notify(D::IDC_ENABLE, Notify::clicked);
  dlg.CheckDlgButton(D::IDC_INTENSITY_CHECK, 1);
  dlg.notify(D::IDC_INTENSITY_CHECK, Notify::clicked);
  EXPECT_TRUE(c.isEnabled(D::IDC_PERCENT));
  dlg.SetDlgItemText(D::IDC_PERCENT, "55.5");
  Notification up{D::IDC_CHARGE_SPIN, Notify::deltaPos};
  up.delta = 1;
  dlg.notify(up);
  dlg.notify(IDOK, Notify::clicked);
  drain();
  EXPECT_EQ(owner.codes(), (std::vector<WPARAM>{12321, 1}));
  EXPECT_EQ(dlg.m_percent, 55.5);
  EXPECT_EQ(dlg.m_charge, 1);
  EXPECT_EQ(dlg.m_intensityFlag, 1);
}

}  // namespace
