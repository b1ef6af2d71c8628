/*
 * Drives the chromatogram peak detection setup through its in-memory controls: tests set text and
 * selections, then call the button handlers or send the notification a user's action would raise.
 * Each test builds a fixture that loads one peak table per trace, and all but the spin and refusal
 * checks read the outcome from the stored ranges or from what the owner received. Create fills the
 * controls and already reports the first range, so a test that counts later messages clears the
 * record after it. A message box has to be scripted before the call that raises it.
 */
#include "peakutil/tests/ui/DlgTestSupport.h"
#include "peakutil/ui/logic/CChroPkDetectSetupDlg.h"
#include "platform/ui/testing/ScriptedBoxes.h"

#include <gtest/gtest.h>

using namespace dlgtest;
using korvane::ui::IDNO;
using korvane::ui::Notification;
using korvane::ui::Notify;
using korvane::ui::testing::ScriptedBoxes;
using Dlg = CChroPkDetectSetupDlg;

namespace {
// Base of the ids the owner receives: +22 comes with Apply, +23 with closing and +24 with a change
// of the link.
constexpr UINT kU = korvane::ui::WM_USER;

// The owner is declared before the dialog because the dialog is built from its handle. The message
// hook captures this, so a fixture must stay where it was constructed.
struct Fixture {
  RecordingOwner owner;
  Dlg dlg{owner.handle()};
  std::vector<std::pair<double, double>> shownRanges;
  std::vector<double> shownBPI;
  explicit Fixture(const std::vector<Bounds>& traces, double start = 0, double end = 10) {
    for (size_t t = 0; t < traces.size(); ++t) {
      VXPeakTableList list = ListWith(traces[t]);
      for (int32_t i = 0; i < list.GetNumDetectionSettings(); ++i) {
        VXPeakDetectSetting s;
        list.GetDetectionSetting(i, s);
        // Gives the ranges of a trace 10, 20, 30 and so on, so that a threshold seen later tells
        // which range it came from.
        s.SetRelThreshold(10.0 * (i + 1));
        list.SetDetectionSetting(i, s);
      }
      EXPECT_TRUE(dlg.SetDefaults(static_cast<int>(t), list, start, end));
    }
    owner.onMessage = [this](const korvane::ui::Message& m) {
      if (m.id == Dlg::WM_SHOW_RANGE) {
        auto* r = m.ref.get<Dlg::RangeRef>();
        // A failed assertion here leaves only the hook, not the test that sent the message.
        ASSERT_NE(r, nullptr);
        shownRanges.emplace_back(r->start, r->end);
      }
      if (m.id == Dlg::WM_SHOW_BPI) {
        auto* v = m.ref.get<double>();
        ASSERT_NE(v, nullptr);
        shownBPI.push_back(*v);
      }
    };
  }
  korvane::ui::MemoryControls& c() { return dlg.memoryControls(); }
  // Rows count from zero and the first one given becomes the current row; an empty list leaves
  // none current. The dialog is told by the notification at the end, as after a user's click.
  void Select(std::vector<int> rows) {
    for (int i = 0; i < c().itemCount(Dlg::IDC_LIST); ++i) c().setSelected(Dlg::IDC_LIST, i, false);
    for (int r : rows) c().setSelected(Dlg::IDC_LIST, r, true);
    c().setCurSel(Dlg::IDC_LIST, rows.empty() ? -1 : rows.front());
    dlg.notify(Notification{Dlg::IDC_LIST, Notify::clicked});
  }
  std::vector<UINT> ids() const {
    std::vector<UINT> out;
    for (const auto& g : owner.got) out.push_back(g.id);
    return out;
  }
};
}  // namespace

TEST(ChroSetup, OkAppliesThenClosesAndCancelOnlyCloses) {
  Fixture f({{{1, 5}}});
  f.dlg.Create(-1, -1);
  f.owner.got.clear();
  f.dlg.OnOK();
  EXPECT_EQ(f.ids(), (std::vector<UINT>{kU + 22, kU + 23}));
  f.owner.got.clear();
  f.dlg.OnCancel();
  EXPECT_EQ(f.ids(), (std::vector<UINT>{kU + 23}));
  f.owner.got.clear();
  ScriptedBoxes boxes;
  boxes.expect("Please enter an odd number between 3 and 2001.");
  // 2003 is odd but above 2001, so OK must stop before either message and put the focus in the
  // field.
  f.c().setText(Dlg::IDC_WIDTH, "2003");
  f.dlg.OnOK();
  EXPECT_TRUE(f.owner.got.empty());
  EXPECT_EQ(f.c().focusId(), Dlg::IDC_WIDTH);
}

