// "Peak Setup": one set of peak-detection values with sliders beside the edits. Modal without an owner; after
// Create(owner) OK and Cancel post WM_USER + 13 to the owner.
#pragma once

#include "platform/ui/core/Dialog.h"

class VXPeakSetupDlg : public korvane::ui::DialogBase {
 public:
  enum {
    IDD = 24000,
    IDC_CENTROID = 24100,
    IDC_CENTROID_SLIDER = 24104,
    IDC_THRESHOLD = 24105,
    IDC_THRESHOLD_SLIDER = 24102,
    IDC_WIDTH = 24101,
    IDC_WIDTH_SLIDER = 24103,
    IDC_BASELINE = 24111,
    IDC_VALLEY = 24112,
    IDC_INTEGRATION_GROUP = 24113,
    IDC_SAME = 24114,
    IDC_MANUAL = 24119,
    IDC_AUTO = 24118,
    IDC_MIN_POINTS = 24115,
    IDC_MAX_POINTS = 24117,
    IDC_SLIDER_FRAME = 24106,
    IDC_CENTROID_SCALE = 24107,  // the centroid slider's scale labels, 24107 to 24110
  };
  static constexpr UINT kOwnerMessage = korvane::ui::WM_USER + 13;

  VXPeakSetupDlg() : DialogBase(IDD) {}

  double m_pctCentroid = 0.0;
  double m_pctThreshold = 0.0;
  int m_filterWidth = 0;
  int m_integrationMethod = -1;
  BOOL m_sameSettings = FALSE;
  int m_peakWidthMode = -1;
  int m_minPoints = 0;
  int m_maxPoints = 0;
  BOOL m_disableSameSettings = FALSE;

  BOOL OnInitDialog() override;
  void OnOK() override;
  void OnCancel() override;
  void DoDataExchange(korvane::ui::DataExchange* dx) override;

 private:
  void SetPointsEnabled(bool on);
};
