// The spectrum peak detection sheet: peak detection settings of up to eight traces of a spectrum view, edited on
// working copies shown one trace at a time on three pages, reported to the owner with WM_USER + 15.
#pragma once

#include "peakutil/VXPeakTableList.h"
#include "peakutil/ui/logic/CAdvancedPeakSetupPage.h"
#include "peakutil/ui/logic/CPeakProcessingSetupPage.h"
#include "peakutil/ui/logic/CResPeakDetectPage.h"
#include "peakutil/ui/logic/VXPeakDetectDlgSetup.h"
#include "platform/ui/core/PropertySheet.h"

#include <array>
#include <cstdint>
#include <functional>
#include <string>

class PeakDetectSheet : public korvane::ui::PropertySheet {
 public:
  static constexpr int kMaxTraces = 8;
  static constexpr UINT kOwnerMessage = korvane::ui::WM_USER + 15;
  enum { kBasicPage = 0, kProcessingPage = 1, kAdvancedPage = 2 };

  explicit PeakDetectSheet(korvane::ui::TargetHandle owner);
  ~PeakDetectSheet() override;

  // Filled by the owner before Create.
  std::array<double, kMaxTraces> m_traceDA{};
  double m_binSize = 1.0;
  double m_acqRangeLow = 0.0;
  double m_acqRangeHigh = 0.0;
  VXPeakDetectDlgSetup m_dlgSetup;
  int32_t m_displayPrecision = 2;
  BOOL m_linkAllTraces = FALSE;
  double m_globalRelThreshold = 0.0;
  double m_globalPctPeakArea = 0.0;
  int32_t m_activeTrace = 0;
  double m_resolution = 2000.0;
  std::array<VXPeakTableList*, kMaxTraces> m_pSourceLists{};

  // Makes the working copies, loads the active trace and shows the Basic or the Advanced page.
  bool Create(korvane::ui::TargetHandle owner);
  void OnApplyNow();
  void OnOK();
  void OnCancel();

  // Trace indexes at or above the trace count (SetDA: outside 0..7) are refused.
  void SwitchActiveTrace(int32_t trace, double da);
  void SetDA(int32_t trace, double da);
  double GetDA() const;
  int32_t& QryTraceID() { return m_activeTrace; }
  BOOL GetUseResolution();
  void SetUseResolution(BOOL on);
  void UpdateDisplayPrecision(int32_t n);
  BOOL IsNoiseThresholdActive() const;
  BOOL IsAbsoluteThresholdActive() const;
  BOOL IsRelativeThresholdActive() const { return TRUE; }
  BOOL IsSegmentRangeSelectable();
  BOOL SetSegmentRange(double x1, double x2);
  BOOL SetSegmentX1(double x);
  BOOL SetSegmentX2(double x);
  void SetNoiseThreshold(double v);
  void SetAbsoluteThreshold(double v);
  void SetRelativeThreshold(double v);

  // For the pages, the owner and tests.
  VXPeakTableList* ActiveCopy();
  const VXPeakTableList& GetWorkingCopy(int32_t trace) const { return m_copies[trace]; }
  VXPeakTableList& GetWorkingCopyForTest(int32_t trace) { return m_copies[trace]; }
  int32_t GetTraceCount() const { return m_traceCount; }
  const std::string& GetCaption() const { return m_caption; }
  void SendToOwner(WPARAM code, LPARAM lParam = 0);
  void GetGlobalSettings();
  void CreateDefaultSegment();
  void SetGlobalThreshold(int mode);
  void SetChargeState();
  void SetSegmentDetectSetting(int32_t index);
  void GetSegmentDetectSetting(int32_t index);
  void SetDialogTitle();
  bool AdvancedActive() const { return GetActiveIndex() == kAdvancedPage; }

  double m_rangeStart = 0.0;
  double m_rangeEnd = 0.0;
  BOOL m_linkToggled = FALSE;
  double m_editPctPeakArea = 0.0;
  double m_editRelThreshold = 0.0;
  double m_editAbsThreshold = 0.0;
  double m_editMinPeakArea = 1.0;
  BOOL m_centroidData = FALSE;
  CResPeakDetectPage m_basic;
  CPeakProcessingSetupPage m_processing;
  CAdvancedPeakSetupPage m_advanced;

  // The window's placement; the widget supplies both, headless runs keep a position of their own.
  std::function<korvane::ui::ScreenPoint()> m_windowPosition;
  std::function<bool(int x, int y)> m_restorePosition;

 private:
  BOOL SetGraphRange(double x1, bool round1, double x2, bool round2);
  BOOL SyncPageData();
  BOOL SaveAllPages();
  void LinkAllSettings();
  void UpdateSegmentSettings();

  std::string m_title = "Spectrum Peak Detection Setup";
  std::string m_caption;
  int32_t m_traceCount = 0;
  std::array<VXPeakTableList, kMaxTraces> m_copies;
  korvane::ui::ScreenPoint m_headlessPosition{-1, -1};
};
