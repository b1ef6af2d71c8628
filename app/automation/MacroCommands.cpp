/*
 * Connects the macro menu commands to the project document and the macro host. InitVBA starts the
 * host, OpenProject creates the document and drops button and automatic choices that no longer
 * name a macro, and CloseVBAProject saves and removes the document, at once or after the running
 * macro. Between those calls project_ may be null, so the handlers check it before use. The ten
 * button macros and the automatic open and close macros are kept as "Module.Macro" names and all
 * run through the document's RunMacro. Shutdown takes the document down before the runtime it
 * uses.
 */
#include "app/automation/MacroCommands.h"

#include <locale.h>

#include <ctime>

#include "platform/com/ComError.h"
#include "platform/core/Crt.h"
#include "platform/ui/core/MessageBox.h"
#include "platform/ui/core/StringTable.h"

namespace korvane::automation {
namespace {

const char kMacroModule[] = "Macros";
// Limits the search for a free name, and so the number of lookups before the dialog appears.
constexpr int kMaxProposals = 100;

// Today's date in the user's short date form ("%x" in the user's time locale).
std::string ShortDate() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  char text[128] = {};
  // A separate locale object is used so that the process-wide locale, and number formatting with
  // it, stays unchanged.
  locale_t user = newlocale(LC_TIME_MASK, "", static_cast<locale_t>(0));
  if (user) {
    strftime_l(text, sizeof text, "%x", &local, user);
    freelocale(user);
  } else {
    // Without the user's locale the date follows the process's current one.
    std::strftime(text, sizeof text, "%x", &local);
  }
  return text;
}

void RunFailed(const std::string& name) {
  ui::ask(StringPrintf("Error trying to run macro \"%s\".", name.c_str()), ui::MB_OK | ui::MB_ICONEXCLAMATION);
}

}  // namespace

void RegisterMacroCommands() {
  const struct {
    UINT id;
    const char* menu;
    const char* prompt;
    const char* shortcut;
  } commands[] = {
      {ID_VISUAL_BASIC_EDITOR, "&Visual Basic Editor...\tAlt+F11", "Show the Visual Basic Editor\nShow VBA Editor",
       "Alt+F11"},
      {ID_MACROS, "&Macros...\tAlt+F8", "Show Korvane macros\nShow Macro", "Alt+F8"},
      {ID_RECORD_NEW_MACRO, "R&ecord New Macro...", "Record a new VBA macro\nRecord Macro", ""},
      {ID_STOP_MACRO_RECORDING, "S&top Macro Recording", "Stop recording a macro\nStop Recording", ""},
      {ID_ASSIGN_MACRO, "&Assign Macro...", "Assign a macro to a toolbar button\nAssign Macro", ""},
      {ID_AUTOMATIC_MACROS, "A&utomatic Macros ...", "Setup Automaitc macros\nAutomatic Macros", ""},
  };
  for (const auto& c : commands) {
    ui::CommandInfo info;
    info.id = c.id;
    info.menuText = c.menu;
    info.shortcut = c.shortcut;
    ui::RegisterCommand(info);
    // The prompt holds two texts split by a line break: the longer prompt and, after the break,
    // the short text that OnMacroToolTip cuts out for the run buttons.
    ui::RegisterString(c.id, c.prompt);
  }
  static const char* const kNumbers[] = {"one", "two", "three", "four", "five", "six", "seven", "eight", "nine", "ten"};
  for (int i = 0; i < 10; ++i) {
    std::string number = kNumbers[i];
    std::string title = number;
    title[0] = static_cast<char>(title[0] - 'a' + 'A');
    ui::CommandInfo info;
    // The ten ids must be consecutive, because handlers and tooltips get the button index by
    // subtracting ID_RUN_MACRO1. Index 2 registers "Run macro three" and "Run Macro Three".
    info.id = ID_RUN_MACRO1 + static_cast<UINT>(i);
    ui::RegisterCommand(info);
    ui::RegisterString(info.id, "Run macro " + number + "\nRun Macro " + title);
  }
}

