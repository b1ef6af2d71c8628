#include "app/automation/MacroDialogs.h"

#include "platform/core/Crt.h"
#include "platform/core/Text.h"
#include "platform/ui/core/DataExchange.h"

namespace korvane::automation {

using ui::Notification;
using ui::Notify;

CRecordMacroDlg::CRecordMacroDlg() : DialogBase(IDD) {}

void CRecordMacroDlg::DoDataExchange(ui::DataExchange* dx) {
  ui::DDX_Text(dx, IDC_MACRO_DESCRIPTION, m_strDescription);
  ui::DDX_Text(dx, IDC_MACRO_NAME, m_strName);
}

CAssignMacroDlg::CAssignMacroDlg(MacroLister listMacros) : DialogBase(IDD), listMacros_(std::move(listMacros)) {
  onNotify(IDC_MACRO_BUTTON, Notify::selChange, [this](const Notification&) { OnButtonChanged(); });
  onNotify(IDC_MACRO_TO_RUN, Notify::selChange, [this](const Notification&) { OnMacroChanged(); });
  onNotify(IDC_DEASSIGN, Notify::clicked, [this](const Notification&) { OnDeassign(); });
}

BOOL CAssignMacroDlg::OnInitDialog() {
  DialogBase::OnInitDialog();
  ui::Controls& c = controls();
  c.clearItems(IDC_MACRO_BUTTON);
  for (int i = 1; i <= 10; ++i) c.insertItem(IDC_MACRO_BUTTON, -1, StringPrintf("Macro %d", i));
  c.setCurSel(IDC_MACRO_BUTTON, -1);
  c.clearItems(IDC_MACRO_TO_RUN);
  std::vector<std::string> macros;
  if (!listMacros_ || !listMacros_(macros)) {
    // Nothing to assign from: the dialog ends at once and nothing is copied back.
    EndDialog(0);
    return TRUE;
  }
  for (const std::string& m : macros) c.insertItem(IDC_MACRO_TO_RUN, -1, m);
  c.setCurSel(IDC_MACRO_TO_RUN, -1);
  return TRUE;
}

void CAssignMacroDlg::OnButtonChanged() {
  ui::Controls& c = controls();
  const int button = c.curSel(IDC_MACRO_BUTTON);
  if (button < 0 || button >= 10) return;
  std::string& name = m_names[static_cast<size_t>(button)];
  if (name.empty()) return;
  const int count = c.itemCount(IDC_MACRO_TO_RUN);
  for (int i = 0; i < count; ++i) {
    if (EqualsNoCase(c.itemText(IDC_MACRO_TO_RUN, i), name)) {
      c.setCurSel(IDC_MACRO_TO_RUN, i);
      return;
    }
  }
  c.setCurSel(IDC_MACRO_TO_RUN, -1);
  name.clear();
}

void CAssignMacroDlg::OnMacroChanged() {
  ui::Controls& c = controls();
  const int button = c.curSel(IDC_MACRO_BUTTON);
  const int macro = c.curSel(IDC_MACRO_TO_RUN);
  if (button < 0 || button >= 10 || macro < 0) return;
  m_names[static_cast<size_t>(button)] = c.itemText(IDC_MACRO_TO_RUN, macro);
}

void CAssignMacroDlg::OnDeassign() {
  const int button = controls().curSel(IDC_MACRO_BUTTON);
  if (button >= 0 && button < 10) m_names[static_cast<size_t>(button)].clear();
  OnOK();
}

CAutoMacroSetupDlg::CAutoMacroSetupDlg() : DialogBase(IDD) {
  onNotify(IDC_FILE_CLOSE_ON, Notify::clicked, [this](const Notification&) {
    EnableControl(IDC_FILE_CLOSE_MACRO, IsDlgButtonChecked(IDC_FILE_CLOSE_ON) == 1);
  });
  onNotify(IDC_FILE_OPEN_ON, Notify::clicked, [this](const Notification&) {
    EnableControl(IDC_FILE_OPEN_MACRO, IsDlgButtonChecked(IDC_FILE_OPEN_ON) == 1);
  });
}

BOOL CAutoMacroSetupDlg::OnInitDialog() {
  ui::Controls& c = controls();
  c.clearItems(IDC_FILE_OPEN_MACRO);
  c.clearItems(IDC_FILE_CLOSE_MACRO);
  for (const std::string& name : m_names) {
    c.insertItem(IDC_FILE_OPEN_MACRO, -1, name);
    c.insertItem(IDC_FILE_CLOSE_MACRO, -1, name);
  }
  DialogBase::OnInitDialog();
  EnableControl(IDC_FILE_CLOSE_MACRO, m_nCloseOn != 0);
  EnableControl(IDC_FILE_OPEN_MACRO, m_nOpenOn != 0);
  return TRUE;
}

void CAutoMacroSetupDlg::DoDataExchange(ui::DataExchange* dx) {
  ui::DDX_Check(dx, IDC_FILE_CLOSE_ON, m_nCloseOn);
  ui::DDX_Check(dx, IDC_FILE_OPEN_ON, m_nOpenOn);
  ui::DDX_CBIndex(dx, IDC_FILE_CLOSE_MACRO, m_nCloseChoice);
  ui::DDX_CBIndex(dx, IDC_FILE_OPEN_MACRO, m_nOpenChoice);
}

}  // namespace korvane::automation
