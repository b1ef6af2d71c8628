/*
 * Checks the X and Y axis range dialogs without a window, by setting texts and sending the
 * notifications a user would cause. The X cases call UpdateData directly in both directions. The Y
 * cases go through YDialog, which hands over mode and ranges before the dialog is initialised, and
 * then follow what the edits, units, spins and saved members show. Expected message boxes are
 * registered before the call that raises them.
 */
#include "graph/ui/logic/AxisSetupDlgs.h"

#include "platform/ui/core/DataExchange.h"
#include "platform/ui/testing/ScriptedBoxes.h"

#include <gtest/gtest.h>

#include <cfloat>

using namespace korvane::ui;
using korvane::ui::testing::ScriptedBoxes;
using D = VXYAxisSetupDlg;

namespace {

// Opens the Y dialog headless after SetModeAndRange, as the graph does.
struct YDialog {
  D dlg;
  explicit YDialog(int mode, double from = 0.0, double to = 100.0, double dataMin = 0.0, double dataMax = 1000.0,
                   double limit = 1.0, int useLimit = 0) {
    // The range has to be in place before the dialog is initialised, since the edits are filled
    // from it.
    dlg.SetModeAndRange(mode, from, to, dataMin, dataMax, limit, useLimit);
    dlg.OnInitDialog();
  }
  std::string text(int id) const { return dlg.GetDlgItemText(id); }
  // The selection is changed first and reported second, so that the handler finds the new mode in
  // the list.
  void select(int mode) {
    dlg.controls().setCurSel(D::IDC_MODE, mode);
    dlg.notify(D::IDC_MODE, Notify::selChange);
  }
  void spin(int id, int delta) { dlg.notify(Notification{id, Notify::deltaPos, -1, -1, delta}); }
};

}  // namespace

TEST(XAxisSetupDlg, ChecksRunOnLoadAndSaveInOrder) {
  // The pair 20 and -5 breaks both rules and must give the order message, which shows that the
  // order is checked before the sign. Equal ends are refused, while 0 is a valid lower end.
  struct Case {
    float from, to;
    const char* message;  // null: accepted
  } cases[] = {{10, 10, "Max X value must be greater than min X value"},
               {-5, 10, "Range must be positive values"},
               {20, -5, "Max X value must be greater than min X value"},
               {0, 1e30f, nullptr}};
  for (const Case& c : cases) {
    for (BOOL save : {FALSE, TRUE}) {
      VXXAxisSetupDlg dlg;
      dlg.m_rFrom = c.from;
      dlg.m_rTo = c.to;
      // On load the members supply the values; on save they come from the edits, so those need the
      // same numbers.
      if (save) {
        dlg.memoryControls().setText(VXXAxisSetupDlg::IDC_FROM, std::to_string(c.from));
        dlg.memoryControls().setText(VXXAxisSetupDlg::IDC_TO, std::to_string(c.to));
      }
      ScriptedBoxes boxes;
      if (c.message) boxes.expect(c.message);
      EXPECT_EQ(dlg.UpdateData(save), c.message ? FALSE : TRUE) << c.from << " " << c.to << " save " << save;
      if (c.message) {
        // The mask keeps only the icon bits of the box type, so the button choice does not matter
        // here.
        EXPECT_EQ(boxes.shown().at(0).type & 0xF0, MB_ICONEXCLAMATION);
      }
    }
  }
}

TEST(YAxisSetupDlg, ModesShowTheirFormatLengthsSpinsAndUnits) {
  YDialog y(1, 10, 90);
  EXPECT_EQ(y.dlg.controls().itemCount(D::IDC_MODE), 4);
  EXPECT_EQ(y.dlg.controls().curSel(D::IDC_MODE), 1);
  EXPECT_EQ(y.text(D::IDC_FROM), "10");
  EXPECT_EQ(y.text(D::IDC_TO), "90");
  EXPECT_EQ(y.text(D::IDC_FROM_UNIT), "%");
  // From ends at 99 and To starts at 1, so each spin leaves room for the other value within 0 to
  // 100.
  EXPECT_EQ(y.dlg.controls().rangeMax(D::IDC_FROM_SPIN), 99);
  EXPECT_EQ(y.dlg.controls().rangeMin(D::IDC_TO_SPIN), 1);
  EXPECT_EQ(y.dlg.controls().rangeMax(D::IDC_TO_SPIN), 100);
  // Base-peak relative takes two digits in From and three in To, digits only.
  y.dlg.SetDlgItemText(D::IDC_FROM, "123");
  y.dlg.SetDlgItemText(D::IDC_TO, "1234");
  EXPECT_EQ(y.text(D::IDC_FROM), "12");
  EXPECT_EQ(y.text(D::IDC_TO), "123");
  // The digits-only edit drops the point and keeps both digits, so "5.5" turns into "55".
  y.dlg.SetDlgItemText(D::IDC_TO, "5.5");
  y.dlg.notify(D::IDC_TO, Notify::changed);
  EXPECT_EQ(y.text(D::IDC_TO), "55");

  y.select(2);
  EXPECT_EQ(y.text(D::IDC_FROM_UNIT), "Counts");
  EXPECT_EQ(y.text(D::IDC_TO_UNIT), "Counts");
  // Only mode 1 was given a range of its own; mode 2 takes its upper end from the data maximum,
  // 1000.
  EXPECT_EQ(y.text(D::IDC_TO), "1000.0");
  EXPECT_EQ(y.dlg.controls().rangeMax(D::IDC_TO_SPIN), 32767);
  EXPECT_TRUE(y.dlg.controls().isEnabled(D::IDC_FROM));
}

