#include "platform/ui/core/DataExchange.h"
#include "platform/ui/core/Dialog.h"
#include "platform/ui/testing/ScriptedBoxes.h"

#include <gtest/gtest.h>

using namespace korvane::ui;
using korvane::ui::testing::ScriptedBoxes;

namespace {

constexpr int IDC_WIDTH = 1001;
constexpr int IDC_TOL = 1002;
constexpr int IDC_NAME = 1003;
constexpr int IDC_AUTO = 1004;
constexpr int IDC_MODE_A = 1010;
constexpr int IDC_MODE_B = 1011;
constexpr int IDC_TYPE = 1020;

struct WidthDialog : DialogBase {
  int width = 3;
  double tolerance = 0.25;
  std::string name = "peak";
  int autoMode = 1;
  int mode = 1;
  int type = 0;
  WidthDialog() : DialogBase(300) {
    for (int i = 0; i < 3; ++i) memoryControls().insertItem(IDC_TYPE, -1, "type");
  }
  void DoDataExchange(DataExchange* dx) override {
    DDX_Text(dx, IDC_NAME, name);
    DDV_MaxChars(dx, name, 8);
    DDX_Text(dx, IDC_WIDTH, width);
    DDV_MinMaxInt(dx, width, 3, 1000);
    DDX_Text(dx, IDC_TOL, tolerance);
    DDV_MinMaxDouble(dx, tolerance, 0.001, 0.5);
    DDX_Check(dx, IDC_AUTO, autoMode);
    DDX_Radio(dx, {IDC_MODE_A, IDC_MODE_B}, mode);
    DDX_CBIndex(dx, IDC_TYPE, type);
  }
};

TEST(DialogTest, LoadFillsControlsAndSaveReadsThemBack) {
  WidthDialog d;
  d.type = 2;
  d.OnInitDialog();
  EXPECT_EQ(d.GetDlgItemText(IDC_WIDTH), "3");
  EXPECT_EQ(d.GetDlgItemText(IDC_TOL), "0.25");
  EXPECT_EQ(d.IsDlgButtonChecked(IDC_AUTO), 1);
  EXPECT_EQ(d.GetCheckedRadioButton(IDC_MODE_A, IDC_MODE_B), IDC_MODE_B);
  EXPECT_EQ(d.controls().curSel(IDC_TYPE), 2);
  d.SetDlgItemText(IDC_NAME, "ninechars");
  EXPECT_EQ(d.GetDlgItemText(IDC_NAME), "ninechar");  // the loaded length check limits the edit
  d.SetDlgItemText(IDC_WIDTH, "  17");
  d.SetDlgItemText(IDC_TOL, "1.5e-1xyz");
  d.CheckRadioButton(IDC_MODE_A, IDC_MODE_B, IDC_MODE_A);
  EXPECT_TRUE(d.UpdateData(TRUE));
  EXPECT_EQ(d.width, 17);
  EXPECT_DOUBLE_EQ(d.tolerance, 0.15);
  EXPECT_EQ(d.mode, 0);
}

TEST(DialogTest, AFailedCheckShowsItsTextFocusesTheControlAndFailsTheExchange) {
  const struct {
    int control;
    const char* text;
    const char* message;
  } cases[] = {
      {IDC_WIDTH, "abc", "Please enter an integer between 3 and 1000."},  // non-numbers read 0
      {IDC_WIDTH, "1001", "Please enter an integer between 3 and 1000."},
      {IDC_TOL, "0.6", "Please enter a number between 0.001 and 0.5."},
      {IDC_TOL, "", "Please enter a number between 0.001 and 0.5."},
  };
  for (const auto& c : cases) {
    WidthDialog d;
    d.OnInitDialog();
    d.GotoDlgCtrl(IDC_AUTO);
    d.SetDlgItemText(c.control, c.text);
    ScriptedBoxes boxes;
    boxes.expect(c.message);
    EXPECT_FALSE(d.UpdateData(TRUE)) << c.text;
    EXPECT_EQ(d.controls().focusId(), c.control) << c.text;
    ASSERT_EQ(boxes.shown().size(), 1u);
    EXPECT_EQ(boxes.shown()[0].type, MB_OK | MB_ICONEXCLAMATION);
  }
}

TEST(DialogTest, OkEndsOnlyWhenTheExchangeSucceeds) {
  WidthDialog d;
  d.setHeadlessScript([](DialogBase& dlg) {
    dlg.SetDlgItemText(IDC_WIDTH, "2");
    ScriptedBoxes boxes;
    boxes.expect("Please enter an integer between 3 and 1000.");
    dlg.notify(IDOK, Notify::clicked);
    EXPECT_FALSE(dlg.ended());
    dlg.SetDlgItemText(IDC_WIDTH, "999");
    dlg.notify(IDOK, Notify::clicked);
  });
  EXPECT_EQ(d.DoModal(), IDOK);
  EXPECT_EQ(d.width, 999);

  WidthDialog cancelled;
  cancelled.setHeadlessScript([](DialogBase& dlg) { dlg.notify(IDCANCEL, Notify::clicked); });
  EXPECT_EQ(cancelled.DoModal(), IDCANCEL);
}

TEST(DialogTest, HelpHookParentHidingAndPositionRestore) {
  struct HelpDialog : DialogBase {
    int help = 0;
    void OnHelp() override { ++help; }
  } d;
  WidthDialog parent;
  parent.Create(TargetHandle{});
  d.hideWhileShown(&parent);
  d.setHeadlessScript([&](DialogBase& dlg) {
    EXPECT_FALSE(parent.IsWindowVisible());
    dlg.notify(IDHELP, Notify::clicked);
    dlg.EndDialog(7);
  });
  EXPECT_EQ(d.DoModal(), 7);
  EXPECT_EQ(d.help, 1);
  EXPECT_TRUE(parent.IsWindowVisible());

  const struct {
    int x, y;
    bool moved;
  } positions[] = {{100, 100, true},  {0, 100, false},   {100, 0, false},   {-5, 10, false},
                   {1920, 10, false}, {10, 1080, false}, {1919, 1079, true}};
  for (const auto& p : positions) EXPECT_EQ(d.RestorePosition(p.x, p.y), p.moved) << p.x << "," << p.y;
}

TEST(DialogTest, NotificationsReachTheirHandlersWithDetails) {
  DialogBase d;
  int delta = 0;
  d.onNotify(1050, Notify::deltaPos, [&](const Notification& n) {
    delta = n.delta;
    n.handled = true;
  });
  Notification n{1050, Notify::deltaPos};
  n.delta = -1;
  EXPECT_TRUE(d.notify(n));
  EXPECT_TRUE(n.handled);
  EXPECT_EQ(delta, -1);
  EXPECT_FALSE(d.notify(1051, Notify::clicked));
}

}  // namespace
