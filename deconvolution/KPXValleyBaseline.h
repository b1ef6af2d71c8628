#pragma once

#include <span>

namespace kpx {

// The valley baseline: on the noise-normalised signal, follows a low percentile of the valleys of a
// block-averaged copy through a sliding window, interpolates, smooths and lifts the result by an offset taken
// from the residuals.
class KPXValleyBaseline {
 public:
  // Arguments already checked; writes data.size() values only on success. Throws KPXFailure.
  static void compute(std::span<const float> data, float peakWidth, float featureWidth, float offsetFactor,
                      std::span<float> baseline);
};

}  // namespace kpx
