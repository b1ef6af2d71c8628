// "Peak Processing" page of the spectrum peak detection sheet: integration baseline, Gaussian fitting, % centroid
// and charge-state determination.
#pragma once

#include "platform/ui/core/PropertySheet.h"

class PeakDetectSheet;

class CPeakProcessingSetupPage : public korvane::ui::PropertyPage {
 public:
  enum { IDD = 24012 };

  explicit CPeakProcessingSetupPage(PeakDetectSheet& sheet);

  double m_pctCentroid = 50.0;
  int m_integrationMethod = 1;
  int m_maxCharge = 6;
  int m_maxIsotope = 40;
  double m_maxIntensityPct = 99.0;
  double m_minIntensityPct = 5.0;
  BOOL m_gaussFit = FALSE;
  BOOL m_enableCentroid = TRUE;
  BOOL m_enableChargeState = TRUE;
  BOOL m_enableIntegration = TRUE;

  BOOL OnInitDialog() override;
  BOOL OnSetActive() override;
  BOOL OnKillActive() override { return Save(); }
  void DoDataExchange(korvane::ui::DataExchange* dx) override;

  void Load();
  BOOL Save();

 private:
  PeakDetectSheet& m_sheet;
};
