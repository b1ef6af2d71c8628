/*
 * Runs three modal dialogs that hand their result back through members once they close. The
 * options dialog works on its own copy and commits it on OK. The closing prompt turns its save and
 * purge buttons into the dialog's return code. The removal dialog fills a list from the caller's
 * titles and replaces them with the selected ones on OK.
 */
#include "app/processing/logic/ProcHistoryDialogs.h"

#include "platform/ui/core/DataExchange.h"
#include "platform/ui/core/MessageBox.h"

#include <algorithm>

using namespace korvane::ui;

CProcHistoryOptionsDlg::CProcHistoryOptionsDlg(const CProcHistoryOptions& options)
    : DialogBase(IDD),
      m_show(options.showDialog),
      m_enabled(options.enableState),
      m_action(options.actionOnClose),
      options_(options) {
  for (int id : {IDC_OFF, IDC_ON, IDC_SHOW})
    onNotify(id, Notify::clicked, [this](const Notification&) {
      // ApplyEnabling decides from the members, so the clicked state has to be read into them
      // first.
      UpdateData(TRUE);
      ApplyEnabling();
    });
}

void CProcHistoryOptionsDlg::DoDataExchange(DataExchange* dx) {
  DDX_Check(dx, IDC_SHOW, m_show);
  DDX_Radio(dx, {IDC_OFF, IDC_ON}, m_enabled);
  DDX_Radio(dx, {IDC_PURGE, IDC_SAVE}, m_action);
}

BOOL CProcHistoryOptionsDlg::OnInitDialog() {
  DialogBase::OnInitDialog();
  ApplyEnabling();
  return TRUE;
}

// With history on and the prompt shown, only the show check is usable; with history off, all three
// controls are disabled.
void CProcHistoryOptionsDlg::ApplyEnabling() {
  const bool on = m_enabled == 1;
  EnableControl(IDC_PURGE, on && !m_show);
  EnableControl(IDC_SAVE, on && !m_show);
  EnableControl(IDC_SHOW, on);
}

void CProcHistoryOptionsDlg::OnOK() {
  if (!UpdateData(TRUE)) return;
  // Set takes the action before the show flag, unlike the order of the members.
  options_.Set(m_enabled, m_action, m_show);
  EndDialog(IDOK);
}

CProcessingHistoryDlg::CProcessingHistoryDlg(std::string path) : DialogBase(IDD), path_(std::move(path)) {
  onNotify(IDSAVE, Notify::clicked, [this](const Notification&) { End(IDSAVE); });
  onNotify(IDPURGE, Notify::clicked, [this](const Notification&) { End(IDPURGE); });
}

std::string CProcessingHistoryDlg::Title() const {
  return path_.empty() ? std::string(kTitle) : std::string(kTitle) + " -- " + path_;
}

BOOL CProcessingHistoryDlg::OnInitDialog() {
  DialogBase::OnInitDialog();
  setTitle(Title());
  return TRUE;
}

void CProcessingHistoryDlg::DoDataExchange(DataExchange* dx) { DDX_Check(dx, IDC_DONT_SHOW, m_dontShow); }

void CProcessingHistoryDlg::OnOK() { End(IDPURGE); }

// The check box is read before the dialog ends, so m_dontShow is valid when DoModal returns.
void CProcessingHistoryDlg::End(int code) {
  UpdateData(TRUE);
  EndDialog(code);
}

CRemoveHistoryDlg::CRemoveHistoryDlg() : DialogBase(IDD) {
  onNotify(IDC_SELECT_ALL, Notify::clicked, [this](const Notification&) { OnSelectAll(); });
}

BOOL CRemoveHistoryDlg::OnInitDialog() {
  DialogBase::OnInitDialog();
  Controls& c = controls();
  c.clearItems(IDC_LIST);
  int widest = 0;
  if (m_pTitles) {
    for (const std::string& title : *m_pTitles) {
      c.insertItem(IDC_LIST, -1, title);
      if (m_textWidth) widest = std::max(widest, m_textWidth(title));
    }
  }
  // The extent never shrinks: widths 120 and 300 give 300, and a later list with a widest title of
  // 200 keeps it.
  extent_ = std::max(extent_, widest);
  SetDlgItemText(IDC_SELECT_ALL, kSelectAll);
  EnableControl(IDC_SELECT_ALL, c.itemCount(IDC_LIST) > 0);
  return TRUE;
}

// Goes by the actual selection, not the button's label. With 1 of 3 selected it selects all; with
// 3 of 3 it clears them.
void CRemoveHistoryDlg::OnSelectAll() {
  Controls& c = controls();
  const int count = c.itemCount(IDC_LIST);
  const bool allSelected = static_cast<int>(c.selectedItems(IDC_LIST).size()) == count;
  for (int i = 0; i < count; ++i) c.setSelected(IDC_LIST, i, !allSelected);
  SetDlgItemText(IDC_SELECT_ALL, allSelected ? kSelectAll : kDeselectAll);
}

void CRemoveHistoryDlg::OnOK() {
  Controls& c = controls();
  std::vector<int> selected = c.selectedItems(IDC_LIST);
  std::sort(selected.begin(), selected.end());  // list order, whatever order they were picked in
  std::vector<std::string> chosen;
  for (int index : selected) {
    std::string title = c.itemText(IDC_LIST, index);
    if (!title.empty()) chosen.push_back(std::move(title));
  }
  // The titles are collected from the list while the dialog is still open, and the caller's vector
  // is replaced only afterwards. With nothing selected it becomes empty.
  EndDialog(IDOK);
  if (m_pTitles) *m_pTitles = std::move(chosen);
}
