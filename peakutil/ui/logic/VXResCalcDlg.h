// "Resolution Calculator".
#pragma once

#include "peakutil/ui/logic/VXCalcDlgBase.h"

class VXResCalcDlg : public VXCalcDlgBase {
 public:
  enum { IDD = 24002, IDC_MZ = 24127, IDC_HEIGHT = 24124, IDC_SPIN_HEIGHT = 24126 };
  static constexpr const char* kNoPeakText = "A valid peak must be selected for resolution calculation";

  VXResCalcDlg() : VXCalcDlgBase(IDD, korvane::ui::WM_USER + 14) {}

  double m_mz = 0.0;
  // The exchange accepts 1 to 99, which matches the spin range and the edit's limit of two
  // characters.
  double m_peakHeight = 50.0;
  // Replaces the title while the dialog initialises, so it must be set before then; empty keeps
  // the existing title.
  std::string m_caption;

  BOOL OnInitDialog() override;
  void DoDataExchange(korvane::ui::DataExchange* dx) override;
  void SetPeak(double mz, long precision) { SetValue(IDC_MZ, mz, precision); }

 protected:
  bool ReadyToPost() override;
};
