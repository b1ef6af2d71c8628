// "Advanced Settings" page of the spectrum peak detection sheet: the detection ranges of the active trace and the
// thresholds and filter of the selected range.
#pragma once

#include "platform/ui/core/PropertySheet.h"

#include <functional>

class PeakDetectSheet;

class CAdvancedPeakSetupPage : public korvane::ui::PropertyPage {
 public:
  enum {
    IDD = 24005,
    IDC_LIST = 24195,
    IDC_NEW = 24152,
    IDC_DELETE = 24153,
    IDC_FULL = 24189,
    IDC_PCT_BPI = 24201,
    IDC_SPIN_BPI = 24149,
    IDC_ABS = 24105,
    IDC_SPIN_ABS = 24147,
    IDC_PCT_AREA = 24197,
    IDC_SPIN_AREA = 24155,
    IDC_MIN_AREA = 24170,
    IDC_SPIN_MIN_AREA = 24157,
    IDC_NOISE = 24169,
    IDC_SPIN_NOISE = 24151,
    IDC_WIDTH = 24101,
    IDC_SPIN_WIDTH = 24150,
    IDC_INCREMENT = 24171,
    IDC_SPIN_INCREMENT = 24178,
  };

  explicit CAdvancedPeakSetupPage(PeakDetectSheet& sheet);

  int m_filterWidth = 3;
  double m_noiseThreshold = 0.0;
  int m_filterInc = 1;
  double m_pctBPI = 0.0;
  double m_pctMaxPeakArea = 0.0;
  int m_lastFocus = IDC_LIST;
  int m_displayPrecision = 2;
  BOOL m_controlsEnabled = TRUE;
  int m_selected = -1;

  BOOL OnInitDialog() override;
  BOOL OnSetActive() override;
  BOOL OnKillActive() override { return Save(); }
  void DoDataExchange(korvane::ui::DataExchange* dx) override;

  // The save step: validate, then (outside resolution-dependent mode, and unless the Basic page is the active
  // page) write the selected range.
  BOOL Save();
  void Load() { OnSetActive(); }
  // Sets the selected range's bounds (either order); FALSE when refused.
  BOOL SetRange(double a, double b);
  BOOL SaveSelected(BOOL validate);
  void FillList(int index);
  void SelectRange(int index);
  void OnNewRange();
  void OnDeleteRange();
  void OnFullRange();

  std::function<int(korvane::ui::DialogBase&)> m_runModal = [](korvane::ui::DialogBase& d) { return d.DoModal(); };

 private:
  void OnListClick(int row);
  void OnListDoubleClick();
  void OnLeave(int id);
  void OnSpin(const korvane::ui::Notification& n);
  PeakDetectSheet& m_sheet;
};
