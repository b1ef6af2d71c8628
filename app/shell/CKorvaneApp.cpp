#include "app/shell/CKorvaneApp.h"

#include "app/automation/AutomationServer.h"
#include "app/automation/CAutoApp.h"
#include "app/automation/CAutoColl.h"
#include "app/shell/AppAutomation.h"

#include "app/document/CKorvaneDoc.h"
#include "app/shell/AppDocuments.h"
#include "app/views/DocTraceSource.h"
#include "NQParamLib/INQParameterSet.h"
#include "NQSpl/INQPeakDetect.h"
#include "app/shell/CMainFrame.h"
#include "app/shell/FileOpenWindow.h"
#include "app/shell/FileTreeBar.h"
#include "app/shell/MacroHost.h"
#include "app/shell/Shell.h"
#include "app/shell/logic/FileOpenPresenter.h"
#include "platform/ui/DialogHelp.h"
#include "platform/ui/Services.h"
#include "deconvolution/KPXToolsLoader.h"
#include "platform/com/ComApi.h"
#include "platform/core/Registry.h"
#include "platform/core/RuntimeMarker.h"
#include "platform/ui/core/Dialog.h"
#include "platform/ui/core/MessageBox.h"
#include "toolkit_client/CZTElementIO.h"
#include "toolkit_client/CZTElementIniFile.h"
#include "toolkit_client/CZTSuperatomIniFile.h"

#include <algorithm>
#include <QCoreApplication>
#include <QFileInfo>
#include <QGuiApplication>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>

