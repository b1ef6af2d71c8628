/*
 * Collects peaks, tolerances and limits for the owner's calculation. The focus handlers keep the
 * current peak edit in m_current; SetPeak writes there and MoveToNextEdit moves it on, so
 * alternating calls fill all four.
 */
#include "peakutil/ui/logic/VXCtlPnlResCalcDlg.h"

#include "platform/ui/core/DataExchange.h"

using namespace korvane::ui;

VXCtlPnlResCalcDlg::VXCtlPnlResCalcDlg() : VXCalcDlgBase(IDD, WM_USER + 11) {
  for (int id = IDC_PEAK1; id < IDC_PEAK1 + 4; ++id)
    onNotify(id, Notify::setFocus, [this, id](const Notification&) { m_current = id; });
}

BOOL VXCtlPnlResCalcDlg::OnInitDialog() {
  VXCalcDlgBase::OnInitDialog();
  GotoDlgCtrl(IDC_PEAK1);
  m_current = IDC_PEAK1;
  controls().setRange(IDC_SPIN_HEIGHT, 1, 99);
  controls().limitText(IDC_HEIGHT, 2);
  // FALSE tells the dialog framework that the focus has already been placed.
  return FALSE;
}

void VXCtlPnlResCalcDlg::DoDataExchange(DataExchange* dx) {
  for (int i = 0; i < 4; ++i) DDX_Text(dx, 24128 + i, m_tolerance[i]);
  for (int i = 0; i < 4; ++i) DDX_Text(dx, IDC_PEAK1 + i, m_peak[i]);
  DDX_Text(dx, IDC_MIN_INTENSITY, m_minIntensity);
  DDX_Text(dx, IDC_HEIGHT, m_peakHeight);
  DDV_MinMaxDouble(dx, m_peakHeight, 1.0, 99.0);
}

void VXCtlPnlResCalcDlg::OnCancel() {
  // Reads the fields before the post, so the owner finds current values on Cancel too.
  if (owner()) UpdateData(TRUE);
  VXCalcDlgBase::OnCancel();
}

void VXCtlPnlResCalcDlg::SetPeak(double mz, long precision) {
  if (m_current >= IDC_PEAK1 && m_current < IDC_PEAK1 + 4) SetValue(m_current, mz, precision);
}

void VXCtlPnlResCalcDlg::MoveToNextEdit() {
  // Goes from 24133 up to 24136, then back to 24133.
  m_current = m_current >= IDC_PEAK1 && m_current < IDC_PEAK1 + 3 ? m_current + 1 : IDC_PEAK1;
  GotoDlgCtrl(m_current);
}
