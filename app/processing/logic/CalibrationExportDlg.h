// The calibration export dialog: a list of calibrations (two constants and a title each); the chosen one is
// written as "%.20lG %.20lG" to a ".cal" file picked in a save dialog.
#pragma once

#include "platform/ui/core/Dialog.h"

#include <functional>
#include <string>
#include <vector>

struct CalibrationRecord {
  static constexpr size_t kTitleChars = 512;
  double constants[2] = {0.0, 0.0};
  std::string title;  // at most kTitleChars characters are kept
};

class CCalibrationExportDlg : public korvane::ui::DialogBase {
 public:
  static constexpr UINT IDD = 213;
  static constexpr int IDC_EXPORT = 1;  // "Export ..." is the OK button
  enum { IDC_TITLE = 1189, IDC_LIST = 1190 };
  static constexpr const char* kNoSelection = "You must select a calibration to export.";
  static constexpr const char* kCreateFailed = "Failed to create new calibration file";

  // The save dialog the window shows; returns the chosen path, empty when abandoned.
  struct SaveRequest {
    std::string filter = "Calibration Files (*.cal)|*.cal||";
    std::string defaultExtension = "cal";
    std::string fileName = "*.cal";
    bool hideReadOnly = true;
    bool overwritePrompt = true;
  };
  using SaveDialog = std::function<std::string(const SaveRequest&)>;

  explicit CCalibrationExportDlg(std::vector<CalibrationRecord> records);

  BOOL OnInitDialog() override;
  // Export: without a chosen record a message; else the save dialog and the file. The dialog ends after a written
  // file and after a cancelled save dialog (nothing written); a failed write keeps it open (an existing file stays
  // intact).
  void OnOK() override;

  int current() const { return current_; }
  const std::vector<CalibrationRecord>& records() const { return records_; }
  SaveDialog m_saveDialog;

 private:
  void Choose(int index);
  std::vector<CalibrationRecord> records_;
  int current_ = -1;
};
