// The process-wide count of live objects and server locks.
#include <atomic>

#include "platform/com/ComObject.h"

namespace korvane::com {
namespace {
std::atomic<LONG> g_locks{0};
}

void ModuleLock() { ++g_locks; }
void ModuleUnlock() { --g_locks; }
LONG ModuleLockCount() { return g_locks.load(); }

}  // namespace korvane::com
