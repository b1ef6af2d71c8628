// The wait cursor around a long command, for code without a window layer: the desktop layer installs how the
// cursor is shown; without it a scope only counts.
#pragma once

namespace korvane::ui {

class WaitScope {
 public:
  WaitScope();
  ~WaitScope();
  WaitScope(const WaitScope&) = delete;
  WaitScope& operator=(const WaitScope&) = delete;
};

// Scopes open on this thread now.
int WaitScopeDepth();
// How the outermost scope shows and hides the cursor; nulls show nothing.
void SetWaitCursorHooks(void (*show)(), void (*hide)());

}  // namespace korvane::ui
