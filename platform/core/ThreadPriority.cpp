#include "platform/core/ThreadPriority.h"

#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

namespace korvane {

bool LowerCurrentThreadPriority(int steps) {
  if (steps <= 0) return true;
  // With PRIO_PROCESS and a thread id, Linux reads and sets that thread's value alone.
  const id_t self = static_cast<id_t>(::gettid());
  errno = 0;
  const int nice = ::getpriority(PRIO_PROCESS, self);
  if (nice == -1 && errno != 0) return false;
  return ::setpriority(PRIO_PROCESS, self, std::min(nice + steps, 19)) == 0;
}

}  // namespace korvane
