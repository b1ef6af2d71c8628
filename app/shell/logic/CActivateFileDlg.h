// "Select File to Activate": the open data files, one to bring to the front, maximised or not. Modal without an
// owner; with one it is modeless, never closes itself, and reports each button by message 0x44E to the owner.
#pragma once

#include "platform/ui/core/Dialog.h"

#include <string>
#include <vector>

namespace korvane::shell {

class CActivateFileDlg : public korvane::ui::DialogBase {
 public:
  enum { IDD = 247, IDC_FILE_LIST = 1299, IDC_MAXIMIZE = 1300, IDC_ACTIVATE = 1301 };

  CActivateFileDlg();

  int m_nMaximize = 0;  // 0 Maximize, 1 Activate
  int m_nSelected = -1;
  std::vector<std::string> m_fileNames;
  // Sent with every message to the owner (as lParam), so the owner can tell this dialog from an earlier one.
  LPARAM tag = 0;

  // With `rebuild` the list is refilled from the names; the selection and the radio pair follow the members.
  void Refresh(bool rebuild);

  BOOL OnInitDialog() override;
  void OnOK() override;
  void OnCancel() override;
  void DoDataExchange(korvane::ui::DataExchange* dx) override;

 private:
  void ReadChoice();
};

}  // namespace korvane::shell
