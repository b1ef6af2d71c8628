/*
 * Checks the chromatogram and spectrum peak label dialogs: which controls are enabled, when the
 * field values are accepted, and which codes reach the owner. Most tests create the dialog with a
 * recording owner, change controls through notifications, and drain the queue before comparing
 * codes. Actions that first exchange the fields stop with a message box when a value is bad, and
 * then nothing is posted. The last test leaves the owner out and runs the dialog modally.
 */
#include "app/processing/logic/PeakLabelDlgs.h"
#include "app/processing/logic/tests/RecordingOwner.h"
#include "platform/ui/testing/ScriptedBoxes.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace korvane::ui;
using korvane::ui::testing::ScriptedBoxes;
using proctest::RecordingOwner;

namespace {

// The box is set before the notification because the handler works from the state it finds.
void Click(DialogBase& d, int id, int check) {
  d.CheckDlgButton(id, check);
  d.notify(id, Notify::clicked);
}

// A click on one radio of the peak mass label group.
void LabelType(DialogBase& d, int id) {
  // Setting one button does not clear its neighbours, so the whole group is written to leave
  // exactly one radio checked.
  for (int other : {CSpecPeakLabelDlg::IDC_MASS, CSpecPeakLabelDlg::IDC_SELECTED_DIFFERENCE,
                    CSpecPeakLabelDlg::IDC_ADJACENT_DIFFERENCE})
    d.CheckDlgButton(other, other == id);
  d.notify(id, Notify::clicked);
}

TEST(ChroPeakLabelDlgTest, EnablingFollowsTheBoxAndVialNumbersNeedEventsOrSegments) {
  using D = CChroPeakLabelDlg;
  for (int allowed : {0, 1}) {
    RecordingOwner owner(D::kMessage);
    D dlg;
    dlg.m_enable = 1;
    dlg.m_orientation = 1;
    // Set before Create and expected to outlast it: the permission has to hold through every later
    // click on the enable box.
    dlg.EnableVialNumber(allowed);
    // The push buttons are added by hand so that the test can see that clearing the enable box
    // leaves them usable.
    for (int id : {IDOK, IDCANCEL, int(D::IDC_APPLY)}) dlg.memoryControls().add(id);
    ASSERT_TRUE(dlg.Create(owner.handle()));
    const Controls& c = dlg.controls();
    ASSERT_EQ(c.itemCount(D::IDC_ORIENTATION), 3);
    EXPECT_EQ(c.itemText(D::IDC_ORIENTATION, 0), "Horizontal");
    EXPECT_EQ(c.itemText(D::IDC_ORIENTATION, c.curSel(D::IDC_ORIENTATION)), "Vertical");
    EXPECT_EQ(c.rangeMax(D::IDC_DECIMALS_SPIN), 5);
    for (int id : D::kEnabledControls) EXPECT_TRUE(c.isEnabled(id)) << id;
    EXPECT_EQ(c.isEnabled(D::IDC_VIAL_NUMBER), allowed == 1);
    Click(dlg, D::IDC_ENABLE, 0);
    for (int id : D::kEnabledControls) EXPECT_FALSE(c.isEnabled(id)) << id;
    EXPECT_FALSE(c.isEnabled(D::IDC_VIAL_NUMBER));
    for (int id : {IDOK, IDCANCEL, int(D::IDC_APPLY)}) EXPECT_TRUE(c.isEnabled(id));
    // Checking the box again must not bring the vial number back when it was not allowed.
    Click(dlg, D::IDC_ENABLE, 1);
    EXPECT_EQ(c.isEnabled(D::IDC_VIAL_NUMBER), allowed == 1);
  }
}

TEST(ChroPeakLabelDlgTest, ButtonsAndCommandsPostOnlyAfterTheExchange) {
  using D = CChroPeakLabelDlg;
  RecordingOwner owner(D::kMessage);
  D dlg;
  dlg.m_enable = 1;
  ASSERT_TRUE(dlg.Create(owner.handle()));
  // "6" and "-1" are integers outside 0..5 and get the range message. "2147483648" is one more
  // than a 32-bit int holds, so it is refused as no integer at all.
  const struct {
    const char* decimals;
    const char* message;
  } refused[] = {{"6", "Please enter an integer between 0 and 5."},
                 {"-1", "Please enter an integer between 0 and 5."},
                 {"abc", "Please enter an integer."},
                 {"", "Please enter an integer."},
                 {"2147483648", "Please enter an integer."}};
  for (const auto& r : refused) {
    dlg.SetDlgItemText(D::IDC_DECIMALS, r.decimals);
    ScriptedBoxes boxes;
    // Three boxes, one for each action below: Apply, the user label setup and the detection
    // command each run the exchange themselves.
    boxes.expect(r.message).expect(r.message).expect(r.message);
    dlg.notify(D::IDC_APPLY, Notify::clicked);
    dlg.notify(D::IDC_USER_LABEL_SETUP, Notify::clicked);
    // The command counts as handled even though the bad field kept it from posting.
    EXPECT_TRUE(dlg.Command(D::ID_PEAK_DETECTION_SETUP));
    EXPECT_EQ(dlg.controls().focusId(), D::IDC_DECIMALS);
  }
  drain();
  EXPECT_TRUE(owner.got.empty());
  dlg.SetDlgItemText(D::IDC_DECIMALS, "5");
  dlg.CheckDlgButton(D::IDC_TIME, 1);
  dlg.notify(D::IDC_APPLY, Notify::clicked);
  dlg.notify(D::IDC_USER_LABEL_SETUP, Notify::clicked);
  dlg.Command(D::ID_PEAK_DETECTION_SETUP);
  EXPECT_FALSE(dlg.Command(D::ID_PEAK_LIST_FILTER));  // the spectrum dialog's only
  dlg.notify(IDOK, Notify::clicked);
  drain();
  // In order: Apply, user label setup, detection setup and OK. The filter command, which this
  // dialog does not know, adds nothing.
  EXPECT_EQ(owner.codes(), (std::vector<WPARAM>{119, 1160, 5003, 1}));
  EXPECT_EQ(dlg.m_decimals, 5);
  EXPECT_EQ(dlg.m_time, 1);
  // With an owner, OK posts its code and leaves the dialog open.
  EXPECT_FALSE(dlg.ended());

  // The spin stays within 0..5.
  Notification up{D::IDC_DECIMALS_SPIN, Notify::deltaPos};
  // The field already shows 5, so one step up must leave it there.
  up.delta = 1;
  dlg.notify(up);
  EXPECT_EQ(dlg.GetDlgItemText(D::IDC_DECIMALS), "5");
}

TEST(SpecPeakLabelDlgTest, TheReferenceMassFollowsTheLabelType) {
  using D = CSpecPeakLabelDlg;
  RecordingOwner owner(D::kMessage);
  D dlg;
  dlg.m_enable = 1;
  dlg.m_labelType = 0;
  dlg.m_decimals = 2;
  ASSERT_TRUE(dlg.Create(owner.handle()));
  const Controls& c = dlg.controls();
  for (int id : D::kEnabledControls) EXPECT_TRUE(c.isEnabled(id)) << id;
  EXPECT_FALSE(c.isEnabled(D::IDC_REFERENCE_MASS));

  LabelType(dlg, D::IDC_SELECTED_DIFFERENCE);
  EXPECT_EQ(dlg.m_labelType, 1);
  EXPECT_TRUE(c.isEnabled(D::IDC_REFERENCE_MASS));
  EXPECT_EQ(c.focusId(), D::IDC_REFERENCE_MASS);
  // The picked mass goes in with its sign turned and rounded to the given decimals: 1234.5678 with
  // 2 becomes "-1234.57".
  dlg.SetReferencePeakMass(1234.5678, dlg.m_decimals);
  EXPECT_EQ(dlg.GetDlgItemText(D::IDC_REFERENCE_MASS), "-1234.57");

  Click(dlg, D::IDC_ENABLE, 0);
  EXPECT_FALSE(c.isEnabled(D::IDC_REFERENCE_MASS));
  // The label type is still 1, so enabling the dialog again must also give back the reference mass
  // field.
  Click(dlg, D::IDC_ENABLE, 1);
  EXPECT_TRUE(c.isEnabled(D::IDC_REFERENCE_MASS));

  dlg.notify(D::IDC_CENTROID, Notify::clicked);
  EXPECT_EQ(dlg.m_massType, 1);
  dlg.Command(D::ID_PEAK_LIST_FILTER);
  dlg.Command(D::ID_PEAK_DETECTION_SETUP);
  drain();
  EXPECT_EQ(owner.codes(), (std::vector<WPARAM>{5148, 5003}));
  // The member is read back from the field's text, so it holds the rounded value and not the mass
  // that was picked.
  EXPECT_EQ(dlg.m_referenceMass, -1234.57);

  // A pick that is no number is refused by the exchange.
  dlg.SetReferencePeakMass(std::nan(""), 2);
  {
    ScriptedBoxes boxes;
    boxes.expect("Please enter a number.");
    dlg.notify(IDOK, Notify::clicked);
  }
  LabelType(dlg, D::IDC_ADJACENT_DIFFERENCE);
  EXPECT_FALSE(c.isEnabled(D::IDC_REFERENCE_MASS));
  EXPECT_EQ(dlg.m_labelType, 2);
  dlg.notify(IDCANCEL, Notify::clicked);
  drain();
  // The OK refused above left no code 1; Cancel adds the final 2.
  EXPECT_EQ(owner.codes(), (std::vector<WPARAM>{5148, 5003, 2}));
}

TEST(SpecPeakLabelDlgTest, WithoutAnOwnerItRunsModally) {
  CSpecPeakLabelDlg dlg;
  dlg.m_orientation = 2;
  // The script stands in for the user while DoModal runs.
  dlg.setHeadlessScript([](DialogBase& d) {
    d.notify(CSpecPeakLabelDlg::IDC_APPLY, Notify::clicked);  // nothing to report to
    d.SetDlgItemText(CSpecPeakLabelDlg::IDC_DECIMALS, "3");
    d.notify(IDOK, Notify::clicked);
  });
  EXPECT_EQ(dlg.DoModal(), IDOK);
  EXPECT_EQ(dlg.m_decimals, 3);
  EXPECT_EQ(dlg.m_orientation, 2);
  // Neither Apply nor OK may leave a message in the queue when there is no owner to take it.
  EXPECT_EQ(pendingMessages(), 0u);
}

}  // namespace
