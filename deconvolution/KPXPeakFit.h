#pragma once

#include <span>

#include "deconvolution/KPXPeakModel.h"

namespace kpx {

// Fits the peak model to sampled data by Levenberg-Marquardt, starting from the moments of the data.
class KPXPeakFit {
 public:
  // The fitted parameters with a 0-based centre. Throws KPXFailure{300} when the data sum is not positive.
  static KPXPeakModel::Parameters fit(std::span<const float> data);
};

}  // namespace kpx
