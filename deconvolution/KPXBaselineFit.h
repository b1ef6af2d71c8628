#pragma once

#include <cstdint>
#include <span>

#include "deconvolution/KPXTools.h"

namespace kpx {

// The spline baseline under a signal of peaks: on a binned copy of the data, fits non-negative amplitudes
// convolved with a Gaussian of the feature width plus a natural cubic spline, by a projected conjugate-gradient
// iteration, and returns the spline at every sample.
class KPXBaselineFit {
 public:
  struct Settings {
    float featureWidth;
    float flexibility;
    float degree;
    int32_t maxIterations;
    CancelQueryProc cancel;
  };

  // Arguments already checked; writes data.size() values to baseline only on success. Throws KPXFailure.
  static void fit(std::span<const float> data, const Settings& settings, std::span<float> baseline);
};

}  // namespace kpx
