// The editor of the Tools menu's user tools: a list of tools, the selected tool's menu text, program, arguments
// and working folder, and buttons to add, delete and move tools. OK keeps the edited list.
#pragma once

#include "app/shell/logic/UserTools.h"
#include "platform/ui/core/Dialog.h"

#include <vector>

namespace korvane::shell {

class CUserToolsDlg : public korvane::ui::DialogBase {
 public:
  enum {
    IDC_TOOL_LIST = 1400,
    IDC_TOOL_MENU = 1401,
    IDC_TOOL_COMMAND = 1402,
    IDC_TOOL_ARGUMENTS = 1403,
    IDC_TOOL_FOLDER = 1404,
    IDC_TOOL_NEW = 1410,
    IDC_TOOL_DELETE = 1411,
    IDC_TOOL_UP = 1412,
    IDC_TOOL_DOWN = 1413,
  };

  explicit CUserToolsDlg(std::vector<UserTool> tools);
  const std::vector<UserTool>& tools() const { return tools_; }

  BOOL OnInitDialog() override;
  // Refuses (with a message, the tool selected) a tool without a program.
  void OnOK() override;

 private:
  void FillList(int select);
  void ShowSelected();
  void UpdateButtons();
  void OnFieldChanged(int id);
  int Selected() const;
  std::vector<UserTool> tools_;
};

}  // namespace korvane::shell
