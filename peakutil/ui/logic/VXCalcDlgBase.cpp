/*
 * Splits each step on whether an owner is set: DialogBase handles a modal run, while an owned
 * dialog only posts and leaves closing to the owner.
 */
#include "peakutil/ui/logic/VXCalcDlgBase.h"

#include "peakutil/ui/logic/VXDlgText.h"
#include "platform/ui/core/MessageBox.h"

using namespace korvane::ui;

BOOL VXCalcDlgBase::OnInitDialog() {
  if (!owner()) CenterWindow(false);
  return DialogBase::OnInitDialog();
}

void VXCalcDlgBase::OnOK() {
  if (!owner()) {
    DialogBase::OnOK();
    return;
  }
  // A failed check posts nothing.
  if (ReadyToPost()) postToOwner(m_message, IDOK, 0);
}

void VXCalcDlgBase::OnCancel() {
  if (owner())
    postToOwner(m_message, IDCANCEL, 0);
  else
    DialogBase::OnCancel();
}

void VXCalcDlgBase::SetValue(int id, double value, long precision) {
  SetDlgItemText(id, vxdlg::Fixed(value, static_cast<int>(precision)));
}
