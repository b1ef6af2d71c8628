#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

namespace spl {

// Full linear convolution: y[j] = sum_i h[i] x[j - i] for j = 0 .. x.size() + h.size() - 2, x taken as 0 outside
// its range. y must hold exactly that many values (std::invalid_argument otherwise; empty x or h give an empty y)
// and must not overlap x or h. Short kernels use direct sums, long ones an FFT; both agree within rounding.
void convolveFull(std::span<const double> x, std::span<const double> h, std::span<double> y);
// The same in single precision; sums are formed in double and rounded once.
void convolveFull(std::span<const float> x, std::span<const float> h, std::span<float> y);

// 16-bit convolution at a fixed scale: each output is the exact sum (64-bit) divided by 2^scale, rounded to the
// nearest integer with halves away from zero, and saturated to -32768 .. 32767. scale is 0 .. 30.
void convolveFullScaled(std::span<const int16_t> x, std::span<const int16_t> h, std::span<int16_t> y, int scale);

// Kernel length from which the FFT method is used (exposed for the tests, which compare both methods).
inline constexpr std::size_t kDirectConvolutionLimit = 64;
// Forces one method, for the tests: 0 automatic, 1 direct, 2 FFT.
void convolveFullWithMethod(std::span<const double> x, std::span<const double> h, std::span<double> y, int method);

}  // namespace spl
