// The spectra of a few fixed signals, one length of each kind of plan (power of two, composite, prime; real and
// complex), in one array: what the determinism test compares between processes.
#pragma once

#include <cmath>
#include <complex>
#include <vector>

#include "platform/spl/Fft.h"
#include "platform/spl/FftBuffer.h"

namespace spl::testing {

inline std::vector<std::complex<double>> SpectraOfTheFixedSignals() {
  std::vector<std::complex<double>> all;
  for (const std::size_t n : {std::size_t{65536}, std::size_t{1000}, std::size_t{4099}}) {
    std::vector<double> real(n);
    for (std::size_t i = 0; i < n; ++i) real[i] = std::sin(0.001 * static_cast<double>(i * i % 100003)) + 0.25;
    std::vector<std::complex<double>> half(n / 2 + 1);
    Fft::forwardReal(real, half);
    all.insert(all.end(), half.begin(), half.end());
    FftBuffer<std::complex<double>> complex(n);
    for (std::size_t i = 0; i < n; ++i) complex[i] = {real[i], std::cos(0.37 * static_cast<double>(i))};
    Fft::forward({complex.data(), n}, {complex.data(), n});
    all.insert(all.end(), complex.begin(), complex.end());
  }
  return all;
}

}  // namespace spl::testing
