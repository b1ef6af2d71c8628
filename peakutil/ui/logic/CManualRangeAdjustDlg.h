// "Manual Range Adjustment": the start and end of one detection range.
#pragma once

#include "platform/ui/core/Dialog.h"

// Set the fields before running the dialog and use m_start and m_end after IDOK; rejected input
// may remain in them otherwise.
class CManualRangeAdjustDlg : public korvane::ui::DialogBase {
 public:
  enum { IDD = 24007, IDC_START = 24154, IDC_END = 24156 };
  static constexpr const char* kNegativeText = "Segment range values must be greater or equal to 0";

  CManualRangeAdjustDlg() : DialogBase(IDD) {}

  double m_start = 0.0;
  double m_end = 0.0;
  // Read in OnInitDialog, so later changes don't affect the box.
  BOOL m_startDisabled = FALSE;
  BOOL m_endDisabled = FALSE;

  BOOL OnInitDialog() override;
  void OnOK() override;
  void DoDataExchange(korvane::ui::DataExchange* dx) override;
};
