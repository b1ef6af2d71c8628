/*
 * Collects four peaks, their tolerances and a baseline range for the owner. The last focused edit,
 * kept in m_current, decides whether a picked value may go in as a peak; the baseline is set as a
 * pair, whatever the focus.
 */
#include "peakutil/ui/logic/VXCtlPnlSigToNoiseDlg.h"

#include "platform/ui/core/DataExchange.h"

#include <algorithm>

using namespace korvane::ui;

VXCtlPnlSigToNoiseDlg::VXCtlPnlSigToNoiseDlg() : VXCalcDlgBase(IDD, WM_USER + 12) {
  for (int id : {kPeakIds[0], kPeakIds[1], kPeakIds[2], kPeakIds[3], int{IDC_FROM}, int{IDC_TO}})
    onNotify(id, Notify::setFocus, [this, id](const Notification&) { m_current = id; });
}

BOOL VXCtlPnlSigToNoiseDlg::OnInitDialog() {
  VXCalcDlgBase::OnInitDialog();
  GotoDlgCtrl(IDC_FROM);
  m_current = IDC_FROM;
  return FALSE;
}

void VXCtlPnlSigToNoiseDlg::DoDataExchange(DataExchange* dx) {
  for (int i = 0; i < 4; ++i) DDX_Text(dx, kPeakIds[i], m_peak[i]);
  DDX_Text(dx, IDC_FROM, m_baselineFrom);
  DDX_Text(dx, IDC_TO, m_baselineTo);
  for (int i = 0; i < 4; ++i) DDX_Text(dx, 24128 + i, m_tolerance[i]);
}

void VXCtlPnlSigToNoiseDlg::OnCancel() {
  // The fields are read before the post, and a failed check does not stop the cancel.
  if (owner()) UpdateData(TRUE);
  VXCalcDlgBase::OnCancel();
}

void VXCtlPnlSigToNoiseDlg::SetPeak(double x, long precision) {
  // Ignored while a baseline edit is current, so a single peak can't overwrite a bound.
  if (!IsBaselineActive()) SetValue(m_current, x, precision);
}

void VXCtlPnlSigToNoiseDlg::SetBaseline(double from, double to, long precision) {
  SetValue(IDC_FROM, from, precision);
  SetValue(IDC_TO, to, precision);
}

void VXCtlPnlSigToNoiseDlg::MoveToNextEdit() {
  const auto it = std::find(kPeakIds.begin(), kPeakIds.end(), m_current);
  // Either baseline edit leads to the first peak, and the last peak leads to IDC_FROM. IDC_TO is
  // never a stop, as SetBaseline fills both.
  if (it == kPeakIds.end())
    m_current = kPeakIds[0];
  else
    m_current = it + 1 == kPeakIds.end() ? int{IDC_FROM} : *(it + 1);
  GotoDlgCtrl(m_current);
}
