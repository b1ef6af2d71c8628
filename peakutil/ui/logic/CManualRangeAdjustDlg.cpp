/*
 * Lets the user edit a start and an end value, either box optionally locked, and closes with IDOK
 * once both have been read and neither is negative.
 */
#include "peakutil/ui/logic/CManualRangeAdjustDlg.h"

#include "platform/ui/core/DataExchange.h"
#include "platform/ui/core/MessageBox.h"

using namespace korvane::ui;

BOOL CManualRangeAdjustDlg::OnInitDialog() {
  DialogBase::OnInitDialog();
  EnableControl(IDC_START, !m_startDisabled);
  EnableControl(IDC_END, !m_endDisabled);
  return TRUE;
}

void CManualRangeAdjustDlg::DoDataExchange(DataExchange* dx) {
  DDX_Text(dx, IDC_START, m_start);
  DDX_Text(dx, IDC_END, m_end);
}

void CManualRangeAdjustDlg::OnOK() {
  if (!UpdateData(TRUE)) return;
  if (m_start < 0 || m_end < 0) {
    ask(kNegativeText, MB_OK);
    // With both negative, the start box gets the focus.
    GotoDlgCtrl(m_start < 0 ? IDC_START : IDC_END);
    return;
  }
  EndDialog(IDOK);
}
