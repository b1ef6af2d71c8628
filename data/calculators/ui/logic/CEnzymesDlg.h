// "Enzymes" and "Add New Enzyme": the user's maintenance of the process-wide enzyme list. Every change goes
// straight into the list; the calculator writes the file after the dialog when the list changed.
#pragma once

#include "platform/ui/core/Dialog.h"

#include <functional>
#include <string>

class CAddEnzymeDlg : public korvane::ui::DialogBase {
 public:
  enum { IDD = 25024, IDC_NAME = 25313, IDC_SPECIFICITY = 25316, IDC_DESCRIPTION = 25318 };
  static const char* const kExplanation;

  CAddEnzymeDlg();
  CAddEnzymeDlg(const std::string& name, const std::string& specificity, const std::string& description);

  BOOL OnInitDialog() override;
  void OnOK() override;
  void DoDataExchange(korvane::ui::DataExchange* dx) override;

  std::string m_strName;
  std::string m_strSpecificity;
  std::string m_strDescription;
};

class CEnzymesDlg : public korvane::ui::DialogBase {
 public:
  enum { IDD = 25023, IDC_LIST = 25434, IDC_ADD = 25175, IDC_DELETE = 25176, IDC_EDIT = 25177 };

  // `chosen`: the position selected on opening and reported back after Esc.
  explicit CEnzymesDlg(int chosen);

  // After Close: the only selected row, -1 for none or several; after Esc the position given.
  int GetChosen() const { return m_chosen; }
  // Whether an add, edit or delete changed the enzyme list.
  bool ListChanged() const { return m_changed; }

  BOOL OnInitDialog() override;
  void OnOK() override;  // "Close"

  void OnBtnAdd();
  void OnBtnEdit();
  void OnBtnDelete();
  void OnDblClkList();
  void UpdateButtons();

  // The list control's width in pixels (the window sets it); each column takes a quarter.
  int m_listWidth = 400;
  // Runs the Add New Enzyme dialog; without one it runs headless.
  std::function<int(CAddEnzymeDlg&)> m_runAddEnzyme;

 private:
  int RunAdd(CAddEnzymeDlg& dialog);
  void SetRow(int row, const std::string& name, const std::string& specificity, const std::string& description);

  int m_chosen;
  bool m_changed = false;
};
