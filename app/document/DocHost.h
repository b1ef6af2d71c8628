// What the document needs of the application and its main frame. The shell implements it, so the document depends
// on no window code; tests use the recording fake in app/document/testing.
#pragma once

#include "platform/core/WinTypes.h"
#include "platform/ui/core/Messages.h"

#include <optional>
#include <string>
#include <vector>

class CFileInfo;
class ISuperatomSets;
class CKorvaneDoc;
class DocChemistry;
class CProcHistoryOptions;
class CZTElementIO;
struct INQParameterSet;
struct INQPeakDetect;

namespace korvane::ui {
class View;
}
namespace kpx {
class KPXToolsLoader;
}

// The main frame's output bar: its panes and its list panes of peaks.
class DocOutputBar {
 public:
  virtual ~DocOutputBar() = default;
  virtual void SetSampleInfoText(const std::string& text) = 0;
  virtual void SetInstrumentSettingText(const std::string& text) = 0;
  // Rebuilds the peak-list pane's columns; `flag` chooses centroid mass (spectra) or time (chromatograms).
  virtual void SetPeakListColumns(BOOL spectrum, BOOL flag) = 0;
  virtual void ClearPeakList(BOOL spectrum) = 0;
  virtual void UpdateActivePaneTitles() = 0;
  virtual void SetPeakListItemCount(BOOL spectrum, int count) = 0;
  virtual void AddSpecPeak(double apexX, double apexY, double centroid, double area, int charge, double leftX,
                           double rightX, double relativeIntensity, double signalToNoise, double quality,
                           double resolution, double clusterArea) = 0;
  virtual void AddChroPeak(double apexX, double apexY, double area, double leftX, double rightX) = 0;
  // Pane 1 chromatogram peaks, 2 spectrum peaks; column -1 keeps the current sort column.
  virtual void SortPane(int pane, int column) = 0;
  // 0 Result, 5 Elemental Analysis, 6 Elemental Target.
  virtual void ActivateTab(int pane) = 0;
  virtual void ClearActivePane() = 0;
  virtual void WriteToActivePane(const std::string& line) = 0;
  virtual void ShowOutputBar(BOOL show, BOOL force) = 0;
  // Tab `tab` (1 chromatogram peaks, 2 spectrum peaks, ...) is the one showing.
  virtual BOOL IsTabActive(int tab) const { return FALSE; }
};

// A file dialog in the program's terms (the fields of the desktop layer's file dialog request).
struct DocFileDialogRequest {
  bool open = true;              // Open, else Save As
  std::string filter;            // "Result Spectrum Files (*.rs*)|*.rs*||"
  std::string defaultExtension;  // without the dot
  std::string fileName;          // initial name
  std::string folder;            // start folder; empty: the dialog's own choice
  std::string title;
  bool mustExist = true;        // open: the file must exist
  bool overwritePrompt = true;  // save: ask before replacing
  bool multiple = false;        // open: several files
};

class DocHost {
 public:
  virtual ~DocHost() = default;

  // Start-up settings of the application ("MainFrame" section).
  virtual int PeakDetectType() const = 0;
  virtual int ApplyRegistryDeadTime() const = 0;
  virtual int TDCDeadTime() const = 0;

  // The application's processing-history options: a copy out, a copy in.
  virtual CProcHistoryOptions GetProcHistoryOptions() const = 0;
  virtual void SetProcHistoryOptions(const CProcHistoryOptions& options) = 0;

  // An outside automation client holds the application.
  virtual bool IsAutomationClient() const = 0;
  // While on, the views ignore update hints.
  virtual bool AutomatedProcessing() const = 0;
  // Running without display under automation.
  virtual bool QuietMode() const = 0;

  // The application's element table; null when it has none.
  virtual CZTElementIO* ElementTable() const { return nullptr; }

  // The shared detector and parameter set; either may be null.
  virtual INQPeakDetect* PeakDetector() const = 0;
  virtual INQParameterSet* PeakParameterSet() const = 0;

  virtual void AddToRecentFileList(const std::string& path) = 0;
  // Remembers the folder of `path` as the default data folder; the process's working folder is not changed.
  virtual BOOL SetDefaultDataPath(const std::string& path) = 0;
  // Remembers `folder` as the one calibration files are imported from; the data folder stays as it is.
  virtual void SetCalibrationFolder(const std::string& folder) = 0;
  virtual void RunFileCloseMacro() = 0;
  // The automation Documents collection drops the object that wraps the document.
  virtual void RemoveFromDocuments(CKorvaneDoc* document) = 0;
  // The workspace file tree removes the closing file.
  virtual void RemoveFile(CFileInfo* file) = 0;
  // The main frame's active document (null when none).
  virtual CKorvaneDoc* ActiveDocument() const = 0;
  // Tells the main frame that no document is active (it clears the output panes).
  virtual void NoActiveDocument() = 0;
  virtual void TileChildWindows(int state) = 0;
  // The active view of the main frame's active child frame, or null.
  virtual korvane::ui::View* ActiveView() const = 0;

