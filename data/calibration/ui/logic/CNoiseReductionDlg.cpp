#include "data/calibration/ui/logic/CNoiseReductionDlg.h"

#include "platform/ui/core/DataExchange.h"

using namespace korvane::ui;

void CNoiseReductionDlg::DoDataExchange(DataExchange* dx) {
  DDX_TextChecked(dx, IDC_STDDEV, m_dStdDevToSubtract);
  DDV_MinMaxDouble(dx, m_dStdDevToSubtract, 0.0, 1e38);
}

CNotchFilterDlg::CNotchFilterDlg() : DialogBase(IDD) {
  onNotify(IDC_MIN_SPIN, Notify::deltaPos, [this](const Notification& n) { OnDeltaPos(n, false); });
  onNotify(IDC_MAX_SPIN, Notify::deltaPos, [this](const Notification& n) { OnDeltaPos(n, true); });
}

void CNotchFilterDlg::DoDataExchange(DataExchange* dx) {
  // The filter refuses a size of 0, a minimum above the maximum and sizes past a signed 32-bit count.
  DDX_TextChecked(dx, IDC_MIN, m_nMinFeatureSize);
  DDV_MinMaxUInt(dx, m_nMinFeatureSize, 1, kMaxFeatureSize);
  DDX_TextChecked(dx, IDC_MAX, m_nMaxFeatureSize);
  DDV_MinMaxUInt(dx, m_nMaxFeatureSize, 1, kMaxFeatureSize);
  if (dx->saving() && m_nMinFeatureSize > m_nMaxFeatureSize) {
    dx->PrepareEditCtrl(IDC_MIN);
    DDV_MinMaxUInt(dx, m_nMinFeatureSize, 1, m_nMaxFeatureSize);
  }
}

void CNotchFilterDlg::OnDeltaPos(const Notification& n, bool maximum) {
  // The arrows step from the members, not from the edits: up doubles (stopping at the filter's largest size),
  // down halves.
  ULONG& value = maximum ? m_nMaxFeatureSize : m_nMinFeatureSize;
  ULONG next = n.delta > 0 ? (value > kMaxFeatureSize / 2 ? kMaxFeatureSize : value * 2) : value / 2;
  if (next == 0) next = 1;
  if (maximum && next < m_nMinFeatureSize) next = m_nMinFeatureSize;
  if (!maximum && next > m_nMaxFeatureSize) next = m_nMaxFeatureSize;
  value = next;
  UpdateData(FALSE);
  n.handled = true;
}
