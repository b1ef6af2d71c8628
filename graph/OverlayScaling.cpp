/*
 * Bisects for the point nearest to an x, and derives the linear map y * scale + offset that
 * carries one trace's range onto another's.
 */
#include "graph/OverlayScaling.h"

uint32_t FindNearestIndex(const double* xs, uint32_t count, double x) {
  if (!xs || count < 2) return 0;
  const bool ascending = xs[0] < xs[count - 1];
  int64_t lo = -1, hi = count;
  while (hi - lo > 1) {
    const int64_t mid = (lo + hi) / 2;
    if ((x >= xs[mid]) == ascending) {
      lo = mid;
    } else {
      hi = mid;
    }
  }
  int64_t j = lo < 0 ? 0 : lo;
  // Leaves room for xs[j + 1] when x lies past the last point.
  if (j > int64_t(count) - 2) j = int64_t(count) - 2;
  const double below = x - xs[j], above = x - xs[j + 1];
  return uint32_t((below < 0 ? -below : below) > (above < 0 ? -above : above) ? j + 1 : j);
}

void OverlayTraceScale(double min, double max, double referenceMin, double referenceMax, double& scale,
                       double& offset) {
  if (min == referenceMin && max == referenceMax) {
    scale = 1.0;
    offset = 0.0;
  } else if (max - min == 0.0) {
    scale = 1.0;
    offset = referenceMin - min;
  } else {
    // Mapping 0..10 onto 100..300 gives scale 20 and offset 100, so 10 lands on 300.
    scale = (referenceMax - referenceMin) / (max - min);
    offset = referenceMin - scale * min;
  }
}
