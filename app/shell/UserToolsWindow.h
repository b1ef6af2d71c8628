// The Tools menu's user tools on the desktop: the editor window and starting a tool.
#pragma once

#include "app/shell/logic/CUserToolsDlg.h"
#include "platform/ui/DialogWindow.h"

namespace korvane::shell {

class UserToolsWindow : public korvane::ui::DialogWindow {
 public:
  UserToolsWindow(CUserToolsDlg& dialog, QWidget* parent = nullptr);
};

// Starts the tool's program with its argument list in its working folder (the program's own when none is set),
// detached. False when it cannot be started.
bool StartUserTool(const UserTool& tool);

}  // namespace korvane::shell
