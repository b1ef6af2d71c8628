// The Qt windows of the ion fragmentation calculator and its Options dialog; they only move values between
// their widgets and the dialogs' logic.
#pragma once

#include "data/calculators/ui/logic/CFragmentationOptionsDlg.h"
#include "data/calculators/ui/logic/CIonFragmCalcDlg.h"
#include "platform/ui/DialogWindow.h"

class CIonsReportListCtrl;
class CIntrnlFragmListCtrl;

class CIonFragmCalcWnd : public korvane::ui::DialogWindow {
 public:
  // `parent` is the view's window (null: none).
  CIonFragmCalcWnd(CIonFragmCalcDlg& dialog, QWidget* parent = nullptr);
  ~CIonFragmCalcWnd() override;

  CIonsReportListCtrl* IonsList() const { return m_ions; }
  CIntrnlFragmListCtrl* InternalList() const { return m_internal; }

 protected:
  void changeEvent(QEvent* event) override;

 private:
  CIonFragmCalcDlg& m_dlg;
  CIonsReportListCtrl* m_ions;
  CIntrnlFragmListCtrl* m_internal;
};

class CFragmentationOptionsWnd : public korvane::ui::DialogWindow {
 public:
  CFragmentationOptionsWnd(CFragmentationOptionsDlg& dialog, QWidget* parent = nullptr);
};
