// "Insert Peak": the edges of a region to centroid; "Calculate" asks the owner without closing.
#pragma once

#include "peakutil/ui/logic/VXCalcDlgBase.h"

class VXCentroidCalcDlg : public VXCalcDlgBase {
 public:
  enum { IDD = 24011, IDC_LEFT = 24176, IDC_RIGHT = 24177, IDC_CALCULATE = 24234 };
  static constexpr UINT kCalculateMessage = korvane::ui::WM_USER + 26;

  VXCentroidCalcDlg();

  double m_leftEdge = 0.0;
  double m_rightEdge = 0.0;

  void DoDataExchange(korvane::ui::DataExchange* dx) override;
  BOOL SetXRange(double left, double right, long precision);
  void OnCalculate();
};
