// A recording AutomationHost for tests: main-window and output-bar state in plain fields, every action appended
// to `calls`, application locks counted, and a program end recorded when the last lock goes without user control.
#pragma once

#include "app/automation/AutomationHost.h"
#include "platform/ui/core/MessageBox.h"

#include <functional>
#include <map>
#include <string>
#include <vector>

namespace autotesting {

using namespace korvane::automation;

class FakeAutomationHost : public korvane::automation::AutomationHost {
 public:
  FakeAutomationHost() { SetHost(this); }
  ~FakeAutomationHost() override {
    if (Host() == this) SetHost(nullptr);
  }

  bool HasMainWindow() const override { return mainWindow; }
  bool IsMainWindowVisible() const override { return visible; }
  bool IsMainWindowIconic() const override { return iconic; }
  void ShowMainWindow(int state) override {
    calls.push_back("ShowMainWindow " + std::to_string(state));
    iconic = state == kShowMinimized;
    if (state == kShowHide) visible = false;
    if (state == kShow || state == kShowRestore || state == kShowMinimized) visible = true;
  }
  void PostCloseMainWindow() override { calls.push_back("PostClose"); }
  void EnableSystemClose(bool enable) override { systemCloseEnabled = enable; }

  bool MacroStopRequested() override { return stopRequested; }
  bool stopRequested = false;

  bool InAutomationCall() const override { return inAutomationCall; }
  void SetInAutomationCall(bool on) override { inAutomationCall = on; }
  bool StartedAsServer() const override { return startedAsServer; }
  void SetStartedAsServer(bool on) override { startedAsServer = on; }
  bool QuietMode() const override { return quiet; }
  void SetQuietMode(bool on) override { quiet = on; }
  bool UserControl() const override { return userControl; }
  void LockApp() override { ++locks; }
  void UnlockApp() override {
    if (--locks == 0 && !userControl) {
      userControl = true;  // as the framework does when it ends a program started for clients
      programEnded = true;
    }
  }
  std::string ProgramPath() const override { return "/opt/korvane/bin/Korvane"; }
  std::string DefaultDataPath() const override { return defaultDataPath; }
  bool SetDefaultDataPath(const std::string& path) override {
    calls.push_back("SetDefaultDataPath " + path);
    return true;
  }
  bool UseFileSettings() const override { return useFileSettings; }
  int SettingsSource() const override { return settingsSource; }
  void SetSettingsSource(int source) override { settingsSource = source; }
  CProcHistoryOptions GetProcHistoryOptions() const override { return history; }
  void SetProcHistoryOptions(const CProcHistoryOptions& options) override { history = options; }

  CKorvaneDoc* OpenDataFile(const std::string& path, bool useFile) override {
    calls.push_back("OpenDataFile " + path + (useFile ? " file" : " chosen") + (inAutomationCall ? " scoped" : ""));
    return openFile ? openFile(path) : nullptr;
  }
  void CloseAllDocuments(bool askSave) override {
    calls.push_back(std::string("CloseAll ") + (askSave ? "ask" : "quiet") + (inAutomationCall ? " scoped" : ""));
    if (closeAll) closeAll();
  }
  CKorvaneDoc* ActiveDocument() const override { return activeDocument; }
  bool ActivateDocument(CKorvaneDoc* document) override {
    calls.push_back("ActivateDocument");
    activeDocument = document;
    return document != nullptr;
  }
  bool RestoreView(bool chromatogram) override {
    calls.push_back(chromatogram ? "RestoreView chro" : "RestoreView spec");
    return activeDocument != nullptr;
  }

  bool IsOutputBarVisible() const override { return outputBarVisible; }
  void ShowOutputBar(bool show, bool force) override {
    calls.push_back(std::string("ShowOutputBar ") + (show ? "1" : "0") + (force ? " force" : ""));
    outputBarVisible = show;
  }
  bool OutputBarAutoSuppressed() const override { return suppressed; }
  void SetOutputBarAutoSuppressed(bool on) override { suppressed = on; }
  void ActivateOutputPane(int pane) override { calls.push_back("ActivatePane " + std::to_string(pane)); }
  void PrintActiveOutputPane() override { calls.push_back(Scoped("PrintPane")); }
  void CopyActiveOutputPane() override { calls.push_back(Scoped("CopyPane")); }
  void SortOutputPane(int pane, int column) override {
    calls.push_back(Scoped("SortPane " + std::to_string(pane) + " " + std::to_string(column)));
  }
  void ClearActiveOutputPane() override { calls.push_back(Scoped("ClearPane")); }
  void WriteToActiveOutputPane(const std::string& text) override { calls.push_back(Scoped("WritePane " + text)); }
  void PrintAllViews() override { calls.push_back(Scoped("PrintAllViews")); }

  bool GetAllMacroNames(std::vector<std::string>& names) override {
    if (!hasProject) return false;
    names = macroNames;
    return true;
  }
  std::array<std::string, 10> GetAssignedMacroNames() override { return assigned; }
  bool RunMacroByName(const std::string& name) override {
    calls.push_back(Scoped("RunMacro " + name));
    if (onRunMacro) onRunMacro();
    return hasProject;
  }
  bool RunAssignedMacro(int index) override {
    calls.push_back(Scoped("RunAssigned " + std::to_string(index)));
    return !assigned[static_cast<size_t>(index)].empty();
  }
  void CloseMacroProject() override { calls.push_back(Scoped("CloseMacroProject")); }

  std::string Scoped(const std::string& call) const { return call + (inAutomationCall ? " scoped" : ""); }

  bool mainWindow = true, visible = true, iconic = false;
  bool systemCloseEnabled = true;
  bool inAutomationCall = false, startedAsServer = false, quiet = false, userControl = true;
  int locks = 0;
  bool programEnded = false;
  std::string defaultDataPath = "/data/";
  bool useFileSettings = true;
  int settingsSource = 0;
  CProcHistoryOptions history;
  std::function<CKorvaneDoc*(const std::string&)> openFile;
  std::function<void()> closeAll;
  std::function<void()> onRunMacro;
  CKorvaneDoc* activeDocument = nullptr;
  bool outputBarVisible = false, suppressed = false;
  bool hasProject = true;
  std::vector<std::string> macroNames;
  std::array<std::string, 10> assigned;
  std::vector<std::string> calls;
};

}  // namespace autotesting
