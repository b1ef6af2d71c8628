// "Signal to Noise Calculator".
#pragma once

#include "peakutil/ui/logic/VXCalcDlgBase.h"

class VXSigToNoiseDlg : public VXCalcDlgBase {
 public:
  enum {
    IDD = 24001,
    IDC_PEAK = 24121,
    IDC_AUTO_PEAK = 24125,
    IDC_BASELINE = 24122,
    IDC_NOISE = 24123,
    IDC_METHOD = 24213
  };

  VXSigToNoiseDlg();

  double m_peakX = 0.0;
  double m_autoPeakX = 0.0;
  double m_baseline = 0.0;
  double m_rmsNoise = 1.0;
  std::string m_method = "Auto";
  std::string m_caption;
  BOOL m_peakEditActive = TRUE;

  BOOL OnInitDialog() override;
  void DoDataExchange(korvane::ui::DataExchange* dx) override;
  void SetPeak(double x, long precision);
  void SetBaseline(double baseline, double noise, long precision);
  void MoveToNextEdit();
  BOOL IsPeakEditActive() const { return m_peakEditActive; }
  double GetChroPeakTime() const { return m_chroPeakTime; }
  void SetChroPeakTime(double t) { m_chroPeakTime = t; }
  double GetBaselineStart() const { return m_baselineStart; }
  void SetBaselineStart(double v) { m_baselineStart = v; }
  double GetBaselineEnd() const { return m_baselineEnd; }
  void SetBaselineEnd(double v) { m_baselineEnd = v; }
  // Whether the person typed into the Baseline or the RMS Noise field since the graph last filled it: an untouched
  // field stands for the value the owner measures over the dragged range (shown rounded) or estimates without one.
  BOOL IsBaselineTyped() const { return m_baselineTyped; }
  BOOL IsNoiseTyped() const { return m_noiseTyped; }
  void UpdateUI(const std::string& method);

 protected:
  bool ReadyToPost() override;

 private:
  double m_chroPeakTime = -1.0;
  double m_baselineStart = 0.0;
  double m_baselineEnd = 0.0;
  BOOL m_baselineTyped = FALSE;
  BOOL m_noiseTyped = FALSE;
};
