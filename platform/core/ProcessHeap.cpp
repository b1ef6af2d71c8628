#include "platform/core/ProcessHeap.h"

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace korvane {

bool ConfigureProcessHeap() {
#if defined(__GLIBC__)
  // Fixed thresholds also switch off glibc's sliding mmap threshold, which would otherwise settle per process
  // on whatever sizes it happened to free first.
  const bool mapped = mallopt(M_MMAP_THRESHOLD, static_cast<int>(kHeapMapThreshold)) == 1;
  const bool trimmed = mallopt(M_TRIM_THRESHOLD, static_cast<int>(kHeapKeepFree)) == 1;
  return mapped && trimmed;
#else
  return false;
#endif
}

}  // namespace korvane
