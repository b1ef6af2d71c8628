// The window of the Select File to Activate dialog.
#pragma once

#include "app/shell/logic/CActivateFileDlg.h"
#include "platform/ui/DialogWindow.h"

namespace korvane::shell {

class ActivateFileWindow : public korvane::ui::DialogWindow {
 public:
  ActivateFileWindow(CActivateFileDlg& dialog, QWidget* parent = nullptr);
};

}  // namespace korvane::shell
