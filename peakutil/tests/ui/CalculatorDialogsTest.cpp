/*
 * Drives the peak setup and calculator dialogs without a screen, by filling their in-memory
 * controls and calling their handlers. A dialog created with an owner reports OK or Cancel by
 * posting a message, so the tests call drain() before they look at what the owner received.
 * Without an owner DoModal runs a script in place of the user and returns the result.
 * ScriptedBoxes names the message text each failed check is expected to show.
 */
#include "peakutil/tests/ui/DlgTestSupport.h"
#include "peakutil/ui/logic/VXBinSetupDlg.h"
#include "peakutil/ui/logic/VXCentroidCalcDlg.h"
#include "peakutil/ui/logic/VXCtlPnlResCalcDlg.h"
#include "peakutil/ui/logic/VXCtlPnlSigToNoiseDlg.h"
#include "peakutil/ui/logic/VXPeakSetupDlg.h"
#include "peakutil/ui/logic/VXResCalcDlg.h"
#include "peakutil/ui/logic/VXSigToNoiseDlg.h"
#include "platform/ui/testing/ScriptedBoxes.h"

#include <gtest/gtest.h>

using namespace dlgtest;
using korvane::ui::IDCANCEL;
using korvane::ui::IDOK;
using korvane::ui::Notification;
using korvane::ui::Notify;
using korvane::ui::testing::ScriptedBoxes;
// Owner messages are told apart by their offset from this base, for example kU + 13 for
// VXPeakSetupDlg, so several dialogs can share one owner in a test.
constexpr UINT kU = korvane::ui::WM_USER;

TEST(PeakSetupDialog, WidthsAndSlidersOnShowing) {
  // The columns are filter width, shown text and slider position. The width is held to 3 to 2001,
  // and the slider is (width - 1) / 2 rounded down: 2000 stays 2000 at position 999, while 2002
  // becomes 2001 at 1000.
  for (auto [width, shown, slider] : std::vector<std::tuple<int, const char*, int>>{
           {1, "3", 1}, {0, "3", 1}, {2000, "2000", 999}, {2002, "2001", 1000}}) {
    VXPeakSetupDlg dlg;
    dlg.m_filterWidth = width;
    dlg.m_pctThreshold = 30;
    dlg.OnInitDialog();
    EXPECT_EQ(dlg.memoryControls().text(VXPeakSetupDlg::IDC_WIDTH), shown) << width;
    EXPECT_EQ(dlg.memoryControls().pos(VXPeakSetupDlg::IDC_WIDTH_SLIDER), slider) << width;
    // The threshold slider runs backwards, at 100 minus the percentage: 30 gives 70. The typed
    // -1e300 counts as 0 and gives 100.
    EXPECT_EQ(dlg.memoryControls().pos(VXPeakSetupDlg::IDC_THRESHOLD_SLIDER), 70);
    dlg.memoryControls().setText(VXPeakSetupDlg::IDC_THRESHOLD, "-1e300");  // typed: the slider stays on its scale
    dlg.notify(Notification{VXPeakSetupDlg::IDC_THRESHOLD, Notify::changed});
    EXPECT_EQ(dlg.memoryControls().pos(VXPeakSetupDlg::IDC_THRESHOLD_SLIDER), 100);
  }
}

