/*
 * Tests circular convolution and correlation against sums written straight from their definitions,
 * on random data from fixed seeds. Further checks cover the transpose relation between the two,
 * output written over the input, a pure shift kernel and an input of the wrong length.
 */
#include "platform/spl/CircularConvolution.h"

#include <random>
#include <vector>

#include <gtest/gtest.h>

namespace {

std::vector<double> randomReal(std::size_t n, unsigned seed) {
  std::mt19937 rng(seed);
  std::uniform_real_distribution<double> dist(-1, 1);
  std::vector<double> v(n);
  for (auto& x : v) x = dist(rng);
  return v;
}

TEST(CircularConvolution, MatchesDirectSumsAndCorrelationIsItsTranspose) {
  for (std::size_t n : {1u, 6u, 16u, 45u}) {
    const auto kernel = randomReal(n, 1);
    const auto x = randomReal(n, 2);
    const auto y = randomReal(n, 3);
    spl::CircularConvolution conv(kernel);
    std::vector<double> cx(n), cy(n);
    conv.convolve(x, cx);
    conv.correlate(y, cy);
    double xty = 0, cxy = 0;
    for (std::size_t i = 0; i < n; ++i) {
      double direct = 0, directCorr = 0;
      for (std::size_t j = 0; j < n; ++j) {
        // Adding n before subtracting j keeps the unsigned index from wrapping: for n = 6, i = 1,
        // j = 4 it is 3.
        direct += kernel[j] * x[(i + n - j) % n];
        directCorr += kernel[j] * y[(i + j) % n];
      }
      EXPECT_NEAR(cx[i], direct, 1e-12) << "n=" << n << " i=" << i;
      EXPECT_NEAR(cy[i], directCorr, 1e-12);
      cxy += cx[i] * y[i];
      xty += x[i] * cy[i];
    }
    // <Hx, y> == <x, H^T y>
    EXPECT_NEAR(cxy, xty, 1e-10);
    // In place, and from SIMD-aligned buffers, the same values.
    auto inPlace = x;
    conv.convolve(inPlace, inPlace);
    spl::FftBuffer<double> aligned(n), alignedOut(n);
    std::copy(x.begin(), x.end(), aligned.begin());
    conv.convolve(aligned, alignedOut);
    for (std::size_t i = 0; i < n; ++i) {
      EXPECT_NEAR(inPlace[i], cx[i], 1e-12);
      EXPECT_NEAR(alignedOut[i], cx[i], 1e-12);
    }
  }
}

TEST(CircularConvolution, ShiftKernelRotatesTheSignal) {
  std::vector<double> kernel(8, 0.0);
  kernel[3] = 1;
  spl::CircularConvolution conv(kernel);
  std::vector<double> x{1, 2, 3, 4, 5, 6, 7, 8}, out(8);
  conv.convolve(x, out);
  // (i + 5) % 8 is i - 3 around the circle, so out[0] is x[5] = 6 and out[3] is x[0] = 1.
  for (std::size_t i = 0; i < 8; ++i) EXPECT_NEAR(out[i], x[(i + 5) % 8], 1e-12);
  // An input one value shorter than the kernel must be refused.
  std::vector<double> shortInput(7);
  EXPECT_THROW(conv.convolve(shortInput, out), std::invalid_argument);
}

}  // namespace
