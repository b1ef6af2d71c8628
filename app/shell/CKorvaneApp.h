// The application object: one running copy, start-up in order, the three document templates, the settings of the
// "MainFrame" profile section, the element table, the deconvolution library and the two signal-processing objects,
// and shut-down in order.
#pragma once

#include "app/shell/logic/AppSettings.h"
#include "app/shell/logic/CKorvaneTemplate.h"
#include "app/shell/logic/CommandLine.h"
#include "platform/com/ComPtr.h"
#include "platform/ui/Application.h"
#include "platform/ui/core/RecentFiles.h"

#include <functional>
#include <memory>
#include <string>

class CZTElementIO;
class DocDialogs;
class DocHost;
class ISuperatomSets;
class QWidget;
struct INQParameterSet;
struct INQPeakDetect;

namespace kpx {
class KPXToolsLoader;
}

namespace korvane::shell {

class CMainFrame;
class CDataFrame;
class AppAutomationHost;
class MacroHost;

// What InitInstance decided: run the loop, or end with an exit code.
struct StartResult {
  bool run = false;
  int exitCode = 0;
};

class CKorvaneApp : public korvane::ui::Application {
 public:
  CKorvaneApp(int& argc, char** argv);
  ~CKorvaneApp() override;
  static CKorvaneApp* Get();

  // Start-up in order; `program` is the running program's path (its folder holds ZTElements.ini and the help).
  StartResult InitInstance(int argc, const char* const* argv);
  int ExitInstance() override;

  // Opens a file by its canonical path; restores a minimised main window and re-tiles the frames.
  korvane::ui::Document* OpenDocumentFile(const std::string& path) override;
  // Opens with the chosen settings source (use-file-settings FALSE) or the file's own.
  korvane::ui::Document* OpenDataFile(const std::string& path, bool useFileSettings);

  CMainFrame* mainFrame() const { return frame_.get(); }
  AppSettings& settings() { return settings_; }
  const AppSettings& settings() const { return settings_; }

  void SetSettingsSource(int n) { settings_.m_nSettingsSource = NormalizeSettingsSource(n); }
  void AddToRecentSettingFileList(const std::string& path);
  korvane::ui::RecentFileList* settingFileList() const { return settingFiles_.get(); }
  // Remembers the folder of `path` as the default data folder when it exists; the current folder never changes.
  BOOL SetDefaultDataPath(const std::string& path);
  // The running program's folder with a trailing "/".
  const std::string& GetAppDirectory() const { return appDirectory_; }
  const std::string& GetHelpFilePath() const { return helpFile_; }

  // Loads superatom set n (1 amino acids, 2 DNA, 3 RNA, 4 carbohydrate) into the element table.
  BOOL LoadSuperatomSet(int n);
  int superatomSet() const { return m_nSuperatomSet; }
  CZTElementIO* elementTable() const { return m_pElementTable.get(); }
  // The element file the table and the superatom sets are read from: "ZTElements.ini" beside the program.
  std::string elementFilePath() const { return appDirectory_ + "ZTElements.ini"; }
  bool kpxToolsLoaded() const;
  // The binding to the deconvolution library made at start-up; null before it.
  const kpx::KPXToolsLoader* kpxTools() const { return m_hKpxTools.get(); }
  BOOL CreateSPLObjects();
  INQPeakDetect* peakDetector() const { return m_pPeakDetect.Get(); }
  INQParameterSet* peakParameters() const { return m_pPeakParams.Get(); }

  // While set, boxes are answered without being shown.
  void SetInAutomationCall(bool on);
  bool InAutomationCall() const { return m_bInAutomationCall; }
  bool m_bStartedAsServer = FALSE;
  bool m_bAutomatedProcessing = false;
  bool m_bUseFileSettings = true;

  CKorvaneTemplate* dataTemplate() const { return m_pDataTemplate; }
  CKorvaneTemplate* chroTemplate() const { return m_pChroTemplate; }

  // How documents and their views are made (the document module and the views plug in here).
  using DocumentMaker = std::function<std::unique_ptr<korvane::ui::Document>()>;
  // A view for a template's frame: the view and its widget (the same object for the plot views).
  struct ViewParts {
    korvane::ui::View* view = nullptr;
    QWidget* widget = nullptr;
  };
  using ViewMaker = std::function<ViewParts(UINT templateId, korvane::ui::Document& document)>;
  void setDocumentMaker(DocumentMaker maker) { makeDocument_ = std::move(maker); }
  void setViewMaker(ViewMaker maker) { makeView_ = std::move(maker); }
  // Whether a newly opened document also gets a chromatogram frame.
  void setNeedsChroFrame(std::function<bool(korvane::ui::Document&)> rule) { needsChroFrame_ = std::move(rule); }
  // Makes a frame of `templateId` for the document, shown and updated at once; false when it cannot.
  bool CreateFrame(UINT templateId, korvane::ui::Document& document);
  // The same frame before its document opens: the view is the document's, the frame not yet shown.
  CDataFrame* MakeFrame(UINT templateId, korvane::ui::Document& document);

  // What the analysis documents reach the program through.
  DocHost& docHost() const { return *docHost_; }
  // The macro commands, project and host.
  MacroHost& macros() const { return *macros_; }
  DocDialogs& docDialogs() const { return *docDialogs_; }
  ISuperatomSets& superatomSets() const { return *superatoms_; }

  // The single-instance key: one running copy per user and registry store.
  static std::string InstanceKey();

 private:
  // Documents are analysis documents; their frames show the spectrum or the chromatogram view.
  void InstallDocuments();
  void CreateTemplates();
  void RegisterCommands();
  // Command 57601: one file chosen with the system's dialog, opened with the application's settings.
  void OnFileOpen();
  void OnFileOpenData();
  // The marker a starter waits for once the main window exists, named as the window class was.
  static constexpr const char* kReadyMarker = "KorvaneClass";
  AppSettings settings_;
  std::unique_ptr<CMainFrame> frame_;
  bool readyMarker_ = false;
  std::unique_ptr<korvane::ui::RecentFileList> settingFiles_;
  std::unique_ptr<CZTElementIO> m_pElementTable;
  std::unique_ptr<kpx::KPXToolsLoader> m_hKpxTools;
  korvane::com::ComPtr<INQPeakDetect> m_pPeakDetect;
  korvane::com::ComPtr<INQParameterSet> m_pPeakParams;
  CKorvaneTemplate* m_pDataTemplate = nullptr;
  CKorvaneTemplate* m_pChroTemplate = nullptr;
  CKorvaneTemplate* m_pMaldiTemplate = nullptr;
  int m_nSuperatomSet = 0;
  bool m_bInAutomationCall = false;
  DocumentMaker makeDocument_;
  ViewMaker makeView_;
  std::function<bool(korvane::ui::Document&)> needsChroFrame_;
  std::unique_ptr<DocHost> docHost_;
  std::unique_ptr<DocDialogs> docDialogs_;
  std::unique_ptr<ISuperatomSets> superatoms_;
  std::unique_ptr<AppAutomationHost> automation_;
  std::unique_ptr<MacroHost> macros_;
  std::string appDirectory_;
  std::string helpFile_;
};

}  // namespace korvane::shell
