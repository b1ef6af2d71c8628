// "Basic Settings" page of the spectrum peak detection sheet: global thresholds, resolution-dependent or advanced
// mode, shared settings and the threshold cursor.
#pragma once

#include "platform/ui/core/PropertySheet.h"

class PeakDetectSheet;

class CResPeakDetectPage : public korvane::ui::PropertyPage {
 public:
  enum {
    IDD = 24014,
    IDC_PCT_BPI = 24201,
    IDC_SPIN_BPI = 24149,
    IDC_PCT_AREA = 24197,
    IDC_SPIN_AREA = 24155,
    IDC_CURSOR = 24211,
    IDC_USE_RESOLUTION = 24205,
    IDC_USE_ADVANCED = 24206,
    IDC_RESOLUTION = 24198,
    IDC_RESOLUTION_LABEL = 24235,
    IDC_LINK = 24114,
  };

  explicit CResPeakDetectPage(PeakDetectSheet& sheet);

  double m_pctMaxPeakArea = 0.0;
  double m_pctBPI = 0.0;
  BOOL m_cursor = FALSE;
  BOOL m_useResolution = TRUE;

  BOOL OnInitDialog() override;
  BOOL OnSetActive() override;
  BOOL OnKillActive() override { return Save(); }
  void DoDataExchange(korvane::ui::DataExchange* dx) override;

  // The load and save steps the sheet also runs on a trace switch, Apply and OK.
  void Load();
  BOOL Save();

 private:
  void OnPctBPIChanged();
  void OnSpin(const korvane::ui::Notification& n);
  PeakDetectSheet& m_sheet;
};
