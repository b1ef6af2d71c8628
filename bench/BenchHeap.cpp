// Linked into every benchmark: the program's heap policy, set before main as the program sets it first thing, so
// the benchmarks time what a user's process does.
#include "platform/core/ProcessHeap.h"

namespace {

const bool kHeapConfigured = korvane::ConfigureProcessHeap();

}  // namespace
