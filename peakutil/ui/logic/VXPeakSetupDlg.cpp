/*
 * Keeps sliders and edits in step while the user sets one group of peak values. Scrolling writes
 * the matching edit, and typing a threshold or centroid percentage moves its slider.
 * DoDataExchange carries the values between edits and members, so OnInitDialog corrects the
 * members before it calls the base class. OK and Cancel close the dialog through the base class,
 * or post a message when there is an owner.
 */
#include "peakutil/ui/logic/VXPeakSetupDlg.h"

#include "peakutil/VXPeakDetectSetting.h"
#include "peakutil/ui/logic/VXDlgText.h"
#include "platform/ui/core/DataExchange.h"
#include "platform/ui/core/MessageBox.h"

#include <algorithm>

using namespace korvane::ui;

namespace {
constexpr int kMinWidth = VXPeakDetectSetting::kMinFilterWidth, kMaxWidth = VXPeakDetectSetting::kMaxFilterWidth;
// A percentage as a slider position; any typed number (or none) lands within the slider.
int Percent(double v) { return v >= 0 && v <= 100 ? static_cast<int>(v) : (v > 100 ? 100 : 0); }
}

BOOL VXPeakSetupDlg::OnInitDialog() {
  if (!owner()) CenterWindow(false);
  // A negative percentage hides the centroid controls. It is then set to 0, because the hidden
  // edit still takes part in the exchange, which demands 0 to 100 on saving.
  if (m_pctCentroid < 0) {
    for (int id : {int{IDC_CENTROID_SLIDER}, int{IDC_CENTROID}}) ShowControl(id, false);
    for (int id = IDC_CENTROID_SCALE; id < IDC_CENTROID_SCALE + 4; ++id) ShowControl(id, false);
    m_pctCentroid = 0;
  }
  if (m_integrationMethod != 0 && m_integrationMethod != 1)
    for (int id : {IDC_INTEGRATION_GROUP, IDC_BASELINE, IDC_VALLEY}) ShowControl(id, false);
  if (m_disableSameSettings) EnableControl(IDC_SAME, false);
  DialogBase::OnInitDialog();
  SetPointsEnabled(m_peakWidthMode != 1);
  Controls& c = controls();
  c.setRange(IDC_THRESHOLD_SLIDER, 0, 100);
  // This slider runs backwards: a threshold of 30 sits at position 70, and the scroll handler
  // subtracts from 100 again to get 30.
  c.setPos(IDC_THRESHOLD_SLIDER, Percent(100 - m_pctThreshold));
  c.setRange(IDC_CENTROID_SLIDER, 0, 100);
  c.setPos(IDC_CENTROID_SLIDER, Percent(m_pctCentroid));
  c.setRange(IDC_WIDTH_SLIDER, 1, 1000);
  // Position p stands for the odd width 2p + 1, so width 21 sits at 10 and scrolling there writes
  // 21 again.
  c.setPos(IDC_WIDTH_SLIDER, (m_filterWidth - 1) / 2);

  onNotify(IDC_THRESHOLD_SLIDER, Notify::scroll,
           [this](const Notification& n) { SetDlgItemText(IDC_THRESHOLD, StringPrintf("%d", 100 - n.item)); });
  onNotify(IDC_CENTROID_SLIDER, Notify::scroll,
           [this](const Notification& n) { SetDlgItemText(IDC_CENTROID, StringPrintf("%d", n.item)); });
  onNotify(IDC_WIDTH_SLIDER, Notify::scroll, [this](const Notification& n) {
    const std::string width = StringPrintf("%d", 2 * n.item + 1);
    SetDlgItemText(IDC_WIDTH, width);
    if (GetCheckedRadioButton(IDC_AUTO, IDC_MANUAL) == IDC_AUTO) SetDlgItemText(IDC_MIN_POINTS, width);
  });
  onNotify(IDC_THRESHOLD, Notify::changed, [this](const Notification&) {
    // Text that is no number reads as 0, so clearing the threshold edit sends the slider to 100.
    controls().setPos(IDC_THRESHOLD_SLIDER, Percent(100 - vxdlg::ReadDouble(GetDlgItemText(IDC_THRESHOLD))));
  });
  onNotify(IDC_CENTROID, Notify::changed, [this](const Notification&) {
    controls().setPos(IDC_CENTROID_SLIDER, Percent(vxdlg::ReadDouble(GetDlgItemText(IDC_CENTROID))));
  });
  onNotify(IDC_AUTO, Notify::clicked, [this](const Notification&) {
    m_peakWidthMode = 1;
    CheckRadioButton(IDC_AUTO, IDC_MANUAL, IDC_AUTO);
    SetPointsEnabled(false);
    SetDlgItemText(IDC_MAX_POINTS, "1000");
    SetDlgItemText(IDC_MIN_POINTS, GetDlgItemText(IDC_WIDTH));
  });
  onNotify(IDC_MANUAL, Notify::clicked, [this](const Notification&) {
    m_peakWidthMode = 0;
    CheckRadioButton(IDC_AUTO, IDC_MANUAL, IDC_MANUAL);
    SetPointsEnabled(true);
  });
  return TRUE;
}