namespace korvane::shell {

using namespace korvane::ui;

namespace {
CKorvaneApp* g_app = nullptr;

std::string ProgramFolder() {
  std::error_code ec;
  std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", ec);
  if (ec) return "./";
  return exe.parent_path().string() + "/";
}
}  // namespace

CKorvaneApp::CKorvaneApp(int& argc, char** argv) : Application(argc, argv) {
  g_app = this;
  appDirectory_ = ProgramFolder();
  InstallDocuments();
  macros_ = std::make_unique<MacroHost>(*this);
  // The macro commands are the last stage of every command route.
  setLastStage([this](UINT id, CmdUI* ui) { return macros_->commands().OnCmdMsg(id, ui); });
  setLastStageProbe([this](UINT id) { return macros_->commands().hasCommandHandler(id); });
}

void CKorvaneApp::InstallDocuments() {
  docHost_ = std::make_unique<AppDocHost>(*this);
  docDialogs_ = std::make_unique<AppDocDialogs>(*this);
  superatoms_ = std::make_unique<AppSuperatomSets>(*this);
  setDocumentMaker([this] { return std::make_unique<CKorvaneDoc>(*docHost_, *docDialogs_); });
  setViewMaker([this](UINT templateId, Document& document) -> ViewParts {
    auto* doc = dynamic_cast<CKorvaneDoc*>(&document);
    if (!doc) return {};
    const DocumentViewParts parts = MakeDocumentView(*doc, templateId != IDR_CHRO_TEMPLATE, m_bAutomatedProcessing);
    return {parts.view, parts.widget};
  });
  setNeedsChroFrame([](Document& document) {
    auto* doc = dynamic_cast<CKorvaneDoc*>(&document);
    return doc && NeedsChroFrame(*doc);
  });
}

CKorvaneApp::~CKorvaneApp() {
  SetDocumentViewZoomHandlers({}, {});
  korvane::ui::DialogBase::SetDefaultHelp(nullptr);
  korvane::ui::SetHelpAvailable(nullptr);
  setLastStage(nullptr);
  setLastStageProbe(nullptr);
  if (macros_) macros_->Shutdown();
  frame_.reset();
  if (readyMarker_) RemoveRuntimeMarker(kReadyMarker);
  readyMarker_ = false;
  if (g_app == this) g_app = nullptr;
}

CKorvaneApp* CKorvaneApp::Get() { return g_app; }

std::string CKorvaneApp::InstanceKey() {
  const std::string store = RegistryDirectory();
  return "Korvane-" + std::to_string(std::hash<std::string>{}(store)&0xFFFFFFFFu);
}

void CKorvaneApp::SetInAutomationCall(bool on) {
  m_bInAutomationCall = on;
  SetAutomationMode(on);
}

StartResult CKorvaneApp::InitInstance(int argc, const char* const* argv) {
  const CommandLine line = ParseCommandLine(argc, argv);
  for (const std::string& s : line.unknownSwitches)
    std::fprintf(stderr, "Korvane: unknown option %s ignored\n", s.c_str());
  if (line.server) {
    // No object server on this system: a client asking for one gets a clear refusal.
    std::fprintf(stderr, "Korvane cannot be started for embedding or automation on this system.\n");
    return {false, 1};
  }
  if (line.regserver) {
    RegisterTemplateStrings();
    std::string error;
    const std::vector<std::string> globs = TemplateGlobs({".dat;.spc;.ms;.rs*;.t2d;", ".rc*", ".ms*"});
    if (!RegisterDesktopEntry(DataHome(), appDirectory_ + "Korvane", globs, error)) {
      std::fprintf(stderr, "Korvane: %s\n", error.c_str());
      return {false, 1};
    }
    return {false, 0};
  }
  // 1. One running copy: a later start hands its files over and ends.
  if (!claimSingleInstance(InstanceKey(), line.files)) {
    if (!singleInstance()->error().empty()) {
      std::fprintf(stderr, "Korvane: %s\n", singleInstance()->error().c_str());
      return {false, 1};
    }
    return {false, 0};
  }
  CoInitialize(nullptr);
  // 5. Profile: the recent files, the settings-file list and the main-frame settings.
  LoadStdProfileSettings(8);
  settingFiles_ = std::make_unique<RecentFileList>(5232, "RQSetting File List", "File%d", 4, 30);
  settingFiles_->ReadList(profile());
  settings_.Load(profile());
  macros_->LoadSettings();
  SetDefaultDataPath(settings_.m_strDefaultDataPath);
  // 6. The templates in order.
  CreateTemplates();
  // 9. The main frame.
  RegisterShellServices();
  RegisterCommands();
  frame_ = std::make_unique<CMainFrame>(*this);
  frame_->Create();
  // Dialogs that add no help of their own open the program's help at their topic.
  korvane::ui::SetHelpAvailable([this] { return QFileInfo::exists(QString::fromStdString(GetHelpFilePath())); });
  korvane::ui::DialogBase::SetDefaultHelp([this](UINT topic) {
    if (frame_) frame_->WinHelp(topic);
  });
  // The macro host over the main window, the frame's last creation step.
  if (!macros_->InitVBA(*frame_)) return {false, 1};
  // A zoom in one file's view reaches the other files' views of its kind.
  frame_->frames().zoomView = ZoomDocumentView;
  frame_->frames().unzoomView = UnzoomDocumentView;
  SetDocumentViewZoomHandlers(
      [this](View* v, double from, double to) {
        if (frame_) frame_->frames().ZoomLinkedViews(v, from, to);
      },
      [this](View* v, int full) {
        if (frame_) frame_->frames().UnzoomLinkedViews(v, full);
      });
  // 11. The macro project; the buttons and automatic macros follow what it holds.
  if (!macros_->OpenProject()) return {false, 1};
  // 12. The element table and the amino-acid superatoms.
  m_pElementTable = std::make_unique<CZTElementIO>();
  CZTElementIniFile::Read(elementFilePath().c_str(), "Element Table", *m_pElementTable);
  LoadSuperatomSet(1);
  // 13. The deconvolution library, tolerated when absent.
  m_hKpxTools = std::make_unique<kpx::KPXToolsLoader>();
  // 14. The signal-processing objects peak detection uses.
  if (!CreateSPLObjects()) {
    ask("Cannot initialize Spectrum Processing Library.\nKorvane Exiting.", MB_OK | MB_ICONSTOP);
    return {false, 1};
  }
  // 15. Help.
  helpFile_ = LocateHelpFile(appDirectory_);
  // 16. The object model for macros and in-process clients.
  automation_ = std::make_unique<AppAutomationHost>(*this);
  korvane::automation::SetHost(automation_.get());
  korvane::automation::RegisterAutomationClasses();
  // A starter asks for a hidden first show with "0" (Launcher's hidden start); the state is for this start only.
  const char* showState = std::getenv("KORVANE_SHOW_STATE");
  const bool hidden = showState && std::string(showState) == "0";
  ::unsetenv("KORVANE_SHOW_STATE");
  if (!hidden) frame_->show();
  // Tells a waiting starter that the main window exists.
  readyMarker_ = WriteRuntimeMarker(kReadyMarker);
  // Every file named opens, in order; start-up fails only when all fail.
  std::vector<Document*> opened;
  for (const std::string& path : line.files)
    if (Document* doc = OpenDocumentFile(path)) opened.push_back(doc);
  if (!line.files.empty() && opened.empty()) return {false, 1};
  if (line.print) {
    // Each file prints from its front view through the print command, then the program ends.
    for (Document* doc : opened) {
      if (doc->views().empty() || !doc->views().front()->frame()) continue;
      doc->views().front()->frame()->activateFrame();
      frame_->executeCommand(ID_FILE_PRINT_DIRECT);
    }
    // The printed files close while the program is whole: their close macro and settings still have the macro
    // project and the profile, which the exit step releases.
    CloseAllDocuments();
    return {false, 0};
  }
  return {true, 0};
}

int CKorvaneApp::ExitInstance() {
  if (automation_) {
    korvane::automation::RevokeAutomationClasses();
    korvane::automation::ShutdownAutomation();
    korvane::automation::SetHost(nullptr);
    automation_.reset();
  }
  macros_->CloseVBAProject();
  macros_->SaveSettings();
  settings_.Save(profile());
  m_pElementTable.reset();
  m_hKpxTools.reset();
  if (settingFiles_ && settingFiles_->count() > 0) settingFiles_->WriteList(profile());
  m_pPeakDetect = nullptr;
  m_pPeakParams = nullptr;
  macros_->Shutdown();
  korvane::ui::DialogBase::SetDefaultHelp(nullptr);
  if (readyMarker_) RemoveRuntimeMarker(kReadyMarker);
  readyMarker_ = false;
  return 0;
}

namespace {
// File Open's view of the application.
class AppFileOpenTarget : public FileOpenTarget {
 public:
  explicit AppFileOpenTarget(CKorvaneApp& app) : app_(app) {}
  std::vector<std::string> OpenFiles() const override {
    // A closed document's entry goes within its close.
    std::vector<std::string> out;
    for (const CDocFrameEntry& e : app_.mainFrame()->frames().entries()) out.push_back(e.m_pDoc->GetPathName());
    return out;
  }
  bool CloseFile(const std::string& path) override {
    for (Document* d : app_.docManager().documents()) {
      if (d->GetPathName() != path) continue;
      if (!d->SaveModified()) return false;
      d->OnCloseDocument();
      return true;
    }
    return true;
  }
  bool FileExists(const std::string& path) const override {
    std::error_code ec;
    return std::filesystem::is_regular_file(path, ec);
  }
  void OpenDataFile(const std::string& path) override { app_.OpenDataFile(path, false); }

