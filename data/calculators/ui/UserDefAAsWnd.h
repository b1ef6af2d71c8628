// The Qt window of "User-defined Amino Acids". The name field is a simple combo: an edit above a list that is
// always open.
#pragma once

#include "data/calculators/ui/logic/CUserDefAAsDlg.h"
#include "platform/ui/DialogWindow.h"

class QLineEdit;
class QListWidget;

class CUserDefAAsWnd : public korvane::ui::DialogWindow {
 public:
  CUserDefAAsWnd(CUserDefAAsDlg& dialog, QWidget* parent = nullptr);

  QListWidget* NameList() const { return m_list; }

  // The name combo's items live in the list under the edit.
  int itemCount(int id) const override;
  int insertItem(int id, int index, std::string_view text) override;
  void deleteItem(int id, int index) override;
  void clearItems(int id) override;
  std::string itemText(int id, int index, int column = 0) const override;
  int curSel(int id) const override;
  void setCurSel(int id, int index) override;

 private:
  CUserDefAAsDlg& m_dlg;
  QLineEdit* m_name;
  QListWidget* m_list;
};
