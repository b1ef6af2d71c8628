// "Resolution Calculator - Live Data": posts on OK and Cancel whatever the values read.
#pragma once

#include "peakutil/ui/logic/VXCalcDlgBase.h"

#include <array>

// Keeps the inputs of a resolution calculation where the owner can read them after a post, and
// lets it enter peaks one edit at a time.
class VXCtlPnlResCalcDlg : public VXCalcDlgBase {
 public:
  enum { IDD = 24003, IDC_HEIGHT = 24124, IDC_SPIN_HEIGHT = 24126, IDC_MIN_INTENSITY = 24132, IDC_PEAK1 = 24133 };

  VXCtlPnlResCalcDlg();

  std::array<double, 4> m_tolerance{1.0, 1.0, 1.0, 1.0};  // 24128..24131
  double m_peakHeight = 50.0;
  std::array<double, 4> m_peak{};  // 24133..24136
  int32_t m_minIntensity = 0;

  BOOL OnInitDialog() override;
  void OnCancel() override;
  void DoDataExchange(korvane::ui::DataExchange* dx) override;
  int GetCurEditField() const { return m_current; }
  void SetPeak(double mz, long precision);
  void MoveToNextEdit();

 protected:
  // Drops the result of the check: a height of 120 breaks the 1 to 99 limit, yet OK still posts.
  bool ReadyToPost() override {
    UpdateData(TRUE);
    return true;
  }

 private:
  int m_current = IDC_PEAK1;
};
