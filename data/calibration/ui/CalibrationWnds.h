// The Qt windows of the calibration dialogs. They lay out the controls under their ids and move values; every
// rule stays in the presenters. Each window attaches to its presenter and installs the file-dialog and editor
// runners the presenter uses while the window lives.
#pragma once

#include "data/calibration/ui/logic/CIntMassCalibDlg.h"
#include "data/calibration/ui/logic/CNoiseReductionDlg.h"
#include "data/calibration/ui/logic/CPSDPropSheet.h"
#include "data/calibration/ui/logic/CRefMassDlg.h"
#include "data/calibration/ui/logic/VXAutoCalDlg.h"
#include "platform/ui/DialogWindow.h"
#include "platform/ui/SheetWindow.h"

namespace vxcaldlgui {

// The file dialogs of the presenters, shown by the desktop layer.
vxcaldlg::FileDialog DesktopFileDialog(QWidget* parent);
// Runs the reference editor modally in a window of its own.
int RunRefMassEditorWindow(CRefMassDlg& editor, QWidget* parent);

class CRefMassWnd : public korvane::ui::DialogWindow {
 public:
  CRefMassWnd(CRefMassDlg& dialog, QWidget* parent = nullptr);
  ~CRefMassWnd() override;
};

class VXAutoCalWnd : public korvane::ui::DialogWindow {
 public:
  VXAutoCalWnd(VXAutoCalDlg& dialog, QWidget* parent = nullptr);
  ~VXAutoCalWnd() override;
};

class CIntMassCalibWnd : public korvane::ui::DialogWindow {
 public:
  CIntMassCalibWnd(CIntMassCalibDlg& dialog, QWidget* parent = nullptr);
  ~CIntMassCalibWnd() override;
};

class CNoiseReductionWnd : public korvane::ui::DialogWindow {
 public:
  CNoiseReductionWnd(CNoiseReductionDlg& dialog, QWidget* parent = nullptr);
};

class CNotchFilterWnd : public korvane::ui::DialogWindow {
 public:
  CNotchFilterWnd(CNotchFilterDlg& dialog, QWidget* parent = nullptr);
};

class CPSDPrecMassChangeWnd : public korvane::ui::DialogWindow {
 public:
  CPSDPrecMassChangeWnd(CPSDPrecMassChangeDlg& dialog, QWidget* parent = nullptr);
};

// The modeless sheet: Apply and Cancel hidden, OK renamed "&Close"; every way of closing asks the sheet to close.
class CPSDSheetWnd : public korvane::ui::SheetWindow {
 public:
  CPSDSheetWnd(CPSDPropSheet& sheet, QWidget* parent = nullptr);
  ~CPSDSheetWnd() override;
  void accept() override;
  void reject() override;
  bool createModeless(korvane::ui::PropertySheet& sheet) override;

 protected:
  void closeEvent(QCloseEvent* event) override;

 private:
  CPSDPropSheet& psd_;
};

}  // namespace vxcaldlgui
