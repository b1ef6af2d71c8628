// "Peak Processing": centroid, integration and charge-state values of one detection range. Intensities are
// fractions outside the dialog and percent inside it.
#pragma once

#include "platform/ui/core/Dialog.h"

class CPeakProcessingDlg : public korvane::ui::DialogBase {
 public:
  enum { IDD = 24013 };

  CPeakProcessingDlg() : DialogBase(IDD) {}

  double m_pctCentroid = 50.0;
  int m_integrationMethod = 1;
  int m_maxCharge = 6;
  int m_maxIsotope = 40;
  double m_maxIntensity = 0.99;
  double m_minIntensity = 0.05;
  BOOL m_enableSpectrumParams = FALSE;
  BOOL m_enableChargeState = FALSE;
  BOOL m_enableIntegration = TRUE;
  int m_x = -1;
  int m_y = -1;

  BOOL OnInitDialog() override;
  void OnOK() override;
  void DoDataExchange(korvane::ui::DataExchange* dx) override;
};
