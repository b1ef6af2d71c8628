// The dialogs that choose spectra or traces: spectrum combination, trace display, dual-trace arithmetic and the
// peak-list filter.
#pragma once

#include "app/processing/logic/ProcessingDialogPresenter.h"

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

// A spectrum-number range, 0-based and inclusive.
struct SpectrumRange {
  int32_t start = -1;
  int32_t end = -1;
  bool operator==(const SpectrumRange&) const = default;
};

// One list item of Add and Subtract Spectra ("n", "a:b" or ":b", numbers from 1 to `count`). On success `range`
// holds the 0-based pair; on failure `message` is the text to show.
struct SpectrumRangeParse {
  bool ok = false;
  SpectrumRange range;
  std::string message;
};
SpectrumRangeParse ParseSpectrumRange(std::string_view text, int count);

// What the range lists keep of a typed or pasted text: digits and ':' only.
std::string FilterRangeText(std::string_view text);
// Whether a typed character reaches the dialog: digits, ':', backspace and Enter.
bool AcceptsRangeChar(char c);

// Add and Subtract Spectra: ranges to sum and to subtract, averaged or accumulated.
class CAddSubtractSpectraDlg : public ProcessingDialogPresenter {
 public:
  static constexpr UINT IDD = 161;
  static constexpr UINT kMessage = korvane::ui::WM_USER + 0x3C;
  enum { IDC_ADD_LIST = 1114, IDC_SUBTRACT_LIST = 1107, IDC_AVERAGE = 1120, IDC_ACCUMULATE = 1121 };

  CAddSubtractSpectraDlg();
  BOOL OnInitDialog() override;
  void DoDataExchange(korvane::ui::DataExchange* dx) override;

  // A range picked in a chromatogram, as text, into the list that had the focus last.
  void AppendRange(std::string_view text);
  int focusedList() const { return focusedList_; }

  // The number of spectra of the active kind; the view supplies it.
  std::function<int()> m_spectrumCount = [] { return 0; };
  int m_mode = -1;  // 0 average, 1 accumulate
  // Filled by OK: every non-empty item in list order.
  std::vector<SpectrumRange> m_add;
  std::vector<SpectrumRange> m_subtract;

 protected:
  bool Validate() override;

 private:
  bool ReadList(int listId, int count, std::vector<SpectrumRange>& out);
  int focusedList_ = IDC_ADD_LIST;
};

// Display Trace (modal): which of the eight traces are visible and whether a new trace replaces the active one.
class CDisplayTraceDlg : public korvane::ui::DialogBase {
 public:
  static constexpr UINT IDD = 163;
  enum { IDC_REPLACE = 1122, IDC_ADD = 1123 };
  static constexpr int kTraceIds[8] = {1025, 1029, 1033, 1034, 1292, 1293, 1294, 1295};

  CDisplayTraceDlg() : DialogBase(IDD) {}
  BOOL OnInitDialog() override;
  void DoDataExchange(korvane::ui::DataExchange* dx) override;
  void OnOK() override;

  int m_replaceMode = -1;  // 0 replace the active trace, 1 add a new trace
  int m_visible[8] = {};
  std::string m_titles[8];
};

// Dual Spectral Trace Arithmetic (modal): an operation between two spectrum traces with a mass tolerance.
class CDualTraceArithmeticDlg : public korvane::ui::DialogBase {
 public:
  static constexpr UINT IDD = 250;
  enum {
    IDC_DALTON = 1147,
    IDC_PPM = 1148,
    IDC_DALTON_EDIT = 1176,
    IDC_PPM_EDIT = 1178,
    IDC_OPERATION = 1311,
    IDC_ADD_NEW = 1319,
    IDC_REPLACE_ACTIVE = 1320,
  };
  static constexpr const char* kOperations[5] = {"Add", "Subtract", "And", "Or", "Not"};

  // `newFeatures`: the application's NewFeaturesEnabled value; non-zero offers all five operations.
  explicit CDualTraceArithmeticDlg(int newFeatures = 0);
  BOOL OnInitDialog() override;
  void DoDataExchange(korvane::ui::DataExchange* dx) override;
  void OnOK() override;

  double m_tolerancePpm = 0.0;
  double m_toleranceDa = 0.0;
  int m_massWeight = 0;
  int m_ignoreMs2 = 0;
  int m_normalize = 0;
  int m_toleranceType = -1;  // 0 Dalton, 1 PPM
  std::string m_operation;
  int m_placement = -1;  // 0 add a new trace, 1 replace the active trace
  int m_firstTrace = -1;

 private:
  int operationCount_;
};

// Mass Peak List Filter: which peaks the peak list shows. Apply (12321) reports without closing.
class CPeakListFilterDlg : public ProcessingDialogPresenter {
 public:
  static constexpr UINT IDD = 217;
  static constexpr UINT kMessage = korvane::ui::WM_USER + 0x40;
  enum {
    IDC_ENABLE = 1024,
    IDC_PERCENT = 1030,
    IDC_CHARGE = 1032,
    IDC_PERCENT_SPIN = 1050,
    IDC_CHARGE_SPIN = 1053,
    IDC_INTENSITY_CHECK = 1199,
    IDC_MONOISOTOPIC = 1200,
    IDC_CHARGE_CHECK = 1201,
    IDC_APPLY = 12321,
  };

  CPeakListFilterDlg();
  BOOL OnInitDialog() override;
  void DoDataExchange(korvane::ui::DataExchange* dx) override;

  int m_enable = 0;
  int m_chargeFlag = 0;
  int m_monoisotopic = 0;
  int m_intensityFlag = 0;
  double m_percent = 0.0;
  int m_charge = 0;

 private:
  void ApplyEnabling();
  void OnSpin(const korvane::ui::Notification& n);
};