void VXPeakSetupDlg::SetPointsEnabled(bool on) {
  EnableControl(IDC_MIN_POINTS, on);
  EnableControl(IDC_MAX_POINTS, on);
}

void VXPeakSetupDlg::DoDataExchange(DataExchange* dx) {
  // Only loading clamps the width; a typed width outside the limits is reported by the check below
  // instead of being altered.
  if (!dx->saving()) m_filterWidth = std::clamp(m_filterWidth, kMinWidth, kMaxWidth);
  DDX_Text(dx, IDC_CENTROID, m_pctCentroid);
  DDV_MinMaxDouble(dx, m_pctCentroid, 0.0, 100.0);
  DDX_Text(dx, IDC_THRESHOLD, m_pctThreshold);
  DDV_MinMaxDouble(dx, m_pctThreshold, 0.0, 100.0);
  DDX_Text(dx, IDC_WIDTH, m_filterWidth);
  DDV_MinMaxInt(dx, m_filterWidth, kMinWidth, kMaxWidth);
  DDX_Radio(dx, {IDC_BASELINE, IDC_VALLEY}, m_integrationMethod);
  DDX_Check(dx, IDC_SAME, m_sameSettings);
  // The order of the ids makes Manual 0 and Automatic 1, the values the click handlers store and
  // the test below relies on.
  DDX_Radio(dx, {IDC_MANUAL, IDC_AUTO}, m_peakWidthMode);
  DDX_Text(dx, IDC_MIN_POINTS, m_minPoints);
  DDX_Text(dx, IDC_MAX_POINTS, m_maxPoints);
  // Automatic peak width fills Min Points with the filter width, which may exceed 1000: the point counts are
  // the user's only in manual mode.
  if (m_peakWidthMode == 1) return;
  dx->PrepareEditCtrl(IDC_MIN_POINTS);
  DDV_MinMaxInt(dx, m_minPoints, 3, 1000);
  dx->PrepareEditCtrl(IDC_MAX_POINTS);
  // The maximum must lie above the minimum: with a minimum of 10 it may be 11 to 1000.
  DDV_MinMaxInt(dx, m_maxPoints, m_minPoints + 1, 1000);
}

void VXPeakSetupDlg::OnOK() {
  if (!owner()) {
    DialogBase::OnOK();
    return;
  }
  UpdateData(TRUE);
  postToOwner(kOwnerMessage, IDOK, 0);
}

void VXPeakSetupDlg::OnCancel() {
  if (owner())
    postToOwner(kOwnerMessage, IDCANCEL, 0);
  else
    DialogBase::OnCancel();
}
