/*
 * Drives the segmented peak setup dialog from code and checks its working copies, control texts,
 * focus and messages to the owner. The dialog reads source lists through raw pointers, edits
 * working copies, and on OK writes changed copies back before it reports to the owner. Settings
 * such as the trace range, the range lock and the trace link go into its public fields before
 * Create. Expected message boxes are scripted before the call that raises them, and a range of 0
 * to 0 stands for the whole trace.
 */
#include "peakutil/tests/ui/DlgTestSupport.h"
#include "peakutil/ui/logic/CManualRangeAdjustDlg.h"
#include "peakutil/ui/logic/VXSegmentedPeakSetupDlg.h"
#include "platform/ui/testing/ScriptedBoxes.h"

#include <gtest/gtest.h>

using namespace dlgtest;
using korvane::ui::IDNO;
using korvane::ui::IDOK;
using korvane::ui::IDYES;
using korvane::ui::Notification;
using korvane::ui::Notify;
using korvane::ui::testing::ScriptedBoxes;

namespace {
// The owner's record is filtered by this message; the WPARAM values compared in the tests are
// control ids or IDOK.
constexpr UINT kMsg = korvane::ui::WM_USER + 15;

// The lists are declared before the dialog, so they are destroyed after it and its raw pointers
// stay valid for its whole life. The second source slot is filled only when a test gives ranges
// for it.
struct Fixture {
  VXPeakTableList a, b;
  RecordingOwner owner;
  VXSegmentedPeakSetupDlg dlg;
  Fixture(const Bounds& ra, const Bounds& rb = {}) : a(ListWith(ra)), b(ListWith(rb)) {
    dlg.m_pSourceLists[0] = &a;
    if (!rb.empty()) dlg.m_pSourceLists[1] = &b;
    dlg.m_traceStart = 100;
    dlg.m_traceEnd = 1000;
  }
  // The cursor mode is stored before Create because the messages sent while the dialog is being
  // created are part of what is tested.
  void Create(int yMode = -1) {
    dlg.m_yCursorMode = yMode;
    dlg.Create(owner.handle());
  }
};
}  // namespace

// The stored range 0 to 0 shows up in the working copy as the trace's real bounds, 100 to 1000.
// The owner's codes are compared as a whole list, so an extra message or a changed order during
// creation fails the test.
TEST(SegmentedSetup, InitialisationWithOneWholeTraceRange) {
  Fixture f({{0, 0}});
  f.Create(0);
  EXPECT_EQ(f.owner.codes(kMsg), (std::vector<WPARAM>{24195, 24180, 24195}));
  EXPECT_EQ(RangesOf(f.dlg.GetWorkingCopy(0)), (Bounds{{100, 1000}}));
  auto& c = f.dlg.memoryControls();
  EXPECT_EQ(c.itemText(24195, 0, 0), "Range 1");
  EXPECT_EQ(c.itemText(24195, 0, 1), "Start");
  EXPECT_EQ(c.itemText(24195, 0, 2), "End");
  EXPECT_EQ(f.dlg.GetCaption(), "Peak Detection Setup - Trace 1");
  EXPECT_TRUE(c.isEnabled(24179));
}

