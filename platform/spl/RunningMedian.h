#pragma once

#include <cstdint>
#include <span>

namespace spl {

// Running median in place. An even mask is reduced by one; a mask below 2 or fewer than 3 values change nothing.
// Every value but the first and the last becomes the median of the mask values centred on it, taken before
// filtering, with values beyond the ends counting as copies of the first or the last. NaN sorts above every
// number. Cost O(n log mask). Masks above kMaxMedianMask throw std::invalid_argument.
inline constexpr long kMaxMedianMask = 1 << 20;

void runningMedian(std::span<double> v, long mask);
void runningMedian(std::span<float> v, long mask);
void runningMedian(std::span<int16_t> v, long mask);

}  // namespace spl
