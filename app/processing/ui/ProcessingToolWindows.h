// The windows of the processing tools the views open: each attaches to its presenter and only moves values; the
// presenter follows the focus its window reports for graph picks.
#pragma once

#include "app/processing/logic/ChroProcessingDlgs.h"
#include "app/processing/logic/PeakLabelDlgs.h"
#include "app/processing/logic/SignalProcessingDlgs.h"
#include "app/processing/logic/SpectrumSelectionDlgs.h"
#include "app/processing/ui/ProcessingDialog.h"


class QListWidget;

class CExtractedRangesWnd : public ProcessingDialog {
 public:
  explicit CExtractedRangesWnd(CExtractedRangesDlg& dialog, QWidget* parent = nullptr);
};

class CChroEventFilterWnd : public ProcessingDialog {
 public:
  explicit CChroEventFilterWnd(CChroEventFilterDlg& dialog, QWidget* parent = nullptr);
};

class CUVTraceOffsetWnd : public ProcessingDialog {
 public:
  explicit CUVTraceOffsetWnd(CUVTraceOffsetDlg& dialog, QWidget* parent = nullptr);
};

class CBaselineOffsetWnd : public ProcessingDialog {
 public:
  explicit CBaselineOffsetWnd(CBaselineOffsetDlg& dialog, QWidget* parent = nullptr);
};

class CSmoothingWnd : public ProcessingDialog {
 public:
  explicit CSmoothingWnd(CSmoothingDlg& dialog, QWidget* parent = nullptr);
};

class CNoiseFilterWnd : public ProcessingDialog {
 public:
  explicit CNoiseFilterWnd(CNoiseFilterDlg& dialog, QWidget* parent = nullptr);
};

class CAdvBaselineWnd : public ProcessingDialog {
 public:
  explicit CAdvBaselineWnd(CAdvBaselineDlg& dialog, QWidget* parent = nullptr);
};

class CTruncateSpectrumWnd : public ProcessingDialog {
 public:
  explicit CTruncateSpectrumWnd(CTruncateSpectrumDlg& dialog, QWidget* parent = nullptr);
};

// Two editable lists: rows edited in place, a trailing empty row takes a new entry, Delete removes the selected
// row; only digits and ':' can be typed or pasted.
class CAddSubtractSpectraWnd : public ProcessingDialog {
 public:
  explicit CAddSubtractSpectraWnd(CAddSubtractSpectraDlg& dialog, QWidget* parent = nullptr);
  ~CAddSubtractSpectraWnd() override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void KeepTrailingEmptyRow(QListWidget* list);
};

class CPeakListFilterWnd : public ProcessingDialog {
 public:
  explicit CPeakListFilterWnd(CPeakListFilterDlg& dialog, QWidget* parent = nullptr);
};

class CChroPeakLabelWnd : public ProcessingDialog {
 public:
  explicit CChroPeakLabelWnd(CChroPeakLabelDlg& dialog, QWidget* parent = nullptr);
};

class CSpecPeakLabelWnd : public ProcessingDialog {
 public:
  explicit CSpecPeakLabelWnd(CSpecPeakLabelDlg& dialog, QWidget* parent = nullptr);
};

class CDisplayTraceWnd : public korvane::ui::DialogWindow {
 public:
  explicit CDisplayTraceWnd(CDisplayTraceDlg& dialog, QWidget* parent = nullptr);
};

class CDualTraceArithmeticWnd : public korvane::ui::DialogWindow {
 public:
  explicit CDualTraceArithmeticWnd(CDualTraceArithmeticDlg& dialog, QWidget* parent = nullptr);
};
