/*
 * Exercises the peak detection setup sheet for both engines: its basic and advanced pages, the
 * list of resolution points and the copies of peak lists it holds. Settings travel from Load()
 * into the pages, through OnApplyNow(), which validates and takes over the typed values, and out
 * again through Save(). The sheet reports Apply, OK and Cancel to its owner by posted message and
 * stays open, so tests call drain() before reading the owner's record. ScriptedSegments answers
 * the point dialogs that the basic page opens.
 */
#include "app/processing/logic/SPLPeakDetectSheet.h"
#include "app/processing/logic/tests/RecordingOwner.h"
#include "platform/ui/testing/ScriptedBoxes.h"

#include <gtest/gtest.h>

#include <cmath>
#include <deque>

using namespace korvane::ui;
using korvane::ui::testing::ScriptedBoxes;
using proctest::RecordingOwner;

namespace {

using Basic = CBasicPeakSetupPage;
using Adv = CAdvPeakSetupPage;

// Sample settings for engine 1. The points go in with mass 2000 before 500, so that tests can see
// the list being sorted. calcSNFromClusterArea is 0 while its threshold is 12, which shows whether
// the threshold survives when its field is disabled.
CSPLPeakSettings Settings() {
  CSPLPeakSettings s;
  s.centroidPercent = 40;
  s.snThreshold = 6;
  s.noiseWindowWidth = 2.5;
  s.integrateMethod = 1;
  s.resolutionPoints.Add(2000, 8000);
  s.resolutionPoints.Add(500, 5000);
  s.maxChargeState = 3;
  s.isotopeTolerance = 0.2;
  s.deisoAdduct = "Na";
  s.deisoFormula = "C6H12O6";
  s.calcSNFromClusterArea = 0;
  s.snAfterRecalcThreshold = 12;
  return s;
}

// The Segment Selection runs the page asks for, answered in order: values typed, then OK (or Cancel).
struct ScriptedSegments {
  struct Answer {
    std::string mass, resolution;
    bool ok = true;
  };
  std::deque<Answer> answers;
  std::vector<std::pair<double, double>> opened;
  // Replaces the page's way of running a modal dialog. The hook keeps a pointer to this object, so
  // the object must be alive whenever the page opens a dialog.
  void Attach(Basic& page) {
    page.m_runModal = [this](DialogBase& d) {
      // The cast holds only while the page runs nothing but segment dialogs through this hook.
      auto& dlg = static_cast<CSegmentSelectionDlg&>(d);
      // Recorded before the script types anything, so it shows the values the page handed to the
      // dialog.
      opened.emplace_back(dlg.m_mass, dlg.m_resolution);
      // An answer must be queued for each opening. It is copied before pop_front() and again into
      // the script, as a reference into the queue would dangle.
      const Answer a = answers.front();
      answers.pop_front();
      dlg.setHeadlessScript([a](DialogBase& s) {
        s.SetDlgItemText(CSegmentSelectionDlg::IDC_MASS, a.mass);
        s.SetDlgItemText(CSegmentSelectionDlg::IDC_RESOLUTION, a.resolution);
        // If OK is refused, the script ends with the dialog still open and the run counts as
        // cancelled.
        s.notify(a.ok ? IDOK : IDCANCEL, Notify::clicked);
      });
      return d.DoModal();
    };
  }
};

// Collects one column from top to bottom, so a single comparison checks both the row order and the
// row count.
std::vector<std::string> Column(const Controls& c, int column) {
  std::vector<std::string> out;
  for (int i = 0; i < c.itemCount(Basic::IDC_LIST); ++i) out.push_back(c.itemText(Basic::IDC_LIST, i, column));
  return out;
}

TEST(SPLPeakDetectSheetTest, EnginesDifferInPagesTitlesMessagesAndControls) {
  for (int engine : {1, 2}) {
    // Each engine reports under its own message number, and the owner records only the number it
    // was built with.
    RecordingOwner owner(engine == 1 ? 0x450 : 0x451);
    SPLPeakDetectSheet sheet(engine);
    ASSERT_TRUE(sheet.Create(owner.handle()));
    // The caption is the same for both engines; title() is what tells them apart.
    EXPECT_EQ(sheet.caption(), "SPL Peak Detect Setup");
    EXPECT_EQ(sheet.title(), engine == 1 ? "SPL Peak Detect Setup" : "ZT Peak Detect Setup");
    EXPECT_EQ(sheet.GetPageCount(), engine == 1 ? 2 : 1);
    EXPECT_EQ(sheet.GetActiveIndex(), 0);
    EXPECT_EQ(sheet.m_basic.caption(), "Basic Settings");
    const Controls& c = sheet.m_basic.controls();
    // These controls have a use only with engine 1. With engine 2 they stay on the page but are
    // disabled.
    for (int id :
         {Basic::IDC_VALLEY_TO_BASELINE, Basic::IDC_VALLEY_TO_VALLEY, Basic::IDC_RECALCULATE, Basic::IDC_NOISE_WINDOW})
      EXPECT_EQ(c.isEnabled(id), engine == 1) << id;
    // Disabled for engine 1 as well, since the threshold waits for the recalculation box to be
    // checked.
    EXPECT_FALSE(c.isEnabled(Basic::IDC_RECALC_THRESHOLD));
    EXPECT_FALSE(c.isVisible(Basic::IDC_DEFAULT));
    EXPECT_EQ(c.rangeMin(Basic::IDC_CENTROID_SPIN), 1);
    EXPECT_EQ(c.rangeMax(Basic::IDC_SN_SPIN), 10000);
    EXPECT_EQ(sheet.m_basic.memoryControls().state(Basic::IDC_SN_THRESHOLD).maxChars, 5);
    EXPECT_EQ(c.columnCount(Basic::IDC_LIST), 3);
    EXPECT_EQ(sheet.messageId(), engine == 1 ? 0x450u : 0x451u);
  }
  // The second and third columns are equally wide. Raising the first input from 0 to 7 widens the
  // first column from 55 to 56 and narrows each of the others from 115 to 114. With no width to
  // share they stop at 0 and don't go negative.
  EXPECT_EQ(Basic::ColumnWidths({7, 300}), (std::array<int, 3>{56, 114, 114}));
  EXPECT_EQ(Basic::ColumnWidths({0, 300}), (std::array<int, 3>{55, 115, 115}));
  EXPECT_EQ(Basic::ColumnWidths({0, 0}), (std::array<int, 3>{55, 0, 0}));
}

TEST(SPLPeakDetectSheetTest, SaveAfterLoadGivesTheSettingsBackWithTheFormulaCut) {
  RecordingOwner owner(0x450);
  SPLPeakDetectSheet sheet(1);
  ASSERT_TRUE(sheet.Create(owner.handle()));
  const CSPLPeakSettings loaded = Settings();
  sheet.Load(loaded);
  const Controls& c = sheet.m_basic.controls();
  EXPECT_EQ(sheet.m_basic.GetDlgItemText(Basic::IDC_CENTROID), "40");
  EXPECT_EQ(sheet.m_basic.IsDlgButtonChecked(Basic::IDC_VALLEY_TO_VALLEY), 1);
  EXPECT_FALSE(c.isEnabled(Basic::IDC_RECALC_THRESHOLD));
  EXPECT_EQ(Column(c, 0), (std::vector<std::string>{"Point 1", "Point 2"}));
  // Ordered by mass and not by insertion, with the labels numbered after sorting: 500 was added
  // second but is Point 1.
  EXPECT_EQ(Column(c, 1), (std::vector<std::string>{"500.00", "2000.00"}));
  EXPECT_EQ(Column(c, 2), (std::vector<std::string>{"5000.00", "8000.00"}));
  EXPECT_EQ(c.curSel(Basic::IDC_LIST), 0);
  // Filling the controls from Load() must not count as an edit by the user.
  EXPECT_FALSE(sheet.m_basic.modified());
  EXPECT_FALSE(sheet.m_advanced.created());  // shows the values when first displayed

  CSPLPeakSettings saved;
  // The advanced page has no controls yet, so its formula, adduct and charge must come from the
  // values Load() stored and not from a window.
  sheet.Save(saved);
  EXPECT_EQ(saved.centroidPercent, loaded.centroidPercent);
  EXPECT_EQ(saved.resolutionPoints, loaded.resolutionPoints);
  EXPECT_EQ(saved.deisoFormula, "C6H12O6");
  EXPECT_EQ(saved.deisoAdduct, "Na");
  EXPECT_EQ(saved.maxChargeState, 3);
  EXPECT_EQ(saved.snAfterRecalcThreshold, 12);
  EXPECT_EQ(saved.calcSNFromClusterArea, 0);

  ASSERT_TRUE(sheet.SetActivePage(1));
  Adv& adv = sheet.m_advanced;
  EXPECT_EQ(adv.controls().itemCount(Adv::IDC_FORMULA), 4);
  EXPECT_EQ(adv.GetDlgItemText(Adv::IDC_FORMULA), "C6H12O6");
  EXPECT_EQ(adv.GetDlgItemText(Adv::IDC_MAX_CHARGE), "3");
  // A preset chosen from the list marks nothing; typing does.
  adv.controls().setCurSel(Adv::IDC_FORMULA, 2);
  adv.notify(Adv::IDC_FORMULA, Notify::selChange);
  EXPECT_FALSE(adv.modified());
  // Applying moves the control contents into the values that Save() reads.
  ASSERT_TRUE(sheet.OnApplyNow());
  sheet.Save(saved);
  EXPECT_EQ(saved.deisoFormula, "C38H47N15O28P4");
  // Clears the list choice first, so that the typed text and not the earlier preset is what gets
  // applied.
  adv.controls().setCurSel(Adv::IDC_FORMULA, -1);
  adv.SetDlgItemText(Adv::IDC_FORMULA, "C2H4 -x");
  adv.notify(Adv::IDC_FORMULA, Notify::changed);
  EXPECT_TRUE(adv.modified());
  ASSERT_TRUE(sheet.OnApplyNow());
  sheet.Save(saved);
  // A dash with no blank after it leaves the text whole. In the next check "A - B - C" is cut at
  // its first spaced dash.
  EXPECT_EQ(saved.deisoFormula, "C2H4 -x");
  EXPECT_EQ(SPLPeakDetectSheet::FormulaOf("A - B - C"), "A");

  // Engine 2: the toolkit's three values only.
  SPLPeakDetectSheet toolkit(2);
  ASSERT_TRUE(toolkit.Create(owner.handle()));
  ToolkitPeakSettings zt;
  zt.centroidPercent = 30;
  zt.resolutionPoints.Add(100, 1000);
  toolkit.Load(zt);
  // Only this value is typed. The other two must come back just as they were loaded.
  toolkit.m_basic.SetDlgItemText(Basic::IDC_SN_THRESHOLD, "9");
  ASSERT_TRUE(toolkit.OnApplyNow());
  ToolkitPeakSettings back;
  toolkit.Save(back);
  EXPECT_EQ(back.centroidPercent, 30);
  EXPECT_EQ(back.snThreshold, 9);
  EXPECT_EQ(back.resolutionPoints, zt.resolutionPoints);
}

TEST(SPLPeakDetectSheetTest, ButtonsValidateEveryShownPageAndPostWithoutClosing) {
  // Each row breaks one field. "nan" has to fail as no number, because it would compare false
  // against both ends of a range. 2147483648 is one more than an int holds, so it never reaches
  // the charge check. 3.5e38 lies above the largest float. The recalculation threshold is checked
  // even though the loaded settings leave it disabled.
  const struct {
    int page;
    int field;
    const char* typed;
    const char* message;
  } refused[] = {
      {0, Basic::IDC_CENTROID, "0", "Invalid Centroid Pecentage"},
      {0, Basic::IDC_CENTROID, "100", "Invalid Centroid Pecentage"},
      {0, Basic::IDC_CENTROID, "nan", "Please enter a number."},
      {0, Basic::IDC_SN_THRESHOLD, "10001", "Invalid S/N Threshold"},
      {0, Basic::IDC_SN_THRESHOLD, "123456", "Invalid S/N Threshold"},
      {0, Basic::IDC_SN_THRESHOLD, "-0.5", "Invalid S/N Threshold"},
      {0, Basic::IDC_NOISE_WINDOW, "3.5e38", "Please enter a number between -3.40282e+38 and 3.40282e+38."},
      {0, Basic::IDC_RECALC_THRESHOLD, "-1", "Please enter a number between 0 and 3.40282e+38."},
      {1, Adv::IDC_MAX_CHARGE, "11", "Invalid Charge State."},
      {1, Adv::IDC_MAX_CHARGE, "-1", "Invalid Charge State."},
      {1, Adv::IDC_MAX_CHARGE, "2147483648", "Please enter an integer."},
      {1, Adv::IDC_TOLERANCE, "0.000009", "Invalid Isotope Spacing Tolerance."},
      {1, Adv::IDC_TOLERANCE, "1.01", "Invalid Isotope Spacing Tolerance."},
  };
  for (const auto& r : refused) {
    RecordingOwner owner(0x450);
    SPLPeakDetectSheet sheet(1);
    ASSERT_TRUE(sheet.Create(owner.handle()));
    sheet.Load(Settings());
    // Showing the page first creates its controls, which the typing below needs.
    ASSERT_TRUE(sheet.SetActivePage(r.page));
    PropertyPage* page = sheet.GetPage(r.page);
    page->SetDlgItemText(r.field, r.typed);
    {
      ScriptedBoxes boxes;
      // One box each for Apply, OK and the attempt to change pages.
      boxes.expect(r.message).expect(r.message).expect(r.message);
      EXPECT_FALSE(sheet.OnApplyNow()) << r.typed;
      EXPECT_FALSE(sheet.OnOK()) << r.typed;
      // Leaving the page validates it and keeps it.
      EXPECT_FALSE(sheet.SetActivePage(1 - r.page)) << r.typed;
      // The mask keeps only the icon bits of the box type, so the choice of buttons doesn't affect
      // the comparison.
      EXPECT_EQ(boxes.shown()[0].type & 0xF0, MB_ICONEXCLAMATION);
    }
    EXPECT_EQ(sheet.GetActiveIndex(), r.page);
    EXPECT_EQ(page->controls().focusId(), r.field) << r.typed;
    drain();
    EXPECT_TRUE(owner.got.empty()) << r.typed;
  }

  RecordingOwner owner(0x450);
  SPLPeakDetectSheet sheet(1);
  ASSERT_TRUE(sheet.Create(owner.handle()));
  sheet.Load(Settings());
  ASSERT_TRUE(sheet.SetActivePage(1));
  // Zero is accepted, although -1 is refused.
  sheet.m_advanced.SetDlgItemText(Adv::IDC_MAX_CHARGE, "0");
  sheet.m_advanced.notify(Adv::IDC_MAX_CHARGE, Notify::changed);
  // Both pages are marked now, so the single Apply below has to clear the two marks, including
  // that of the page not showing.
  sheet.m_basic.SetModified(true);
  EXPECT_TRUE(sheet.m_advanced.modified());
  EXPECT_TRUE(sheet.OnApplyNow());
  EXPECT_FALSE(sheet.m_basic.modified());
  EXPECT_FALSE(sheet.m_advanced.modified());
  EXPECT_TRUE(sheet.OnOK());
  sheet.OnCancel();
  drain();
  // Apply, OK and Cancel in the order they were called. Even after OK and Cancel the sheet hasn't
  // ended; that is left to the owner.
  EXPECT_EQ(owner.codes(), (std::vector<WPARAM>{12321, 1, 2}));
  EXPECT_EQ(sheet.m_advanced.m_maxCharge, 0);
  EXPECT_FALSE(sheet.ended());

  // A sheet whose view is gone posts into nothing.
  const uint64_t dropped = droppedMessages();
  SPLPeakDetectSheet orphan(2);
  {
    // The inner scope destroys the owner after the sheet has stored its handle. The later Cancel
    // must then be counted as one dropped message and reach no one.
    RecordingOwner gone(0x451);
    ASSERT_TRUE(orphan.Create(gone.handle()));
  }
  orphan.OnCancel();
  drain();
  EXPECT_EQ(droppedMessages(), dropped + 1);
}

TEST(SPLPeakDetectSheetTest, PointsAreAddedEditedAndDeletedThroughSegmentSelection) {
  RecordingOwner owner(0x450);
  SPLPeakDetectSheet sheet(1);
  ASSERT_TRUE(sheet.Create(owner.handle()));
  Basic& page = sheet.m_basic;
  const Controls& c = page.controls();
  ScriptedSegments segments;
  segments.Attach(page);
  // Five answers for five openings. 1000.0000001 counts as a new mass although the list shows both
  // as 1000.00, while the second plain 1000 is a duplicate. Three points remain.
  segments.answers = {{"1000", "4000"}, {"200", "3000"}, {"1000.0000001", "4500"}, {"1000", "1"}, {"nan", "1"}};
  page.OnNewPoint();
  EXPECT_TRUE(page.modified());
  page.OnNewPoint();
  page.OnNewPoint();  // a different mass, however close
  {
    ScriptedBoxes boxes;
    boxes.expect("There is the same mass in the list.");
    page.OnNewPoint();
  }
  {
    ScriptedBoxes boxes;  // "nan" is refused by the dialog; then the user cancels
    boxes.expect("Please enter a number.");
    page.OnNewPoint();
  }
  // A new point starts from an empty segment, with zero for both values.
  EXPECT_EQ(segments.opened.front(), (std::pair<double, double>{0, 0}));
  EXPECT_EQ(Column(c, 0), (std::vector<std::string>{"Point 1", "Point 2", "Point 3"}));
  EXPECT_EQ(Column(c, 1), (std::vector<std::string>{"200.00", "1000.00", "1000.00"}));
  EXPECT_EQ(page.m_points.GetCount(), 3);

  // Editing the first point to the second's mass keeps the first point and says so.
  page.controls().setSelected(Basic::IDC_LIST, 0, true);
  // The first answer collides with another row; the second moves the point from 200 to 300.
  segments.answers = {{"1000", "9"}, {"300", "3500"}};
  {
    ScriptedBoxes boxes;
    boxes.expect("There is the same mass in the list.");
    page.notify(Notification{Basic::IDC_LIST, Notify::doubleClicked});
  }
  // The dialog opens with the point's current values, not with zeros as for a new point.
  EXPECT_EQ(segments.opened.back(), (std::pair<double, double>{200, 3000}));
  EXPECT_EQ(Column(c, 1), (std::vector<std::string>{"200.00", "1000.00", "1000.00"}));
  EXPECT_EQ(Column(c, 2), (std::vector<std::string>{"3000.00", "4000.00", "4500.00"}));
  // The row isn't selected again here, so the selection must have survived the refused edit.
  page.notify(Notification{Basic::IDC_LIST, Notify::doubleClicked});
  EXPECT_EQ(Column(c, 1), (std::vector<std::string>{"300.00", "1000.00", "1000.00"}));
  EXPECT_EQ(c.curSel(Basic::IDC_LIST), 0);

  // Delete down to nothing.
  for (int left = 3; left > 0; --left) {
    page.controls().setSelected(Basic::IDC_LIST, left - 1, true);
    page.notify(Basic::IDC_DELETE, Notify::clicked);
    EXPECT_EQ(page.m_points.GetCount(), left - 1);
    EXPECT_EQ(c.itemCount(Basic::IDC_LIST), left - 1);
  }
  page.notify(Basic::IDC_DELETE, Notify::clicked);  // nothing selected: nothing happens
  EXPECT_EQ(c.itemCount(Basic::IDC_LIST), 0);
}

TEST(SPLPeakDetectSheetTest, OnlyChangedCopiesAreReportedForRedetection) {
  VXPeakTableList unchanged;
  // Leaves this list with no setting change to report, unlike the next one, where setting the
  // resolution counts as a change.
  unchanged.ForceSettingChange(0);
  VXPeakTableList changed;
  changed.SetResolution(4000);
  SPLPeakDetectSheet sheet(1);
  // Slots 1 and 3 have no list. They still count towards the four but hold null copies.
  sheet.TakeCopies(4, [&](int slot) -> const VXPeakTableList* {
    return slot == 0 ? &unchanged : slot == 2 ? &changed : nullptr;
  });
  EXPECT_EQ(sheet.copyCount(), 4);
  EXPECT_EQ(sheet.Copy(1), nullptr);
  // A slot past the end gives null too, just like an empty one.
  EXPECT_EQ(sheet.Copy(4), nullptr);
  EXPECT_EQ(sheet.ChangedSlots(), (std::vector<int>{2}));
  // Changing the copy marks slot 0 as changed, so it joins slot 2 in the report.
  sheet.Copy(0)->SetResolution(5000);
  EXPECT_EQ(unchanged.GetResolution(), 2000.0);  // a copy, not the trace's list
  EXPECT_EQ(sheet.ChangedSlots(), (std::vector<int>{0, 2}));
  // Refreshing replaces both the values and the change mark, which takes the slot off the report.
  // Slot 9 doesn't exist and is ignored.
  sheet.RefreshCopy(0, unchanged);
  sheet.RefreshCopy(2, unchanged);
  sheet.RefreshCopy(9, unchanged);
  EXPECT_TRUE(sheet.ChangedSlots().empty());
  EXPECT_EQ(sheet.Copy(0)->GetResolution(), 2000.0);

  SPLPeakDetectSheet empty(2);
  // With no slots the callback is never needed, so null is accepted.
  empty.TakeCopies(0, nullptr);
  EXPECT_EQ(empty.copyCount(), 0);
  EXPECT_TRUE(empty.ChangedSlots().empty());
}

TEST(SPLPeakDetectSheetTest, RecalculationEnablesItsThresholdAndEditsMarkThePage) {
  RecordingOwner owner(0x450);
  SPLPeakDetectSheet sheet(1);
  ASSERT_TRUE(sheet.Create(owner.handle()));
  sheet.Load(Settings());
  Basic& page = sheet.m_basic;
  // Checking the box and reporting the click are separate steps; the threshold field follows the
  // notification.
  page.CheckDlgButton(Basic::IDC_RECALCULATE, 1);
  page.notify(Basic::IDC_RECALCULATE, Notify::clicked);
  EXPECT_TRUE(page.modified());
  EXPECT_TRUE(page.controls().isEnabled(Basic::IDC_RECALC_THRESHOLD));
  ASSERT_TRUE(sheet.OnApplyNow());
  EXPECT_FALSE(page.modified());
  for (int id : {Basic::IDC_CENTROID, Basic::IDC_SN_THRESHOLD, Basic::IDC_NOISE_WINDOW, Basic::IDC_RECALC_THRESHOLD}) {
    // Cleared before each field, so that every one of the four has to set the mark by itself.
    page.SetModified(false);
    page.notify(id, Notify::changed);
    EXPECT_TRUE(page.modified()) << id;
  }
  Notification up{Basic::IDC_CENTROID_SPIN, Notify::deltaPos};
  up.delta = 1;
  // 99 is the top of the spin range, so the step up leaves it there; 100 would be refused as a
  // centroid value.
  page.SetDlgItemText(Basic::IDC_CENTROID, "99");
  page.notify(up);
  EXPECT_EQ(page.GetDlgItemText(Basic::IDC_CENTROID), "99");
  page.CheckDlgButton(Basic::IDC_RECALCULATE, 0);
  page.notify(Basic::IDC_RECALCULATE, Notify::clicked);
  EXPECT_FALSE(page.controls().isEnabled(Basic::IDC_RECALC_THRESHOLD));
  ASSERT_TRUE(sheet.SetActivePage(1));
  // Coming back to the page must not enable the threshold again while the box is unchecked.
  ASSERT_TRUE(sheet.SetActivePage(0));
  EXPECT_FALSE(page.controls().isEnabled(Basic::IDC_RECALC_THRESHOLD));
}

}  // namespace