TEST(YAxisSetupDlg, SwitchingModesRestoresTheRangeTypedBefore) {
  YDialog y(2, 200, 800, 100, 900);
  EXPECT_EQ(y.text(D::IDC_FROM), "200.0");
  y.dlg.SetDlgItemText(D::IDC_FROM, "250.5");
  y.dlg.SetDlgItemText(D::IDC_TO, "700");
  // Leaving mode 2 must store its edits first. Mode 0 then shows its untouched 0 to 100, and the
  // return to mode 2 brings back 250.5 and 700, the latter in that mode's one-decimal format.
  y.select(0);
  EXPECT_EQ(y.text(D::IDC_FROM), "0");
  EXPECT_EQ(y.text(D::IDC_TO), "100");
  y.select(2);
  EXPECT_EQ(y.text(D::IDC_FROM), "250.5");
  EXPECT_EQ(y.text(D::IDC_TO), "700.0");
}

TEST(YAxisSetupDlg, DisplayMinMaxIsDisabledAndClippedAtZero) {
  // The lower end of -50 is raised to 0 in mode 3, while the upper end of 400 also reaches mode 2
  // as its data maximum.
  YDialog y(3, -50, 400, -50, 400);
  EXPECT_EQ(y.dlg.m_Modes[3].from, 0.0);
  EXPECT_EQ(y.dlg.m_Modes[3].to, 400.0);
  EXPECT_EQ(y.dlg.m_Modes[2].to, 400.0);
  EXPECT_EQ(y.text(D::IDC_FROM), "0.0");
  for (int id : {D::IDC_FROM, D::IDC_TO, D::IDC_FROM_SPIN, D::IDC_TO_SPIN})
    EXPECT_FALSE(y.dlg.controls().isEnabled(id)) << id;
  y.select(1);
  EXPECT_TRUE(y.dlg.controls().isEnabled(D::IDC_FROM));
}

TEST(YAxisSetupDlg, SetModeAndRangeClipsToTheModeAndIgnoresUnknownModes) {
  D dlg;
  // The requested -3 to 250 is cut to 0 to 100 for mode 0.
  dlg.SetModeAndRange(0, -3, 250, 5, 1, 0.0, 1);  // reversed data range leaves modes 2 and 3 alone
  EXPECT_EQ(dlg.m_nMode, 0);
  EXPECT_EQ(dlg.m_Modes[0].from, 0.0);
  EXPECT_EQ(dlg.m_Modes[0].to, 100.0);
  EXPECT_EQ(dlg.m_Modes[3].to, DBL_MAX);
  EXPECT_EQ(dlg.m_rLimit, 1.0);  // a limit of 0 is not stored
  EXPECT_EQ(dlg.m_bUseLimit, 1);
  // Modes run from 0 to 3, so with mode 4 the limit of 5 is dropped as well.
  dlg.SetModeAndRange(4, 1, 2, 0, 10, 5, 0);
  EXPECT_EQ(dlg.m_nMode, 0);
  EXPECT_EQ(dlg.m_rLimit, 1.0);
}

