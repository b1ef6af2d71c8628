// The automation objects' view of the program: the application and its main window behind the AutomationHost
// seam. The output window is not part of the program yet: its operations do nothing and answer as for a program
// without it. The macro part goes to the application's macro host.
#pragma once

#include "app/automation/AutomationHost.h"

namespace korvane::shell {

class CKorvaneApp;

class AppAutomationHost : public korvane::automation::AutomationHost {
 public:
  explicit AppAutomationHost(CKorvaneApp& app) : app_(app) {}

  bool HasMainWindow() const override;
  bool IsMainWindowVisible() const override;
  bool IsMainWindowIconic() const override;
  void ShowMainWindow(int showState) override;
  void PostCloseMainWindow() override;
  // The program keeps no system-menu Close of its own; Exit follows StartedAsServer.
  void EnableSystemClose(bool) override {}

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

  bool IsOutputBarVisible() const override { return false; }
  void ShowOutputBar(bool, bool) override {}
  bool OutputBarAutoSuppressed() const override { return outputSuppressed_; }
  void SetOutputBarAutoSuppressed(bool on) override { outputSuppressed_ = on; }
  void ActivateOutputPane(int) override {}
  void PrintActiveOutputPane() override {}
  void CopyActiveOutputPane() override {}
  void SortOutputPane(int, int) override {}
  void ClearActiveOutputPane() override {}
  void WriteToActiveOutputPane(const std::string&) override {}
  void PrintAllViews() override;

  bool GetAllMacroNames(std::vector<std::string>& names) override;
  std::array<std::string, 10> GetAssignedMacroNames() override;
  bool RunMacroByName(const std::string& name) override;
  bool RunAssignedMacro(int index) override;
  bool HasAutoMacroSettings() const override { return true; }
  bool AutoMacroEnabled(bool fileOpen) const override;
  void SetAutoMacroEnabled(bool fileOpen, bool on) override;
  std::string AutoMacroName(bool fileOpen) const override;
  void SetAutoMacroName(bool fileOpen, const std::string& name) override;
  void CloseMacroProject() override;

  int locks() const { return locks_; }

 private:
  CKorvaneApp& app_;
  int locks_ = 0;
  bool outputSuppressed_ = false;
};

}  // namespace korvane::shell