 private:
  CKorvaneApp& app_;
};
}  // namespace

void CKorvaneApp::OnFileOpenData() {
  if (!frame_) return;
  AppFileOpenTarget target(*this);
  const std::string filter = FileOpenDataFilter(docManager(), settings_.m_bNewFeaturesEnabled);
  // The open files start the list; the dialog's choice of settings starts from the application's.
  FileListPresenter list(kMaxOpenFiles, target.OpenFiles());
  SettingsChoice choice{settings_.m_nSettingsSource, settings_.m_strFileOpenSETFile};
  const auto help = [this] {
    if (frame_) frame_->ShowHelp(GetHelpFilePath(), kFileOpenHelpContext);
  };
  if (!RunFileOpenDialog(filter, settings_.m_strDefaultDataPath, list, choice, frame_.get(), help)) return;
  ApplyFileOpen(target, list.files(), choice, settings_.m_nSettingsSource, settings_.m_strFileOpenSETFile);
}

void CKorvaneApp::OnFileOpen() {
  if (!frame_) return;
  FileDialogRequest request;
  request.open = true;
  request.mustExist = true;
  request.title = "Open";
  request.filter = FileOpenDataFilter(docManager(), settings_.m_bNewFeaturesEnabled);
  request.folder = settings_.m_strDefaultDataPath;
  const std::vector<std::string> chosen = RunFileDialog(request, frame_.get());
  if (chosen.empty()) return;
  // The dialog's settings choice starts at the application's own settings.
  settings_.m_nSettingsSource = 0;
  OpenDataFile(chosen.front(), false);
}

void CKorvaneApp::RegisterCommands() {
  onCommand(ID_FILE_OPEN_DATA, [this] { OnFileOpenData(); });
  onCommand(ID_APP_ABOUT, [this] { ShowAbout(frame_.get(), settings_.m_bNewFeaturesEnabled != FALSE); });
  onCommand(ID_FILE_OPEN, [this] { OnFileOpen(); });
  // The recent files' entries open their file.
  onCommandRange(ID_FILE_MRU_FILE1, ID_FILE_MRU_FILE1 + 15, [this](UINT id) {
    RecentFileList* list = recentFiles();
    const int index = static_cast<int>(id - ID_FILE_MRU_FILE1);
    if (!list || index >= list->count()) return;
    const std::string path = (*list)[index];
    std::error_code ec;
    if (!std::filesystem::is_regular_file(path, ec)) {
      list->Remove(index);
      ask(path + " file not found.", MB_OK | MB_ICONEXCLAMATION);
      return;
    }
    OpenDocumentFile(path);
  });
  onUpdateRange(ID_FILE_MRU_FILE1, ID_FILE_MRU_FILE1 + 15, [this](CmdUI& ui) {
    ui.Enable(recentFiles() && static_cast<int>(ui.id() - ID_FILE_MRU_FILE1) < recentFiles()->count());
  });
  onCommand(ID_APP_EXIT, [this] {
    if (frame_) frame_->close();
  });
  // File New creates nothing.
  onUpdate(57600, [](CmdUI& ui) { ui.Enable(false); });
  onCommand(5095, [this] {
    if (SaveAllModified()) CloseAllDocuments();
  });
  onUpdate(5106, [](CmdUI& ui) { ui.Enable(false); });
  onCommand(5107, [] {});
}

void CKorvaneApp::CreateTemplates() {
  RegisterTemplateStrings();
  auto make = [this]() -> std::unique_ptr<Document> { return makeDocument_ ? makeDocument_() : nullptr; };
  for (UINT id : kTemplateOrder) {
    auto t = std::make_unique<CKorvaneTemplate>(
        id, make, [this, id](Document& d, DocTemplate&) -> FrameWindow* { return MakeFrame(id, d); });
    CKorvaneTemplate* raw = t.get();
    if (id == IDR_DATA_TEMPLATE) m_pDataTemplate = raw;
    if (id == IDR_CHRO_TEMPLATE) m_pChroTemplate = raw;
    if (id == IDR_MALDI_TEMPLATE) m_pMaldiTemplate = raw;
    // Data that carries chromatograms gets its chromatogram frame too; the spectrum frame stays in front.
    raw->setAfterOpen([this](Document& d) {
      if (!needsChroFrame_ || !needsChroFrame_(d) || !frame_) return;
      korvane::ui::ChildFrame* front = frame_->activeChild();
      if (!CreateFrame(IDR_CHRO_TEMPLATE, d)) return;
      if (front) front->activateFrame();
    });
    AddDocTemplate(std::move(t));
  }
}

CDataFrame* CKorvaneApp::MakeFrame(UINT templateId, Document& document) {
  if (!makeView_ || !frame_) return nullptr;
  const ViewParts parts = makeView_(templateId, document);
  if (!parts.view) return nullptr;
  document.AddView(parts.view);
  const bool spectrum = templateId != IDR_CHRO_TEMPLATE;
  return new CDataFrame(*frame_, parts.view, parts.widget, spectrum ? "SPEC" : "CHRO", spectrum);
}

bool CKorvaneApp::CreateFrame(UINT templateId, Document& document) {
  CDataFrame* child = MakeFrame(templateId, document);
  if (!child) return false;
  child->initialUpdateFrame();
  return true;
}

Document* CKorvaneApp::OpenDocumentFile(const std::string& path) {
  WaitCursor wait;
  if (frame_ && frame_->isMinimized()) frame_->showNormal();
  Document* doc = Application::OpenDocumentFile(CanonicalPath(path));
  if (doc && frame_) frame_->TileChildWindows(false);
  if (auto* analysis = dynamic_cast<CKorvaneDoc*>(doc)) {
    korvane::automation::AutoDocuments().TrackDocument(analysis, true);
    if (frame_ && frame_->fileView()) frame_->fileView()->AddFile(analysis->GetFileInfo());
    macros_->commands().RunFileOpenMacro();
  }
  return doc;
}

Document* CKorvaneApp::OpenDataFile(const std::string& path, bool useFileSettings) {
  m_bUseFileSettings = useFileSettings;
  Document* doc = OpenDocumentFile(path);
  m_bUseFileSettings = true;
  return doc;
}

void CKorvaneApp::AddToRecentSettingFileList(const std::string& path) {
  if (settingFiles_) settingFiles_->Add(path);
  const size_t slash = path.find_last_of('/');
  if (slash != std::string::npos) settings_.m_strDefaultSETPath = path.substr(0, slash + 1);
}

BOOL CKorvaneApp::SetDefaultDataPath(const std::string& path) {
  if (path.empty()) return FALSE;
  std::error_code ec;
  std::filesystem::path folder(path);
  if (!std::filesystem::is_directory(folder, ec)) folder = folder.parent_path();
  if (folder.empty() || !std::filesystem::is_directory(folder, ec)) return FALSE;
  // The folder becomes the current one too: a file dialog that names no folder opens there.
  std::filesystem::current_path(folder, ec);
  if (ec) return FALSE;
  std::string text = folder.string();
  if (text.back() != '/') text += '/';
  settings_.m_strDefaultDataPath = text;
  return TRUE;
}

BOOL CKorvaneApp::LoadSuperatomSet(int n) {
  if (n == m_nSuperatomSet) return TRUE;
  if (m_pElementTable) m_pElementTable->ClearSuperatoms();
  m_nSuperatomSet = 0;
  static const char* const kSections[] = {"Amino Acids", "DNA", "RNA", "Carbohydrate"};
  if (n >= 1 && n <= 4) {
    if (!m_pElementTable || !CZTSuperatomIniFile::Read(elementFilePath().c_str(), kSections[n - 1], *m_pElementTable))
      return FALSE;
  }
  m_nSuperatomSet = n;
  return TRUE;
}

bool CKorvaneApp::kpxToolsLoaded() const { return m_hKpxTools && m_hKpxTools->isLoaded(); }

BOOL CKorvaneApp::CreateSPLObjects() {
  m_pPeakDetect = nullptr;
  m_pPeakParams = nullptr;
  INQPeakDetect* detect = nullptr;
  if (FAILED(CoCreateInstance(CLSID_NQPeakDetect, nullptr, CLSCTX_ALL, IID_INQPeakDetect,
                              reinterpret_cast<void**>(&detect))) ||
      !detect)
    return FALSE;
  m_pPeakDetect.Attach(detect);
  INQParameterSet* params = nullptr;
  if (FAILED(CoCreateInstance(CLSID_NQParameterSet, nullptr, CLSCTX_ALL, IID_INQParameterSet,
                              reinterpret_cast<void**>(&params))) ||
      !params)
    return FALSE;
  m_pPeakParams.Attach(params);
  return TRUE;
}

}  // namespace korvane::shell
