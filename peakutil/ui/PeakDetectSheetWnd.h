// The window of the spectrum peak detection sheet: its three pages as tabs; OK, Cancel and Apply reach the
// sheet's own handlers, which report to the owner.
#pragma once

#include "peakutil/ui/logic/PeakDetectSheet.h"
#include "platform/ui/SheetWindow.h"

class PeakDetectSheetWnd : public korvane::ui::SheetWindow {
 public:
  PeakDetectSheetWnd(PeakDetectSheet& sheet, QWidget* parent = nullptr);
  ~PeakDetectSheetWnd() override;

  void accept() override;
  void reject() override;

 private:
  PeakDetectSheet& m_sheet;
};