TEST(SegmentedSetup, OkWritesBackBeforeTellingTheOwnerAndWholeRangesBecomeZero) {
  struct Case {
    const char* what;
    double traceStart, traceEnd;
    Bounds ranges;
    Bounds stored;
  };
  // Scaled to 5 decimals, 50,000 becomes 5,000,000,000, more than 32 bits can hold, yet it must
  // still differ from a trace end of 60,000. In the third case the ends differ by 0.000008, below
  // 0.00001, and must count as equal, although rounding each to 5 decimals first would give
  // 50000.00001 and 50000.00000.
  const std::vector<Case> cases{
      {"equal to the trace range to 5 decimals", 100, 1000, {{100.000001, 1000.000004}}, {{0, 0}}},
      {"near x = 50,000, where 32 bits would overflow", 100, 60000, {{100, 50000}}, {{100, 50000}}},
      {"near x = 50,000, equal", 100, 50000.000001, {{100.000002, 50000.000009}}, {{0, 0}}},
      {"two ranges stay", 100, 1000, {{100, 500}, {500, 1000}}, {{100, 500}, {500, 1000}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Fixture f(c.ranges);
    f.dlg.m_traceStart = c.traceStart;
    f.dlg.m_traceEnd = c.traceEnd;
    Bounds atMessage;
    // The list is copied at the moment the owner gets IDOK. Reading it after OnOK returned would
    // not show whether the write-back came before or after the message.
    f.owner.onMessage = [&](const korvane::ui::Message& m) {
      if (m.wParam == IDOK) atMessage = RangesOf(f.a);
    };
    f.Create();
    f.a.ForceSettingChange(FALSE);
    // Any edit marks the copy changed; write-back happens for changed copies.
    f.dlg.memoryControls().setText(24105, "7");
    f.dlg.OnOK();
    EXPECT_EQ(f.owner.codes(kMsg).back(), static_cast<WPARAM>(IDOK));
    EXPECT_EQ(atMessage, c.stored);
  }
}

// Leaving the edit corrects the typed width: even values go up to the next odd one (4 becomes 5,
// 2000 becomes 2001), values beyond the limits are clamped (1 becomes 3, 2002 becomes 2001), and
// text that is no number becomes the minimum, 3.
TEST(SegmentedSetup, FilterWidthLeaveStepKeepsWidthsOddAndInRange) {
  const std::vector<std::pair<std::string, std::string>> cases{
      {"1", "3"}, {"2000", "2001"}, {"2002", "2001"}, {"4", "5"}, {"7", "7"}, {"abc", "3"}, {"", "3"}};
  for (const auto& [typed, shown] : cases) {
    SCOPED_TRACE(typed);
    Fixture f({{100, 500}});
    f.Create();
    f.dlg.memoryControls().setText(24101, typed);
    f.dlg.notify(Notification{24101, Notify::killFocus});
    EXPECT_EQ(f.dlg.memoryControls().text(24101), shown);
  }
}

TEST(SegmentedSetup, ValidationFailureKeepsTheDialogOpenWithTheFocusOnTheEdit) {
  Fixture f({{100, 500}});
  f.Create();
  // Creation already sent messages; dropping them lets an empty record mean that the refused OK or
  // Apply told the owner nothing.
  f.owner.got.clear();
  ScriptedBoxes boxes;
  boxes.expect("Filter width must be an odd value between 3 and 2001");
  // No killFocus follows, so the 4 is not corrected to 5 and reaches the validation in OnOK as
  // typed.
  f.dlg.memoryControls().setText(24101, "4");
  f.dlg.OnOK();
  EXPECT_TRUE(f.owner.got.empty());
  EXPECT_EQ(f.dlg.memoryControls().focusId(), 24101);
  boxes.expect("The Noise Threshold must be greater than or equal to 0.");
  // The width is made valid again, which leaves the negative noise threshold as the only wrong
  // value for OnApplyNow to report.
  f.dlg.memoryControls().setText(24101, "5");
  f.dlg.memoryControls().setText(24169, "-1");
  f.dlg.OnApplyNow();
  EXPECT_TRUE(f.owner.got.empty());
  EXPECT_EQ(f.dlg.memoryControls().focusId(), 24169);
}

TEST(SegmentedSetup, NewRangeAppendsOrSplits) {
  {
    SCOPED_TRACE("first of three selected, ending before the trace end: inserted after it, overlapping");
    Fixture f({{100, 200}, {300, 400}, {400, 500}});
    f.Create();
    f.dlg.OnNewRange();
    // The new range runs from the end of the selected one, 200, to the trace end, 1000. It goes in
    // at index 1, becomes the selection, and may overlap the ranges that follow.
    EXPECT_EQ(RangesOf(f.dlg.GetWorkingCopy(0)), (Bounds{{100, 200}, {200, 1000}, {300, 400}, {400, 500}}));
    EXPECT_EQ(f.dlg.GetSelectedRange(), 1);
  }
  {
    SCOPED_TRACE("last range ends at the trace end: split in halves");
    Fixture f({{100, 1000}, {100, 1000}});
    f.Create();
    // Both ranges have the same bounds, so row 1 is selected to show which one is split. The cut
    // lies halfway: (100 + 1000) / 2 = 550.
    f.dlg.notify(Notification{24195, Notify::selChange, 1});
    f.dlg.OnNewRange();
    EXPECT_EQ(RangesOf(f.dlg.GetWorkingCopy(0)), (Bounds{{100, 1000}, {100, 550}, {550, 1000}}));
  }
  {
    SCOPED_TRACE("a whole-trace range first becomes the trace range, then splits");
    Fixture f({{0, 0}});
    f.Create();
    f.dlg.OnNewRange();
    EXPECT_EQ(RangesOf(f.dlg.GetWorkingCopy(0)), (Bounds{{100, 550}, {550, 1000}}));
  }
}

// The same command runs twice: No must leave the three ranges as they were, so that the second run
// raises the same question again, and Yes then merges them into 100 to 1000.
TEST(SegmentedSetup, FullRangeAnsweredNoChangesNothing) {
  Fixture f({{100, 200}, {200, 300}, {300, 1000}});
  f.Create();
  ScriptedBoxes boxes;
  boxes.expect(
      "A new right bound of 1000.0 overlaps the right bound of Range 3.\n\nDo you want to combine Ranges 1 -> 3?",
      IDNO);
  f.dlg.OnSegFullRange();
  EXPECT_EQ(RangesOf(f.dlg.GetWorkingCopy(0)), (Bounds{{100, 200}, {200, 300}, {300, 1000}}));
  boxes.expect(
      "A new right bound of 1000.0 overlaps the right bound of Range 3.\n\nDo you want to combine Ranges 1 -> 3?",
      IDYES);
  f.dlg.OnSegFullRange();
  EXPECT_EQ(RangesOf(f.dlg.GetWorkingCopy(0)), (Bounds{{100, 1000}}));
}

// The lock is set before Create. The commands are called on the dialog itself, so a disabled
// button does not keep them from reaching their handlers.
TEST(SegmentedSetup, LockedRangesIgnoreRangeCommands) {
  Fixture f({{100, 200}, {200, 300}});
  f.dlg.m_lockRanges = TRUE;
  f.Create();
  f.dlg.notify(Notification{24195, Notify::setFocus});
  f.dlg.OnNewRange();
  f.dlg.OnDeleteRange();
  f.dlg.notify(Notification{24195, Notify::doubleClicked});
  EXPECT_EQ(RangesOf(f.dlg.GetWorkingCopy(0)).size(), 2u);
  EXPECT_FALSE(f.dlg.IsSegmentRangeSelectable());
  EXPECT_FALSE(f.dlg.memoryControls().isEnabled(24152));
}

TEST(SegmentedSetup, ManualRangeRepeatsUntilValidAndRefusesNegativeBounds) {
  Fixture f({{100, 200}, {200, 300}});
  f.Create();
  int runs = 0;
  // Stands in for the modal run and plays the user. The first run types 150 to 150, a range
  // without width, so the dialog is shown again; the second types 120 to 150, which is taken. A
  // modal run has to return some code, so IDCANCEL is the answer if OnOK did not end the dialog.
  f.dlg.m_runModal = [&](korvane::ui::DialogBase& d) {
    auto& m = dynamic_cast<CManualRangeAdjustDlg&>(d);
    ++runs;
    EXPECT_EQ(m.m_start, 100);  // shown with the range's bounds each time
    m.OnInitDialog();
    m.memoryControls().setText(24154, runs == 1 ? "150" : "120");
    m.memoryControls().setText(24156, "150");
    m.OnOK();
    return m.ended() ? m.endCode() : korvane::ui::IDCANCEL;
  };
  f.dlg.notify(Notification{24195, Notify::doubleClicked});
  EXPECT_EQ(runs, 2);
  EXPECT_EQ(RangesOf(f.dlg.GetWorkingCopy(0)), (Bounds{{120, 150}, {200, 300}}));

  ScriptedBoxes boxes;
  boxes.expect("Segment range values must be greater or equal to 0");
  // Here the dialog runs on its own, without the setup dialog: a negative bound is refused by its
  // own OnOK, which leaves it open with the focus on the offending edit.
  CManualRangeAdjustDlg manual;
  manual.OnInitDialog();
  manual.memoryControls().setText(24154, "-1");
  manual.memoryControls().setText(24156, "5");
  manual.OnOK();
  EXPECT_FALSE(manual.ended());
  EXPECT_EQ(manual.memoryControls().focusId(), 24154);
}

// With the traces linked, the first trace's single range replaces both ranges of the second, while
// the second list keeps its centroid flag. The text edit is needed because only changed copies are
// written back.
TEST(SegmentedSetup, LinkedTracesKeepTheirOwnDataKind) {
  Fixture f({{100, 200}}, {{300, 400}, {400, 500}});
  f.b.SetCentroidSpecData(TRUE);
  f.dlg.m_linkAllTraces = TRUE;
  f.Create();
  f.dlg.memoryControls().setText(24105, "7");
  f.dlg.OnOK();
  EXPECT_EQ(RangesOf(f.b), (Bounds{{100, 200}}));
  EXPECT_TRUE(f.b.CentroidSpecData());
  EXPECT_EQ(f.dlg.GetCaption(), "Peak Detection Setup - All Traces");
}