// The description is recorded as one comment line, so a line break in it would turn the rest into
// macro code. Each control character becomes one space: "a\r\nb" becomes "a", two spaces and "b".
// Bytes from 0x80 up are kept, which leaves UTF-8 text intact.
std::string DescriptionForComment(const std::string& description) {
  std::string text = description;
  for (char& c : text)
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) c = ' ';
  return text;
}

MacroCommands::MacroCommands() {
  onCommand(ID_VISUAL_BASIC_EDITOR, [this] { OnVisualBasicEditor(); });
  onCommand(ID_MACROS, [this] { OnMacros(); });
  onUpdate(ID_MACROS, [this](ui::CmdUI& ui) {
    if (project_) ui.Enable(hasActiveDocument && hasActiveDocument());
  });
  onCommand(ID_RECORD_NEW_MACRO, [this] { OnRecordNewMacro(); });
  onUpdate(ID_RECORD_NEW_MACRO, [this](ui::CmdUI& ui) {
    if (project_) ui.Enable(project_->m_nRecordState == 0);
  });
  onCommand(ID_STOP_MACRO_RECORDING, [this] { OnStopMacroRecording(); });
  onUpdate(ID_STOP_MACRO_RECORDING, [this](ui::CmdUI& ui) {
    if (project_) ui.Enable(project_->m_nRecordState != 0);
  });
  onCommand(ID_ASSIGN_MACRO, [this] { OnAssignMacro(); });
  onCommandRange(ID_RUN_MACRO1, ID_RUN_MACRO10, [this](UINT id) { OnRunMacro(id); });
  onUpdateRange(ID_RUN_MACRO1, ID_RUN_MACRO10,
                [this](ui::CmdUI& ui) { ui.Enable(!m_strMacroButton[ui.id() - ID_RUN_MACRO1].empty()); });
  onCommand(ID_AUTOMATIC_MACROS, [this] { OnAutomaticMacros(); });
}

MacroCommands::~MacroCommands() { Shutdown(); }

bool MacroCommands::InitVBA(CVBAHost::Window mainWindow) {
  // A reference left from an earlier start is released first, since the call below overwrites the
  // pointer.
  if (global_) {
    global_->Release();
    global_ = nullptr;
  }
  return automation::InitVBA(host_, mainWindow, &global_);
}

void MacroCommands::Shutdown() {
  // The document goes first: its destructor still needs the runtime, which host_.Shutdown()
  // releases. A second call finds nothing left, so the destructor may follow an explicit Shutdown.
  project_.reset();
  host_.Shutdown();
  if (global_) {
    global_->Release();
    global_ = nullptr;
  }
}

BOOL MacroCommands::OpenProject() {
  project_ = std::make_unique<CVBAKorvaneDoc>(host_);
  if (!project_->OpenProject()) {
    // A document whose project did not open is not kept, so a non-null project_ means that
    // OpenProject succeeded.
    project_.reset();
    return FALSE;
  }
  ValidateAssignedMacros();
  // A listing that failed says nothing about which macros exist: the user's choices stay.
  std::vector<std::string> names;
  if (GetAllMacroNames(names)) settings_.Validate(names);
  return TRUE;
}

void MacroCommands::CloseVBAProject() {
  if (!project_) return;
  const auto closeNow = [this] {
    // The callback may run later, at the end of a macro, when the project may already be gone.
    if (!project_) return;
    try {
      project_->SaveProject();
    } catch (const com::ComError& e) {
      // The old file stays; the user hears why the changes are not in it.
      ui::ask(StringPrintf("Failed to save Korvane VBA file:%s\n%s", MacroProjectPath().c_str(), e.what()),
              ui::MB_OK | ui::MB_ICONEXCLAMATION);
    }
    project_.reset();
  };
  // RequestClose either lets the close happen now or keeps its own copy of closeNow for the end of
  // the outermost run.
  if (project_->RequestClose(closeNow)) closeNow();
}

void MacroCommands::RecordMacroLine(const std::string& line) {
  if (!project_) return;
  const int before = project_->m_nRecordState;
  project_->RecordLine(line);
  // A failed line makes the document stop recording; comparing the state before and after lets the
  // interface hear of it.
  if (project_->m_nRecordState != before && recorderChanged) recorderChanged();
}

