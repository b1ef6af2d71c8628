/*
 * Gives documents access to the settings, the main frame, the shared tools and the dialogs of the
 * program without their knowing the application class. Most requests are answered afresh from the
 * application, and those that need the main frame yield null, an empty handle or no action while
 * there is none. Progress is the part with state of its own: ProgressStart opens a run,
 * ProgressStep and ProgressContinue advance it and let events through, and ProgressEnd closes it.
 * A stop request is remembered until the next ProgressStart. InstallDocuments creates these
 * objects in the application's constructor, before the main frame exists.
 */
#include "app/shell/AppDocuments.h"

#include "app/automation/CAutoColl.h"
#include "app/automation/CVBAHost.h"
#include "app/document/CKorvaneDoc.h"
#include "app/document/DocRules.h"
#include "app/processing/settings/CProcHistoryOptions.h"
#include "app/processing/ui/ProcessingPrompts.h"
#include "app/shell/CKorvaneApp.h"
#include "app/shell/CMainFrame.h"
#include "app/shell/FileTreeBar.h"
#include "app/shell/MacroHost.h"
#include "app/shell/OutputBar.h"
#include "app/shell/ResultNameWindow.h"
#include "app/views/ViewEnvironment.h"
#include "data/records/ui/VXStorageWnds.h"
#include "platform/ui/Services.h"
#include "platform/vba/MacroRuntime.h"

#include <QCoreApplication>
#include <QGuiApplication>

