// Small modal prompts of the document: the spectrum to display and the signal-to-noise threshold.
#pragma once

#include "platform/ui/core/Dialog.h"

// Select Spectrum for Display: one-based on screen, zero-based in m_index.
class CSelectSpectrumDlg : public korvane::ui::DialogBase {
 public:
  static constexpr UINT IDD = 139;
  enum { IDC_SPIN = 1001, IDC_NUMBER = 1002 };

  CSelectSpectrumDlg();

  BOOL OnInitDialog() override;
  void DoDataExchange(korvane::ui::DataExchange* dx) override;

  int m_index = 0;     // zero-based
  int m_count = 9999;  // the upper limit

 private:
  void OnSpin(const korvane::ui::Notification& n);
};

// Signal To Noise Threshold: the caller sets m_threshold (3.0) and reads it after IDOK.
class CSignalToNoiseThresholdDlg : public korvane::ui::DialogBase {
 public:
  static constexpr UINT IDD = 254;
  enum { IDC_THRESHOLD = 1324 };

  CSignalToNoiseThresholdDlg() : DialogBase(IDD) {}
  void DoDataExchange(korvane::ui::DataExchange* dx) override;

  double m_threshold = 3.0;
};
