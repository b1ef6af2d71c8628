/*
 * Drives property sheets without a user: either a script runs inside DoModal, or Create opens the
 * sheet and the test presses its buttons directly. A page gets its controls when it is first
 * shown. Text set in a control reaches the page's member only through DoDataExchange, and a value
 * refused there keeps the page active.
 */
#include "platform/ui/core/DataExchange.h"
#include "platform/ui/core/PropertySheet.h"
#include "platform/ui/testing/ScriptedBoxes.h"

#include <gtest/gtest.h>

using namespace korvane::ui;
using korvane::ui::testing::ScriptedBoxes;

namespace {

constexpr int IDC_PERCENT = 2001;

struct PercentPage : PropertyPage {
  int percent = 50;
  int applied = 0;
  int activated = 0;
  explicit PercentPage(const char* caption) : PropertyPage(0, caption) {}
  void DoDataExchange(DataExchange* dx) override {
    DDX_Text(dx, IDC_PERCENT, percent);
    // Must come after the DDX_Text of the same control, since it checks the value just transferred
    // and a failure returns the focus to that control.
    DDV_MinMaxInt(dx, percent, 0, 100);
  }
  BOOL OnSetActive() override {
    ++activated;
    return TRUE;
  }
  BOOL OnApply() override {
    ++applied;
    return PropertyPage::OnApply();
  }
};

TEST(PropertySheetTest, PagesAreMadeOnFirstShowAndAFailedLeaveKeepsThePage) {
  PercentPage basic("Basic"), advanced("Advanced");
  PropertySheet sheet("Peak Detection");
  sheet.AddPage(&basic);
  sheet.AddPage(&advanced);
  sheet.setHeadlessScript([&](PropertySheet& s) {
    EXPECT_TRUE(basic.created());
    EXPECT_FALSE(advanced.created());
    basic.SetDlgItemText(IDC_PERCENT, "101");
    {
      // The inner scope ends the script of boxes here, so a missing message is reported at this
      // step and later steps run without it.
      ScriptedBoxes boxes;
      boxes.expect("Please enter an integer between 0 and 100.");
      EXPECT_FALSE(s.SetActivePage(1));
    }
    EXPECT_EQ(s.GetActiveIndex(), 0);
    EXPECT_EQ(basic.controls().focusId(), IDC_PERCENT);
    EXPECT_FALSE(advanced.created());
    basic.SetDlgItemText(IDC_PERCENT, "40");
    EXPECT_TRUE(s.SetActivePage(1));
    EXPECT_TRUE(advanced.created());
    // The new page's control is filled from its member, which still has the initial 50.
    EXPECT_EQ(advanced.GetDlgItemText(IDC_PERCENT), "50");
    EXPECT_TRUE(s.PressOK());
  });
  EXPECT_EQ(sheet.DoModal(), IDOK);
  EXPECT_EQ(basic.percent, 40);
  // OK applies both pages once, since both have been shown by now.
  EXPECT_EQ(basic.applied, 1);
  EXPECT_EQ(advanced.applied, 1);
}

TEST(PropertySheetTest, APageNeverShownSavesSuccessfullyWithItsLoadedValues) {
  PercentPage basic("Basic"), advanced("Advanced");
  advanced.percent = 250;  // out of range, but never shown: nothing is read back
  PropertySheet sheet;
  sheet.AddPage(&basic);
  sheet.AddPage(&advanced);
  sheet.setHeadlessScript([](PropertySheet& s) { EXPECT_TRUE(s.PressOK()); });
  EXPECT_EQ(sheet.DoModal(), IDOK);
  EXPECT_FALSE(advanced.created());
  // Without controls there is nothing to read or check, so the call succeeds and 250 stays
  // although the limit is 100.
  EXPECT_TRUE(advanced.UpdateData(TRUE));
  EXPECT_EQ(advanced.percent, 250);
  EXPECT_EQ(advanced.applied, 0);
}

TEST(PropertySheetTest, ApplyFollowsModifiedPagesAndKeepsTheSheetOpen) {
  PercentPage basic("Basic");
  PropertySheet sheet;
  sheet.AddPage(&basic);
  // Unlike DoModal, Create returns while the sheet is open, so the buttons can be pressed from the
  // test itself.
  ASSERT_TRUE(sheet.Create(TargetHandle{}));
  EXPECT_FALSE(sheet.applyEnabled());
  basic.SetModified();
  EXPECT_TRUE(sheet.applyEnabled());
  basic.SetDlgItemText(IDC_PERCENT, "70");
  EXPECT_TRUE(sheet.PressApply());
  EXPECT_FALSE(sheet.applyEnabled());
  EXPECT_FALSE(sheet.ended());
  EXPECT_EQ(basic.percent, 70);
  sheet.CancelToClose();
  EXPECT_TRUE(sheet.cancelIsClose());
  sheet.PressCancel();
  // Turning Cancel into Close does not alter the result: the sheet still ends with IDCANCEL.
  EXPECT_EQ(sheet.endCode(), IDCANCEL);
}

}  // namespace
