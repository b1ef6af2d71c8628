/*
 * Edits one label and validates it before reporting the result. With an owner the dialog stays
 * passive after OK or Cancel: it sends WM_ENTRY_DONE, and the owner reads the members and destroys
 * the window. Without an owner it ends itself with the same code.
 */
#include "peakutil/ui/logic/VXUserLabelEntryDlg.h"

#include "peakutil/VXUserPeakLabelItem.h"
#include "peakutil/VXUserPkLabels.h"
#include "peakutil/ui/logic/VXDlgText.h"
#include "platform/ui/core/DataExchange.h"
#include "platform/ui/core/MessageBox.h"

using namespace korvane::ui;

BOOL VXUserLabelEntryDlg::OnInitDialog() {
  DialogBase::OnInitDialog();
  // The charge controls are only hidden: DoDataExchange still carries m_charge through them, so
  // its value is kept.
  if (!m_spectrum) {
    ShowControl(IDC_CHARGE, false);
    ShowControl(IDC_CHARGE_LABEL, false);
    SetDlgItemText(IDC_X_LABEL, "X Value");
    SetDlgItemText(IDC_TOLERANCE_LABEL, "X Tolerance");
  }
  GotoDlgCtrl(IDC_LABEL);
  return FALSE;
}

void VXUserLabelEntryDlg::DoDataExchange(DataExchange* dx) {
  DDX_Text(dx, IDC_TOLERANCE, m_tolerance);
  DDX_Text(dx, IDC_X, m_x);
  DDX_Text(dx, IDC_LABEL, m_label);
  DDX_Text(dx, IDC_CHARGE, m_charge);
}

void VXUserLabelEntryDlg::OnOK() {
  if (!UpdateData(TRUE)) return;
  // Shows the reason and puts the focus on the field at fault; the dialog stays open because each
  // caller returns at once.
  auto refuse = [this](const std::string& text, int id) {
    ask(text, MB_OK | MB_ICONEXCLAMATION);
    GotoDlgCtrl(id);
  };
  // Written as a negated comparison, so a NaN is refused along with zero and negative values.
  if (!(m_tolerance > 0))
    return refuse(StringPrintf(" %s must be greater than zero.", m_spectrum ? "Mass error" : "X tolerance"),
                  IDC_TOLERANCE);
  if (!(m_x > 0)) return refuse(StringPrintf(" %s must be greater than zero.", "Peak mass"), IDC_X);
  if (m_label.empty()) return refuse("A label must be specified.", IDC_LABEL);
  // Label files separate fields with tabs and label texts with ';': such a label could not be saved.
  if (!VXUserPeakLabelItem::IsStorableLabel(m_label))
    return refuse(VXUserPkLabels::MessageText(VXUserPkLabels::IDS_LABEL_NOT_STORABLE), IDC_LABEL);
  if (owner())
    send(owner(), WM_ENTRY_DONE, IDOK, 0);  // the list dialog retires this dialog: touch nothing after
  else
    EndDialog(IDOK);
}

void VXUserLabelEntryDlg::OnCancel() {
  if (owner())
    send(owner(), WM_ENTRY_DONE, IDCANCEL, 0);
  else
    EndDialog(IDCANCEL);
}

void VXUserLabelEntryDlg::OnHelp() {
  if (owner()) send(owner(), WM_ENTRY_HELP, ID_HELP, ToLParam(handle()));
}