namespace korvane::shell {

int AppDocHost::PeakDetectType() const { return app_.settings().m_nPeakDetectType; }
int AppDocHost::ApplyRegistryDeadTime() const { return app_.settings().m_bApplyRegistryDeadTime; }
int AppDocHost::TDCDeadTime() const { return app_.settings().m_nTDCDeadTime; }

// Built anew from the settings at each call, so changing the returned object has no effect until
// it is passed to SetProcHistoryOptions.
CProcHistoryOptions AppDocHost::GetProcHistoryOptions() const {
  const AppSettings& s = app_.settings();
  CProcHistoryOptions options;
  options.Set(s.historyEnableState, s.historyActionOnClose, s.historyDontShowAgain);
  return options;
}

// Changes the settings in memory; ExitInstance writes them to the profile.
void AppDocHost::SetProcHistoryOptions(const CProcHistoryOptions& options) {
  AppSettings& s = app_.settings();
  s.historyEnableState = options.enableState;
  s.historyActionOnClose = options.actionOnClose;
  s.historyDontShowAgain = options.showDialog;
}

bool AppDocHost::IsAutomationClient() const { return app_.m_bStartedAsServer; }
bool AppDocHost::AutomatedProcessing() const { return app_.m_bAutomatedProcessing; }
// Reads the same flag as AutomatedProcessing, so the two cannot differ.
bool AppDocHost::QuietMode() const { return app_.m_bAutomatedProcessing; }
INQPeakDetect* AppDocHost::PeakDetector() const { return app_.peakDetector(); }
INQParameterSet* AppDocHost::PeakParameterSet() const { return app_.peakParameters(); }
void AppDocHost::AddToRecentFileList(const std::string& path) { app_.AddToRecentFileList(path); }

void AppDocHost::RunFileCloseMacro() { app_.macros().commands().RunFileCloseMacro(); }

void AppDocHost::RecordMacroLine(const std::string& line) { app_.macros().commands().RecordMacroLine(line); }
BOOL AppDocHost::SetDefaultDataPath(const std::string& path) { return app_.SetDefaultDataPath(path); }
// The folder is kept in the environment shared by the views and not in the application's settings.
void AppDocHost::SetCalibrationFolder(const std::string& folder) {
  korvane::views::Environment().calibrationFolder = folder;
}

// The document's Document object, if any, lets go of it.
void AppDocHost::RemoveFromDocuments(CKorvaneDoc* document) {
  // Undoes the TrackDocument call with true that OpenDocumentFile makes after a successful open.
  // It is skipped when no such collection exists.
  if (korvane::automation::HasAutoDocuments()) korvane::automation::AutoDocuments().TrackDocument(document, false);
  CMainFrame* frame = app_.mainFrame();
  if (COutputBar* bar = frame ? frame->outputBar() : nullptr) bar->OnDocumentClosing(document);
}

// Active means the document of the main frame's active child window. The result is null without a
// main frame, without a child window, or when the document is of another class.
CKorvaneDoc* AppDocHost::ActiveDocument() const {
  CMainFrame* frame = app_.mainFrame();
  korvane::ui::ChildFrame* child = frame ? frame->activeChild() : nullptr;
  return child ? dynamic_cast<CKorvaneDoc*>(child->document()) : nullptr;
}

void AppDocHost::NoActiveDocument() {
  // The panes show the file whose frame is active now, if any.
  if (CMainFrame* frame = app_.mainFrame()) frame->OnDocumentActivated(ActiveDocument());
}

// Counterpart of the AddFile call in OpenDocumentFile; without a file view there is no entry to
// take out.
void AppDocHost::RemoveFile(CFileInfo* file) {
  CMainFrame* frame = app_.mainFrame();
  if (FileView* view = frame ? frame->fileView() : nullptr) view->RemoveFile(file);
}

DocOutputBar* AppDocHost::OutputBar() const {
  CMainFrame* frame = app_.mainFrame();
  return frame ? frame->GetOutputBar() : nullptr;
}

void AppDocHost::TileChildWindows(int state) {
  if (CMainFrame* frame = app_.mainFrame()) frame->TileChildWindows(state != 0);
}

korvane::ui::View* AppDocHost::ActiveView() const {
  CMainFrame* frame = app_.mainFrame();
  korvane::ui::ChildFrame* child = frame ? frame->activeChild() : nullptr;
  return child ? child->view() : nullptr;
}

void AppDocHost::SetStatusText(const std::string& text) {
  if (CMainFrame* frame = app_.mainFrame()) frame->setMessageText(text);
}

void AppDocHost::ProgressStart(const std::string& text) {
  // The documents step once every tenth of their work (every item below ten): ten steps fill the bar.
  if (CMainFrame* frame = app_.mainFrame()) frame->ProgressStart(text, 10);
  // The clock starts at zero here, so a command that ends within 50 ms never handles events in
  // between.
  progressClock_.start();
  // Clears a stop left from an earlier command; otherwise ProgressContinue would refuse the new
  // one at once.
  stopped_ = false;
}

void AppDocHost::ProgressStep() {
  if (CMainFrame* frame = app_.mainFrame()) frame->ProgressStep();
  // The answer is dropped, but a stop seen here is not lost: it stays in stopped_, and the
  // document's next ProgressContinue returns false.
  ProgressContinue();
}

void AppDocHost::ProgressEnd() {
  if (CMainFrame* frame = app_.mainFrame()) frame->ProgressEnd();
  // From here on ProgressContinue handles no events, since it requires a valid clock. A stop stays
  // in force until the next ProgressStart.
  progressClock_.invalidate();
}

// A long command on the window's thread lets the window paint at most every kEventsEveryMs, so a fast loop pays
// almost nothing. While a macro runs, its monitor handles the events (the main window is disabled then and only
// the Stop window takes input) and tells whether Stop was pressed; otherwise user input waits until the command
// has ended, so nothing the user does re-enters the program halfway through it.
bool AppDocHost::ProgressContinue() {
  // Once stopped, the answer stays false without asking the runtime again, so nested loops of one
  // command all end.
  if (stopped_) return false;
  // Going on without handling events is right in three cases: a handler called from the event loop
  // below has come back here, no progress run is open, or too little time has passed. At 49 ms the
  // call returns true; at 50 ms it goes on.
  if (pumping_ || !progressClock_.isValid() || progressClock_.elapsed() < kEventsEveryMs) return true;
  // Restarted before the events are handled, so the time they take counts towards the next
  // interval.
  progressClock_.restart();
  // Events handled below can run code that reports progress itself. The flag makes such an inner
  // call return at the second test instead of entering the event loop again.
  pumping_ = true;
  korvane::vba::MacroRuntime* runtime = app_.macros().commands().host().Runtime();
  if (runtime && runtime->Running())
    stopped_ = runtime->StopRequested();
  else
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
  pumping_ = false;
  return !stopped_;
}

// Qt keeps override cursors on a stack, so each call needs its own EndWaitCursor. Nested pairs
// work, and the normal cursor returns with the last one.
void AppDocHost::BeginWaitCursor() { QGuiApplication::setOverrideCursor(Qt::WaitCursor); }
void AppDocHost::EndWaitCursor() { QGuiApplication::restoreOverrideCursor(); }

// Copies the request field by field into the UI layer's own type, so a field added to
// DocFileDialogRequest takes effect only when it is copied here too. An empty list means that no
// file was chosen.
std::vector<std::string> AppDocHost::RunFileDialog(const DocFileDialogRequest& request) {
  korvane::ui::FileDialogRequest r;
  r.open = request.open;
  r.filter = request.filter;
  r.defaultExtension = request.defaultExtension;
  r.fileName = request.fileName;
  r.folder = request.folder;
  r.title = request.title;
  r.mustExist = request.mustExist;
  r.overwritePrompt = request.overwritePrompt;
  r.multiple = request.multiple;
  return korvane::ui::RunFileDialog(r, app_.mainFrame());
}

bool AppDocHost::SetClipboardText(const std::string& text) { return korvane::ui::SetClipboardText(text); }

// The same setting that automation reads and writes as SettingsSource.
int AppDocHost::SETFilePreference() const { return app_.settings().m_nSettingsSource; }
std::string AppDocHost::FileOpenSETFile() const { return app_.settings().m_strFileOpenSETFile; }
std::string AppDocHost::DefaultSETPath() const { return app_.settings().m_strDefaultSETPath; }
// True or false according to the OpenDataFile call in progress, so a document must ask while it is
// being opened; afterwards the flag is back to true.
bool AppDocHost::UseOwnSettings() const { return app_.m_bUseFileSettings; }
// Also moves the default settings folder: "/sets/a.set" makes DefaultSETPath return "/sets/". A
// path without a slash leaves the folder as it was.
void AppDocHost::AddToRecentSettingFileList(const std::string& path) { app_.AddToRecentSettingFileList(path); }
std::string AppDocHost::ProgramFolder() const { return app_.GetAppDirectory(); }
// The application owns the object; the caller must not delete it.
ISuperatomSets* AppDocHost::SuperatomSets() { return &app_.superatomSets(); }
std::optional<std::string> AppDocHost::GetClipboardText() const { return korvane::ui::GetClipboardText(); }
bool AppDocHost::ClipboardHasText() const { return korvane::ui::ClipboardHasText(); }
std::string AppDocHost::ElementFilePath() const { return app_.elementFilePath(); }
// A pointer alone does not mean that the library is there: the application creates the loader even
// when the library is absent, and kpxToolsLoaded therefore also asks isLoaded.
const kpx::KPXToolsLoader* AppDocHost::KPXTools() const { return app_.kpxTools(); }
// Tied to the automation call in progress, not to the quiet-mode flag, so the two can differ.
bool AppDocHost::SilentMode() const { return app_.InAutomationCall(); }

// Without a main frame the handle is a default-constructed one.
korvane::ui::TargetHandle AppDocHost::MainWindowTarget() const {
  CMainFrame* frame = app_.mainFrame();
  return frame ? frame->handle() : korvane::ui::TargetHandle{};
}

void AppDocHost::SetDeconvolutionDocument(korvane::ui::TargetHandle document) {
  if (CMainFrame* frame = app_.mainFrame()) frame->SetDeconvolutionDocument(document);
}

// Packs the arguments into one request for the dialog, with the main frame as its parent.
std::optional<std::vector<std::string>> AppDocDialogs::AskResultName(int mode, const std::string& caption,
                                                                     const std::vector<std::string>& existing,
                                                                     const std::string& proposed) {
  ResultNameRequest request;
  request.mode = mode;
  request.caption = caption;
  request.names = existing;
  request.proposed = proposed;
  return RunResultNameDialog(request, app_.mainFrame());
}

std::optional<double> AppDocDialogs::AskSignalToNoiseThreshold(double preset) {
  return ProcessingPrompts::AskSignalToNoiseThreshold(app_.mainFrame(), preset);
}

std::optional<StorageSummaryTexts> AppDocDialogs::AskStorageConvert(const std::string& fileName,
                                                                    const std::string& prompt,
                                                                    const StorageSummaryTexts& texts) {
  // The prompt is passed before the file name, the other way round from this method's parameters.
  // Both are strings, so the compiler would not notice a swap.
  return RunStorageConvertDialog(prompt, fileName, app_.mainFrame(), texts);
}

// InitInstance creates the table and ExitInstance releases it, so the pointer must not be kept
// beyond that.
CZTElementIO* AppDocHost::ElementTable() const { return app_.elementTable(); }

std::optional<int> AppDocDialogs::SelectSpectrum(int count, int current) {
  return ProcessingPrompts::AskSelectSpectrum(app_.mainFrame(), count, current);
}

// The answer has two parts: the code is the return value and the check mark goes into
// dontShowAgain, whose value on entry is overwritten without being read.
int AppDocDialogs::AskProcessingHistory(const std::string& path, bool& dontShowAgain) {
  const ProcessingPrompts::HistoryAnswer answer = ProcessingPrompts::AskProcessingHistory(app_.mainFrame(), path);
  dontShowAgain = answer.dontShowAgain;
  return answer.code;
}

// Asking for the set already loaded returns true at once. Otherwise the old superatoms are cleared
// first, and kinds 1 to 4 are read from their section of the element file: 2 reads "DNA". If that
// fails the result is false and no set counts as loaded, so the next request tries again.
bool AppSuperatomSets::LoadSuperatomSet(int kind) { return app_.LoadSuperatomSet(kind) != FALSE; }
CZTElementIO* AppSuperatomSets::ElementTable() { return app_.elementTable(); }

// Asked after each open by the handler that CreateTemplates installs. The test for an existing
// view keeps a document opened straight into a chromatogram frame from getting a second one.
bool NeedsChroFrame(const CKorvaneDoc& document) {
  return CarriesChromatograms(document.GetStorageType(), document.GetResultFileKind().IsResultFile()) &&
         document.FindChroView() == nullptr;
}

}  // namespace korvane::shell
