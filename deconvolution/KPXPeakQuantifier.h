#pragma once

#include <span>
#include <vector>

#include "deconvolution/KPXTools.h"

namespace kpx {

// Finds the peaks of a deconvolved (sharpened, non-negative) signal and estimates for each its position, area,
// their uncertainties and its signal-to-noise from the residuals of the fit.
class KPXPeakQuantifier {
 public:
  struct Peak {
    double position;
    double area;
    double width;
  };

  static std::vector<Peak> findPeaks(std::span<const double> x);
  // Throws KPXFailure when the model has no usable width.
  static std::vector<DeconvolvedPeak> quantify(std::span<const double> x, std::span<const double> residuals,
                                               const PeakShapeModel& model, double noiseRatio);
};

}  // namespace kpx
