/*
 * Reads a tick counter and reports the ticks since Start as a trace line, in units of 1 or 32.
 */
#include "NQParamLib/RTLogClock.h"

#include "NQParamLib/RTLogTrace.h"

#if defined(__x86_64__) || defined(__i386__)
#include <x86intrin.h>
#else
#include <chrono>
#endif

uint32_t RTLogClock::Read() const {
#if defined(__x86_64__) || defined(__i386__)
  const uint64_t ticks = __rdtsc();
#else
  const uint64_t ticks = std::chrono::steady_clock::now().time_since_epoch().count();
#endif
  // Shifting before the cut to 32 bits makes the /32 reading wrap 32 times later.
  return static_cast<uint32_t>(m_divideBy32 ? ticks >> 5 : ticks);
}

void RTLogClock::Report(const char* label) const {
  const uint32_t elapsed = Elapsed();
  const char* unit = m_divideBy32 ? "clocks/32" : "clocks";
  if (label)
    RTLogPrintf("%s%u %s\n", label, elapsed, unit);
  else
    RTLogPrintf("%d %s\n", static_cast<int>(elapsed), unit);
}
