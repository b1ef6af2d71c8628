// How the program reaches its analysis documents and they reach it: the document's host over the application and
// its main frame, the document's dialogs over the processing prompts, the super-atom sets over the element table,
// and the views a document's frames show.
#pragma once

#include "app/document/DocDialogs.h"
#include "app/document/DocHost.h"
#include "app/processing/settings/ISuperatomSets.h"

#include <QElapsedTimer>

class CKorvaneDoc;

namespace korvane::shell {

class CKorvaneApp;

class AppDocHost : public DocHost {
 public:
  explicit AppDocHost(CKorvaneApp& app) : app_(app) {}

  int PeakDetectType() const override;
  int ApplyRegistryDeadTime() const override;
  int TDCDeadTime() const override;
  CProcHistoryOptions GetProcHistoryOptions() const override;
  void SetProcHistoryOptions(const CProcHistoryOptions& options) override;
  bool IsAutomationClient() const override;
  bool AutomatedProcessing() const override;
  bool QuietMode() const override;
  INQPeakDetect* PeakDetector() const override;
  INQParameterSet* PeakParameterSet() const override;
  CZTElementIO* ElementTable() const override;
  void AddToRecentFileList(const std::string& path) override;
  BOOL SetDefaultDataPath(const std::string& path) override;
  void SetCalibrationFolder(const std::string& folder) override;
  void RunFileCloseMacro() override;
  void RemoveFromDocuments(CKorvaneDoc* document) override;
  void RemoveFile(CFileInfo* file) override;
  CKorvaneDoc* ActiveDocument() const override;
  void NoActiveDocument() override;
  void TileChildWindows(int state) override;
  korvane::ui::View* ActiveView() const override;
  void SetStatusText(const std::string& text) override;
  void ProgressStart(const std::string& text) override;
  void ProgressStep() override;
  void ProgressEnd() override;
  bool ProgressContinue() override;
  void RecordMacroLine(const std::string& line) override;
  void BeginWaitCursor() override;
  void EndWaitCursor() override;
  DocOutputBar* OutputBar() const override;
  std::vector<std::string> RunFileDialog(const DocFileDialogRequest& request) override;
  bool SetClipboardText(const std::string& text) override;
  int SETFilePreference() const override;
  std::string FileOpenSETFile() const override;
  std::string DefaultSETPath() const override;
  bool UseOwnSettings() const override;
  void AddToRecentSettingFileList(const std::string& path) override;
  std::string ProgramFolder() const override;
  ISuperatomSets* SuperatomSets() override;
  std::optional<std::string> GetClipboardText() const override;
  bool ClipboardHasText() const override;
  std::string ElementFilePath() const override;
  const kpx::KPXToolsLoader* KPXTools() const override;
  bool SilentMode() const override;
  korvane::ui::TargetHandle MainWindowTarget() const override;
  void SetDeconvolutionDocument(korvane::ui::TargetHandle document) override;

 private:
  // The window gets its pending events at most this often while a long command runs.
  static constexpr qint64 kEventsEveryMs = 50;
  CKorvaneApp& app_;
  QElapsedTimer progressClock_;  // valid from ProgressStart to ProgressEnd
  bool stopped_ = false;         // the running macro's Stop ended the command in progress
  bool pumping_ = false;
};

class AppDocDialogs : public DocDialogs {
 public:
  explicit AppDocDialogs(CKorvaneApp& app) : app_(app) {}
  std::optional<int> SelectSpectrum(int count, int current) override;
  int AskProcessingHistory(const std::string& path, bool& dontShowAgain) override;
  std::optional<std::vector<std::string>> AskResultName(int mode, const std::string& caption,
                                                        const std::vector<std::string>& existing,
                                                        const std::string& proposed) override;
  std::optional<double> AskSignalToNoiseThreshold(double preset) override;
  std::optional<StorageSummaryTexts> AskStorageConvert(const std::string& fileName, const std::string& prompt,
                                                       const StorageSummaryTexts& texts) override;

 private:
  CKorvaneApp& app_;
};

class AppSuperatomSets : public ISuperatomSets {
 public:
  explicit AppSuperatomSets(CKorvaneApp& app) : app_(app) {}
  bool LoadSuperatomSet(int kind) override;
  CZTElementIO* ElementTable() override;

 private:
  CKorvaneApp& app_;
};

// Whether a newly opened document gets a chromatogram frame besides its spectrum frame: data files (not result
// files) of the storage types that carry chromatograms (3, 4, 7), while it has no chromatogram view.
bool NeedsChroFrame(const CKorvaneDoc& document);

}  // namespace korvane::shell
