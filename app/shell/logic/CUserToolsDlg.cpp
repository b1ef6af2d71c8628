/*
 * Edits a private copy of the tool list, which the caller reads back through tools() after OK. A
 * row's index in the list control equals its index in tools_, and every handler relies on that.
 * Adding, deleting and moving change tools_ first and then rebuild the rows through FillList,
 * which also refreshes the fields and buttons. Typing goes straight into the selected tool, so
 * there is no separate step to apply a change.
 */
#include "app/shell/logic/CUserToolsDlg.h"

#include "platform/ui/core/MessageBox.h"

#include <utility>

namespace korvane::shell {

using namespace korvane::ui;

namespace {
const int kFields[] = {CUserToolsDlg::IDC_TOOL_MENU, CUserToolsDlg::IDC_TOOL_COMMAND, CUserToolsDlg::IDC_TOOL_ARGUMENTS,
                       CUserToolsDlg::IDC_TOOL_FOLDER};

// Returns a reference so that the same mapping serves for showing and for storing. Any id other
// than the first three falls through to the folder, so callers pass only ids from kFields.
std::string& Field(UserTool& t, int id) {
  switch (id) {
    case CUserToolsDlg::IDC_TOOL_MENU:
      return t.menuText;
    case CUserToolsDlg::IDC_TOOL_COMMAND:
      return t.command;
    case CUserToolsDlg::IDC_TOOL_ARGUMENTS:
      return t.arguments;
    default:
      return t.folder;
  }
}
}  // namespace

CUserToolsDlg::CUserToolsDlg(std::vector<UserTool> tools) : tools_(std::move(tools)) {
  onNotify(IDC_TOOL_LIST, Notify::selChange, [this](const Notification&) {
    ShowSelected();
    UpdateButtons();
  });
  for (int id : kFields) onNotify(id, Notify::changed, [this, id](const Notification&) { OnFieldChanged(id); });
  onNotify(IDC_TOOL_NEW, Notify::clicked, [this](const Notification&) {
    if (static_cast<int>(tools_.size()) >= kMaxUserTools) return;
    tools_.push_back(UserTool{"New Tool", "", "", ""});
    FillList(static_cast<int>(tools_.size()) - 1);
    GotoDlgCtrl(IDC_TOOL_MENU);
  });
  onNotify(IDC_TOOL_DELETE, Notify::clicked, [this](const Notification&) {
    const int i = Selected();
    if (i < 0) return;
    tools_.erase(tools_.begin() + i);
    // The tool after the deleted one moves into its place and is selected. Deleting index 2 of 3
    // gives min(2, 1) = 1, the new last tool; deleting the only tool gives -1, no selection.
    FillList(std::min(i, static_cast<int>(tools_.size()) - 1));
  });
  for (auto [id, step] : {std::pair{IDC_TOOL_UP, -1}, std::pair{IDC_TOOL_DOWN, 1}}) {
    onNotify(id, Notify::clicked, [this, step](const Notification&) {
      const int i = Selected(), j = i + step;
      // The test of i is needed as well as that of j: with nothing selected, moving down gives j =
      // -1 + 1 = 0, which looks like a valid row.
      if (i < 0 || j < 0 || j >= static_cast<int>(tools_.size())) return;
      std::swap(tools_[static_cast<size_t>(i)], tools_[static_cast<size_t>(j)]);
      FillList(j);
    });
  }
}

int CUserToolsDlg::Selected() const {
  const int i = const_cast<CUserToolsDlg*>(this)->controls().curSel(IDC_TOOL_LIST);
  // A row beyond tools_ counts as no selection, so callers may index with any result that is not
  // negative.
  return i >= 0 && i < static_cast<int>(tools_.size()) ? i : -1;
}

BOOL CUserToolsDlg::OnInitDialog() {
  setTitle("Customize Tool Menu");
  FillList(tools_.empty() ? -1 : 0);
  return TRUE;
}

void CUserToolsDlg::FillList(int select) {
  Controls& c = controls();
  c.clearItems(IDC_TOOL_LIST);
  for (const UserTool& t : tools_) c.insertItem(IDC_TOOL_LIST, -1, t.menuText);
  c.setCurSel(IDC_TOOL_LIST, select);
  ShowSelected();
  UpdateButtons();
}

void CUserToolsDlg::ShowSelected() {
  const int i = Selected();
  // With nothing selected the fields are emptied and disabled, so they never show a tool that is
  // gone.
  for (int id : kFields) {
    SetDlgItemText(id, i >= 0 ? Field(tools_[static_cast<size_t>(i)], id) : std::string());
    EnableControl(id, i >= 0);
  }
}

void CUserToolsDlg::UpdateButtons() {
  const int i = Selected(), n = static_cast<int>(tools_.size());
  EnableControl(IDC_TOOL_NEW, n < kMaxUserTools);
  EnableControl(IDC_TOOL_DELETE, i >= 0);
  EnableControl(IDC_TOOL_UP, i > 0);
  EnableControl(IDC_TOOL_DOWN, i >= 0 && i < n - 1);
}

void CUserToolsDlg::OnFieldChanged(int id) {
  const int i = Selected();
  if (i < 0) return;
  UserTool& t = tools_[static_cast<size_t>(i)];
  Field(t, id) = GetDlgItemText(id);
  // Only the row's text is replaced; a full FillList would also rewrite the field the user is
  // typing in.
  if (id == IDC_TOOL_MENU) controls().setItemText(IDC_TOOL_LIST, i, 0, t.menuText);
}

void CUserToolsDlg::OnOK() {
  // Stops at the first tool without a program and selects it for correction. An empty list passes,
  // so all tools can be removed.
  for (size_t i = 0; i < tools_.size(); ++i) {
    if (!tools_[i].command.empty()) continue;
    ask("Each tool needs a program to run.", MB_OK | MB_ICONEXCLAMATION);
    controls().setCurSel(IDC_TOOL_LIST, static_cast<int>(i));
    ShowSelected();
    UpdateButtons();
    GotoDlgCtrl(IDC_TOOL_COMMAND);
    return;
  }
  EndDialog(IDOK);
}

}  // namespace korvane::shell
