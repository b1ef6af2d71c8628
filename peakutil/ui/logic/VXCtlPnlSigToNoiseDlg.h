// "Signal to Noise Calculator - Live Data": posts on OK and Cancel whatever the values read.
#pragma once

#include "peakutil/ui/logic/VXCalcDlgBase.h"

#include <array>

// Keeps the inputs of a signal to noise calculation for the owner to read, and tells it through
// IsBaselineActive whether a range or a peak is wanted next.
class VXCtlPnlSigToNoiseDlg : public VXCalcDlgBase {
 public:
  enum { IDD = 24004, IDC_FROM = 24142, IDC_TO = 24143 };
  // The ids jump from 24141 to 24145, so they are listed and can't be counted up from the first.
  static constexpr std::array<int, 4> kPeakIds{24140, 24141, 24145, 24146};

  VXCtlPnlSigToNoiseDlg();

  std::array<double, 4> m_peak{};
  double m_baselineFrom = 0.0;
  double m_baselineTo = 0.0;
  std::array<double, 4> m_tolerance{};  // 24128..24131

  BOOL OnInitDialog() override;
  void OnCancel() override;
  void DoDataExchange(korvane::ui::DataExchange* dx) override;
  void SetPeak(double x, long precision);
  void SetBaseline(double from, double to, long precision);
  BOOL IsBaselineActive() const { return m_current == IDC_FROM || m_current == IDC_TO; }
  void MoveToNextEdit();
  int GetCurEditField() const { return m_current; }

 protected:
  // Ignores a failed check, so OK is never held back.
  bool ReadyToPost() override {
    UpdateData(TRUE);
    return true;
  }

 private:
  // Applies until OnInitDialog moves to IDC_FROM.
  int m_current = kPeakIds[0];
};
