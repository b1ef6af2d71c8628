#pragma once

#include <cstdint>
#include <functional>
#include <span>

#include "deconvolution/KPXTools.h"

namespace kpx {

// Deconvolution of a signal by a known peak shape: a projected conjugate-gradient minimisation of the squared
// residual plus a noise-scaled intensity penalty, with FFT convolutions, a stop rule adapted to the
// signal-to-noise ratio, and quantification of the peaks of the solution. All state lives in one call.
class KPXDeconvolver {
 public:
  struct Request {
    const float* data = nullptr;   // count samples
    const float* model = nullptr;  // the peak shape sampled at count points
    int32_t count = 0;
    float* result = nullptr;     // padded length, may be null
    float* fit = nullptr;        // padded length, may be null
    float* residuals = nullptr;  // padded length, may be null
    float degree = 0;
    PeakShapeModel shape{};
    std::function<void(const char*)> status;
    std::function<void(const char*)> iterationText;
    // Called every fourth iteration with the current solution and fit (both of padded length).
    std::function<void(std::span<const double> solution, std::span<const double> fit)> update;
    std::function<bool()> cancelled;
    PeaksProc peaks = nullptr;
  };

  // Checks the arguments, runs the iteration and the quantification; returns the export's result code.
  static int32_t run(const Request& request);

  static std::size_t paddedLength(std::size_t count);
};

}  // namespace kpx