// Only an exception brings up the message here. A failed run has already been reported by the
// document, and a malformed name just gives FALSE.
BOOL MacroCommands::RunMacroByName(const std::string& fullName) {
  if (!project_) return FALSE;
  HRESULT hr = E_FAIL;
  try {
    hr = project_->RunMacro(fullName);
  } catch (...) {
    RunFailed(fullName);
    return FALSE;
  }
  return SUCCEEDED(hr) ? TRUE : FALSE;
}

BOOL MacroCommands::GetAllMacroNames(std::vector<std::string>& names) {
  if (!host_.Runtime()) return FALSE;
  // Without a runtime the caller's list is left as it was; without a project it comes back empty.
  // Both answer FALSE.
  names.clear();
  if (!project_) return FALSE;
  names = host_.Runtime()->Macros();
  return TRUE;
}

void MacroCommands::OnVisualBasicEditor() {
  if (!showEditor || !showEditor()) ui::ask("Error displaying VBA IDE...", ui::MB_OK | ui::MB_ICONEXCLAMATION);
}

void MacroCommands::OnMacros() {
  if (project_ && showMacros) showMacros();
}

void MacroCommands::OnRecordNewMacro() {
  if (!project_) return;
  std::string name;
  for (int tries = 0; tries < kMaxProposals; ++tries) {
    // The counter is not reset between recordings, so proposals go on rising. If all hundred tries
    // are taken, the last one is still proposed and the check after the dialog refuses it.
    name = StringPrintf("Macro%d", counter_++);
    if (!project_->MacroExists(std::string(kMacroModule) + "." + name)) break;
  }
  CRecordMacroDlg dialog;
  dialog.SetName(name);
  dialog.SetDescription("Korvane Macro Recorded " + ShortDate());
  for (;;) {
    if (RunDialog(dialog) != ui::IDOK) return;
    name = dialog.GetName();
    // The project can be closed while the dialog is open, so it is checked again before use.
    if (!project_) return;
    if (!project_->MacroExists(std::string(kMacroModule) + "." + name)) break;
    ui::ask("Macro \"" + name + "\" already exists...please choose another name.", ui::MB_OK | ui::MB_ICONINFORMATION);
  }
  const std::string description = dialog.GetDescription();
  if (FAILED(project_->StartRecording(name, description))) {
    ui::ask("Error trying to record macro \"" + name + "\".", ui::MB_OK | ui::MB_ICONEXCLAMATION);
    return;
  }
  if (recorderChanged) recorderChanged();
  // The description goes in as the first recorded line, because StartRecording does not keep it.
  RecordMacroLine("\t' " + DescriptionForComment(description));
  RecordMacroLine("\t'");
}

void MacroCommands::OnStopMacroRecording() {
  if (!project_) return;
  project_->StopRecording();
  if (recorderChanged) recorderChanged();
}

void MacroCommands::OnAssignMacro() {
  if (!project_) return;
  CAssignMacroDlg dialog([this](std::vector<std::string>& names) { return GetAllMacroNames(names) != FALSE; });
  // The dialog works on its own copies; the assignments change only after OK.
  for (int i = 0; i < 10; ++i) dialog.SetButtonMacro(i, m_strMacroButton[static_cast<size_t>(i)]);
  if (RunDialog(dialog) != ui::IDOK) return;
  for (int i = 0; i < 10; ++i) dialog.GetButtonMacro(i, m_strMacroButton[static_cast<size_t>(i)]);
}

BOOL MacroCommands::RunAssignedMacro(int index) {
  if (index < 0 || index >= 10) return FALSE;
  // A copy is taken because the macro may change the assignments while it runs, and the name is
  // still needed for the message.
  const std::string name = m_strMacroButton[static_cast<size_t>(index)];
  if (name.empty()) {
    ui::ask("No macro has been assigned to this button...", ui::MB_OK | ui::MB_ICONINFORMATION);
    return FALSE;
  }
  HRESULT hr = E_FAIL;
  try {
    // The run may carry out a deferred close that resets project_, so it is not touched after this
    // call.
    if (project_) hr = project_->RunMacro(name);
  } catch (...) {
    hr = E_FAIL;
  }
  if (FAILED(hr)) RunFailed(name);
  return SUCCEEDED(hr) ? TRUE : FALSE;
}

