// "Peak Detection Setup": the detection ranges of up to eight traces and every value of the selected range, edited
// on working copies that reach the traces' lists on OK and Apply. Modal without an owner; after Create(owner) it
// reports to the owner with WM_USER + 15.
#pragma once

#include "peakutil/VXPeakTableList.h"
#include "peakutil/ui/logic/VXSegmentValues.h"
#include "platform/ui/core/Dialog.h"

#include <array>
#include <cstdint>
#include <functional>
#include <string>

class CManualRangeAdjustDlg;

// The state sits in layers: the callers' lists, the dialog's own copies of them, and the values of
// one range held in m_seg. m_activeTrace picks the copy through Active(), and m_selected records
// which range is selected. An owner or test can read the copies and held values through the const
// getters without changing them.
class VXSegmentedPeakSetupDlg : public korvane::ui::DialogBase {
 public:
  enum {
    IDD = 24006,
    IDC_WIDTH = 24101,
    IDC_INCREMENT = 24171,
    IDC_REL = 24105,
    IDC_ABS = 24144,
    IDC_PCT_AREA = 24197,
    IDC_MIN_AREA = 24170,
    IDC_NOISE = 24169,
    IDC_LINK = 24114,
    IDC_YMODE_MIN = 24180,
    IDC_YMODE_BP = 24179,
    IDC_LIST = 24195,
    IDC_NEW = 24152,
    IDC_DELETE = 24153,
    IDC_FULL = 24189,
    IDC_ADVANCED = 24168,
    IDC_SPIN_WIDTH = 24150,
    IDC_SPIN_INCREMENT = 24178,
    IDC_SPIN_REL = 24149,
    IDC_SPIN_ABS = 24147,
    IDC_SPIN_PCT_AREA = 24155,
    IDC_SPIN_MIN_AREA = 24157,
    IDC_SPIN_NOISE = 24151,
  };
  // Sizes both m_pSourceLists and m_copies, so an index that is valid for one is valid for the
  // other.
  static constexpr int kMaxTraces = 8;
  static constexpr UINT kOwnerMessage = korvane::ui::WM_USER + 15;

  VXSegmentedPeakSetupDlg();
  ~VXSegmentedPeakSetupDlg() override;

  // Set before the dialog is shown.
  std::array<VXPeakTableList*, kMaxTraces> m_pSourceLists{};
  // Active() accepts this index only from 0 to m_traceCount - 1; with a value outside that range
  // there is no active list.
  int32_t m_activeTrace = 0;
  double m_traceStart = 0.0;
  double m_traceEnd = 0.0;
  std::string m_title;
  BOOL m_fixedTitle = FALSE;
  BOOL m_linkAllTraces = FALSE;
  BOOL m_lockRanges = FALSE;
  BOOL m_disableLinkOption = FALSE;
  BOOL m_disableApply = FALSE;
  BOOL m_disablePctPeakArea = FALSE;
  BOOL m_allowChargeState = TRUE;
  int32_t m_displayPrecision = 2;
  int32_t m_yCursorMode = -1;
  int32_t m_windowX = -1;
  int32_t m_windowY = -1;

  BOOL OnInitDialog() override;
  void OnOK() override;
  void OnCancel() override;
  void OnApplyNow();
  void DoDataExchange(korvane::ui::DataExchange* dx) override;

  void SwitchActiveTrace(int32_t trace);
  BOOL SetSegmentRange(double x1, double x2, int32_t precision);
  BOOL SetSegmentX1(double x, int32_t precision);
  BOOL SetSegmentX2(double x, int32_t precision);
  void SetNoiseThreshold(double v, int32_t precision);
  void SetAbsoluteThreshold(double v, int32_t precision);
  void SetRelativeThreshold(double v, int32_t precision);
  void UpdateDisplayPrecision(int32_t n);
  // Compares the recorded control id, not the control itself. The next two methods test the same
  // field against other ids, so at most one of the three is true at a time.
  BOOL IsNoiseThresholdActive() const { return m_lastFocus == IDC_NOISE; }
  BOOL IsAbsoluteThresholdActive() const { return m_lastFocus == IDC_ABS; }
  BOOL IsRelativeThresholdActive() const { return m_lastFocus == IDC_REL; }
  BOOL IsSegmentRangeSelectable() const;

  void OnNewRange();
  void OnDeleteRange();
  void OnSegFullRange();
  void OnCheckSameSettings();
  void OnAdditionalSettings();

  // Read access for owners and tests.
  int32_t GetTraceCount() const { return m_traceCount; }
  int32_t GetSelectedRange() const { return m_selected; }
  // There is no range check: trace must be from 0 to kMaxTraces - 1. The reference points into the
  // dialog object, so it must not outlive it, and later edits show through it.
  const VXPeakTableList& GetWorkingCopy(int32_t trace) const { return m_copies[trace]; }
  const vxdlg::SegmentValues& GetHeldValues() const { return m_seg; }
  const std::string& GetCaption() const { return m_caption; }
  // Runs the modal sub-dialogs; tests replace it to answer them.
  std::function<int(korvane::ui::DialogBase&)> m_runModal = [](korvane::ui::DialogBase& d) { return d.DoModal(); };

 private:
  // Returns a pointer into m_copies, or null when the index is out of range, so callers must test
  // it. With m_traceCount 3, trace 2 gives &m_copies[2], while 3 and -1 give null.
  VXPeakTableList* Active() {
    return m_activeTrace >= 0 && m_activeTrace < m_traceCount ? &m_copies[m_activeTrace] : nullptr;
  }
  void UpdateSegmentListDisplay(int32_t index);
  void SetToSegmentAndDisplaySettings(int32_t index);
  BOOL SaveCurrentSegmentSettings(BOOL validate);
  BOOL CheckAndSetNewRange(double a, double b);
  void LinkAllSettings(bool forceChanged);
  void WriteBack();
  void SendToOwner(WPARAM code);
  void OnListClick(int row);
  void OnListDoubleClick();
  void OnLeaveWidth();
  void OnLeaveIncrement();
  void OnLeaveValue(int id);
  void OnSpin(const korvane::ui::Notification& n);
  void UpdateCaption();

  vxdlg::SegmentValues m_seg;  // the selected range's values
  int m_massProcessing = 0;
  int m_centroidData = 0;
  int32_t m_selected = -1;
  // Starts as the list's id, so none of the three threshold tests is true until another id is
  // recorded.
  int m_lastFocus = IDC_LIST;
  BOOL m_initialLink = FALSE;
  // While this is 0, Active() returns null whatever m_activeTrace holds.
  int32_t m_traceCount = 0;
  std::array<VXPeakTableList, kMaxTraces> m_copies;
  std::string m_caption;
};
