// What the automation objects reach the program through: the application and its main window, the output bar and
// the macro project. The shell implements it over CKorvaneApp and CMainFrame; tests use a recording fake.
#pragma once

#include "app/processing/settings/CProcHistoryOptions.h"

#include <array>
#include <string>
#include <vector>

class CKorvaneDoc;

namespace korvane::automation {

// Main-window show states (the values of ShowWindow).
inline constexpr int kShowHide = 0;
inline constexpr int kShowMinimized = 2;
inline constexpr int kShow = 5;
inline constexpr int kShowRestore = 9;

class AutomationHost {
 public:
  virtual ~AutomationHost() = default;

  // ---- the main window (false/nothing without one) ----
  virtual bool HasMainWindow() const = 0;
  virtual bool IsMainWindowVisible() const = 0;
  virtual bool IsMainWindowIconic() const = 0;
  virtual void ShowMainWindow(int showState) = 0;
  // Queues a close of the main window; it runs after the current call has returned.
  virtual void PostCloseMainWindow() = 0;
  // The system menu's Close item, greyed while clients are served.
  virtual void EnableSystemClose(bool enable) = 0;

  // ---- application state ----
  // Message boxes answer without showing while set.
  virtual bool InAutomationCall() const = 0;
  virtual void SetInAutomationCall(bool on) = 0;
  // Set while the program serves automation clients; File Exit is disabled then.
  virtual bool StartedAsServer() const = 0;
  virtual void SetStartedAsServer(bool on) = 0;
  virtual bool QuietMode() const = 0;
  virtual void SetQuietMode(bool on) = 0;
  // The user controls the program (started by hand, or touched since).
  virtual bool UserControl() const = 0;
  // Application locks: while one is held a program started for clients keeps running. Releasing the last one
  // without user control ends the program.
  virtual void LockApp() = 0;
  virtual void UnlockApp() = 0;
  // The running program's full path.
  virtual std::string ProgramPath() const = 0;
  virtual std::string DefaultDataPath() const = 0;
  virtual bool SetDefaultDataPath(const std::string& path) = 0;
  // TRUE except while OpenDataFile opens with the chosen settings source.
  virtual bool UseFileSettings() const = 0;
  virtual int SettingsSource() const = 0;
  virtual void SetSettingsSource(int source) = 0;
  virtual CProcHistoryOptions GetProcHistoryOptions() const = 0;
  virtual void SetProcHistoryOptions(const CProcHistoryOptions& options) = 0;

  // ---- documents ----
  virtual CKorvaneDoc* OpenDataFile(const std::string& path, bool useFileSettings) = 0;
  // Close All: with askSave the modified documents are offered for saving first.
  virtual void CloseAllDocuments(bool askSave) = 0;
  // The document of the active child frame, or null.
  virtual CKorvaneDoc* ActiveDocument() const = 0;
  // Brings a frame of the document to the front; false when it has none.
  virtual bool ActivateDocument(CKorvaneDoc* document) = 0;
  // Reopens the chromatogram (true) or spectrum view of the active document; false (after the command-failure box)
  // without an active document or when no frame can be made.
  virtual bool RestoreView(bool chromatogram) = 0;

  // ---- the output bar (panes 0..6) ----
  virtual bool IsOutputBarVisible() const = 0;
  virtual void ShowOutputBar(bool show, bool force) = 0;
  virtual bool OutputBarAutoSuppressed() const = 0;
  virtual void SetOutputBarAutoSuppressed(bool on) = 0;
  virtual void ActivateOutputPane(int pane) = 0;
  virtual void PrintActiveOutputPane() = 0;
  virtual void CopyActiveOutputPane() = 0;
  virtual void SortOutputPane(int pane, int column) = 0;
  virtual void ClearActiveOutputPane() = 0;
  virtual void WriteToActiveOutputPane(const std::string& text) = 0;
  // Sends the main window "Print All Views ..." and returns when it has run.
  virtual void PrintAllViews() = 0;

  // Handles the messages waiting for this thread, for a member that waits while the program stays responsive.
  // The default delivers the posted messages of the UI queue.
  virtual void PumpMessages();
  // The user asked a running macro to stop (its Stop window): a member that waits gives up.
  virtual bool MacroStopRequested() { return false; }

  // ---- the macro project; without one the answers of a missing project or settings ----
  // All macro names ("Module.Macro"); false when they cannot be listed.
  virtual bool GetAllMacroNames(std::vector<std::string>& names) { return false; }
  // The macros assigned to the ten macro buttons, empty for a button without one.
  virtual std::array<std::string, 10> GetAssignedMacroNames() { return {}; }
  virtual bool RunMacroByName(const std::string& name) { return false; }
  // Runs the macro of button index (0-based).
  virtual bool RunAssignedMacro(int index) { return false; }
  // The automatic file-open and file-close macro settings exist.
  virtual bool HasAutoMacroSettings() const { return false; }
  virtual bool AutoMacroEnabled(bool fileOpen) const { return false; }
  virtual void SetAutoMacroEnabled(bool fileOpen, bool on) {}
  virtual std::string AutoMacroName(bool fileOpen) const { return {}; }
  virtual void SetAutoMacroName(bool fileOpen, const std::string& name) {}
  // Saves the project when modified, then closes it.
  virtual void CloseMacroProject() {}
};

// The host the objects use (the program's, bound at start-up); null until bound.
AutomationHost* Host();
void SetHost(AutomationHost* host);

}  // namespace korvane::automation
