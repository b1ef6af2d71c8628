// "Chromatogram Peak Detection Setup": the detection ranges of up to eight chromatogram traces, several ranges
// edited at once, reported to the owner view with WM_USER + 21 .. + 25.
#pragma once

#include "peakutil/VXPeakDetectSetting.h"
#include "platform/ui/core/Dialog.h"

#include <array>
#include <cstdint>
#include <functional>
#include <vector>

class VXPeakTableList;

// Keeps one TraceRecord per chromatogram trace and works on the one picked by m_activeTrace.
// Owners drive it through the public setters.
class CChroPkDetectSetupDlg : public korvane::ui::DialogBase {
 public:
  enum {
    IDD = 24015,
    IDC_LIST = 24229,
    IDC_FULL = 24230,
    IDC_NEW = 24231,
    IDC_DELETE = 24232,
    IDC_BPI = 24218,
    IDC_SPIN_BPI = 24225,
    IDC_AREA = 24219,
    IDC_SPIN_AREA = 24226,
    IDC_WIDTH = 24222,
    IDC_SPIN_WIDTH = 24227,
    IDC_BASELINE = 24220,
    IDC_VALLEY = 24221,
    IDC_LINK = 24223,
    IDC_APPLY = 12321,
  };
  // The messages; + 21, + 24 and + 25 carry a reference (valid during the call) instead of addresses.
  static constexpr UINT WM_SHOW_BPI = korvane::ui::WM_USER + 21;  // double&: % base-peak intensity
  static constexpr UINT WM_APPLIED = korvane::ui::WM_USER + 22;
  static constexpr UINT WM_CLOSE_ME = korvane::ui::WM_USER + 23;
  static constexpr UINT WM_LINK_TOGGLED = korvane::ui::WM_USER + 24;  // LinkRef&
  static constexpr UINT WM_SHOW_RANGE = korvane::ui::WM_USER + 25;    // RangeRef&
  // Both members are references, so whatever the receiver writes through them lands in the
  // sender's own variables.
  struct RangeRef {
    double& start;
    double& end;
  };
  struct LinkRef {
    double& pctBPI;
    BOOL& linkAllTraces;
  };
  enum ECtrls { PctBPI = 0, PctMaxArea = 1, FilterWidth = 2, IntegrationMethod = 3, All = 4 };
  // Sizes m_traces and bounds the check in Active(), so valid trace indexes are 0 to 7.
  static constexpr int kMaxTraces = 8;

  struct TraceRecord {
    // The bounds start at -1 rather than 0, because 0 can be a real start.
    double start = -1.0;
    double end = -1.0;
    std::vector<VXPeakDetectSetting> ranges;
    std::vector<int32_t> selection;
  };

  explicit CChroPkDetectSetupDlg(korvane::ui::TargetHandle owner);

  BOOL m_linkAllTraces = TRUE;

  BOOL Create(int32_t x, int32_t y);
  BOOL OnInitDialog() override;
  void OnOK() override;
  void OnCancel() override;
  void OnApply();
  void DoDataExchange(korvane::ui::DataExchange* dx) override;

  // Indexes outside 0..7 are refused (FALSE, nothing changed).
  BOOL SetDefaults(int trace, const VXPeakTableList& list, double start, double end);
  BOOL GetDetectSettngsPkTableList(int trace, VXPeakTableList& list) const;
  // Gives the raw index, which is -1 at first. GetTrace() does no range check, so test this value
  // before passing it on.
  int GetActiveTrace() const { return m_activeTrace; }
  BOOL SetActiveTrace(int trace);
  void SetLinkingAllTrace(BOOL link) { m_linkAllTraces = link; }
  BOOL GetLinkingAllTrace() const { return m_linkAllTraces; }
  void SetPrecision(int precision) { m_precision = precision; }
  double GetPctPeakIntensity() const { return m_pctBPI; }
  // Compares control IDs. The initial 0 matches none of them, so the answer is FALSE at first.
  BOOL IsBPIActive() const { return m_lastEdited == IDC_BPI; }
  BOOL SetBPI(double value, int precision);
  BOOL ForceActiveTraceChange(int trace);
  double GetActiveLBound();
  double GetActiveRBound();
  BOOL SetXRange(double x1, double x2, int unused);
  BOOL SetLBound(double x, int unused);
  BOOL SetRBound(double x, int unused);

  void OnNewRange();
  void OnFullRange();
  void OnDeleteRange();

  // For owners and tests.
  const TraceRecord& GetTrace(int trace) const { return m_traces[trace]; }
  BOOL IsModified() const { return m_modified; }
  int GetLastEdited() const { return m_lastEdited; }
  // Can be replaced to answer a dialog without showing it, for example by filling in its fields
  // and returning IDOK. Don't leave it empty, since calling an empty std::function throws.
  std::function<int(korvane::ui::DialogBase&)> m_runModal = [](korvane::ui::DialogBase& d) { return d.DoModal(); };

 private:
  // An index outside 0..7 yields record 0, so with the initial -1 a write through this reference
  // changes trace 0.
  TraceRecord& Active() { return m_traces[m_activeTrace >= 0 && m_activeTrace < kMaxTraces ? m_activeTrace : 0]; }
  void Init();
  void ReloadData();
  void EnableCtrls(bool on);
  // The state is read from the IDC_BPI box alone and no separate flag is kept, so code that
  // enables or disables the group must include that box.
  bool Disabled() { return !controls().isEnabled(IDC_BPI); }
  void RedrawItem(int row);
  BOOL SetModified(BOOL modified);
  void GetActiveRange(double& start, double& end);
  int GetActiveIdx();
  void PkListSelectionChanged();
  void UploadSegmentSettings(int index);
  void UpdateSegListCtrl(int what);
  BOOL UpdateResult();
  // index is taken by reference and may differ afterwards, so use the value it holds after the
  // call.
  BOOL ValidateAndSetRange(int& index, double a, double b);
  void UpdateTitle();
  void SendBPI(double value);
  void SendRange(double start, double end);
  void SendActive();
  void OnEditChanged(int id);
  void OnSpin(const korvane::ui::Notification& n);
  void OnListDoubleClick();
  BOOL SetBounds(bool lower, double x);

  double m_pctMaxPeakArea = 0.25;
  double m_pctBPI = 20.0;
  int m_filterWidth = 3;
  int m_integrationMethod = 0;
  double m_traceStart = -1.0;
  double m_traceEnd = -1.0;
  BOOL m_modified = FALSE;
  // Holds a control ID such as IDC_BPI, not an ECtrls value.
  int m_lastEdited = 0;
  int m_precision = 2;
  int m_activeTrace = -1;
  int32_t m_x = -1;
  int32_t m_y = -1;
  BOOL m_keyNavigation = FALSE;
  // Set while the dialog itself fills or selects rows of the list, whose changes it does not take as the user's.
  int m_selectingRows = 0;
  // The records live inside the dialog, so references to them last as long as it does. References
  // to elements of their vectors can dangle once a vector grows.
  std::array<TraceRecord, kMaxTraces> m_traces;
};
