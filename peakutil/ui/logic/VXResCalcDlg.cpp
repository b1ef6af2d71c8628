/*
 * Reads m_mz and a peak height from the edits and holds back the request until both pass their
 * checks.
 */
#include "peakutil/ui/logic/VXResCalcDlg.h"

#include "platform/ui/core/DataExchange.h"
#include "platform/ui/core/MessageBox.h"

using namespace korvane::ui;

BOOL VXResCalcDlg::OnInitDialog() {
  VXCalcDlgBase::OnInitDialog();
  GotoDlgCtrl(IDC_MZ);
  controls().setRange(IDC_SPIN_HEIGHT, 1, 99);
  controls().limitText(IDC_HEIGHT, 2);
  if (!m_caption.empty()) setTitle(m_caption);
  // FALSE keeps the focus that GotoDlgCtrl set, as Windows dialogs expect.
  return FALSE;
}

void VXResCalcDlg::DoDataExchange(DataExchange* dx) {
  DDX_Text(dx, IDC_MZ, m_mz);
  DDV_MinMaxDouble(dx, m_mz, 0.0, 1e308);
  DDX_Text(dx, IDC_HEIGHT, m_peakHeight);
  DDV_MinMaxDouble(dx, m_peakHeight, 1.0, 99.0);
}

bool VXResCalcDlg::ReadyToPost() {
  if (!UpdateData(TRUE)) return false;
  // The exchange accepts 0, the initial m_mz, so it is refused here.
  if (m_mz == 0.0) {
    ask(kNoPeakText, MB_OK);
    return false;
  }
  return true;
}
