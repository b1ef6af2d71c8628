/*
 * Takes two peak edges, typed or set through SetXRange, and checks them before posting a
 * calculation request to the owner.
 */
#include "peakutil/ui/logic/VXCentroidCalcDlg.h"

#include "platform/ui/core/DataExchange.h"
#include "platform/ui/core/MessageBox.h"

using namespace korvane::ui;

VXCentroidCalcDlg::VXCentroidCalcDlg() : VXCalcDlgBase(IDD, WM_USER + 19) {
  onNotify(IDC_CALCULATE, Notify::clicked, [this](const Notification&) { OnCalculate(); });
}

void VXCentroidCalcDlg::DoDataExchange(DataExchange* dx) {
  DDX_Text(dx, IDC_LEFT, m_leftEdge);
  DDX_Text(dx, IDC_RIGHT, m_rightEdge);
}

BOOL VXCentroidCalcDlg::SetXRange(double left, double right, long precision) {
  SetValue(IDC_LEFT, left, precision);
  SetValue(IDC_RIGHT, right, precision);
  return TRUE;
}

void VXCentroidCalcDlg::OnCalculate() {
  // The tests below use the members UpdateData fills, so it must succeed first.
  if (!owner() || !UpdateData(TRUE)) return;
  // Zero is allowed but equal edges are not: 0 to 500 passes, 500 to 500 is refused.
  if (m_leftEdge < 0 || m_rightEdge < 0)
    ask("Peak edges cannot be less than zero", MB_OK | MB_ICONEXCLAMATION);
  else if (m_leftEdge >= m_rightEdge)
    ask("Left edge must be left of the right edge", MB_OK | MB_ICONEXCLAMATION);
  else
    postToOwner(kCalculateMessage, IDOK, 0);
}
