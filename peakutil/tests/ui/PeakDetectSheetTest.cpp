/*
 * Drives the peak detection sheet the way its owner, its controls and the graph do, by calling its
 * entry points and sending notifications by hand. Each test fills source range lists, gives the
 * sheet pointers to them and creates it. Edits are then read from the sheet's working copies,
 * while the source lists are looked at around OK and Apply, which write the copies back. The
 * recording owner shows which codes were sent, and scripted boxes answer the questions. The trace,
 * DA value and flags that decide the opening state have to be set before the sheet is created.
 */
#include "peakutil/tests/ui/DlgTestSupport.h"
#include "peakutil/ui/logic/PeakDetectSheet.h"
#include "peakutil/ui/logic/VXDlgText.h"
#include "platform/ui/testing/ScriptedBoxes.h"

#include <gtest/gtest.h>

using namespace dlgtest;
using korvane::ui::IDNO;
using korvane::ui::IDOK;
using korvane::ui::IDYES;
using korvane::ui::Notification;
using korvane::ui::Notify;
using korvane::ui::testing::ScriptedBoxes;
using Adv = CAdvancedPeakSetupPage;

namespace {
constexpr UINT kMsg = korvane::ui::WM_USER + 15;

// Member order matters: the sheet is built last because it needs the owner's handle, and is
// destroyed first, while the owner and the lists it points to still exist.
struct Fixture {
  std::vector<VXPeakTableList> lists;
  RecordingOwner owner;
  PeakDetectSheet sheet{owner.handle()};
  explicit Fixture(const std::vector<Bounds>& traces, double low = 100, double high = 1000) {
    lists.reserve(traces.size());
    for (const Bounds& b : traces) lists.push_back(ListWith(b));
    // Addresses are taken only once the vector is full, because a reallocating push_back would
    // leave the sheet with dangling pointers. Tests must not add to `lists` later for the same
    // reason.
    for (size_t i = 0; i < lists.size(); ++i) sheet.m_pSourceLists[i] = &lists[i];
    sheet.m_acqRangeLow = low;
    sheet.m_acqRangeHigh = high;
  }
  // The DA value of 0.5 lies well above the 0.01 limit, so it never takes the resolution mode
  // away. Tests about that limit set their own value and create the sheet directly.
  void Create(int active = 0) {
    sheet.m_activeTrace = active;
    sheet.SetDA(active, 0.5);
    sheet.Create(owner.handle());
  }
  korvane::ui::MemoryControls& adv() { return sheet.m_advanced.memoryControls(); }
};
}  // namespace

