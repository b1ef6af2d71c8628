// The result-name dialog: name a result spectrum or chromatogram to save (mode 1), pick a stored one to open
// (mode 2), or pick several to delete (mode 3). Names are compared as the compound file compares element names.
#pragma once

#include "platform/ui/core/Dialog.h"

#include <functional>
#include <string>
#include <vector>

namespace korvane::shell {

class CResultNameDlg : public korvane::ui::DialogBase {
 public:
  enum { IDD = 210, IDC_RESULT_NAME = 1156, IDC_RESULT_LIST = 1154, IDC_LIST_PLACE = 1289 };
  enum Mode { kSave = 1, kOpen = 2, kDelete = 3 };
  static constexpr int kMaxNameChars = 31;

  CResultNameDlg();

  void SetNames(std::vector<std::string> names) { m_names = std::move(names); }
  void SetMode(int mode) { m_nMode = mode; }
  int mode() const { return m_nMode; }
  void SetCaption(std::string caption) { m_strCaption = std::move(caption); }
  // The proposed name (mode 1); after OK the chosen name, or in mode 3 the picked names, each quoted.
  void SetName(std::string name) { m_strName = std::move(name); }
  const std::string& name() const { return m_strName; }

  // False when the text holds "/", ":" or "\".
  static bool IsValidResultName(const std::string& text);
  // Whether two result names denote the same stored element.
  static bool SameResultName(const std::string& a, const std::string& b);
  // The names in the dialog's name: a text beginning with a quote is a sequence of quoted names separated by a
  // blank, anything else is one name.
  void GetNameList(std::vector<std::string>& list) const;
  // The picked name at `index`; empty beyond the list.
  std::string GetName(int index);
  // The help context of the dialog's mode.
  UINT HelpContext() const;
  // Opens help at a context (the shell binds the program's help file).
  std::function<void(UINT context)> showHelp;

  BOOL OnInitDialog() override;
  void OnOK() override;
  void OnHelp() override;
  void DoDataExchange(korvane::ui::DataExchange* dx) override;

 private:
  void UpdateOkButton();
  void OnNameChanged();
  void OnSelectionChanged();
  void TakeCurrentEntry();

  std::string m_strPicked;
  std::string m_strName;
  std::vector<std::string> m_names;
  int m_nMode = kSave;
  std::string m_strCaption;
};

}  // namespace korvane::shell