TEST(PeakSetupDialog, HidesWhatItIsNotGivenAndChecksPointsOnlyInManualMode) {
  VXPeakSetupDlg dlg;
  // A centroid of -1 tells the dialog that the value does not apply, and its field is hidden.
  dlg.m_pctCentroid = -1;
  dlg.m_peakWidthMode = 0;
  dlg.m_minPoints = 5;
  dlg.m_maxPoints = 5;
  dlg.setHeadlessScript([](korvane::ui::DialogBase& d) {
    ScriptedBoxes boxes;
    // The lower bound follows from the other field: Max Points must exceed Min Points, so with 5
    // there it is 6.
    boxes.expect("Please enter an integer between 6 and 1000.");
    d.OnOK();  // Max Points equal to Min Points
    EXPECT_FALSE(d.ended());
    EXPECT_EQ(d.memoryControls().focusId(), VXPeakSetupDlg::IDC_MAX_POINTS);
    // Automatic peak width: the slider's widest filter fills Min Points with 2001, which is not the user's to check.
    d.notify(Notification{VXPeakSetupDlg::IDC_AUTO, Notify::clicked});
    Notification slide{VXPeakSetupDlg::IDC_WIDTH_SLIDER, Notify::scroll};
    // Position 1000 means a width of 2 * 1000 + 1 = 2001. In manual mode the same number in Min
    // Points would be over the limit of 1000 and block OK.
    slide.item = 1000;
    d.notify(slide);
    EXPECT_EQ(d.memoryControls().text(VXPeakSetupDlg::IDC_MIN_POINTS), "2001");
    EXPECT_FALSE(d.memoryControls().isEnabled(VXPeakSetupDlg::IDC_MIN_POINTS));
    d.OnOK();
  });
  EXPECT_EQ(dlg.DoModal(), IDOK);
  EXPECT_FALSE(dlg.memoryControls().isVisible(VXPeakSetupDlg::IDC_CENTROID));
  EXPECT_FALSE(dlg.memoryControls().isVisible(VXPeakSetupDlg::IDC_BASELINE));  // integration method -1
  // The -1 that hid the field does not survive OK: the member comes back as 0.
  EXPECT_EQ(dlg.m_pctCentroid, 0.0);
  EXPECT_EQ(dlg.m_filterWidth, 2001);
  EXPECT_EQ(dlg.m_peakWidthMode, 1);
}

TEST(PeakSetupDialog, WithAnOwnerOkPostsEvenAfterAFailedCheck) {
  RecordingOwner owner;
  VXPeakSetupDlg dlg;
  dlg.m_peakWidthMode = 0;
  dlg.Create(owner.handle());
  ScriptedBoxes boxes;
  // Manual mode with the points left unset fails the check. Unlike the modal case above, where OK
  // kept the dialog open, IDOK is still posted, so the owner cannot take it as proof of valid
  // input.
  boxes.expect("Please enter an integer between 3 and 1000.");
  dlg.OnOK();
  dlg.OnCancel();
  EXPECT_TRUE(owner.got.empty());  // posted: delivered after the handler
  korvane::ui::drain();
  EXPECT_EQ(owner.codes(kU + 13), (std::vector<WPARAM>{IDOK, IDCANCEL}));
  EXPECT_TRUE(owner.got.front().posted);
}

TEST(CalculatorDialogs, AutoSignalToNoiseUsesTheSecondPeakEdit) {
  RecordingOwner owner;
  VXSigToNoiseDlg dlg;
  dlg.Create(owner.handle());
  auto& c = dlg.memoryControls();
  EXPECT_FALSE(c.isVisible(VXSigToNoiseDlg::IDC_PEAK));
  EXPECT_TRUE(c.isVisible(VXSigToNoiseDlg::IDC_AUTO_PEAK));
  // The second argument is the number of decimals, so 523.456 is entered as 523.46, and that
  // rounded value reaches m_peakX.
  dlg.SetPeak(523.456, 2);
  // Puts a different number in the hidden edit, to show that OK does not read it in automatic
  // mode.
  c.setText(VXSigToNoiseDlg::IDC_PEAK, "1");
  dlg.OnOK();
  korvane::ui::drain();
  EXPECT_EQ(dlg.m_peakX, 523.46);
  EXPECT_EQ(owner.codes(kU + 16), (std::vector<WPARAM>{IDOK}));
}

