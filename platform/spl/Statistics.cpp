#include "platform/spl/Statistics.h"

#include <cmath>

namespace spl {

namespace {

template <class T>
double stdDev(std::span<const T> v) {
  const std::size_t n = v.size();
  if (n < 2) return 0.0;
  double mean = 0;
  for (T x : v) mean += static_cast<double>(x);
  mean /= static_cast<double>(n);
  double ss = 0;
  for (T x : v) {
    const double d = static_cast<double>(x) - mean;
    ss += d * d;
  }
  return std::sqrt(ss / static_cast<double>(n - 1));
}

}  // namespace

double standardDeviation(std::span<const double> v) { return stdDev(v); }
double standardDeviation(std::span<const float> v) { return stdDev(v); }
int16_t standardDeviation(std::span<const int16_t> v) {
  // The largest possible deviation of 16-bit data is below 65536 / 2 * sqrt(2), so it may exceed 32767.
  const double s = std::round(stdDev(v));
  return static_cast<int16_t>(s > 32767 ? 32767 : s);
}

}  // namespace spl
