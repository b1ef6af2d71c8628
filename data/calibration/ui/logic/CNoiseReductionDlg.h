// The two small filter dialogs: the standard deviations of noise to subtract, and the feature sizes a notch filter
// removes (with arrows that double and halve them).
#pragma once

#include "platform/ui/core/Dialog.h"

class CNoiseReductionDlg : public korvane::ui::DialogBase {
 public:
  enum { IDD = 25013, IDC_STDDEV = 25317 };
  CNoiseReductionDlg() : DialogBase(IDD) {}
  double m_dStdDevToSubtract = 1.0;
  void DoDataExchange(korvane::ui::DataExchange* dx) override;
};

class CNotchFilterDlg : public korvane::ui::DialogBase {
 public:
  enum { IDD = 25393, IDC_MIN = 25321, IDC_MIN_SPIN = 25396, IDC_MAX = 25395, IDC_MAX_SPIN = 25397 };
  // The band filter takes feature sizes up to this.
  static constexpr ULONG kMaxFeatureSize = 2147483647;
  CNotchFilterDlg();
  ULONG m_nMinFeatureSize = 1;
  ULONG m_nMaxFeatureSize = 2;
  void DoDataExchange(korvane::ui::DataExchange* dx) override;

 private:
  void OnDeltaPos(const korvane::ui::Notification& n, bool maximum);
};
