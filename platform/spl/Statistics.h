#pragma once

#include <cstdint>
#include <span>

namespace spl {

// Sample standard deviation with divisor n - 1; fewer than two values give 0. Sums are formed in double about
// the mean, so large offsets do not cancel.
double standardDeviation(std::span<const double> v);
double standardDeviation(std::span<const float> v);
// The 16-bit form rounds the result to the nearest integer.
int16_t standardDeviation(std::span<const int16_t> v);

}  // namespace spl
