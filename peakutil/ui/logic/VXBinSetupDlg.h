// "Binning": the bin range.
#pragma once

#include "peakutil/ui/logic/VXCalcDlgBase.h"

// Holds one bin range and posts WM_USER + 20 to its owner on OK or Cancel.
class VXBinSetupDlg : public VXCalcDlgBase {
 public:
  enum { IDD = 24010, IDC_RANGE = 24174 };

  VXBinSetupDlg() : VXCalcDlgBase(IDD, korvane::ui::WM_USER + 20) {}

  double m_binRange = 0.0;

  void DoDataExchange(korvane::ui::DataExchange* dx) override;
};
