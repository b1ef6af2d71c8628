#pragma once

#include <cstdint>
#include <span>
#include <vector>

namespace kpx {

// Noise measures of a sampled signal, the local noise scale and the noise-adaptive smoothing filter.
class KPXNoise {
 public:
  // True when every sample is a finite number.
  static bool allFinite(std::span<const float> data);
  // Standard deviation of white noise from the sixth differences; 1.0 for fewer than 47 samples.
  static double measure(std::span<const float> data);
  // Noise level from first differences of the samples and of their 2-, 4- and 8-block means.
  static double estimate(std::span<const float> data);
  // The local noise level relative to its mean, one value per sample, with the process-wide constants.
  // Throws KPXFailure 100 when a sample is not finite.
  static std::vector<double> scale(std::span<const float> data);
  // Filters data in place; strength -2 means no step clipping. Arguments must already be valid.
  static void clean(std::span<float> data, int32_t passes, float strength);
};

}  // namespace kpx
