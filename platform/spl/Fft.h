#pragma once

#include <complex>
#include <cstddef>
#include <span>

namespace spl {

// Discrete Fourier transforms of any length through FFTW, unnormalised in both directions (a forward then an
// inverse transform multiplies by n). Safe to call from several threads at once.
class Fft {
 public:
  // out[k] = sum_j in[j] exp(-2 pi i j k / n); in and out hold n values and may be the same array.
  static void forward(std::span<const std::complex<double>> in, std::span<std::complex<double>> out);
  // out[j] = sum_k in[k] exp(+2 pi i j k / n).
  static void inverse(std::span<const std::complex<double>> in, std::span<std::complex<double>> out);
  // Real input of n values to its n/2 + 1 non-redundant coefficients.
  static void forwardReal(std::span<const double> in, std::span<std::complex<double>> out);
  // n/2 + 1 coefficients of a Hermitian spectrum to n real values (n = out.size()); the input is preserved.
  static void inverseReal(std::span<const std::complex<double>> in, std::span<double> out);
  // The same without the copy: the input is overwritten.
  static void inverseRealOverwriting(std::span<std::complex<double>> in, std::span<double> out);
};

}  // namespace spl
