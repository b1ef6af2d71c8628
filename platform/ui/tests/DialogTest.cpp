/*
 * Drives dialogs from code, with message boxes scripted. A dialog's DoDataExchange pairs each
 * control id with a field: OnInitDialog runs it to load the controls, and UpdateData(TRUE) runs it
 * to read them back, returning false once a check refuses a value. Tests edit the controls between
 * those two steps, announcing any expected message to a ScriptedBoxes first. Modal tests put their
 * steps in a headless script, because DoModal returns only after the dialog has ended.
 */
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
    // Three items make indices 0 to 2 valid, so a test can load type 2 and use row 3 as the first
    // row outside the list.
    for (int i = 0; i < 3; ++i) memoryControls().insertItem(IDC_TYPE, -1, "type");
  }
  void DoDataExchange(DataExchange* dx) override {
    DDX_Text(dx, IDC_NAME, name);
    // A DDV check gets only the value, not the control id, so it must directly follow the DDX line
    // of its own control; a failure focuses that control.
    DDV_MaxChars(dx, name, 8);
    DDX_Text(dx, IDC_WIDTH, width);
    DDV_MinMaxInt(dx, width, 3, 1000);
    DDX_Text(dx, IDC_TOL, tolerance);
    DDV_MinMaxDouble(dx, tolerance, 0.001, 0.5);
    DDX_Check(dx, IDC_AUTO, autoMode);
    // The field holds the position in this list, not an id: 1 selects IDC_MODE_B and 0 selects
    // IDC_MODE_A.
    DDX_Radio(dx, {IDC_MODE_A, IDC_MODE_B}, mode);
    DDX_CBIndex(dx, IDC_TYPE, type);
  }
};

TEST(DialogTest, LoadFillsControlsAndSaveReadsThemBack) {
  WidthDialog d;
  // Set before OnInitDialog, which copies the fields into the controls; a later change would not
  // be seen in them.
  d.type = 2;
  d.OnInitDialog();
  EXPECT_EQ(d.GetDlgItemText(IDC_WIDTH), "3");
  EXPECT_EQ(d.GetDlgItemText(IDC_TOL), "0.25");
  EXPECT_EQ(d.IsDlgButtonChecked(IDC_AUTO), 1);
  EXPECT_EQ(d.GetCheckedRadioButton(IDC_MODE_A, IDC_MODE_B), IDC_MODE_B);
  EXPECT_EQ(d.controls().curSel(IDC_TYPE), 2);
  d.SetDlgItemText(IDC_NAME, "ninechars");
  EXPECT_EQ(d.GetDlgItemText(IDC_NAME), "ninechar");  // the loaded length check limits the edit
  // The plain exchange reads leniently: leading spaces are skipped and text after the number is
  // ignored, so "1.5e-1xyz" gives 0.15.
  d.SetDlgItemText(IDC_WIDTH, "  17");
  d.SetDlgItemText(IDC_TOL, "1.5e-1xyz");
  d.CheckRadioButton(IDC_MODE_A, IDC_MODE_B, IDC_MODE_A);
  EXPECT_TRUE(d.UpdateData(TRUE));
  EXPECT_EQ(d.width, 17);
  EXPECT_DOUBLE_EQ(d.tolerance, 0.15);
  EXPECT_EQ(d.mode, 0);
}

TEST(DialogTest, AFailedCheckShowsItsTextFocusesTheControlAndFailsTheExchange) {
  // Each row spoils one control and leaves the others at valid values. An empty tolerance fails
  // the range check too, rather than keeping 0.25.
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
    // Puts the focus on a control that no row edits, so the focus check below can pass only if the
    // failure moved it.
    d.GotoDlgCtrl(IDC_AUTO);
    d.SetDlgItemText(c.control, c.text);
    ScriptedBoxes boxes;
    boxes.expect(c.message);
    EXPECT_FALSE(d.UpdateData(TRUE)) << c.text;
    EXPECT_EQ(d.controls().focusId(), c.control) << c.text;
    // An assertion rather than an expectation, because the next line indexes the first box.
    ASSERT_EQ(boxes.shown().size(), 1u);
    EXPECT_EQ(boxes.shown()[0].type, MB_OK | MB_ICONEXCLAMATION);
  }
}

