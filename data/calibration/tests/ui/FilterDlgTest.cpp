/*
 * Checks the input rules of the noise reduction and notch filter dialogs without a window, through
 * controls held in memory. Each table row gets a new dialog: OnInitDialog fills the controls, the
 * test types or clicks, and OnOK either ends the dialog or raises the scripted box and leaves it
 * open. A last table covers the notch filter's arrows, which work on the members and write the
 * result back to the fields.
 */
#include "data/calibration/ui/logic/CNoiseReductionDlg.h"
#include "platform/ui/testing/ScriptedBoxes.h"

#include <gtest/gtest.h>

using namespace korvane::ui;
using korvane::ui::testing::ScriptedBoxes;

namespace {

// Two kinds of refusal are told apart. "1e39" is a number but above the limit, so the box names
// the range; "1e400" is too large for a double and is treated, like "nan" and an empty field, as
// no number.
TEST(NoiseReductionDlg, AcceptsZeroUpTo1e38AndRefusesTheRest) {
  struct Case {
    const char* text;
    const char* box;  // null: accepted
    // Compared for accepted texts only; in the refused rows it plays no part.
    double value;
  } cases[] = {
      {"0", nullptr, 0.0},
      {"2.5", nullptr, 2.5},
      {"1e38", nullptr, 1e38},
      {"-0.5", "Please enter a number between 0 and 1e+38.", 1.0},
      {"1e39", "Please enter a number between 0 and 1e+38.", 1.0},
      {"", "Please enter a number.", 1.0},
      {"nan", "Please enter a number.", 1.0},
      {"1e400", "Please enter a number.", 1.0},
  };
  for (const Case& k : cases) {
    CNoiseReductionDlg dlg;
    dlg.OnInitDialog();
    EXPECT_EQ(dlg.memoryControls().text(CNoiseReductionDlg::IDC_STDDEV), "1");
    dlg.memoryControls().setText(CNoiseReductionDlg::IDC_STDDEV, k.text);
    ScriptedBoxes boxes;
    // Accepted texts script no box, as none is due.
    if (k.box) boxes.expect(k.box);
    dlg.OnOK();
    // The dialog ends exactly when the text was accepted; after a box it stays open for another
    // try.
    EXPECT_EQ(dlg.ended(), k.box == nullptr) << k.text;
    if (!k.box) {
      EXPECT_EQ(dlg.m_dStdDevToSubtract, k.value) << k.text;
    }
  }
}

// The size is read as an unsigned 32-bit integer: 2147483648 still fits and fails on range, while
// 4294967296 is one past the largest such value and fails as an integer, as does "-1". The maximum
// in turn bounds the minimum, so 6 with a maximum of 5 is told "between 1 and 5".
TEST(NotchFilterDlg, TypedSizesMustBeUsableByTheFilter) {
  struct Case {
    const char* min;
    const char* max;
    const char* box;  // null: accepted
  } cases[] = {
      {"1", "2", nullptr},
      {"5", "5", nullptr},
      {"1", "2147483647", nullptr},
      {"0", "2", "Please enter an integer between 1 and 2147483647."},
      {"1", "0", "Please enter an integer between 1 and 2147483647."},
      {"1", "2147483648", "Please enter an integer between 1 and 2147483647."},
      {"1", "4294967296", "Please enter an integer."},
      {"6", "5", "Please enter an integer between 1 and 5."},
      {"", "5", "Please enter an integer."},
      {"1", "-1", "Please enter an integer."},
  };
  for (const Case& k : cases) {
    CNotchFilterDlg dlg;
    dlg.OnInitDialog();
    dlg.memoryControls().setText(CNotchFilterDlg::IDC_MIN, k.min);
    dlg.memoryControls().setText(CNotchFilterDlg::IDC_MAX, k.max);
    ScriptedBoxes boxes;
    if (k.box) boxes.expect(k.box);
    dlg.OnOK();
    EXPECT_EQ(dlg.ended(), k.box == nullptr) << k.min << " " << k.max;
  }
}

// Doubling 1 << 30 gives 2147483648, one above the limit, so it ends at 2147483647. The minimum
// can't pass the maximum and the maximum can't fall below the minimum, so 3 with a minimum of 2
// goes to 2, not 1.
TEST(NotchFilterDlg, ArrowsDoubleAndHalveFromTheMembersWithinTheClamps) {
  struct Case {
    ULONG min, max;
    int spin;
    int delta;  // +1 up, -1 down
    ULONG expectMin, expectMax;
  } cases[] = {
      {1, 8, CNotchFilterDlg::IDC_MIN_SPIN, -1, 1, 8},   // 1 halves to 0, which becomes 1
      {2, 2, CNotchFilterDlg::IDC_MIN_SPIN, 1, 2, 2},    // doubling stops at the maximum
      {3, 16, CNotchFilterDlg::IDC_MIN_SPIN, 1, 6, 16},  //
      {2, 3, CNotchFilterDlg::IDC_MAX_SPIN, -1, 2, 2},   // 3 halves to 1, below the minimum 2
      {1, 3, CNotchFilterDlg::IDC_MAX_SPIN, 1, 1, 6},    //
      {1, 1, CNotchFilterDlg::IDC_MAX_SPIN, -1, 1, 1},   //
      {1, 2147483647, CNotchFilterDlg::IDC_MAX_SPIN, 1, 1, 2147483647},
      {1, 1u << 30, CNotchFilterDlg::IDC_MAX_SPIN, 1, 1, 2147483647},
  };
  for (const Case& k : cases) {
    CNotchFilterDlg dlg;
    dlg.m_nMinFeatureSize = k.min;
    dlg.m_nMaxFeatureSize = k.max;
    dlg.OnInitDialog();
    // A typed value not yet exchanged is replaced by the next click.
    dlg.memoryControls().setText(CNotchFilterDlg::IDC_MIN, "77");
    Notification n{k.spin, Notify::deltaPos};
    n.delta = k.delta;
    dlg.notify(n);
    // The handler has to mark the notification as dealt with, besides changing the values.
    EXPECT_TRUE(n.handled);
    EXPECT_EQ(dlg.m_nMinFeatureSize, k.expectMin) << k.min << "/" << k.max;
    EXPECT_EQ(dlg.m_nMaxFeatureSize, k.expectMax) << k.min << "/" << k.max;
    // Both fields are rewritten after a click on either arrow, which is how the 77 disappears even
    // when the maximum was the one clicked.
    EXPECT_EQ(dlg.memoryControls().text(CNotchFilterDlg::IDC_MIN), std::to_string(k.expectMin));
    EXPECT_EQ(dlg.memoryControls().text(CNotchFilterDlg::IDC_MAX), std::to_string(k.expectMax));
  }
}

}  // namespace
