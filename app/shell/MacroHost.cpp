#include "app/shell/MacroHost.h"

#include "app/shell/CKorvaneApp.h"
#include "app/shell/CMainFrame.h"
#include "platform/ui/QtText.h"
#include "platform/vba/ui/StopWindow.h"

#include <QAction>
#include <QPointer>
#include <QTimer>
#include <QToolBar>

namespace korvane::shell {

using korvane::automation::CVBAHost;
using korvane::automation::MacroCommands;

MacroHost::MacroHost(CKorvaneApp& app) : app_(app) {
  korvane::automation::RegisterMacroCommands();
  commands_.hasActiveDocument = [this] { return frame_ && frame_->activeChild() != nullptr; };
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
  QPointer<CMainFrame> window(&frame);
  host.enableWindow = [window](CVBAHost::Window, bool enable) {
    if (window) window->setEnabled(enable);
  };
  // The close the host deferred while a macro ran comes once the event loop is back.
  host.postClose = [window](CVBAHost::Window) {
    if (window) QTimer::singleShot(0, window, [window] { window->close(); });
  };
  if (!commands_.InitVBA(static_cast<QWidget*>(&frame))) return false;
  monitor_ = std::make_unique<korvane::vba::StopWindowMonitor>([&host] { host.DisableMainWindow(); },
                                                               [&host] { host.EnableMainWindow(); });
  host.Runtime()->SetRunMonitor(monitor_.get());
  return true;
}

bool MacroHost::OpenProject() {
  const bool opened = commands_.OpenProject() != FALSE;
  RefreshButtonTips();
  return opened;
}

bool MacroHost::QueryClose(CMainFrame& frame) {
  BOOL may = TRUE;
  commands_.host().QueryClose(&may, static_cast<QWidget*>(&frame));
  return may != FALSE;
}

void MacroHost::OnActivate() {
  commands_.ValidateAssignedMacros();
  RefreshButtonTips();
}

void MacroHost::RefreshButtonTips() {
  if (!frame_) return;
  for (QToolBar* bar : frame_->findChildren<QToolBar*>()) {
    for (QAction* a : bar->actions()) {
      std::string tip;
      if (commands_.OnMacroToolTip(a->data().toUInt(), tip)) a->setToolTip(korvane::ui::ToQt(tip));
    }
  }
}

void MacroHost::Shutdown() {
  if (CVBAHost* host = &commands_.host(); host->Runtime()) host->Runtime()->SetRunMonitor(nullptr);
  commands_.Shutdown();
  monitor_.reset();
  frame_ = nullptr;
}

}  // namespace korvane::shell