TEST(DialogTest, OkEndsOnlyWhenTheExchangeSucceeds) {
  WidthDialog d;
  // Runs inside DoModal in place of a person. A width of 2 is below the minimum of 3, so the first
  // OK leaves the dialog open; 999 passes and the second OK ends it.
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

// Integer, unsigned, double and float fields through the refusing exchange.
struct CheckedDialog : DialogBase {
  // These starting values reappear as the expected results of the refused rows: a refused text
  // leaves its field unchanged.
  int count = 7;
  UINT size = 8;
  double mass = 1.5;
  // 0.25 is exact in binary, so the float compares equal to the double in the table.
  float width = 0.25f;
  void DoDataExchange(DataExchange* dx) override {
    DDX_TextChecked(dx, IDC_WIDTH, count);
    // The ids serve only as keys here: IDC_TYPE carries the unsigned field and IDC_NAME the float.
    DDX_TextChecked(dx, IDC_TYPE, size);
    DDX_TextChecked(dx, IDC_TOL, mass);
    DDX_TextChecked(dx, IDC_NAME, width);
  }
};

TEST(DialogTest, CheckedExchangeAcceptsOnlyOneFiniteNumber) {
  const struct {
    int control;
    const char* text;
    const char* message;  // null: accepted
    // A double holds every 32-bit int and unsigned value exactly, so one column serves all four
    // fields, including limits such as 4294967295.
    double expected;
  } cases[] = {
      {IDC_WIDTH, " -42 ", nullptr, -42},
      {IDC_WIDTH, "+2147483647", nullptr, 2147483647.0},
      {IDC_WIDTH, "-2147483648", nullptr, -2147483648.0},
      {IDC_TYPE, "4294967295", nullptr, 4294967295.0},
      {IDC_TOL, "1.5E3", nullptr, 1500},
      {IDC_TOL, "-.5", nullptr, -0.5},
      {IDC_TOL, "1e-400", nullptr, 0},  // underflow is a number: zero
      {IDC_NAME, "3.", nullptr, 3},
      {IDC_WIDTH, "", "Please enter an integer.", 7},
      {IDC_WIDTH, "abc", "Please enter an integer.", 7},
      {IDC_WIDTH, "12abc", "Please enter an integer.", 7},
      {IDC_WIDTH, "1.5", "Please enter an integer.", 7},
      {IDC_WIDTH, "2147483648", "Please enter an integer.", 7},
      {IDC_WIDTH, "99999999999999999999999", "Please enter an integer.", 7},
      {IDC_WIDTH, "- 1", "Please enter an integer.", 7},
      {IDC_TYPE, "-1", "Please enter an integer.", 8},
      {IDC_TYPE, "4294967296", "Please enter an integer.", 8},
      {IDC_TOL, "", "Please enter a number.", 1.5},
      {IDC_TOL, "abc", "Please enter a number.", 1.5},
      {IDC_TOL, "1e400", "Please enter a number.", 1.5},
      {IDC_TOL, "nan", "Please enter a number.", 1.5},
      {IDC_TOL, "inf", "Please enter a number.", 1.5},
      {IDC_TOL, "0x10", "Please enter a number.", 1.5},
      {IDC_TOL, "1,5", "Please enter a number.", 1.5},
      {IDC_TOL, "1e", "Please enter a number.", 1.5},
      {IDC_TOL, ".", "Please enter a number.", 1.5},
      {IDC_TOL, "1 2", "Please enter a number.", 1.5},
      {IDC_NAME, "1e39", "Please enter a number.", 0.25},  // beyond float
  };
  for (const auto& c : cases) {
    CheckedDialog d;
    d.OnInitDialog();
    d.GotoDlgCtrl(IDC_AUTO);
    d.SetDlgItemText(c.control, c.text);
    ScriptedBoxes boxes;
    if (c.message) boxes.expect(c.message);
    EXPECT_EQ(d.UpdateData(TRUE), c.message == nullptr) << c.text;
    // The last two arms are double and float, which makes the whole conditional a double; -42 is
    // therefore never converted to unsigned on the way.
    const double got = c.control == IDC_WIDTH  ? d.count
                       : c.control == IDC_TYPE ? d.size
                       : c.control == IDC_TOL  ? d.mass
                                               : d.width;
    EXPECT_EQ(got, c.expected) << c.text;
    if (c.message) {
      EXPECT_EQ(d.controls().focusId(), c.control) << c.text;
      EXPECT_EQ(boxes.shown().size(), 1u) << c.text;
    }
  }
  CheckedDialog loaded;
  loaded.OnInitDialog();  // loads as the plain exchange does
  EXPECT_EQ(loaded.GetDlgItemText(IDC_WIDTH), "7");
  EXPECT_EQ(loaded.GetDlgItemText(IDC_TOL), "1.5");
  EXPECT_EQ(loaded.GetDlgItemText(IDC_NAME), "0.25");
}

TEST(DialogTest, HelpHookParentHidingAndPositionRestore) {
  struct HelpDialog : DialogBase {
    int help = 0;
    void OnHelp() override { ++help; }
  } d;
  WidthDialog parent;
  parent.Create(TargetHandle{});
  // Must precede DoModal: the script sees the parent hidden, and it is visible again once DoModal
  // has returned.
  d.hideWhileShown(&parent);
  d.setHeadlessScript([&](DialogBase& dlg) {
    EXPECT_FALSE(parent.IsWindowVisible());
    dlg.notify(IDHELP, Notify::clicked);
    dlg.EndDialog(7);
  });
  EXPECT_EQ(d.DoModal(), 7);
  EXPECT_EQ(d.help, 1);
  EXPECT_TRUE(parent.IsWindowVisible());

  // The rows mark the edges of a 1920 by 1080 screen: 1919,1079 is accepted, while 1920 or 1080 is
  // refused. A zero or negative coordinate is refused as well.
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
    // The handler gets a const reference yet can set this flag, and the sender reads it from the
    // same object after notify returns.
    n.handled = true;
  });
  Notification n{1050, Notify::deltaPos};
  n.delta = -1;
  EXPECT_TRUE(d.notify(n));
  EXPECT_TRUE(n.handled);
  EXPECT_EQ(delta, -1);
  // No handler is registered for 1051, so notify reports false.
  EXPECT_FALSE(d.notify(1051, Notify::clicked));
}

