/*
 * Turns requests from the object model into calls on the application and on what it holds: main
 * frame, output bar, document host and macro commands. The main frame is looked up at the time of
 * the call, and its absence counts as "no" or as nothing to do. Flags such as quiet mode live in
 * the application, so the documents' host reads the same values. InitInstance creates the host
 * after the macro project and the element table, and ExitInstance takes it down before it closes
 * the macro project.
 */
#include "app/shell/AppAutomation.h"

#include "app/automation/CVBAHost.h"
#include "platform/vba/MacroRuntime.h"

#include "app/automation/CAutoDoc.h"
#include "app/document/CKorvaneDoc.h"
#include "app/document/DocHost.h"
#include "app/document/DocViews.h"
#include "app/shell/CKorvaneApp.h"
#include "app/shell/CMainFrame.h"
#include "app/shell/MacroHost.h"
#include "app/shell/OutputBar.h"
#include "platform/ui/core/MessageBox.h"
#include "platform/ui/core/Messages.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <unistd.h>

namespace korvane::shell {

namespace automation = korvane::automation;

bool AppAutomationHost::HasMainWindow() const { return app_.mainFrame() != nullptr; }

bool AppAutomationHost::IsMainWindowVisible() const { return app_.mainFrame() && app_.mainFrame()->isVisible(); }

bool AppAutomationHost::IsMainWindowIconic() const { return app_.mainFrame() && app_.mainFrame()->isMinimized(); }

// A value that is none of the listed constants is treated as kShow. Restore uses showNormal, which
// ends both the minimized and the maximized state.
void AppAutomationHost::ShowMainWindow(int showState) {
  CMainFrame* frame = app_.mainFrame();
  if (!frame) return;
  switch (showState) {
    case automation::kShowHide:
      frame->hide();
      break;
    case automation::kShowMinimized:
      frame->showMinimized();
      break;
    case automation::kShowRestore:
      frame->showNormal();
      break;
    case automation::kShow:
    default:
      frame->show();
      break;
  }
}

void AppAutomationHost::EnableSystemClose(bool enable) {
  if (CMainFrame* frame = app_.mainFrame()) frame->EnableSystemClose(enable);
}

// Only queues the close, so the calling macro or client gets its return before the window goes.
// The frame is also the context object of the call: if it is destroyed first, Qt drops the call
// and the captured pointer is not used.
void AppAutomationHost::PostCloseMainWindow() {
  if (CMainFrame* frame = app_.mainFrame())
    QMetaObject::invokeMethod(
        frame, [frame] { frame->close(); }, Qt::QueuedConnection);
}

bool AppAutomationHost::InAutomationCall() const { return app_.InAutomationCall(); }
// Goes through the application's setter and not straight to the flag, because the setter also
// switches the automation mode of the UI layer.
void AppAutomationHost::SetInAutomationCall(bool on) { app_.SetInAutomationCall(on); }
bool AppAutomationHost::StartedAsServer() const { return app_.m_bStartedAsServer; }
void AppAutomationHost::SetStartedAsServer(bool on) { app_.m_bStartedAsServer = on; }
bool AppAutomationHost::QuietMode() const { return app_.m_bAutomatedProcessing; }
// The same flag answers AutomatedProcessing and QuietMode of the documents' host and is handed to
// MakeDocumentView when a view is made.
void AppAutomationHost::SetQuietMode(bool on) { app_.m_bAutomatedProcessing = on; }

std::string AppAutomationHost::ProgramPath() const {
  char buffer[4096];
  // readlink adds no terminating zero, so the string is built from the returned length, at most
  // 4095 bytes. On an error (-1) or an empty result the application's directory is returned
  // instead.
  const ssize_t n = ::readlink("/proc/self/exe", buffer, sizeof buffer - 1);
  return n > 0 ? std::string(buffer, static_cast<size_t>(n)) : app_.GetAppDirectory();
}

std::string AppAutomationHost::DefaultDataPath() const { return app_.settings().m_strDefaultDataPath; }
// Takes a folder or a file in it: with "/data/run1.dat" the stored path becomes "/data/", provided
// that /data is a folder. Success also changes the process's current directory. An empty path or
// one without an existing folder returns false and leaves the stored path alone.
bool AppAutomationHost::SetDefaultDataPath(const std::string& path) { return app_.SetDefaultDataPath(path); }
// OpenDataFile of the application sets this flag to its argument for the length of one open and
// leaves it true afterwards.
bool AppAutomationHost::UseFileSettings() const { return app_.m_bUseFileSettings; }
int AppAutomationHost::SettingsSource() const { return app_.settings().m_nSettingsSource; }
void AppAutomationHost::SetSettingsSource(int source) { app_.SetSettingsSource(source); }
CProcHistoryOptions AppAutomationHost::GetProcHistoryOptions() const { return app_.docHost().GetProcHistoryOptions(); }
// Goes through the documents' host, so automation and the documents read and write the same stored
// options.
void AppAutomationHost::SetProcHistoryOptions(const CProcHistoryOptions& options) {
  app_.docHost().SetProcHistoryOptions(options);
}

// The result is null when the open fails and also when the opened document is of another class
// than CKorvaneDoc.
CKorvaneDoc* AppAutomationHost::OpenDataFile(const std::string& path, bool useFileSettings) {
  return dynamic_cast<CKorvaneDoc*>(app_.OpenDataFile(path, useFileSettings));
}

void AppAutomationHost::CloseAllDocuments(bool askSave) {
  // When SaveAllModified returns false nothing is closed, not even the documents without changes.
  // Without askSave this step is skipped.
  if (askSave && !app_.SaveAllModified()) return;
  app_.CloseAllDocuments();
}

CKorvaneDoc* AppAutomationHost::ActiveDocument() const { return app_.docHost().ActiveDocument(); }

// Brings the first view that has a frame to the front. A null document, or one whose views have no
// frame yet, gives false.
bool AppAutomationHost::ActivateDocument(CKorvaneDoc* document) {
  if (!document) return false;
  for (korvane::ui::View* view : document->views())
    if (view->frame()) {
      view->frame()->activateFrame();
      return true;
    }
  return false;
}

// Makes sure that the active document has a view of the wanted kind. An existing view is enough
// and is not brought to the front; otherwise a frame is created from the matching template and the
// windows are tiled. With no active document, or when the frame cannot be made, the user gets a
// message and the result is false.
bool AppAutomationHost::RestoreView(bool chromatogram) {
  CKorvaneDoc* document = ActiveDocument();
  const bool has =
      document && (chromatogram ? document->FindChroView() != nullptr : document->FindSpecView() != nullptr);
  if (has) return true;
  if (document && app_.CreateFrame(chromatogram ? IDR_CHRO_TEMPLATE : IDR_DATA_TEMPLATE, *document)) {
    if (CMainFrame* frame = app_.mainFrame()) frame->TileChildWindows(true);
    return true;
  }
  korvane::ui::ask("Failed to execute command.", korvane::ui::MB_OK | korvane::ui::MB_ICONEXCLAMATION);
  return false;
}

// Null in two cases, no main frame or a frame without an output bar, so callers need just one
// test.
COutputBar* AppAutomationHost::Bar() const { return app_.mainFrame() ? app_.mainFrame()->outputBar() : nullptr; }

bool AppAutomationHost::IsOutputBarVisible() const {
  COutputBar* bar = Bar();
  // isHidden tells whether the bar itself was hidden. A bar that is merely out of sight because
  // its main window is hidden still counts as visible, which isVisible would deny.
  return bar && !bar->barWindow()->isHidden();
}

void AppAutomationHost::ShowOutputBar(bool show, bool force) {
  if (CMainFrame* frame = app_.mainFrame()) frame->ShowOutputBar(show, force);
}

bool AppAutomationHost::OutputBarAutoSuppressed() const {
  return app_.mainFrame() && app_.mainFrame()->m_bNoOutputBarAutoShow;
}

// The flag is a member of the main frame, so setting it before the frame exists has no effect and
// is not remembered.
void AppAutomationHost::SetOutputBarAutoSuppressed(bool on) {
  if (CMainFrame* frame = app_.mainFrame()) frame->m_bNoOutputBarAutoShow = on;
}

void AppAutomationHost::ActivateOutputPane(int pane) {
  if (COutputBar* bar = Bar()) bar->core().ActivateTab(pane);
}

void AppAutomationHost::PrintActiveOutputPane() {
  if (COutputBar* bar = Bar()) bar->RunCommand(korvane::ui::ID_FILE_PRINT);
}

void AppAutomationHost::CopyActiveOutputPane() {
  if (COutputBar* bar = Bar()) bar->RunCommand(57634);  // Edit Copy
}

void AppAutomationHost::SortOutputPane(int pane, int column) {
  if (COutputBar* bar = Bar()) bar->core().SortPane(pane, column);
}

void AppAutomationHost::ClearActiveOutputPane() {
  if (COutputBar* bar = Bar()) bar->core().ClearActivePane();
}

void AppAutomationHost::WriteToActiveOutputPane(const std::string& text) {
  if (COutputBar* bar = Bar()) bar->core().WriteToActivePane(text);
}

void AppAutomationHost::PrintAllViews() {
  if (CMainFrame* frame = app_.mainFrame()) frame->executeCommand(5117);
}

// Unlike ProgressContinue of the documents' host, this lets user input through as well, so
// commands may run before it returns. Callers must expect documents or windows to have changed or
// gone afterwards.
void AppAutomationHost::PumpMessages() {
  QCoreApplication::processEvents(QEventLoop::AllEvents);
  korvane::ui::drain();
}

// Without a macro runtime there is nothing to stop, and the answer is false.
bool AppAutomationHost::MacroStopRequested() {
  korvane::vba::MacroRuntime* runtime = app_.macros().commands().host().Runtime();
  return runtime && runtime->StopRequested();
}

bool AppAutomationHost::GetAllMacroNames(std::vector<std::string>& names) {
  return app_.macros().commands().GetAllMacroNames(names) != FALSE;
}

// Returns a copy of the ten names, so changing the result does not alter the assignments.
std::array<std::string, 10> AppAutomationHost::GetAssignedMacroNames() {
  return app_.macros().commands().m_strMacroButton;
}

bool AppAutomationHost::RunMacroByName(const std::string& name) {
  return app_.macros().commands().RunMacroByName(name) != FALSE;
}

bool AppAutomationHost::RunAssignedMacro(int index) {
  return app_.macros().commands().RunAssignedMacro(index) != FALSE;
}

// One switch serves both automatic macros: true means the file-open macro, false the file-close
// macro. The three methods below choose in the same way.
bool AppAutomationHost::AutoMacroEnabled(bool fileOpen) const {
  automation::MacroCommands& m = app_.macros().commands();
  return (fileOpen ? m.IsFileOpenMacroEnabled() : m.IsFileCloseMacroEnabled()) != FALSE;
}

void AppAutomationHost::SetAutoMacroEnabled(bool fileOpen, bool on) {
  automation::MacroCommands& m = app_.macros().commands();
  if (fileOpen)
    m.SetFileOpenMacroEnabled(on);
  else
    m.SetFileCloseMacroEnabled(on);
}

std::string AppAutomationHost::AutoMacroName(bool fileOpen) const {
  automation::MacroCommands& m = app_.macros().commands();
  const char* name = fileOpen ? m.GetFileOpenMacro() : m.GetFileCloseMacro();
  // A std::string must not be built from a null pointer, so a missing name becomes an empty
  // string.
  return name ? name : "";
}

void AppAutomationHost::SetAutoMacroName(bool fileOpen, const std::string& name) {
  automation::MacroCommands& m = app_.macros().commands();
  if (fileOpen)
    m.SetFileOpenMacro(name.c_str());
  else
    m.SetFileCloseMacro(name.c_str());
}

void AppAutomationHost::CloseMacroProject() { app_.macros().commands().CloseVBAProject(); }

}  // namespace korvane::shell
