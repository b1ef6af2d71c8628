// The windows of the peak calculator dialogs. Each window is destroyed before its dialog.
#pragma once

#include "peakutil/ui/logic/VXBinSetupDlg.h"
#include "peakutil/ui/logic/VXCentroidCalcDlg.h"
#include "peakutil/ui/logic/VXCtlPnlResCalcDlg.h"
#include "peakutil/ui/logic/VXCtlPnlSigToNoiseDlg.h"
#include "peakutil/ui/logic/VXResCalcDlg.h"
#include "peakutil/ui/logic/VXSigToNoiseDlg.h"
#include "platform/ui/DialogWindow.h"

// The constructor does all the work here, as in the other classes below: it creates the controls
// and leaves their handling to DialogWindow. The classes add no state of their own.
class VXSigToNoiseWnd : public korvane::ui::DialogWindow {
 public:
  VXSigToNoiseWnd(VXSigToNoiseDlg& dialog, QWidget* parent = nullptr);
};

class VXResCalcWnd : public korvane::ui::DialogWindow {
 public:
  VXResCalcWnd(VXResCalcDlg& dialog, QWidget* parent = nullptr);
};

// Its peak controls are numbered by adding to a first id, so renumbering them in the dialog
// affects this window.
class VXCtlPnlResCalcWnd : public korvane::ui::DialogWindow {
 public:
  VXCtlPnlResCalcWnd(VXCtlPnlResCalcDlg& dialog, QWidget* parent = nullptr);
};

class VXCtlPnlSigToNoiseWnd : public korvane::ui::DialogWindow {
 public:
  VXCtlPnlSigToNoiseWnd(VXCtlPnlSigToNoiseDlg& dialog, QWidget* parent = nullptr);
};

class VXBinSetupWnd : public korvane::ui::DialogWindow {
 public:
  VXBinSetupWnd(VXBinSetupDlg& dialog, QWidget* parent = nullptr);
};

// Besides the usual buttons it has one that starts the calculation, under IDC_CALCULATE.
class VXCentroidCalcWnd : public korvane::ui::DialogWindow {
 public:
  VXCentroidCalcWnd(VXCentroidCalcDlg& dialog, QWidget* parent = nullptr);
};
