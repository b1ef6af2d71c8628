#include "platform/core/ThreadPriority.h"

#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

namespace korvane {
namespace {

// getpriority answers -1 for a nice of -1 as well as for an error: only errno tells them apart.
std::optional<int> NiceOf(id_t who) {
  errno = 0;
  const int nice = ::getpriority(PRIO_PROCESS, who);
  if (nice == -1 && errno != 0) return std::nullopt;
  return nice;
}

// Read while the library loads, before any thread can have changed its own value. The process id names the main
// thread, whose value is the one every other thread inherits.
const int g_processNice = NiceOf(static_cast<id_t>(::getpid())).value_or(0);

}  // namespace

int ProcessNice() { return g_processNice; }

// With PRIO_PROCESS and a thread id, Linux reads and sets that thread's value alone.
std::optional<int> CurrentThreadNice() { return NiceOf(static_cast<id_t>(::gettid())); }

bool SetCurrentThreadNice(int nice) {
  return ::setpriority(PRIO_PROCESS, static_cast<id_t>(::gettid()), std::clamp(nice, kHighestNice, kLowestNice)) ==
         0;
}

bool LowerCurrentThreadPriority(int steps) {
  if (steps <= 0) return true;
  const std::optional<int> nice = CurrentThreadNice();
  if (!nice) return false;
  return SetCurrentThreadNice(std::min(*nice + steps, kLowestNice));
}

}  // namespace korvane
