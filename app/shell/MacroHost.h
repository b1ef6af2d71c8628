// The program's macro host: the macro commands and project of the application, bound to the main window (disabled
// while a macro runs, its close deferred until the run ends), the Stop window of running macros, the macro
// buttons' tips, and the profile keys of the buttons and the automatic macros.
#pragma once

#include <memory>

#include "app/automation/MacroCommands.h"

class QWidget;

namespace korvane::vba {
class MacroEditor;
class StopWindowMonitor;
}

namespace korvane::shell {

class CKorvaneApp;
class CMainFrame;

class MacroHost {
 public:
  explicit MacroHost(CKorvaneApp& app);
  ~MacroHost();
  MacroHost(const MacroHost&) = delete;
  MacroHost& operator=(const MacroHost&) = delete;

  korvane::automation::MacroCommands& commands() { return commands_; }
  korvane::vba::StopWindowMonitor* stopMonitor() const { return monitor_.get(); }
  // The editor once it has been shown (null before).
  korvane::vba::MacroEditor* editor() const { return editor_.get(); }
  // Shows the editor, at `module` line `line` when given; false without a project or a display.
  bool ShowEditor(const std::string& module = {}, int line = 0);
  // Closes the editor's window when it is shown.
  void CloseEditor();
  // The Macros dialog on module "Macros".
  void ShowMacros();

  // Reads the button names and the automatic macros (the settings reader).
  void LoadSettings();
  // Writes them back (the settings writer).
  void SaveSettings();
  // The main frame's creation: the host over the main window; false after "Error initializing VBA!".
  bool InitVBA(CMainFrame& frame);
  // Start-up: the project; false when it cannot be opened.
  bool OpenProject();
  // The main frame's close query: false while a macro runs (the close comes again when the run has ended).
  bool QueryClose(CMainFrame& frame);
  void CloseVBAProject() { commands_.CloseVBAProject(); }
  // The main window became active: buttons whose macros are gone lose them.
  void OnActivate();
  // The macro buttons' tips follow their macros.
  void RefreshButtonTips();
  void Shutdown();

 private:
  CKorvaneApp& app_;
  korvane::automation::MacroCommands commands_;
  std::unique_ptr<korvane::vba::StopWindowMonitor> monitor_;
  std::unique_ptr<korvane::vba::MacroEditor> editor_;
  CMainFrame* frame_ = nullptr;
};

}  // namespace korvane::shell