// A headless dialog asked for a list item that is not there (no such control, or outside its rows or columns)
// answers with empty text.
TEST(DialogTest, ItemTextOutsideTheListsIsEmpty) {
  constexpr int kNoSuchControl = 1099;
  WidthDialog d;
  // Gives row 1 a second column, which makes column 2 the first one outside the list.
  d.controls().setItemText(IDC_TYPE, 1, 1, "second");
  const struct {
    int id, index, column;
    const char* text;
  } cases[] = {{IDC_TYPE, 1, 0, "type"}, {IDC_TYPE, 1, 1, "second"}, {kNoSuchControl, 0, 0, ""}, {IDC_TYPE, -1, 0, ""},
               {IDC_TYPE, 3, 0, ""},     {IDC_TYPE, 1, -1, ""},      {IDC_TYPE, 1, 2, ""}};
  for (const auto& c : cases)
    EXPECT_EQ(d.controls().itemText(c.id, c.index, c.column), c.text) << c.id << " " << c.index << " " << c.column;
}

// A dialog without help of its own opens the program's help at its template's topic, from F1 as from Help.
TEST(DialogTest, DefaultHelpOpensTheTopicOfTheTemplate) {
  DialogBase assign(226), setup(249);
  assign.OnHelp();  // nowhere to go yet: nothing happens
  std::vector<UINT> topics;
  // The hook is shared by all dialogs and captures a local vector by reference, so it must be
  // cleared before this test returns.
  DialogBase::SetDefaultHelp([&](UINT topic) { topics.push_back(topic); });
  assign.OnHelp();
  EXPECT_TRUE(setup.notify(IDHELP, Notify::clicked));
  DialogBase::SetDefaultHelp(nullptr);
  assign.OnHelp();
  // The topic is 0x20000 plus the template id: 226 is 0xE2, giving 0x200E2. Only two entries
  // appear, since the calls before the hook was set and after it was cleared add nothing.
  EXPECT_EQ(topics, (std::vector<UINT>{0x200E2, 0x200F9}));
}

}  // namespace
