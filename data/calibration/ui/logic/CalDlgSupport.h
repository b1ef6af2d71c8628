// What the calibration dialogs share: their window messages, the runner and file-dialog hooks through which the
// widgets (or tests) show the reference editor and file dialogs, the reference-list row texts and the missing
// reference-file lookup in the program's folder.
#pragma once

#include "data/calibration/CRefMassFile.h"
#include "platform/ui/core/Controls.h"
#include "platform/ui/core/Messages.h"

#include <functional>
#include <memory>
#include <string>

class CRefMassDlg;
class VXAnalysisCalEngine;

namespace vxcaldlg {

// Messages to the spectrum view (and, 2223-2228, among the PSD sheet's parts).
inline constexpr UINT WM_MANUAL_CALIB = 2211;
inline constexpr UINT WM_AUTO_CALIB = 2212;
inline constexpr UINT WM_PSD_SHEET_CLOSED = 2221;
inline constexpr UINT WM_PSD_ACTION = 2222;
inline constexpr UINT WM_PSD_CALIB_ROWS = 2223;
inline constexpr UINT WM_PSD_CALIB_LISTED = 2224;
inline constexpr UINT WM_PSD_SEG_INIT = 2225;
inline constexpr UINT WM_PSD_CALIB_INIT = 2226;
inline constexpr UINT WM_PSD_SEG_ROWS = 2227;
inline constexpr UINT WM_PSD_SEG_LISTED = 2228;
inline constexpr UINT WM_PSD_STITCH = 2229;
inline constexpr UINT WM_PSD_SEGMENT_PICKED = 2230;

// The slot a view fills with a new copy of the active trace's engine (2211/0, 2222/1); the dialog owns it after.
using EngineSlot = std::unique_ptr<VXAnalysisCalEngine>;

// Shows the reference editor modally and returns its end code; the default runs its DoModal.
using RefMassRunner = std::function<int(CRefMassDlg&)>;
int RunRefMassEditor(const RefMassRunner& runner, CRefMassDlg& editor);

struct FileRequest {
  bool open = true;
  std::string filter;
  std::string defaultExtension;
  std::string folder;
  std::string title;
  bool mustExist = true;
  bool overwritePrompt = false;
  bool createPrompt = false;
};
// Returns the chosen path, empty when cancelled. Without one set, every file dialog is cancelled.
using FileDialog = std::function<std::string(const FileRequest&)>;
std::string RunFileDialog(const FileDialog& dialog, const FileRequest& request);

// The folder of the running program, ending in '/'.
std::string ProgramFolder();
// The last path component (after the last '/' or '\').
std::string BareName(const std::string& path);
// The folder part of a path up to and including its last separator (empty without one).
std::string FolderOf(const std::string& path);

// The missing-file check of the calibration dialogs: when `name` names no file, the box text built for it and the
// replacement name (the bare name in `programFolder` when a file stands there, else empty). Returns false (nothing
// to show) when the file exists.
bool CheckRefFileExists(const std::string& name, const std::string& programFolder, std::string& message,
                        std::string& replacement);

// The five texts of a reference row: mass "%lf", type, name, charge "%d", composition. The type reads "Resolved"
// only for 'r' when `resolvedOnlyR` (else "Average"), otherwise "Average" only for 'a' (else "Resolved").
void RefRowTexts(const CRefMassInfo& ref, bool resolvedOnlyR, std::string out[5]);
// Inserts the five reference-list columns.
void InsertRefColumns(korvane::ui::Controls& controls, int listId);

// Registers every calibration dialog text in the program's string table. False when an id holds another text.
bool RegisterCalibrationDialogStrings();

}  // namespace vxcaldlg
