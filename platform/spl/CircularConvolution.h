#pragma once

#include <complex>
#include <cstddef>
#include <span>

#include "platform/spl/FftBuffer.h"

namespace spl {

// Circular convolution and correlation with one fixed kernel of n points, by FFT. The kernel's spectrum is
// computed once; each object owns its scratch spectrum, so one object serves one thread at a time. Arrays from
// FftBuffer run the vectorised transforms; input and output may be the same array.
class CircularConvolution {
 public:
  explicit CircularConvolution(std::span<const double> kernel);

  std::size_t size() const { return n_; }

  // out[i] = sum_j kernel[j] in[(i - j) mod n]
  void convolve(std::span<const double> in, std::span<double> out);
  // out[i] = sum_j kernel[j] in[(i + j) mod n] (the transpose of convolve)
  void correlate(std::span<const double> in, std::span<double> out);

 private:
  void apply(std::span<const double> in, std::span<double> out, bool conjugate);

  std::size_t n_;
  FftBuffer<std::complex<double>> spectrum_;
  FftBuffer<std::complex<double>> work_;
};

}  // namespace spl