bool MacroCommands::OnMacroToolTip(UINT id, std::string& tip) const {
  if (id < ID_RUN_MACRO1 || id > ID_RUN_MACRO10) return false;
  const std::string& name = m_strMacroButton[id - ID_RUN_MACRO1];
  if (!name.empty()) {
    tip = "Run " + name;
    return true;
  }
  const std::string text = ui::LoadString(id);
  // Without an assigned macro the tip is the part after the line break, such as "Run Macro One";
  // text without a break gives an empty tip.
  const size_t br = text.find('\n');
  tip = br == std::string::npos ? std::string() : text.substr(br + 1);
  return true;
}

void MacroCommands::ValidateAssignedMacros() {
  if (!project_) return;
  for (std::string& name : m_strMacroButton)
    if (!name.empty() && !project_->MacroExists(name)) name.clear();
}

void MacroCommands::GetAssignedMacroNames(std::vector<std::string>& names) const {
  names.assign(m_strMacroButton.begin(), m_strMacroButton.end());
}

void MacroCommands::OnAutomaticMacros() {
  CAutoMacroSetupDlg dialog;
  std::vector<std::string> names;
  GetAllMacroNames(names);
  const char* open = settings_.GetOpenMacro();
  const char* close = settings_.GetCloseMacro();
  for (size_t i = 0; i < names.size(); ++i) {
    // The dialog works with positions in this list: if the second name is the stored open macro,
    // m_nOpenChoice becomes 1. The names must therefore be added in the same order.
    if (open && names[i] == open) dialog.m_nOpenChoice = static_cast<int>(i);
    if (close && names[i] == close) dialog.m_nCloseChoice = static_cast<int>(i);
    dialog.AddMacroName(names[i].c_str());
  }
  // An automatic macro whose name is no longer listed is shown as switched off, even if the
  // setting is on.
  dialog.m_nOpenOn = settings_.IsOpenOn() && dialog.m_nOpenChoice >= 0 ? 1 : 0;
  dialog.m_nCloseOn = settings_.IsCloseOn() && dialog.m_nCloseChoice >= 0 ? 1 : 0;
  if (RunDialog(dialog) != ui::IDOK) return;
  settings_.SetOpenOn(dialog.m_nOpenOn);
  settings_.SetCloseOn(dialog.m_nCloseOn);
  // Turns a position back into a name. A negative or too large choice gives an empty string, which
  // also covers an empty list.
  const auto chosen = [&](int choice) {
    return choice >= 0 && static_cast<size_t>(choice) < names.size() ? names[static_cast<size_t>(choice)]
                                                                     : std::string();
  };
  settings_.SetOpenMacro(chosen(dialog.m_nOpenChoice).c_str());
  settings_.SetCloseMacro(chosen(dialog.m_nCloseChoice).c_str());
}

BOOL MacroCommands::RunAutomaticMacro(bool fileOpen) {
  // Opening and closing have separate flags, so an open macro that closes a file can still start
  // the close macro, but not itself.
  bool& running = fileOpen ? runningOpenMacro_ : runningCloseMacro_;
  const bool on = fileOpen ? settings_.IsOpenOn() : settings_.IsCloseOn();
  // An automatic macro that opens or closes files would otherwise start itself again without end.
  if (!on || running) return FALSE;
  const char* name = fileOpen ? settings_.GetOpenMacro() : settings_.GetCloseMacro();
  running = true;
  // RunMacroByName catches exceptions, so the flag is cleared in any case. A missing name is
  // passed as an empty string, which fails without a message.
  const BOOL ran = RunMacroByName(name ? name : "");
  running = false;
  return ran;
}

BOOL MacroCommands::RunFileOpenMacro() { return RunAutomaticMacro(true); }
BOOL MacroCommands::RunFileCloseMacro() { return RunAutomaticMacro(false); }

}  // namespace korvane::automation
