// The automation objects' view of the program: the application, its main window and output bar behind the
// AutomationHost seam. The macro part goes to the application's macro host.
#pragma once

#include "app/automation/AutomationHost.h"

namespace korvane::shell {

class CKorvaneApp;
class COutputBar;

class AppAutomationHost : public korvane::automation::AutomationHost {
 public:
  explicit AppAutomationHost(CKorvaneApp& app) : app_(app) {}

  bool HasMainWindow() const override;
  bool IsMainWindowVisible() const override;
  bool IsMainWindowIconic() const override;
  void ShowMainWindow(int showState) override;
  void PostCloseMainWindow() override;
  void EnableSystemClose(bool enable) override;

  bool InAutomationCall() const override;
  void SetInAutomationCall(bool on) override;
  bool StartedAsServer() const override;
  void SetStartedAsServer(bool on) override;
  bool QuietMode() const override;
  void SetQuietMode(bool on) override;
  // The program is always started by its user.
  bool UserControl() const override { return true; }
  void LockApp() override { ++locks_; }
  void UnlockApp() override { --locks_; }
  std::string ProgramPath() const override;
  std::string DefaultDataPath() const override;
  bool SetDefaultDataPath(const std::string& path) override;
  bool UseFileSettings() const override;
  int SettingsSource() const override;
  void SetSettingsSource(int source) override;
  CProcHistoryOptions GetProcHistoryOptions() const override;
  void SetProcHistoryOptions(const CProcHistoryOptions& options) override;

  CKorvaneDoc* OpenDataFile(const std::string& path, bool useFileSettings) override;
  void CloseAllDocuments(bool askSave) override;
  CKorvaneDoc* ActiveDocument() const override;
  bool ActivateDocument(CKorvaneDoc* document) override;
  bool RestoreView(bool chromatogram) override;

  // The output window's members act on the main frame's output bar; without one they do nothing.
  bool IsOutputBarVisible() const override;
  void ShowOutputBar(bool show, bool force) override;
  bool OutputBarAutoSuppressed() const override;
  void SetOutputBarAutoSuppressed(bool on) override;
  void ActivateOutputPane(int pane) override;
  void PrintActiveOutputPane() override;
  void CopyActiveOutputPane() override;
  void SortOutputPane(int pane, int column) override;
  void ClearActiveOutputPane() override;
  void WriteToActiveOutputPane(const std::string& text) override;
  void PrintAllViews() override;

  // Qt's pending events (window updates, queued calls, timers due) as well as the UI message queue.
  void PumpMessages() override;

  bool GetAllMacroNames(std::vector<std::string>& names) override;
  std::array<std::string, 10> GetAssignedMacroNames() override;
  bool RunMacroByName(const std::string& name) override;
  bool MacroStopRequested() override;
  bool RunAssignedMacro(int index) override;
  bool HasAutoMacroSettings() const override { return true; }
  bool AutoMacroEnabled(bool fileOpen) const override;
  void SetAutoMacroEnabled(bool fileOpen, bool on) override;
  std::string AutoMacroName(bool fileOpen) const override;
  void SetAutoMacroName(bool fileOpen, const std::string& name) override;
  void CloseMacroProject() override;

  int locks() const { return locks_; }

 private:
  COutputBar* Bar() const;

  CKorvaneApp& app_;
  int locks_ = 0;
};

}  // namespace korvane::shell