TEST(PeakDetectSheet, OkWritesBackStoresThePositionThenSendsOne) {
  struct Case {
    const char* what;
    double low, high;
    Bounds ranges;
    Bounds stored;
  };
  // A range that matches the acquisition range is stored as {0, 0}, the form for the whole trace.
  // 50000.000003 is 0.000003 off 50000 and counts as equal, while 49000 does not, so the tolerance
  // must not grow with the size of the value. An empty range such as {5, 5} is also stored as {0,
  // 0}.
  const std::vector<Case> cases{
      {"equal to the acquisition range to 5 decimals", 100, 1000, {{100.000004, 1000.000004}}, {{0, 0}}},
      {"near x = 50,000: differs", 100, 50000, {{100, 49000}}, {{100, 49000}}},
      {"near x = 50,000: equal", 100, 50000, {{100, 50000.000003}}, {{0, 0}}},
      {"start equals end", 100, 1000, {{5, 5}}, {{0, 0}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Fixture f({c.ranges}, c.low, c.high);
    f.sheet.m_dlgSetup.SetWndPos(40, 30);
    f.Create();
    Bounds atMessage;
    VXPeakDetectDlgSetup::Point posAtMessage{};
    // List and position are captured inside the handler, because a look after OnOK returns could
    // not tell whether they were stored before or after the message went out.
    f.owner.onMessage = [&](const korvane::ui::Message& m) {
      if (m.wParam != IDOK) return;
      atMessage = RangesOf(f.lists[0]);
      posAtMessage = f.sheet.m_dlgSetup.GetWndPos();
    };
    f.lists[0].ForceSettingChange(TRUE);
    f.sheet.GetWorkingCopyForTest(0).ForceSettingChange(TRUE);
    f.sheet.OnOK();
    EXPECT_EQ(f.owner.codes(kMsg).back(), static_cast<WPARAM>(IDOK));
    EXPECT_EQ(atMessage, c.stored);
    EXPECT_EQ(posAtMessage.x, 40);
    EXPECT_EQ(posAtMessage.y, 30);
  }
}

// Width and noise are made invalid in turn, one for OK and one for Apply, and the source list must
// come out of both untouched.
TEST(PeakDetectSheet, AFailedCheckStopsOkAndApply) {
  Fixture f({{{100, 500}}});
  f.Create();
  ASSERT_EQ(f.sheet.GetActiveIndex(), PeakDetectSheet::kAdvancedPage);
  // Drops what creating the sheet sent, so only messages from the two refused actions are judged
  // below.
  f.owner.got.clear();
  ScriptedBoxes boxes;
  boxes.expect("Please enter an odd number between 3 and 2001.");
  f.adv().setText(Adv::IDC_WIDTH, "4");
  f.sheet.OnOK();
  boxes.expect("Please enter a number larger or equal to 0.");
  // The width is made valid again, so the negative noise value is the only thing left for Apply to
  // refuse, and the focus must land on it.
  f.adv().setText(Adv::IDC_WIDTH, "5");
  f.adv().setText(Adv::IDC_NOISE, "-2");
  f.sheet.OnApplyNow();
  for (WPARAM code : f.owner.codes(kMsg)) EXPECT_EQ(code, 24195u);  // neither 1 nor 12321
  EXPECT_EQ(f.adv().focusId(), Adv::IDC_NOISE);
  EXPECT_EQ(RangesOf(f.lists[0]), (Bounds{{100, 500}}));
}

// With two traces only the indexes 0 and 1 are valid. An active trace of 5 falls back to 0 on
// creation, and a switch to 2, the first index past the end, changes nothing. The caption counts
// from one, so index 1 reads "Trace 2".
TEST(PeakDetectSheet, TraceIndexesBeyondTheTracesAreRefused) {
  Fixture f({{{100, 500}}, {{200, 300}}});
  f.sheet.m_activeTrace = 5;
  f.sheet.SetDA(8, 1.0);
  f.sheet.SetDA(-1, 1.0);
  f.sheet.Create(f.owner.handle());
  EXPECT_EQ(f.sheet.m_activeTrace, 0);
  f.sheet.SwitchActiveTrace(2, 1.0);
  f.sheet.SwitchActiveTrace(8, 1.0);
  EXPECT_EQ(f.sheet.m_activeTrace, 0);
  f.sheet.SwitchActiveTrace(1, 0.7);
  EXPECT_EQ(f.sheet.m_activeTrace, 1);
  EXPECT_EQ(f.sheet.GetDA(), 0.7);
  EXPECT_EQ(f.sheet.GetCaption(), "Spectrum Peak Detection Setup - Trace 2");
}

TEST(PeakDetectSheet, ANullSourceListEndsTheTraces) {
  Fixture f({{{100, 500}}, {{200, 300}}});
  VXPeakTableList later = ListWith({{1, 2}});
  f.sheet.m_pSourceLists[1] = nullptr;
  // A valid list behind the gap must not be counted: the count stops at the first null slot and
  // gives 1, not 2.
  f.sheet.m_pSourceLists[2] = &later;
  f.Create();
  EXPECT_EQ(f.sheet.GetTraceCount(), 1);
}

TEST(PeakDetectSheet, LinkedTracesKeepTheirDataKindAndToggledLinkReachesEverySource) {
  Fixture f({{{100, 500}}, {{200, 300}, {300, 400}}});
  f.lists[1].SetCentroidSpecData(TRUE);
  f.Create();
  ASSERT_TRUE(f.sheet.SetActivePage(PeakDetectSheet::kBasicPage));
  f.sheet.m_basic.CheckDlgButton(CResPeakDetectPage::IDC_LINK, 1);
  // Checking the button only sets its state, so the click that makes the page act on it is sent
  // separately.
  f.sheet.m_basic.notify(Notification{CResPeakDetectPage::IDC_LINK, Notify::clicked});
  EXPECT_TRUE(f.sheet.m_linkAllTraces);
  EXPECT_EQ(f.sheet.GetCaption(), "Spectrum Peak Detection Setup - All Traces");
  f.sheet.OnApplyNow();
  // The two ranges of the second trace are replaced by the single one of the active trace, yet its
  // centroid flag stays, since the link shares settings and not the kind of data.
  EXPECT_EQ(RangesOf(f.lists[1]), (Bounds{{100, 500}}));
  EXPECT_TRUE(f.lists[1].CentroidSpecData());
  // Linked: switching changes only the index and the DA value.
  f.sheet.SwitchActiveTrace(1, 0.25);
  EXPECT_EQ(f.sheet.m_activeTrace, 1);
  EXPECT_EQ(f.sheet.GetCaption(), "Spectrum Peak Detection Setup - All Traces");
}

// A trace flagged resolution-dependent opens on Basic when its DA value allows the mode; below 0.01 the Basic page,
// made first, takes the mode away and the sheet opens on the detection ranges.
TEST(PeakDetectSheet, ResolutionModeIsNotOfferedForASmallDAValue) {
  const struct {
    double da;
    // 0.01 itself still allows the mode; only smaller values take it away.
    int page;
  } cases[] = {{0.005, PeakDetectSheet::kAdvancedPage}, {0.01, PeakDetectSheet::kBasicPage}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.da);
    Fixture f({{{100, 500}}});
    // The flag goes on the source list before creation, because the opening page is chosen from it
    // then.
    f.lists[0].SetUseResolutionFlag(TRUE);
    f.sheet.m_activeTrace = 0;
    f.sheet.SetDA(0, c.da);
    ASSERT_TRUE(f.sheet.Create(f.owner.handle()));
    EXPECT_EQ(f.sheet.GetActiveIndex(), c.page);
    const bool offered = c.page == PeakDetectSheet::kBasicPage;
    auto& basic = f.sheet.m_basic.memoryControls();
    ASSERT_TRUE(f.sheet.m_basic.created());
    EXPECT_EQ(basic.isEnabled(CResPeakDetectPage::IDC_USE_RESOLUTION), offered);
    EXPECT_EQ(basic.isEnabled(CResPeakDetectPage::IDC_CURSOR), offered);
    EXPECT_EQ(basic.isEnabled(CResPeakDetectPage::IDC_RESOLUTION), offered);
    EXPECT_EQ(f.sheet.GetUseResolution() != FALSE, offered);
    // The ranges are open to editing exactly when the mode is off.
    if (!offered) {
      EXPECT_TRUE(f.adv().isEnabled(Adv::IDC_PCT_BPI));
    }
  }
}

// {0, 0} stands for the whole trace; after Apply the working copy holds the fixture's default
// limits, 100 and 1000, in its place. A negative display precision is raised to 0.
TEST(PeakDetectSheet, AWholeTraceRangeIsTheAcquisitionRangeAfterApply) {
  Fixture f({{{0, 0}}});
  f.Create();
  f.sheet.OnApplyNow();
  EXPECT_EQ(RangesOf(f.sheet.GetWorkingCopy(0)), (Bounds{{100, 1000}}));
  f.sheet.UpdateDisplayPrecision(-3);
  EXPECT_EQ(f.sheet.m_displayPrecision, 0);
  EXPECT_EQ(f.adv().itemText(Adv::IDC_LIST, 0, 1), "Start");
}

TEST(AdvancedPage, NewRangeAppendsOrSplits) {
  struct Case {
    const char* what;
    Bounds ranges;
    int select;
    Bounds expected;
  };
  // Appending runs from the last end to the acquisition end, here 400 to 1000. In the second case
  // 995 is too close to 1000 to append, so the range is first taken to reach 1000 and then halved:
  // (200 + 1000) / 2 = 600, not 597.5.
  const std::vector<Case> cases{
      {"last range ends well before the end: appended",
       {{100, 200}, {200, 400}},
       1,
       {{100, 200}, {200, 400}, {400, 1000}}},
      {"last range within 1 % of the end: split", {{100, 200}, {200, 995}}, 1, {{100, 200}, {200, 600}, {600, 1000}}},
      {"another range selected: split", {{100, 200}, {200, 400}}, 0, {{100, 150}, {150, 200}, {200, 400}}},
      {"whole trace: the acquisition range in halves", {{0, 0}}, 0, {{100, 550}, {550, 1000}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Fixture f({c.ranges});
    f.Create();
    // OnNewRange works on the selected row, so the zero-based row is clicked first.
    f.sheet.m_advanced.notify(Notification{Adv::IDC_LIST, Notify::clicked, c.select});
    f.sheet.m_advanced.OnNewRange();
    EXPECT_EQ(RangesOf(f.sheet.GetWorkingCopy(0)), c.expected);
  }
}

// Moving range 1 to 100..450 covers ranges 2 and 3 whole, which needs a Yes, and range 4 only in
// part, so that one just starts at 450 afterwards. A No must leave all four ranges.
TEST(AdvancedPage, GraphRangesMergeAfterTheQuestionAndTrimWithoutOne) {
  Fixture f({{{100, 200}, {200, 300}, {300, 400}, {400, 500}}});
  f.Create();
  {
    ScriptedBoxes boxes;
    boxes.expect(
        "A new right bound of 450.0 overlaps the right bound of Range 3.\n\nDo you want to combine Ranges 1 -> 3?",
        IDNO);
    EXPECT_FALSE(f.sheet.SetSegmentRange(100, 450));
    EXPECT_EQ(RangesOf(f.sheet.GetWorkingCopy(0)).size(), 4u);
    boxes.expect(
        "A new right bound of 450.0 overlaps the right bound of Range 3.\n\nDo you want to combine Ranges 1 -> 3?",
        IDYES);
    EXPECT_TRUE(f.sheet.SetSegmentRange(100, 450));
  }
  EXPECT_EQ(RangesOf(f.sheet.GetWorkingCopy(0)), (Bounds{{100, 450}, {450, 500}}));
  f.sheet.m_advanced.notify(Notification{Adv::IDC_LIST, Notify::clicked, 1});
  EXPECT_TRUE(f.sheet.SetSegmentX1(420));  // partly overlaps range 1: its end is trimmed, no question
  EXPECT_EQ(RangesOf(f.sheet.GetWorkingCopy(0)), (Bounds{{100, 420}, {420, 500}}));
  EXPECT_FALSE(f.sheet.SetSegmentX2(420));  // equal bounds
  // Graph values are rounded to the shown decimals; the bound kept is not.
  f.sheet.GetWorkingCopyForTest(0).SetDetectionRange(1, 420, 499.9999);
  // The working copy was changed directly, past the page, so the range is selected anew before the
  // next move from the graph.
  f.sheet.m_advanced.SelectRange(1);
  EXPECT_TRUE(f.sheet.SetSegmentX1(430.004));
  EXPECT_EQ(RangesOf(f.sheet.GetWorkingCopy(0)).back(), std::make_pair(430.0, 499.9999));
}

// Widths stay odd, so a step is 2: 9 goes down to 7, and an increment of 9 follows to 7 because it
// may not exceed the width. At 3 and 2001 the step has no effect, and a text too large for an int
// ends at 2001 instead of wrapping round.
TEST(AdvancedPage, WidthSpinStaysInRangeAndPullsTheIncrementDown) {
  Fixture f({{{100, 200}}});
  f.Create();
  for (auto [from, delta, width, inc, incAfter] :
       std::vector<std::tuple<const char*, int, const char*, const char*, const char*>>{
           {"3", -1, "3", "1", "1"},
           {"2001", 1, "2001", "1", "1"},
           {"9", -1, "7", "9", "7"},
           {"99999999999", 1, "2001", "1", "1"}}) {
    f.adv().setText(Adv::IDC_WIDTH, from);
    f.adv().setText(Adv::IDC_INCREMENT, inc);
    Notification n{Adv::IDC_SPIN_WIDTH, Notify::deltaPos};
    n.delta = delta;
    f.sheet.m_advanced.notify(n);
    EXPECT_TRUE(n.handled);
    EXPECT_EQ(f.adv().text(Adv::IDC_WIDTH), width);
    EXPECT_EQ(f.adv().text(Adv::IDC_INCREMENT), incAfter);
  }
}
