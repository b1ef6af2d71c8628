/*
 * Serves both forms of the dialog from the same handlers, choosing by whether an owner is set.
 * Accepting, by button or double-click, first copies the controls into the members through
 * ReadChoice. An owned dialog then posts a code with its tag and stays open, while an unowned one
 * ends with IDOK or IDCANCEL.
 */
#include "app/shell/logic/CActivateFileDlg.h"

#include "app/shell/logic/DocFrameTable.h"
#include "platform/ui/core/DataExchange.h"
#include "platform/ui/core/MessageBox.h"

namespace korvane::shell {

using namespace korvane::ui;

CActivateFileDlg::CActivateFileDlg() : DialogBase(IDD) {
  onNotify(IDC_FILE_LIST, Notify::doubleClicked, [this](const Notification&) {
    ReadChoice();
    if (owner())
      postToOwner(WM_ACTIVATE_FILE, kListDoubleClickCode, tag);
    else
      OnOK();
  });
}

void CActivateFileDlg::DoDataExchange(DataExchange* dx) { DDX_Radio(dx, {IDC_MAXIMIZE, IDC_ACTIVATE}, m_nMaximize); }

void CActivateFileDlg::ReadChoice() {
  UpdateData(TRUE);
  // The list row is not part of the data exchange, so it is read separately.
  m_nSelected = controls().curSel(IDC_FILE_LIST);
}

void CActivateFileDlg::Refresh(bool rebuild) {
  Controls& c = controls();
  if (rebuild) {
    c.clearItems(IDC_FILE_LIST);
    for (const std::string& name : m_fileNames) c.insertItem(IDC_FILE_LIST, -1, name);
  }
  // Set after the refill, since clearing the list removes the rows the index refers to.
  c.setCurSel(IDC_FILE_LIST, m_nSelected);
  UpdateData(FALSE);
}

BOOL CActivateFileDlg::OnInitDialog() {
  if (owner()) SetDlgItemText(IDOK, "Activate");
  Refresh(true);
  return TRUE;
}

void CActivateFileDlg::OnOK() {
  ReadChoice();
  if (owner())
    postToOwner(WM_ACTIVATE_FILE, kActivateCode, tag);
  else
    EndDialog(IDOK);
}

void CActivateFileDlg::OnCancel() {
  if (owner())
    postToOwner(WM_ACTIVATE_FILE, kCloseCode, tag);
  else
    EndDialog(IDCANCEL);
}

}  // namespace korvane::shell
