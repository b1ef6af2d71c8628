// The notification code of the command being run, as the command message carries it.
#pragma once

#include "platform/core/WinTypes.h"

namespace korvane::ui {

// kCodeAccelerator when an accelerator key sent the command; 0 for a menu item, a tool bar button or a program's
// own command.
inline constexpr UINT kCodeAccelerator = 1;
UINT CurrentCommandCode();

// Runs the commands of its lifetime under `code`; the previous code comes back after it.
class CommandCodeScope {
 public:
  explicit CommandCodeScope(UINT code);
  ~CommandCodeScope();
  CommandCodeScope(const CommandCodeScope&) = delete;
  CommandCodeScope& operator=(const CommandCodeScope&) = delete;

 private:
  UINT previous_;
};

}  // namespace korvane::ui
