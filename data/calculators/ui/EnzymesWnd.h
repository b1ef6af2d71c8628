// The Qt windows of "Enzymes", "Add New Enzyme" and "Label Options". They only move values; the dialogs hold the
// rules.
#pragma once

#include "data/calculators/ui/logic/CEnzymesDlg.h"
#include "data/calculators/ui/logic/CPFragmResultsDlg.h"
#include "platform/ui/DialogWindow.h"

// The enzyme list: a report list with several rows selectable and the selection shown while unfocused.
class CEnzymeListCtrl : public korvane::ui::ReportList {
 public:
  explicit CEnzymeListCtrl(QWidget* parent = nullptr);
};

class CEnzymesWnd : public korvane::ui::DialogWindow {
 public:
  CEnzymesWnd(CEnzymesDlg& dialog, QWidget* parent = nullptr);
  ~CEnzymesWnd() override;
  CEnzymeListCtrl* List() const { return m_list; }

 private:
  CEnzymesDlg& m_dlg;
  CEnzymeListCtrl* m_list;
};

class CAddEnzymeWnd : public korvane::ui::DialogWindow {
 public:
  CAddEnzymeWnd(CAddEnzymeDlg& dialog, QWidget* parent = nullptr);
};

class CPFragmLblOptsWnd : public korvane::ui::DialogWindow {
 public:
  CPFragmLblOptsWnd(CPFragmLblOptsDlg& dialog, QWidget* parent = nullptr);
};