TEST(ChroSetup, TraceIndexesOutsideTheEightAreRefused) {
  Fixture f({{{1, 5}}});
  VXPeakTableList list = ListWith({{1, 2}});
  EXPECT_FALSE(f.dlg.SetDefaults(8, list, 0, 1));
  EXPECT_FALSE(f.dlg.SetDefaults(-1, list, 0, 1));
  EXPECT_FALSE(f.dlg.SetActiveTrace(8));
  EXPECT_FALSE(f.dlg.GetDetectSettngsPkTableList(-2, list));
  // A refused call must leave the caller's list as it was.
  EXPECT_EQ(RangesOf(list), (Bounds{{1, 2}}));
  EXPECT_EQ(f.dlg.GetActiveTrace(), -1);
  f.dlg.Create(-1, -1);  // no active trace set: the first one
  EXPECT_EQ(f.dlg.GetActiveTrace(), 0);
  EXPECT_FALSE(f.dlg.ForceActiveTraceChange(9));
  EXPECT_EQ(f.dlg.GetActiveTrace(), 0);
}

TEST(ChroSetup, WholeTraceRangeShowsStartAndEndAndNewSplitsIt) {
  // Equal bounds stand for the whole trace, here 0 to 10, so New halves it at 5.
  Fixture f({{{3, 3}}}, 0, 10);
  f.dlg.Create(-1, -1);
  EXPECT_EQ(f.c().itemText(Dlg::IDC_LIST, 0, 1), "Start");
  EXPECT_EQ(f.c().itemText(Dlg::IDC_LIST, 0, 2), "End");
  f.dlg.OnNewRange();
  const auto& r = f.dlg.GetTrace(0).ranges;
  ASSERT_EQ(r.size(), 2u);
  EXPECT_EQ(std::make_pair(r[0].GetRangeX1(), r[0].GetRangeX2()), std::make_pair(0.0, 5.0));
  EXPECT_EQ(std::make_pair(r[1].GetRangeX1(), r[1].GetRangeX2()), std::make_pair(5.0, 10.0));
  EXPECT_EQ(f.shownRanges.back(), std::make_pair(5.0, 10.0));
  EXPECT_TRUE(f.dlg.IsModified());
}

TEST(ChroSetup, NewAfterTheLastRangeAppendsOrSplitsByTheOnePercentRule) {
  // One percent of this trace is 0.1. An end of 8 leaves a gap of 2, which becomes a new range;
  // 9.95 leaves only 0.05, so the range is split instead, at 5 and up to 10, the middle and end of
  // the trace, not at 4.975.
  for (auto [end, expected] :
       std::vector<std::pair<double, Bounds>>{{8, {{0, 8}, {8, 10}}}, {9.95, {{0, 5}, {5, 10}}}}) {
    SCOPED_TRACE(end);
    Fixture f({{{0, end}}}, 0, 10);
    f.dlg.Create(-1, -1);
    f.dlg.OnNewRange();
    Bounds got;
    for (const auto& s : f.dlg.GetTrace(0).ranges) got.emplace_back(s.GetRangeX1(), s.GetRangeX2());
    EXPECT_EQ(got, expected);
  }
}

TEST(ChroSetup, MixedSelectionBlanksTheEditAndApplyWritesTheDialogValuesIntoAll) {
  Fixture f({{{0, 2}, {2, 4}, {4, 6}}});
  f.dlg.Create(-1, -1);
  // Thresholds 10 and 30 differ, so that field goes blank; both widths are 3 and stay on show.
  f.Select({0, 2});
  EXPECT_EQ(f.c().text(Dlg::IDC_BPI), "");
  EXPECT_EQ(f.c().text(Dlg::IDC_WIDTH), "3");
  EXPECT_FALSE(f.dlg.IsModified());  // showing values does not enable Apply
  f.c().setText(Dlg::IDC_WIDTH, "4");
  f.dlg.notify(Notification{Dlg::IDC_WIDTH, Notify::changed});
  f.dlg.notify(Notification{Dlg::IDC_WIDTH, Notify::killFocus});
  // This refers to the dialog's own ranges, so the checks after OnApply see what it wrote.
  const auto& r = f.dlg.GetTrace(0).ranges;
  EXPECT_EQ(r[0].GetFilterWidth(), 5);  // 4 typed gives 5
  EXPECT_EQ(r[1].GetFilterWidth(), 3);
  f.c().setText(Dlg::IDC_WIDTH, "5");
  f.dlg.OnApply();
  EXPECT_EQ(r[0].GetRelThreshold(), 10.0);  // the dialog's value: range 1's, loaded at start
  // Range 3 held 30 before: a blank field does not protect differing values from Apply.
  EXPECT_EQ(r[2].GetRelThreshold(), 10.0);
  EXPECT_EQ(r[1].GetRelThreshold(), 20.0);
  EXPECT_EQ(r[2].GetFilterWidth(), 5);
  EXPECT_EQ(f.owner.codes(kU + 22).size(), 1u);
  EXPECT_FALSE(f.c().isEnabled(Dlg::IDC_APPLY));
}

