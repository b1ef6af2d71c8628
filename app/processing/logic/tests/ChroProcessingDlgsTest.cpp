/*
 * Drives the extracted-range, event-filter and trace-offset dialogs through their control ids,
 * with no real window on screen. A test fills a settings holder or the dialog's members, creates
 * the dialog under a recording owner, types into edits and sends notifications, then reads back
 * texts, focus, holder and posted codes. OK runs two stages: the edits are exchanged into values,
 * then those values are range-checked, and a refusal at either stage leaves the holder alone.
 * Posted messages reach the owner when the queue is drained, so drain() has to come before a look
 * at the owner's record.
 */
#include "app/processing/logic/ChroProcessingDlgs.h"
#include "app/processing/logic/tests/RecordingOwner.h"
#include "platform/ui/testing/ScriptedBoxes.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace korvane::ui;
using korvane::ui::testing::ScriptedBoxes;
using proctest::RecordingOwner;

namespace {

using R = CExtractedRangesDlg;

std::string Text(DialogBase& d, int id) { return d.GetDlgItemText(id); }

// Sets the selection before sending selChange, so the dialog's handler finds the new type already
// in the list when it runs.
void ChooseType(DialogBase& d, const R& dlg, int type) {
  d.controls().setCurSel(dlg.variant().typeListId, type);
  d.notify(dlg.variant().typeListId, Notify::selChange);
}

// Runs one scenario over both variants, so the ion and absorbance dialogs may differ in their
// variant data but not in behaviour. The rows pair up by id as 1070/1071, 1076/1079, 1080/1081,
// 1082/1083 and 1085/1087, first column then second.
TEST(ExtractedRangesDlgTest, TwinsShowTheirListsTitlesAndStepAndPostTheirMessage) {
  const struct {
    const R::Variant* variant;
    const char* uvOrIon;
    int items;
    const char* firstTitle;
    const char* secondTitle;
    // Comes from 2 plus the variant's step: 2 + 0.1 gives 2.1 for ION, 2 + 1 gives 3 for UV.
    const char* stepped;  // second column of row 2 after switching to Range with first column 2
    const char* window;   // second column after switching back to Center Window
    const char* rangeMessage;
  } twins[] = {
      {&R::kIon, "ION", 3, "Mass", "Window (\xB1 m/z)", "2.1", "0.1", "Invalid mass range"},
      {&R::kAbsorbance, "UV", 2, "Wavelength", "Window (\xB1 nm)", "3", "1", "Invalid wavelength range"},
  };
  for (const auto& t : twins) {
    SCOPED_TRACE(t.uvOrIon);
    CExMassSettings settings;
    settings.from[1] = 2.0f;
    // Differs from both steps on purpose: the switch to Range must replace this 0.5, so a second
    // column that was merely kept would show up.
    settings.to[1] = 0.5f;
    RecordingOwner owner(t.variant->messageId);
    CExtractedRangesDlg dlg(*t.variant, &settings);
    ASSERT_TRUE(dlg.Create(owner.handle()));
    const int list = t.variant->typeListId;
    EXPECT_EQ(dlg.controls().itemCount(list), t.items);
    EXPECT_EQ(dlg.controls().curSel(list), 0);
    EXPECT_EQ(Text(dlg, R::IDC_FIRST_TITLE), t.firstTitle);
    EXPECT_EQ(Text(dlg, R::IDC_SECOND_TITLE), t.secondTitle);
    EXPECT_EQ(dlg.controls().focusId(), 1070);
    EXPECT_EQ(Text(dlg, 1076), "2");

    // Range: each second column becomes first + step, so rows left at 0 are 0 to step and pass.
    ChooseType(dlg, dlg, 1);
    EXPECT_EQ(Text(dlg, R::IDC_FIRST_TITLE), "From");
    EXPECT_EQ(Text(dlg, 1079), t.stepped);
    // The last row's first column is 0, so its range end is 0 + step, which reads the same as the
    // plain window text.
    EXPECT_EQ(Text(dlg, 1087), t.window);
    EXPECT_EQ(dlg.controls().focusId(), 1070);
    // Both columns 0 are refused in range mode; the holder is untouched.
    dlg.SetDlgItemText(1081, "0");
    {
      // The script has to be in place before the click, because the box is answered while notify()
      // is still running.
      ScriptedBoxes boxes;
      boxes.expect(t.rangeMessage);
      dlg.notify(IDOK, Notify::clicked);
      EXPECT_EQ(boxes.shown()[0].type, MB_OK | MB_ICONEXCLAMATION);
    }
    // The pair is reported by its first column, 1080, although the text just changed was in 1081.
    EXPECT_EQ(dlg.failedField(), 1080);
    // The list already stands on Range, but the holder keeps type 0 because it is written after
    // the checks have passed.
    EXPECT_EQ(settings.type, 0);
    dlg.SetDlgItemText(1081, "0.5");
    dlg.notify(IDOK, Notify::clicked);
    drain();
    // A single code 1 also shows that the refused OK before it posted nothing.
    EXPECT_EQ(owner.codes(), (std::vector<WPARAM>{1}));
    EXPECT_EQ(settings.type, 1);
    EXPECT_EQ(settings.from[1], 2.0f);
    EXPECT_EQ(settings.to[1], 2.0f + t.variant->step);
    EXPECT_EQ(settings.to[2], 0.5f);

    // Back to Center Window: every second column is the step again.
    ChooseType(dlg, dlg, 0);
    // The step comes back even though the row held 2 to 2.1, so switching back does not turn the
    // range into a width, nor restore the 0.5 from the start.
    EXPECT_EQ(Text(dlg, 1079), t.window);
  }
}

// Switching the type parses more leniently than OK does: it shows no box and rewrites the edits
// with what it could read, while OK refuses texts such as an empty one.
TEST(ExtractedRangesDlgTest, TypeChangeReadsEachFirstColumnAsALeadingNumber) {
  CExMassSettings settings;
  settings.from[0] = 7.0f;
  settings.from[1] = 8.0f;
  CExtractedIonDlg dlg(&settings);
  RecordingOwner owner(R::kIon.messageId);
  ASSERT_TRUE(dlg.Create(owner.handle()));
  dlg.SetDlgItemText(1070, "abc");      // keeps its row's 7
  dlg.SetDlgItemText(1076, "12.5xyz");  // 12.5
  dlg.SetDlgItemText(1080, "");         // 0
  dlg.SetDlgItemText(1082, "1e39");     // beyond a float: kept at 0
  dlg.SetDlgItemText(1085, " 3");
  ChooseType(dlg, dlg, 1);
  EXPECT_EQ(Text(dlg, 1070), "7");
  EXPECT_EQ(Text(dlg, 1076), "12.5");
  EXPECT_EQ(Text(dlg, 1080), "0");
  EXPECT_EQ(Text(dlg, 1082), "0");
  EXPECT_EQ(Text(dlg, 1085), "3");
  // Row 1 fell back to 7 because "abc" has no leading number, and its range end is then 7 + 0.1.
  EXPECT_EQ(Text(dlg, 1071), "7.1");
}

// Takes ids from both columns. A readable number below zero gets the negative message, while
// empty, non-finite or too large text fails earlier, at the number exchange.
TEST(ExtractedRangesDlgTest, RefusedValuesNameTheirEditAndLeaveTheHolder) {
  const std::string longText(10000, '9');
  const struct {
    int id;
    const char* text;
    const char* message;
  } cases[] = {
      {1070, "-1", "Input number is negative"}, {1083, "-0.5", "Input number is negative"},
      {1076, "1e39", "Please enter a number."}, {1087, "nan", "Please enter a number."},
      {1080, "", "Please enter a number."},     {1081, longText.c_str(), "Please enter a number."},
  };
  for (const auto& c : cases) {
    CExMassSettings settings;
    const CExMassSettings before = settings;
    RecordingOwner owner(R::kIon.messageId);
    // Each case gets its own dialog and holder, so a bad text left in one edit cannot cause the
    // next case's refusal.
    CExtractedIonDlg dlg(&settings);
    ASSERT_TRUE(dlg.Create(owner.handle()));
    dlg.SetDlgItemText(c.id, c.text);
    ScriptedBoxes boxes;
    boxes.expect(c.message);
    dlg.notify(IDOK, Notify::clicked);
    drain();
    EXPECT_TRUE(owner.got.empty()) << c.text;
    // Focus on the refused edit is how the user learns which of the ten values is meant, as the
    // message text does not name it.
    EXPECT_EQ(dlg.controls().focusId(), c.id) << c.text;
    EXPECT_EQ(std::vector<float>(settings.to, settings.to + 5), std::vector<float>(before.to, before.to + 5));
  }
  // "-0" is no negative number.
  CExMassSettings settings;
  RecordingOwner owner(R::kIon.messageId);
  CExtractedIonDlg dlg(&settings);
  ASSERT_TRUE(dlg.Create(owner.handle()));
  // Negative zero compares equal to zero, so a test for values below zero does not catch it.
  dlg.SetDlgItemText(1070, "-0");
  dlg.notify(IDOK, Notify::clicked);
  drain();
  EXPECT_EQ(owner.codes(), (std::vector<WPARAM>{1}));
}

// How a pick is used depends on the type: type 2 stores end minus start, Range stores both ends,
// Center Window stores the point. After a pick the next row becomes current, and the fifth row
// leads back to the first.
TEST(ExtractedRangesDlgTest, GraphPicksFillTheCurrentRowAndWrap) {
  CExMassSettings settings;
  settings.type = 2;  // neutral loss
  CExtractedIonDlg dlg(&settings);
  RecordingOwner owner(R::kIon.messageId);
  ASSERT_TRUE(dlg.Create(owner.handle()));
  // The width is (110.5 + 2 * pick) - (100 + pick) = 10.5 + pick, so row 1 gets 10.5 and row 5
  // gets 14.5.
  for (int pick = 0; pick < 5; ++pick) dlg.SetRangeFromGraph(0, 100.0 + pick, 110.5 + 2 * pick);
  EXPECT_EQ(Text(dlg, 1070), "10.50000");
  EXPECT_EQ(Text(dlg, 1085), "14.50000");
  EXPECT_EQ(dlg.currentRow(), 0);
  EXPECT_EQ(dlg.controls().focusId(), 1070);
  // The sixth pick lands on row 1 again and overwrites 10.5 with 2 - 1 = 1.
  dlg.SetRangeFromGraph(0, 1, 2);
  EXPECT_EQ(Text(dlg, 1070), "1.00000");

  // Centre: the point; range: start and end; a later focus makes its row current.
  ChooseType(dlg, dlg, 0);
  // Row 4 becomes current through the focus notification alone, so the next pick goes to 1082.
  dlg.notify(1082, Notify::setFocus);
  dlg.SetRangeFromGraph(512.345678, 0, 0);
  // Picks are written with five decimals, here rounded up from 512.345678.
  EXPECT_EQ(Text(dlg, 1082), "512.34568");
  // Changing the type also sends the focus back to 1070, which is why the next pick fills row 1
  // and not the row after 1082.
  ChooseType(dlg, dlg, 1);
  dlg.SetRangeFromGraph(0, 300, 200);  // reversed: shown, refused by OK
  EXPECT_EQ(dlg.currentRow(), 1);
  dlg.SetRangeFromGraph(0, std::nan(""), 5);  // no number: shown, refused by the exchange
  {
    ScriptedBoxes boxes;
    // Row 1 is already reversed at this point, yet the number message comes first: the edits are
    // read before any range is compared.
    boxes.expect("Please enter a number.");
    dlg.notify(IDOK, Notify::clicked);
    EXPECT_EQ(dlg.controls().focusId(), 1076);
  }
  // Replaces the unreadable text so that the exchange succeeds and the range check gets to see row
  // 1 with 300 above 200.
  dlg.SetDlgItemText(1076, "1");
  EXPECT_EQ(Text(dlg, 1070), "300.00000");
  EXPECT_EQ(Text(dlg, 1071), "200.00000");
  ScriptedBoxes boxes;
  boxes.expect("Invalid mass range");
  dlg.notify(IDOK, Notify::clicked);
}

TEST(ExtractedRangesDlgTest, APickBeforeAnyFocusFillsTheFirstRow) {
  CExMassSettings settings;
  CExtractedIonDlg dlg(&settings);
  // Create() has not been called, so the pick must work on the control texts alone and on a
  // starting row of 0.
  dlg.SetRangeFromGraph(42.0, 0, 0);
  EXPECT_EQ(Text(dlg, 1070), "42.00000");
  EXPECT_EQ(dlg.currentRow(), 1);
}

TEST(ExtractedRangesDlgTest, UnofferedTypesOpenAsTheFirstItemAndNoHolderIsFine) {
  CExMassSettings uv;
  // The absorbance list has two items, 0 and 1, so type 2 is valid for the ion dialog but not
  // here.
  uv.type = 2;
  CExtractedAbsorbanceDlg absorbance(&uv);
  RecordingOwner owner(R::kAbsorbance.messageId);
  ASSERT_TRUE(absorbance.Create(owner.handle()));
  EXPECT_EQ(absorbance.controls().curSel(1323), 0);
  absorbance.notify(IDOK, Notify::clicked);
  drain();
  EXPECT_EQ(owner.got.at(0).id, WM_USER + 0x4Fu);
  // Opening as the first item is not just display: OK writes 0 over the unoffered 2.
  EXPECT_EQ(uv.type, 0);

  CExMassSettings ion;
  ion.type = 9;
  CExtractedIonDlg outside(&ion);
  ASSERT_TRUE(outside.Create(owner.handle()));
  // The type is already corrected once the dialog is created, without waiting for OK.
  EXPECT_EQ(outside.m_rangeType, 0);

  CExtractedIonDlg none(nullptr);  // no holder: nothing copied either way; modal without an owner
  none.setHeadlessScript([](DialogBase& d) {
    d.SetDlgItemText(1070, "5");
    d.notify(IDOK, Notify::clicked);
  });
  EXPECT_EQ(none.DoModal(), IDOK);
  // The typed value still reaches the dialog's own members, where a caller without a holder can
  // fetch it.
  EXPECT_EQ(none.m_from[0], 5.0f);
  // Cancel posts 2 and keeps the holder.
  CExMassSettings kept;
  CExtractedIonDlg cancelled(&kept);
  RecordingOwner second(R::kIon.messageId);
  ASSERT_TRUE(cancelled.Create(second.handle()));
  cancelled.SetDlgItemText(1070, "9");
  cancelled.notify(IDCANCEL, Notify::clicked);
  drain();
  EXPECT_EQ(second.codes(), (std::vector<WPARAM>{2}));
  EXPECT_EQ(kept.from[0], 0.0f);
}

// A box is enabled by the available mask and checked by the filter, two independent inputs, and OK
// builds the filter word anew from the boxes.
TEST(ChroEventFilterDlgTest, BoxesFollowTheMaskAndTheWordIsRebuilt) {
  using D = CChroEventFilterDlg;
  RecordingOwner owner(D::kMessage);
  D dlg;
  dlg.m_availableMask = 0x1 | 0x80000000u | 0x01000000u;
  dlg.m_filter = 0x2 | 0x01000000u;  // in-source CID (not available here) and tag 1
  dlg.m_injectionCount = 3;
  ASSERT_TRUE(dlg.Create(owner.handle()));
  EXPECT_TRUE(dlg.controls().isEnabled(D::IDC_NEGATIVE));
  EXPECT_FALSE(dlg.controls().isEnabled(D::IDC_IN_SOURCE_CID));
  EXPECT_TRUE(dlg.controls().isEnabled(1124));
  EXPECT_FALSE(dlg.controls().isEnabled(1126));
  EXPECT_TRUE(dlg.controls().isEnabled(1142));
  EXPECT_EQ(dlg.IsDlgButtonChecked(1124), 1);
  EXPECT_EQ(dlg.GetDlgItemText(D::IDC_INJECTION), "1");
  EXPECT_EQ(dlg.controls().rangeMax(D::IDC_INJECTION_SPIN), 3);

  for (const char* bad : {"0", "4", "abc", "2147483648", ""}) {
    dlg.SetDlgItemText(D::IDC_INJECTION, bad);
    ScriptedBoxes boxes;
    // 0 and 4 are integers outside 1..3 and get the range message. The others fail as integers,
    // 2147483648 by being one above the largest 32-bit signed value.
    boxes.expect(std::string(bad) == "0" || std::string(bad) == "4" ? "Invalid injection number"
                                                                    : "Please enter an integer.");
    dlg.notify(IDOK, Notify::clicked);
    EXPECT_EQ(dlg.controls().focusId(), D::IDC_INJECTION) << bad;
  }
  // The spin steps within 1..count.
  Notification up{D::IDC_INJECTION_SPIN, Notify::deltaPos};
  up.delta = 1;
  dlg.SetDlgItemText(D::IDC_INJECTION, "3");
  // One step up from 3 would be 4, above the count of 3, so the text stays.
  dlg.notify(up);
  EXPECT_EQ(dlg.GetDlgItemText(D::IDC_INJECTION), "3");

  dlg.CheckDlgButton(D::IDC_NEGATIVE, 1);
  dlg.CheckDlgButton(1124, 0);
  dlg.CheckDlgButton(1142, 1);
  dlg.CheckDlgButton(D::IDC_IN_SOURCE_CID, 0);
  // Delivers anything the refused clicks might have posted, so the single code expected below
  // covers them too.
  drain();
  dlg.notify(IDOK, Notify::clicked);
  drain();
  EXPECT_EQ(owner.codes(), (std::vector<WPARAM>{1}));
  // The two boxes just checked account for 0x1 and 0x80000000. The bits 0x2 and 0x01000000 from
  // the starting filter are gone because their boxes were cleared.
  EXPECT_EQ(dlg.m_filter, 0x80000001u);
  EXPECT_EQ(dlg.m_injection, 3);

  // No segments: the injection edit is disabled and not checked.
  RecordingOwner second(D::kMessage);
  D noSegments;
  ASSERT_TRUE(noSegments.Create(second.handle()));
  EXPECT_FALSE(noSegments.controls().isEnabled(D::IDC_INJECTION));
  noSegments.notify(IDOK, Notify::clicked);
  drain();
  EXPECT_EQ(second.codes(), (std::vector<WPARAM>{1}));
  EXPECT_EQ(noSegments.m_filter, 0u);
}

// A pick fills the edit whose turn it is and moves the focus to the other one, so a user can pick
// peak and target in turn without touching the dialog.
TEST(UVTraceOffsetDlgTest, PicksAlternateAndResetPostsAfterTheExchange) {
  using D = CUVTraceOffsetDlg;
  RecordingOwner owner(D::kMessage);
  D dlg;
  ASSERT_TRUE(dlg.Create(owner.handle()));
  EXPECT_EQ(dlg.controls().focusId(), D::IDC_PEAK_TIME);
  dlg.SetPickedTime(1.23456);
  EXPECT_EQ(dlg.GetDlgItemText(D::IDC_PEAK_TIME), "1.235");
  EXPECT_EQ(dlg.controls().focusId(), D::IDC_ALIGN_TIME);
  dlg.SetPickedTime(2.5);
  EXPECT_EQ(dlg.GetDlgItemText(D::IDC_ALIGN_TIME), "2.500");
  EXPECT_EQ(dlg.controls().focusId(), D::IDC_PEAK_TIME);
  dlg.SetPickedTime(3);
  EXPECT_EQ(dlg.GetDlgItemText(D::IDC_PEAK_TIME), "3.000");

  // 1e400 exceeds the range of a double, so the exchange fails and Reset must stop before posting.
  dlg.SetDlgItemText(D::IDC_ALIGN_TIME, "1e400");
  {
    ScriptedBoxes boxes;
    boxes.expect("Please enter a number.");
    dlg.notify(D::IDC_RESET, Notify::clicked);
  }
  drain();
  EXPECT_TRUE(owner.got.empty());
  dlg.SetDlgItemText(D::IDC_ALIGN_TIME, "2.5");
  dlg.notify(D::IDC_RESET, Notify::clicked);
  drain();
  EXPECT_EQ(owner.codes(), (std::vector<WPARAM>{1166}));
  EXPECT_EQ(dlg.m_peakTime, 3.0);
  EXPECT_EQ(dlg.m_alignTime, 2.5);
  // Reset is a request to the owner, not an end of the dialog, which stays open for further picks.
  EXPECT_FALSE(dlg.ended());
}

TEST(ChroProcessingDlgsTest, PicksAfterTheOwnerIsGoneAreDropped) {
  CExMassSettings settings;
  CExtractedIonDlg dlg(&settings);
  // Taken as a starting value because the count may already have been raised by earlier tests.
  const uint64_t droppedBefore = droppedMessages();
  {
    // The owner dies at the end of this block while the dialog lives on, leaving it with a handle
    // whose window is gone.
    RecordingOwner owner(R::kIon.messageId);
    ASSERT_TRUE(dlg.Create(owner.handle()));
  }
  dlg.SetRangeFromGraph(1, 2, 3);
  dlg.notify(IDOK, Notify::clicked);
  drain();
  // The pick and OK together add exactly one dropped message.
  EXPECT_EQ(droppedMessages(), droppedBefore + 1);
}

}  // namespace
