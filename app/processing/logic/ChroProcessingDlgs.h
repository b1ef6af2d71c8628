// The chromatogram view's extraction, event-filter and UV-offset dialogs.
#pragma once

#include "app/processing/logic/ProcessingDialogPresenter.h"
#include "app/processing/settings/CExMassSettings.h"

#include <cstdint>

// Extracted Ion and Extracted Absorbance Chromatogram: five ranges kept in the document's holder, written into it
// only when OK passes. The twins differ only in their record.
class CExtractedRangesDlg : public ProcessingDialogPresenter {
 public:
  struct Variant {
    UINT templateId;
    UINT messageId;
    int typeListId;
    int typeCount;  // 3 with "Neutral Loss", 2 without
    const char* firstTitle[3];
    const char* secondTitle[3];
    float step;
    const char* rangeMessage;
  };
  static const Variant kIon;
  static const Variant kAbsorbance;

  enum {
    IDC_FIRST_TITLE = 1072,
    IDC_SECOND_TITLE = 1073,
    IDC_ACCUMULATIVE = 1075,
    IDC_INDIVIDUAL = 1078,
  };
  static constexpr int kFirstColumn[CExMassSettings::kRows] = {1070, 1076, 1080, 1082, 1085};
  static constexpr int kSecondColumn[CExMassSettings::kRows] = {1071, 1079, 1081, 1083, 1087};
  static constexpr const char* kTypeItems[3] = {"Center Window", "Range", "Neutral Loss"};

  CExtractedRangesDlg(const Variant& variant, CExMassSettings* settings);
  const Variant& variant() const { return variant_; }

  BOOL OnInitDialog() override;
  void DoDataExchange(korvane::ui::DataExchange* dx) override;

  // A pick or drag in the chromatogram: fills the current row by the range type ("%.5lf"), then makes the next row
  // current (row 5 wraps to row 1).
  void SetRangeFromGraph(double point, double start, double end);
  // 0-based row whose first-column edit last had the focus.
  int currentRow() const { return row_; }

  CExMassSettings* m_pSettings;
  int m_extractionMode = 0;
  int m_rangeType = 0;
  float m_from[CExMassSettings::kRows] = {};
  float m_to[CExMassSettings::kRows] = {};

 protected:
  bool Validate() override;

 private:
  void OnTypeChange();
  void SetTitles();
  void FocusRow(int row);

  const Variant& variant_;
  int row_ = 0;
};

class CExtractedIonDlg : public CExtractedRangesDlg {
 public:
  static constexpr UINT IDD = 179;
  explicit CExtractedIonDlg(CExMassSettings* settings) : CExtractedRangesDlg(kIon, settings) {}
};

class CExtractedAbsorbanceDlg : public CExtractedRangesDlg {
 public:
  static constexpr UINT IDD = 253;
  explicit CExtractedAbsorbanceDlg(CExMassSettings* settings) : CExtractedRangesDlg(kAbsorbance, settings) {}
};

// Chro Event Filter Selection: which event tags, polarity and injection a chromatogram is filtered by.
class CChroEventFilterDlg : public ProcessingDialogPresenter {
 public:
  static constexpr UINT IDD = 206;
  static constexpr UINT kMessage = korvane::ui::WM_USER + 0x37;
  enum { IDC_NEGATIVE = 1143, IDC_IN_SOURCE_CID = 1145, IDC_INJECTION = 1235, IDC_INJECTION_SPIN = 1237 };
  static constexpr int kTagIds[8] = {1124, 1126, 1128, 1130, 1134, 1136, 1140, 1142};
  static constexpr uint32_t kNegativeBit = 0x1, kInSourceCidBit = 0x2, kFirstTagBit = 0x01000000;

  CChroEventFilterDlg();
  BOOL OnInitDialog() override;
  void DoDataExchange(korvane::ui::DataExchange* dx) override;

  int m_injection = 0;
  int m_negative = 0;
  int m_inSourceCid = 0;
  int m_tags[8] = {};
  uint32_t m_filter = 0;         // in: the trace's filter; out: rebuilt on OK
  uint32_t m_availableMask = 0;  // the bits the trace's data can be filtered by
  int m_injectionCount = 0;

 protected:
  bool Validate() override;

 private:
  void OnSpin(const korvane::ui::Notification& n);
};

// UV Trace Offset: the time of a UV peak and the time it is aligned to, filled in turn by graph picks.
class CUVTraceOffsetDlg : public ProcessingDialogPresenter {
 public:
  static constexpr UINT IDD = 211;
  static constexpr UINT kMessage = korvane::ui::WM_USER + 0x3E;
  enum { IDC_PEAK_TIME = 1162, IDC_ALIGN_TIME = 1164, IDC_RESET = 1166 };

  CUVTraceOffsetDlg();
  BOOL OnInitDialog() override;
  void DoDataExchange(korvane::ui::DataExchange* dx) override;

  // Moves the focus to the edit the next pick fills.
  void FocusNextEdit();
  // A time picked in the graph ("%.3lf") into the edit after the last-focused one, then FocusNextEdit.
  void SetPickedTime(double minutes);

  double m_peakTime = 0.0;
  double m_alignTime = 0.0;
  int m_lastFocusPeak = 1;  // 1: edit 1162 had the focus last, 0: edit 1164
};