TEST(YAxisSetupDlg, SpinsStepWithinTheRangeAndWriteTheEdits) {
  // A step that would make the two ends meet is refused: 49 stays below 50, and 11 stays above 10.
  // The outer bounds 0 and 100 hold too. In mode 2 a step adds 1 and keeps the fraction, so 0.5
  // becomes 1.5.
  struct Case {
    int mode;
    const char* from;
    const char* to;
    int spin, delta;
    const char* wantFrom;
    const char* wantTo;
  } cases[] = {
      {1, "10", "50", D::IDC_FROM_SPIN, 1, "11", "50"},       {1, "49", "50", D::IDC_FROM_SPIN, 1, "49", "50"},
      {1, "0", "50", D::IDC_FROM_SPIN, -1, "0", "50"},        {1, "5", "50", D::IDC_FROM_SPIN, -1, "4", "50"},
      {1, "10", "50", D::IDC_TO_SPIN, -1, "10", "49"},        {1, "10", "11", D::IDC_TO_SPIN, -1, "10", "11"},
      {1, "10", "99", D::IDC_TO_SPIN, 1, "10", "100"},        {1, "10", "100", D::IDC_TO_SPIN, 1, "10", "100"},
      {2, "0.5", "10.5", D::IDC_FROM_SPIN, 1, "1.5", "10.5"},
  };
  for (const Case& c : cases) {
    YDialog y(c.mode);
    y.dlg.SetDlgItemText(D::IDC_FROM, c.from);
    y.dlg.SetDlgItemText(D::IDC_TO, c.to);
    y.spin(c.spin, c.delta);
    EXPECT_EQ(y.text(D::IDC_FROM), c.wantFrom) << c.from << ".." << c.to << " spin " << c.spin << c.delta;
    EXPECT_EQ(y.text(D::IDC_TO), c.wantTo) << c.from << ".." << c.to << " spin " << c.spin << c.delta;
  }
}

TEST(YAxisSetupDlg, SavingChecksInOrderAndFocusesTheField) {
  // Each row passes the checks of the rows before it: -5 is less than 10 and so reaches the sign
  // check, and 120 reaches the upper bound. The limit of 0 is refused only because its box is on;
  // the other rows have it off.
  struct Case {
    int mode;
    const char* from;
    const char* to;
    const char* limit;
    int useLimit;
    const char* message;
    int focus;
  } cases[] = {
      {1, "50", "50", "1", 0, "'From' value must be less than 'To' value", D::IDC_FROM},
      {2, "-5", "10", "1", 0, "Please enter a positive number or 0", D::IDC_FROM},
      {1, "10", "120", "1", 0, "Please enter a number less than 100.0", D::IDC_TO},
      {1, "10", "90", "0", 1, "Please enter a positive number", D::IDC_LIMIT},
  };
  for (const Case& c : cases) {
    YDialog y(c.mode, 0, 100, 0, 1000, 1.0, c.useLimit);
    // A digits-only edit does not take "-5"; type it in a mode that does.
    y.dlg.controls().limitText(D::IDC_TO, 0);
    y.dlg.SetDlgItemText(D::IDC_FROM, c.from);
    y.dlg.SetDlgItemText(D::IDC_TO, c.to);
    y.dlg.SetDlgItemText(D::IDC_LIMIT, c.limit);
    ScriptedBoxes boxes;
    boxes.expect(c.message);
    EXPECT_FALSE(y.dlg.UpdateData(TRUE)) << c.message;
    EXPECT_EQ(y.dlg.controls().focusId(), c.focus) << c.message;
  }
}

TEST(YAxisSetupDlg, SavingTakesRangeModeAndAPositiveLimit) {
  YDialog y(1, 0, 100, 0, 1000, 7.0, 0);
  EXPECT_EQ(y.text(D::IDC_LIMIT), "7");
  y.select(2);
  y.dlg.SetDlgItemText(D::IDC_FROM, "12.5");
  y.dlg.SetDlgItemText(D::IDC_TO, "640");
  y.dlg.SetDlgItemText(D::IDC_LIMIT, "0");  // not positive, limit off: the previous limit stays
  ASSERT_TRUE(y.dlg.UpdateData(TRUE));
  EXPECT_EQ(y.dlg.m_nMode, 2);
  EXPECT_EQ(y.dlg.m_rFrom, 12.5);
  EXPECT_EQ(y.dlg.m_rTo, 640.0);
  EXPECT_EQ(y.dlg.m_rLimit, 7.0);
  // Setting the box alone is not enough for the test; the click notification is what lets the
  // dialog enable the limit edit.
  y.dlg.CheckDlgButton(D::IDC_USE_LIMIT, 1);
  y.dlg.notify(D::IDC_USE_LIMIT, Notify::clicked);
  EXPECT_TRUE(y.dlg.controls().isEnabled(D::IDC_LIMIT));
  // Exponent notation is accepted, so this is stored as 2500.
  y.dlg.SetDlgItemText(D::IDC_LIMIT, "2.5e3");
  ASSERT_TRUE(y.dlg.UpdateData(TRUE));
  EXPECT_EQ(y.dlg.m_rLimit, 2500.0);
  EXPECT_EQ(y.dlg.m_bUseLimit, 1);
}
