// The application's macro part: the host and the project document, the Tools-menu and macro-button commands,
// the one entry through which every command records its lines, runs by name and by button, the listing of
// macros, the automatic file-open and file-close macros and the project's close. Headless: the program gives the
// editor, the Macros dialog and the dialogs' windows through the hooks below.
//
//   MacroCommands macros;
//   macros.InitVBA(mainWindow);            // the main frame's creation
//   macros.OpenProject();                   // start-up, after the profile was read
//   macros.RecordMacroLine("\t' Smooth spectrum trace");
//   macros.RunMacroByName("Macros.Macro1");
//   macros.CloseVBAProject();               // the main frame's close
#pragma once

#include <array>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/automation/CAutoMacroSettings.h"
#include "app/automation/CVBAHost.h"
#include "app/automation/CVBAKorvaneDoc.h"
#include "app/automation/MacroDialogs.h"
#include "platform/ui/core/Commands.h"

namespace korvane::automation {

enum : UINT {
  ID_VISUAL_BASIC_EDITOR = 5157,
  ID_MACROS = 5177,
  ID_RECORD_NEW_MACRO = 5178,
  ID_STOP_MACRO_RECORDING = 5179,
  ID_ASSIGN_MACRO = 5180,
  ID_RUN_MACRO1 = 5181,
  ID_RUN_MACRO10 = 5190,
  ID_AUTOMATIC_MACROS = 5246,
};

// The menu texts, prompts and accelerators of the macro commands.
void RegisterMacroCommands();

class MacroCommands : public ui::CmdTarget {
 public:
  MacroCommands();
  ~MacroCommands() override;
  MacroCommands(const MacroCommands&) = delete;
  MacroCommands& operator=(const MacroCommands&) = delete;

  // ---- the program's side ----
  // Whether the main frame has an active document (the Macros command's rule).
  std::function<bool()> hasActiveDocument;
  // Shows the editor; false when it cannot be shown.
  std::function<bool()> showEditor;
  // Shows the Macros dialog on module "Macros"; without it the command does nothing.
  std::function<void()> showMacros;
  // Runs a dialog modally (the program gives it a window); by default the headless run.
  std::function<int(ui::DialogBase&)> runDialog;
  // A recording began or ended (the editor shows the recorded module read-only).
  std::function<void()> recorderChanged;

  // ---- life ----
  CVBAHost& host() { return host_; }
  // The main frame's creation: the global object and the host; false after "Error initializing VBA!".
  bool InitVBA(CVBAHost::Window mainWindow);
  // Start-up: opens the project, empties the buttons whose macros are gone and validates the automatic macros
  // against the listing (only when the listing succeeded). FALSE when the project cannot be opened.
  BOOL OpenProject();
  CVBAKorvaneDoc* project() const { return project_.get(); }
  // Saves the project and ends it; during a run, once the outermost run has ended.
  void CloseVBAProject();
  // The host and the global object go (exit).
  void Shutdown();

  // ---- recorder and runs ----
  void RecordMacroLine(const std::string& line);
  BOOL RunMacroByName(const std::string& fullName);
  BOOL GetAllMacroNames(std::vector<std::string>& names);

  // ---- commands ----
  void OnVisualBasicEditor();
  void OnMacros();
  void OnRecordNewMacro();
  void OnStopMacroRecording();
  void OnAssignMacro();
  void OnRunMacro(UINT id) { RunAssignedMacro(static_cast<int>(id) - static_cast<int>(ID_RUN_MACRO1)); }
  void OnAutomaticMacros();
  // The tip of a macro button: "Run <macro>", else the prompt's tip; false for other ids.
  bool OnMacroToolTip(UINT id, std::string& tip) const;

  // ---- macro buttons ----
  // FALSE for an index outside 0..9 (nothing shown, nothing run).
  BOOL RunAssignedMacro(int index);
  void ValidateAssignedMacros();
  void GetAssignedMacroNames(std::vector<std::string>& names) const;
  std::array<std::string, 10> m_strMacroButton;

  // ---- automatic macros ----
  CAutoMacroSettings* autoMacroSettings() { return &settings_; }
  BOOL RunFileOpenMacro();
  BOOL RunFileCloseMacro();
  BOOL IsFileOpenMacroEnabled() const { return settings_.IsOpenOn(); }
  void SetFileOpenMacroEnabled(BOOL on) { settings_.SetOpenOn(on); }
  BOOL IsFileCloseMacroEnabled() const { return settings_.IsCloseOn(); }
  void SetFileCloseMacroEnabled(BOOL on) { settings_.SetCloseOn(on); }
  const char* GetFileOpenMacro() const { return settings_.GetOpenMacro(); }
  void SetFileOpenMacro(const char* name) { settings_.SetOpenMacro(name); }
  const char* GetFileCloseMacro() const { return settings_.GetCloseMacro(); }
  void SetFileCloseMacro(const char* name) { settings_.SetCloseMacro(name); }

  // The counter of proposed names (from 1, never reset).
  int nextProposal() const { return counter_; }

 private:
  int RunDialog(ui::DialogBase& dialog) { return runDialog ? runDialog(dialog) : dialog.DoModal(); }
  BOOL RunAutomaticMacro(bool fileOpen);
  CVBAHost host_;
  IDispatch* global_ = nullptr;
  std::unique_ptr<CVBAKorvaneDoc> project_;
  CAutoMacroSettings settings_;
  int counter_ = 1;
  bool runningOpenMacro_ = false;
  bool runningCloseMacro_ = false;
};

// A typed description as a comment line's text: line breaks and other control characters become blanks, so the
// comment cannot end early and turn the rest into statements.
std::string DescriptionForComment(const std::string& description);

}  // namespace korvane::automation