  virtual void SetStatusText(const std::string& text) = 0;
  virtual void ProgressStart(const std::string& text) = 0;
  virtual void ProgressStep() = 0;
  virtual void ProgressEnd() = 0;
  // Asked by a long loop between its steps (as often as every item): the host may let the window paint, and the
  // answer is false once the user has asked the running macro that called the command to stop; the loop then ends
  // leaving the document as it was.
  virtual bool ProgressContinue() { return true; }

  // Appends a line to the macro being recorded; nothing when no recording runs.
  virtual void RecordMacroLine(const std::string& line) = 0;

  virtual void BeginWaitCursor() = 0;
  virtual void EndWaitCursor() = 0;

  // Null when the main frame has no output bar.
  virtual DocOutputBar* OutputBar() const = 0;

  // The chosen paths; none when cancelled (or without a desktop).
  virtual std::vector<std::string> RunFileDialog(const DocFileDialogRequest& request) { return {}; }
  // Puts cp1252 text with LF line ends on the clipboard; false when it could not.
  virtual bool SetClipboardText(const std::string& text) { return false; }
  // A save-file dialog with an overwrite prompt through RunFileDialog: the chosen path, or empty on Cancel.
  // `filter` is in the "Name (*.ext)|*.ext||" form.
  std::string PromptSaveFile(const std::string& title, const std::string& defaultExtension,
                             const std::string& defaultName, const std::string& folder, const std::string& filter) {
    DocFileDialogRequest request;
    request.open = false;
    request.title = title;
    request.defaultExtension = defaultExtension;
    request.fileName = defaultName;
    request.folder = folder;
    request.filter = filter;
    request.overwritePrompt = true;
    const std::vector<std::string> chosen = RunFileDialog(request);
    return chosen.empty() ? std::string() : chosen.front();
  }

  // ---- settings files ----
  // File Open's choice of settings ("MainFrame" SETFilePreference): 0 the data file's, 1 the instrument's default
  // file, 2 the file FileOpenSETFile names.
  virtual int SETFilePreference() const { return 0; }
  virtual std::string FileOpenSETFile() const { return std::string(); }
  // The folder the settings dialogs open in.
  virtual std::string DefaultSETPath() const { return std::string(); }
  // On while files open outside File Open: every such file uses its own settings.
  virtual bool UseOwnSettings() const { return true; }
  // Puts the file at the front of the recent settings files; its folder becomes DefaultSETPath.
  virtual void AddToRecentSettingFileList(const std::string& path) {}
  // The folder of the running program, where the "Settings" folder is.
  virtual std::string ProgramFolder() const { return std::string(); }

  // ---- clipboard text ----
  // The clipboard's text (cp1252, LF line ends, up to its first NUL); none when it holds no text.
  virtual std::optional<std::string> GetClipboardText() const { return std::nullopt; }
  virtual bool ClipboardHasText() const { return false; }

  // ---- what the worker commands and the toolkit commands need ----
  // The element file the application read its table from ("ZTElements.ini" in the program folder).
  virtual std::string ElementFilePath() const { return std::string(); }
  // The application's super-atom sets over its element table (UI thread only); null when there is none.
  virtual ISuperatomSets* SuperatomSets() { return nullptr; }
  // The one binding to the KPX_TOOLS library; null when the application has none.
  virtual const kpx::KPXToolsLoader* KPXTools() const { return nullptr; }
  // An automation call runs: boxes are answered unseen and no live deconvolution curve is made.
  virtual bool SilentMode() const { return false; }
  // Where the workers' status messages go: the main window.
  virtual korvane::ui::TargetHandle MainWindowTarget() const { return {}; }
  // The main frame's document whose deconvolution runs (a null handle forgets it).
  virtual void SetDeconvolutionDocument(korvane::ui::TargetHandle document) {}
  // The toolkit chemistry the composition, isotope and target commands call.
  virtual DocChemistry& Chemistry();
};

// The wait cursor for one scope.
class DocWaitCursor {
 public:
  explicit DocWaitCursor(DocHost& host) : host_(host) { host_.BeginWaitCursor(); }
  ~DocWaitCursor() { host_.EndWaitCursor(); }
  DocWaitCursor(const DocWaitCursor&) = delete;
  DocWaitCursor& operator=(const DocWaitCursor&) = delete;

 private:
  DocHost& host_;
};
