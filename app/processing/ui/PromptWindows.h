// The windows of the processing prompts; each attaches to its dialog and only moves values.
#pragma once

#include "app/processing/logic/CalibrationExportDlg.h"
#include "app/processing/logic/ProcHistoryDialogs.h"
#include "app/processing/logic/SpectrumPrompts.h"
#include "platform/ui/DialogWindow.h"

class QListWidget;

class CProcHistoryOptionsWnd : public korvane::ui::DialogWindow {
 public:
  explicit CProcHistoryOptionsWnd(CProcHistoryOptionsDlg& dialog, QWidget* parent = nullptr);
};

class CProcessingHistoryWnd : public korvane::ui::DialogWindow {
 public:
  explicit CProcessingHistoryWnd(CProcessingHistoryDlg& dialog, QWidget* parent = nullptr);
};

class CRemoveHistoryWnd : public korvane::ui::DialogWindow {
 public:
  explicit CRemoveHistoryWnd(CRemoveHistoryDlg& dialog, QWidget* parent = nullptr);
  void setVisible(bool visible) override;

 private:
  // Sizes the filled list to its titles before the window is shown.
  void FitListToTitles();
  CRemoveHistoryDlg& dialog_;
  QListWidget* list_;
};

class CSelectSpectrumWnd : public korvane::ui::DialogWindow {
 public:
  explicit CSelectSpectrumWnd(CSelectSpectrumDlg& dialog, QWidget* parent = nullptr);
};

class CSignalToNoiseThresholdWnd : public korvane::ui::DialogWindow {
 public:
  explicit CSignalToNoiseThresholdWnd(CSignalToNoiseThresholdDlg& dialog, QWidget* parent = nullptr);
};

// Its save dialog is the program's file dialog.
class CCalibrationExportWnd : public korvane::ui::DialogWindow {
 public:
  explicit CCalibrationExportWnd(CCalibrationExportDlg& dialog, QWidget* parent = nullptr);
};
