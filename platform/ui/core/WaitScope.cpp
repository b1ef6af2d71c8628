#include "platform/ui/core/WaitScope.h"

#include <atomic>

namespace korvane::ui {

namespace {

thread_local int tDepth = 0;
std::atomic<void (*)()> gShow{nullptr};
std::atomic<void (*)()> gHide{nullptr};

}  // namespace

WaitScope::WaitScope() {
  if (tDepth++ == 0)
    if (auto show = gShow.load()) show();
}

WaitScope::~WaitScope() {
  if (--tDepth == 0)
    if (auto hide = gHide.load()) hide();
}

int WaitScopeDepth() { return tDepth; }

void SetWaitCursorHooks(void (*show)(), void (*hide)()) {
  gShow.store(show);
  gHide.store(hide);
}

}  // namespace korvane::ui
