// The window of the spectrum peak-detection sheet and of its Segment Selection dialog. The sheet's buttons reach
// its own handlers, which post to the view; the window never closes itself.
#pragma once

#include "app/processing/logic/SPLPeakDetectSheet.h"
#include "platform/ui/DialogWindow.h"
#include "platform/ui/SheetWindow.h"

class CSegmentSelectionWnd : public korvane::ui::DialogWindow {
 public:
  explicit CSegmentSelectionWnd(CSegmentSelectionDlg& dialog, QWidget* parent = nullptr);
};

class SPLPeakDetectSheetWnd : public korvane::ui::SheetWindow {
 public:
  explicit SPLPeakDetectSheetWnd(SPLPeakDetectSheet& sheet, QWidget* parent = nullptr);
  ~SPLPeakDetectSheetWnd() override;

  void accept() override;
  void reject() override;

 private:
  SPLPeakDetectSheet& sheet_;
};
