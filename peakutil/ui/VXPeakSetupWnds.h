// The windows of the range and peak setup dialogs: segmented setup (with range adjustment and peak processing),
// chromatogram setup and peak setup. Each window is destroyed before its dialog.
#pragma once

#include "peakutil/ui/logic/CChroPkDetectSetupDlg.h"
#include "peakutil/ui/logic/CManualRangeAdjustDlg.h"
#include "peakutil/ui/logic/CPeakProcessingDlg.h"
#include "peakutil/ui/logic/VXPeakSetupDlg.h"
#include "peakutil/ui/logic/VXSegmentedPeakSetupDlg.h"
#include "platform/ui/DialogWindow.h"

class CManualRangeAdjustWnd : public korvane::ui::DialogWindow {
 public:
  CManualRangeAdjustWnd(CManualRangeAdjustDlg& dialog, QWidget* parent);
};

class CPeakProcessingWnd : public korvane::ui::DialogWindow {
 public:
  CPeakProcessingWnd(CPeakProcessingDlg& dialog, QWidget* parent);
};

// Shows the modal sub-dialogs (range adjustment, peak processing) in windows of their own.
int RunPeakSubDialog(korvane::ui::DialogBase& dialog, QWidget* parent);

class VXSegmentedPeakSetupWnd : public korvane::ui::DialogWindow {
 public:
  VXSegmentedPeakSetupWnd(VXSegmentedPeakSetupDlg& dialog, QWidget* parent = nullptr);
};

class CChroPkDetectSetupWnd : public korvane::ui::DialogWindow {
 public:
  CChroPkDetectSetupWnd(CChroPkDetectSetupDlg& dialog, QWidget* parent = nullptr);
};

// Peak Setup: the percentages and the filter width each with a slider. A dialog it is opened from is hidden while it
// shows and comes back when it goes.
class VXPeakSetupWnd : public korvane::ui::DialogWindow {
 public:
  VXPeakSetupWnd(VXPeakSetupDlg& dialog, QWidget* parent = nullptr);
  ~VXPeakSetupWnd() override;

 protected:
  void showEvent(QShowEvent* event) override;
  void hideEvent(QHideEvent* event) override;

 private:
  korvane::ui::AsideWindow parentAside_;
};
