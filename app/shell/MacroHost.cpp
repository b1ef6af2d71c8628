/*
 * Joins the macro commands and their runtime to the application's windows. The constructor fills
 * the callbacks, InitVBA supplies the frame and hands the runtime its run monitor and input box,
 * and ShowEditor adds the record listener when it first builds the editor. The callbacks read
 * frame_ and editor_ at the time of the call, as both can be null. Shutdown detaches everything
 * again in a fixed order.
 */
#include "app/shell/MacroHost.h"

#include "app/shell/CKorvaneApp.h"
#include "app/shell/CMainFrame.h"
#include "platform/ui/QtText.h"
#include "app/automation/ui/MacroDialogWindows.h"
#include "platform/com/ComError.h"
#include "platform/core/Crt.h"
#include "platform/ui/core/MessageBox.h"
#include "platform/vba/ui/MacroEditor.h"
#include "platform/vba/ui/MacrosWindow.h"
#include "platform/vba/ui/StopWindow.h"

#include <QGuiApplication>

#include <QAction>
#include <QInputDialog>
#include <QPointer>
#include <QTimer>
#include <QToolBar>

namespace korvane::shell {

using korvane::automation::CVBAHost;
using korvane::automation::MacroCommands;

MacroHost::MacroHost(CKorvaneApp& app) : app_(app) {
  korvane::automation::RegisterMacroCommands();
  // These lambdas are set before a frame exists; without one there is no active document.
  commands_.hasActiveDocument = [this] { return frame_ && frame_->activeChild() != nullptr; };
  commands_.runDialog = [this](korvane::ui::DialogBase& dialog) {
    return korvane::automation::RunMacroDialogWindow(dialog, frame_);
  };
  commands_.showEditor = [this] { return ShowEditor(); };
  commands_.showMacros = [this] { ShowMacros(); };
  commands_.recorderChanged = [this] {
    if (!editor_ || !commands_.host().Runtime()) return;
    editor_->Reload();
    editor_->SetRecording(commands_.host().Runtime()->RecordingModule());
  };
}

bool MacroHost::ShowEditor(const std::string& module, int line) {
  korvane::vba::MacroRuntime* rt = commands_.host().Runtime();
  // The platform name is empty when no QGuiApplication is running, and then no window can be made.
  if (!rt || !commands_.project() || QGuiApplication::platformName().isEmpty()) return false;
  if (!editor_) {
    korvane::vba::MacroEditor::Hooks hooks;
    // Save raises the project-save event; the project document's connection writes the file and a failure comes
    // back with its error information.
    hooks.save = [this] {
      korvane::vba::MacroRuntime* runtime = commands_.host().Runtime();
      // Without a runtime the result is S_FALSE, which counts as success, so no message appears.
      const HRESULT hr = runtime ? runtime->RequestSave() : S_FALSE;
      if (SUCCEEDED(hr)) return;
      IErrorInfo* info = nullptr;
      // GetErrorInfo returns S_FALSE when no error object is set; the message is then built from
      // the result code alone.
      if (GetErrorInfo(0, &info) != S_OK) info = nullptr;
      const korvane::com::ComError e(hr, info);
      korvane::ui::ask(StringPrintf("Failed to save Korvane VBA file:%s\n%s",
                                    korvane::automation::MacroProjectPath().c_str(), e.what()),
                       korvane::ui::MB_OK | korvane::ui::MB_ICONEXCLAMATION);
    };
    hooks.run = [this](const std::string& name) -> HRESULT {
      if (!commands_.project()) return E_FAIL;
      // Exceptions stop here and become E_FAIL, the only form of failure the hook can return.
      try {
        return commands_.project()->RunMacro(name);
      } catch (...) {
        return E_FAIL;
      }
    };
    // Made once and kept, so later calls take the other branch and only reload it. It holds on to
    // the runtime, which must outlive it.
    editor_ = std::make_unique<korvane::vba::MacroEditor>(*rt, std::move(hooks));
    // Recorded lines reach the editor as they come, without re-reading the module.
    rt->SetRecordListener([this](size_t m, std::string_view text) {
      if (editor_) editor_->OnRecordedLine(m, text);
    });
  } else {
    editor_->Reload();
  }
  editor_->SetRecording(rt->RecordingModule());
  editor_->show();
  editor_->raise();
  // An empty module name shows the editor without moving its position.
  if (!module.empty()) editor_->GoTo(module, line);
  return true;
}

void MacroHost::CloseEditor() {
  if (editor_) editor_->close();
}

void MacroHost::ShowMacros() {
  korvane::vba::MacroRuntime* rt = commands_.host().Runtime();
  if (!rt || !commands_.project()) return;
  korvane::vba::MacrosWindow::Hooks hooks;
  hooks.run = [this](const std::string& name) { return commands_.RunMacroByName(name) ? S_OK : E_FAIL; };
  hooks.edit = [this](const std::string& module, int line) { ShowEditor(module, line); };
  // The framework's help request, which the frame turns into the macros' topic for this window.
  hooks.help = [this] {
    if (frame_) frame_->WinHelp(0);
  };
  korvane::vba::MacrosWindow window(*rt, std::move(hooks), "Macros", frame_);
  window.SetOption(1);
  window.exec();
  // The macros window worked on the same runtime, so a visible editor reads its modules again.
  if (editor_ && editor_->isVisible()) editor_->Reload();
}

MacroHost::~MacroHost() { Shutdown(); }

void MacroHost::LoadSettings() {
  commands_.m_strMacroButton = app_.settings().m_strMacroButton;
  commands_.autoMacroSettings()->Read(app_.profile());
}

void MacroHost::SaveSettings() {
  app_.settings().m_strMacroButton = commands_.m_strMacroButton;
  commands_.autoMacroSettings()->Write(app_.profile());
}

bool MacroHost::InitVBA(CMainFrame& frame) {
  frame_ = &frame;
  CVBAHost& host = commands_.host();
  // QPointer turns null when the frame is destroyed, so the callbacks below can be called after
  // that without touching it.
  QPointer<CMainFrame> window(&frame);
  host.enableWindow = [window](CVBAHost::Window, bool enable) {
    if (window) window->setEnabled(enable);
  };
  // The close the host deferred while a macro ran comes once the event loop is back.
  host.postClose = [window](CVBAHost::Window) {
    // The frame is also the timer's context, so the pending close is dropped if the frame goes
    // first.
    if (window) QTimer::singleShot(0, window, [window] { window->close(); });
  };
  if (!commands_.InitVBA(static_cast<QWidget*>(&frame))) return false;
  monitor_ = std::make_unique<korvane::vba::StopWindowMonitor>([&host] { host.DisableMainWindow(); },
                                                               [&host] { host.EnableMainWindow(); });
  // The runtime gets a plain pointer while monitor_ keeps ownership; Shutdown must clear it before
  // the monitor is destroyed.
  host.Runtime()->SetRunMonitor(monitor_.get());
  // The memory one run's strings and arrays may take, in MiB ("Macros", "MemoryBudgetMB"); 0 keeps a quarter of
  // the machine's memory.
  const int budgetMiB = app_.profile().GetProfileInt("Macros", "MemoryBudgetMB", 0);
  // Widened to 64 bits before the shift, as 2048 MiB would already overflow an int. A setting of
  // 512 gives 536870912 bytes; negative values are ignored like 0.
  if (budgetMiB > 0) host.Runtime()->SetMemoryBudget(static_cast<uint64_t>(budgetMiB) << 20);
  // A macro's InputBox asks over the main window; Cancel gives the macro "".
  host.Runtime()->SetInputBox([window](const std::u16string& prompt, const std::u16string& title,
                                       const std::u16string& deflt, std::u16string& answer) {
    bool ok = false;
    // An empty title is replaced by the caption of the message boxes. On Cancel `answer` is left
    // untouched and false is returned.
    const QString text = QInputDialog::getText(
        window, title.empty() ? korvane::ui::ToQt(korvane::ui::BoxCaption()) : QString::fromStdU16String(title),
        QString::fromStdU16String(prompt), QLineEdit::Normal, QString::fromStdU16String(deflt), &ok);
    if (ok) answer = text.toStdU16String();
    return ok;
  });
  return true;
}

bool MacroHost::OpenProject() {
  const bool opened = commands_.OpenProject() != FALSE;
  // Done whether or not the project opened, so the tips match the current state.
  RefreshButtonTips();
  return opened;
}

bool MacroHost::QueryClose(CMainFrame& frame) {
  // Starts as TRUE, so closing goes ahead unless the host clears it.
  BOOL may = TRUE;
  commands_.host().QueryClose(&may, static_cast<QWidget*>(&frame));
  return may != FALSE;
}

void MacroHost::OnActivate() {
  // Assignments are checked first, so the tips are built from the result of that check.
  commands_.ValidateAssignedMacros();
  RefreshButtonTips();
}

void MacroHost::RefreshButtonTips() {
  if (!frame_) return;
  for (QToolBar* bar : frame_->findChildren<QToolBar*>()) {
    for (QAction* a : bar->actions()) {
      std::string tip;
      // Each action's data holds its command id. Actions the macro commands do not answer for keep
      // their own tip.
      if (commands_.OnMacroToolTip(a->data().toUInt(), tip)) a->setToolTip(korvane::ui::ToQt(tip));
    }
  }
}

// The runtime's hooks go first, since they point to the monitor and capture this object. The
// editor is destroyed before the commands shut down, as it was built on their runtime. The monitor
// follows once nothing can call it, and frame_ is cleared last.
void MacroHost::Shutdown() {
  if (CVBAHost* host = &commands_.host(); host->Runtime()) {
    host->Runtime()->SetRunMonitor(nullptr);
    host->Runtime()->SetInputBox(nullptr);
    host->Runtime()->SetRecordListener(nullptr);
  }
  editor_.reset();
  commands_.Shutdown();
  monitor_.reset();
  frame_ = nullptr;
}

}  // namespace korvane::shell
