// The windows of the Record Macro, Assign Macros and Automatic Macro Setup dialogs.
#pragma once

#include "platform/ui/core/Dialog.h"

class QWidget;

namespace korvane::automation {

// Runs one of the three macro dialogs modally in its window; any other dialog runs as it is.
int RunMacroDialogWindow(ui::DialogBase& dialog, QWidget* parent);

}  // namespace korvane::automation
