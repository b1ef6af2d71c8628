// The three small macro dialogs: Record Macro (name and description of a macro about to be recorded), Assign
// Macros (the ten macro buttons) and Automatic Macro Setup (the file-open and file-close macros). Headless logic;
// the program gives them windows.
#pragma once

#include <array>
#include <functional>
#include <string>
#include <vector>

#include "platform/ui/core/Dialog.h"

namespace korvane::automation {

class CRecordMacroDlg : public ui::DialogBase {
 public:
  enum { IDD = 225, IDC_MACRO_NAME = 1222, IDC_MACRO_DESCRIPTION = 1223 };
  CRecordMacroDlg();
  void SetName(const std::string& name) { m_strName = name; }
  const std::string& GetName() const { return m_strName; }
  void SetDescription(const std::string& text) { m_strDescription = text; }
  const std::string& GetDescription() const { return m_strDescription; }
  void DoDataExchange(ui::DataExchange* dx) override;

 private:
  std::string m_strDescription;
  std::string m_strName;
};

// Lists the project's macros ("Module.Macro"); false when they cannot be listed.
using MacroLister = std::function<bool(std::vector<std::string>& names)>;

class CAssignMacroDlg : public ui::DialogBase {
 public:
  enum { IDD = 226, IDC_MACRO_BUTTON = 1224, IDC_MACRO_TO_RUN = 1225, IDC_DEASSIGN = 3 };
  explicit CAssignMacroDlg(MacroLister listMacros);
  void SetButtonMacro(int button, const std::string& name) { m_names[static_cast<size_t>(button)] = name; }
  void GetButtonMacro(int button, std::string& name) const { name = m_names[static_cast<size_t>(button)]; }
  BOOL OnInitDialog() override;

 private:
  void OnButtonChanged();
  void OnMacroChanged();
  void OnDeassign();
  MacroLister listMacros_;
  std::array<std::string, 10> m_names;
};

class CAutoMacroSetupDlg : public ui::DialogBase {
 public:
  enum {
    IDD = 249,
    IDC_FILE_OPEN_ON = 1305,
    IDC_FILE_OPEN_MACRO = 1306,
    IDC_FILE_CLOSE_ON = 1307,
    IDC_FILE_CLOSE_MACRO = 1309
  };
  CAutoMacroSetupDlg();
  void AddMacroName(const char* name) { m_names.emplace_back(name ? name : ""); }
  const std::vector<std::string>& names() const { return m_names; }
  BOOL OnInitDialog() override;
  void DoDataExchange(ui::DataExchange* dx) override;

  int m_nCloseOn = 0;
  int m_nOpenOn = 0;
  int m_nCloseChoice = -1;
  int m_nOpenChoice = -1;

 private:
  std::vector<std::string> m_names;
};

}  // namespace korvane::automation
