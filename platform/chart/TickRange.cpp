/*
 * Widens a range outwards by trying steps in rising order until the ticks fit, and counts the
 * multiples of a given spacing inside a range.
 */
#include "platform/chart/TickRange.h"

#include <algorithm>
#include <cmath>

namespace chart {

TickRange TickRange::tidy(double min, double max, int maxTicks) {
  TickRange r;
  r.min = min;
  r.max = max;
  if (!std::isfinite(min) || !std::isfinite(max) || !std::isfinite(max - min)) return r;
  if (min > max) std::swap(min, max);
  if (min == max) {  // a point: widen to the neighbouring unit of its own magnitude
    // 50 has unit 10 and becomes 40 to 60; zero has no logarithm, so it takes 1.
    const double unit = min == 0.0 ? 1.0 : std::pow(10.0, std::floor(std::log10(std::abs(min))));
    min -= unit;
    max += unit;
  }
  maxTicks = std::max(maxTicks, 2);
  const double span = max - min;
  // For 0 to 97 with 10 ticks the decade is 10: step 10 needs 11 ticks, so step 20 is taken,
  // giving 0 to 100 with 6.
  double decade = std::pow(10.0, std::floor(std::log10(span / (maxTicks - 1))));
  for (int attempt = 0; attempt < 8; ++attempt, decade *= 10.0) {
    for (const double mantissa : {1.0, 2.0, 5.0}) {
      const double step = mantissa * decade;
      const double lo = std::floor(min / step) * step;
      const double hi = std::ceil(max / step) * step;
      if (!std::isfinite(lo) || !std::isfinite(hi)) continue;
      if (std::lround((hi - lo) / step) + 1 <= maxTicks) {
        r.min = lo;
        r.max = hi;
        r.step = step;
        r.valid = true;
        return r;
      }
    }
  }
  return r;
}

long TickRange::tickCount(double min, double max, double step, long limit) {
  if (!(step > 0.0) || !std::isfinite(step) || !std::isfinite(min) || !std::isfinite(max) || min > max) return 0;
  const double first = std::ceil(min / step);
  const double count = std::floor(max / step) - first + 1.0;
  // Checked while still a double, because converting a value outside the range of long is
  // undefined.
  if (!std::isfinite(count) || count < 0.0 || count > double(limit)) return 0;
  return long(count);
}

}  // namespace chart