TEST(ChroSetup, WidthSpinStaysWithinItsEnds) {
  Fixture f({{{0, 2}}});
  f.dlg.Create(-1, -1);
  // Results are odd and lie from 3 to 2001. An empty field steps up to 5 as if it held 3, 6 steps
  // down to 5 rather than 4, and a number too large for 32 bits ends at 2001.
  for (auto [from, delta, to] : std::vector<std::tuple<const char*, int, const char*>>{{"3", -1, "3"},
                                                                                       {"2001", 1, "2001"},
                                                                                       {"", 1, "5"},
                                                                                       {"6", -1, "5"},
                                                                                       {"99999999999", 1, "2001"},
                                                                                       {"-7", -1, "3"}}) {
    f.c().setText(Dlg::IDC_WIDTH, from);
    Notification n{Dlg::IDC_SPIN_WIDTH, Notify::deltaPos};
    n.delta = delta;
    f.dlg.notify(n);
    EXPECT_TRUE(n.handled);
    EXPECT_EQ(f.c().text(Dlg::IDC_WIDTH), to) << from;
  }
}

TEST(ChroSetup, LinkedChangesReachEveryTraceRecord) {
  // Linking is on without being asked for. Trace 2 starts with one range of its own and the other
  // six with no defaults, yet all end with the two ranges of the first.
  Fixture f({{{0, 2}, {2, 4}}, {{7, 8}}}, 0, 10);
  f.dlg.Create(-1, -1);
  f.c().setText(Dlg::IDC_BPI, "55");
  f.dlg.OnApply();
  for (int t = 0; t < Dlg::kMaxTraces; ++t) {
    SCOPED_TRACE(t);
    ASSERT_EQ(f.dlg.GetTrace(t).ranges.size(), 2u);
    EXPECT_EQ(f.dlg.GetTrace(t).ranges[0].GetRelThreshold(), 55.0);
    EXPECT_EQ(f.dlg.GetTrace(t).end, 10.0);
  }
}

TEST(ChroSetup, GraphBoundsSwapMergeAskAndRefuseEqualBounds) {
  Fixture f({{{0, 2}, {2, 4}, {4, 6}}});
  f.dlg.Create(-1, -1);
  EXPECT_TRUE(f.dlg.SetLBound(3, 0));  // above the range's end of 2: the bounds swap
  EXPECT_EQ(f.dlg.GetTrace(0).ranges[0].GetRangeX1(), 2.0);
  EXPECT_EQ(f.dlg.GetTrace(0).ranges[0].GetRangeX2(), 3.0);
  EXPECT_EQ(f.dlg.GetTrace(0).ranges[1].GetRangeX1(), 3.0);  // partly overlapped: trimmed without a question
  ScriptedBoxes boxes;
  // The ranges are now 2-3, 3-4 and 4-6. A right bound of 6 would swallow the last two whole,
  // hence the question; No keeps all three, and the call still returns true.
  boxes.expect("A new right bound of 6.0 overlaps the right bound of Range 3.\n\nDo you want to combine Ranges 1 -> 3?",
               IDNO);
  f.shownRanges.clear();
  EXPECT_TRUE(f.dlg.SetXRange(2, 6, 0));
  EXPECT_EQ(f.dlg.GetTrace(0).ranges.size(), 3u);
  EXPECT_EQ(f.shownRanges, (std::vector<std::pair<double, double>>{{2, 3}}));  // still reports the range
  boxes.expect("2.000000 to 2.000000 is not a valid range.");
  // The left bound is already 2, so the range would be empty.
  EXPECT_FALSE(f.dlg.SetRBound(2, 0));
}

TEST(ChroSetup, DeletingASelectionSelectsTheRowAfterIt) {
  Fixture f({{{0, 1}, {1, 2}, {2, 3}, {3, 4}, {4, 5}}});
  f.dlg.Create(-1, -1);
  f.Select({1, 3});
  f.dlg.OnDeleteRange();
  EXPECT_EQ(f.dlg.GetTrace(0).ranges.size(), 3u);
  // Rows 1 and 3 go, leaving 0-1, 2-3 and 4-5. The row after the highest deleted one was row 4 and
  // is now row 2.
  EXPECT_EQ(f.c().selectedItems(Dlg::IDC_LIST), (std::vector<int>{2}));
  EXPECT_EQ(f.shownRanges.back(), std::make_pair(4.0, 5.0));
}

TEST(ChroSetup, InitialisationReportsTheFirstRangeAndTheTitleFollowsTheLink) {
  Fixture f({{{1, 5}, {5, 9}}});
  f.dlg.SetActiveTrace(0);
  // Linking is switched off first so that the click below has to turn it on.
  f.dlg.SetLinkingAllTrace(FALSE);
  f.dlg.Create(-1, -1);
  EXPECT_EQ(f.shownRanges, (std::vector<std::pair<double, double>>{{1, 5}}));
  EXPECT_EQ(f.shownBPI, (std::vector<double>{10.0}));
  f.dlg.notify(Notification{Dlg::IDC_LINK, Notify::clicked});
  EXPECT_TRUE(f.dlg.GetLinkingAllTrace());
  EXPECT_EQ(f.owner.codes(kU + 24).size(), 1u);
  VXPeakTableList out;
  ASSERT_TRUE(f.dlg.GetDetectSettngsPkTableList(0, out));
  EXPECT_EQ(RangesOf(out), (Bounds{{1, 5}, {5, 9}}));
  EXPECT_EQ(out.GetNumPeakTablesInList(), 1);
  EXPECT_TRUE(out.IsAutoSNCalcOn());
}