TEST(CalculatorDialogs, RefusalsPostNothing) {
  RecordingOwner owner;
  ScriptedBoxes boxes;
  VXResCalcDlg res;
  res.Create(owner.handle());
  boxes.expect("A valid peak must be selected for resolution calculation");
  res.OnOK();
  VXCentroidCalcDlg centroid;
  centroid.Create(owner.handle());
  // Equal edges are refused as well, so the range must have a real width.
  centroid.SetXRange(10, 10, 1);
  boxes.expect("Left edge must be left of the right edge");
  centroid.notify(Notification{VXCentroidCalcDlg::IDC_CALCULATE, Notify::clicked});
  centroid.SetXRange(-1, 10, 1);
  boxes.expect("Peak edges cannot be less than zero");
  centroid.OnCalculate();
  centroid.SetXRange(1, 10, 1);
  centroid.OnCalculate();
  VXSigToNoiseDlg sn;
  sn.m_method = "Manual";
  sn.Create(owner.handle());
  sn.memoryControls().setText(VXSigToNoiseDlg::IDC_NOISE, "-0.5");
  boxes.expect("RMS Noise cannot be less than zero");
  sn.OnOK();
  // Needed before the checks: posted messages wait until now, and an empty list would prove
  // nothing without it.
  korvane::ui::drain();
  EXPECT_TRUE(owner.codes(kU + 14).empty());
  EXPECT_TRUE(owner.codes(kU + 16).empty());
  // Of three calculations only the last had valid edges, so exactly one message arrives.
  EXPECT_EQ(owner.codes(kU + 26), (std::vector<WPARAM>{IDOK}));
  EXPECT_TRUE(centroid.hasWindow());  // Calculate keeps the dialog open
}

TEST(CalculatorDialogs, LiveDataDialogsPostAnywayAndCycleTheirEdits) {
  RecordingOwner owner;
  VXCtlPnlResCalcDlg res;
  res.Create(owner.handle());
  ScriptedBoxes boxes;
  boxes.expect("Please enter a number between 1 and 99.");
  res.memoryControls().setText(VXCtlPnlResCalcDlg::IDC_HEIGHT, "0");
  // The height is outside 1 to 99 and the box appears, but IDOK is posted all the same, as the
  // check at the end shows.
  res.OnOK();
  for (int i = 0; i < 4; ++i) res.MoveToNextEdit();
  EXPECT_EQ(res.GetCurEditField(), VXCtlPnlResCalcDlg::IDC_PEAK1);

  VXCtlPnlSigToNoiseDlg sn;
  sn.Create(owner.handle());
  EXPECT_TRUE(sn.IsBaselineActive());
  sn.SetPeak(5, 1);  // nothing while a baseline edit is current
  // One step leaves the baseline edits, after which the same SetPeak call takes effect. Its second
  // argument again sets the decimals, so 5 shows as "5.0".
  sn.MoveToNextEdit();
  EXPECT_EQ(sn.GetCurEditField(), 24140);
  sn.SetPeak(5, 1);
  EXPECT_EQ(sn.memoryControls().text(24140), "5.0");
  // Four more steps pass the last edit and come round to the first baseline field.
  for (int i = 0; i < 4; ++i) sn.MoveToNextEdit();
  EXPECT_EQ(sn.GetCurEditField(), VXCtlPnlSigToNoiseDlg::IDC_FROM);
  sn.OnCancel();
  korvane::ui::drain();
  EXPECT_EQ(owner.codes(kU + 11), (std::vector<WPARAM>{IDOK}));
  EXPECT_EQ(owner.codes(kU + 12), (std::vector<WPARAM>{IDCANCEL}));
  // The peak is in the member although the dialog was cancelled, so Cancel does not bring back the
  // old value.
  EXPECT_EQ(sn.m_peak[0], 5.0);
}

TEST(CalculatorDialogs, WithoutAnOwnerTheyAreModal) {
  VXBinSetupDlg bin;
  bin.setHeadlessScript([](korvane::ui::DialogBase& d) {
    d.memoryControls().setText(VXBinSetupDlg::IDC_RANGE, "0.25");
    d.OnOK();
  });
  // OK has to copy the edit into the member before DoModal returns, since the caller reads
  // m_binRange only afterwards.
  EXPECT_EQ(bin.DoModal(), IDOK);
  EXPECT_EQ(bin.m_binRange, 0.25);
  VXCentroidCalcDlg centroid;
  centroid.setHeadlessScript([](korvane::ui::DialogBase& d) { d.OnCancel(); });
  EXPECT_EQ(centroid.DoModal(), IDCANCEL);
}
