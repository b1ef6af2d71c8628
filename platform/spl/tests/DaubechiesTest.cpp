/*
 * Checks the Daubechies filter tables by their defining identities, then the wavelet pyramid built
 * for the same family. Random data must survive decomposition followed by reconstruction, a
 * constant must collapse into the first two coefficients, and white noise must keep the expected
 * spread. Refused arguments must leave the output as it was.
 */
#include "platform/spl/Daubechies.h"

#include <algorithm>
#include <cmath>
#include <random>
#include <vector>

#include <gtest/gtest.h>

namespace {

TEST(Daubechies, FiltersHaveUnitGainOrthogonalShiftsAndVanishingMoments) {
  for (int order : {1, 2, 3, 6, 8, 10}) {
    const int K = 2 * order;
    const double* c = spl::daubechiesCoefficients(K);
    ASSERT_NE(c, nullptr) << K;
    double sum = 0;
    for (int k = 0; k < K; ++k) sum += c[k];
    // The 20-tap table is stored to 12 digits.
    const double tol = K == 20 ? 1e-9 : 1e-14;
    EXPECT_NEAR(sum, std::sqrt(2.0), tol) << K;
    for (int m = 0; m < order; ++m) {
      double dot = 0;
      // Shift 0 gives the filter's energy, which must be 1; every other even shift must give 0.
      for (int k = 0; k + 2 * m < K; ++k) dot += c[k] * c[k + 2 * m];
      EXPECT_NEAR(dot, m == 0 ? 1.0 : 0.0, tol) << K << " shift " << m;
    }
    // The high-pass filter (-1)^k c[K-1-k] annihilates polynomials of degree below the order.
    for (int p = 0; p < order; ++p) {
      double moment = 0, scale = 0;
      for (int k = 0; k < K; ++k) {
        const double term = ((k % 2) ? -1.0 : 1.0) * c[K - 1 - k] * std::pow(k, p);
        moment += term;
        // Powers grow up to 19^9 for 20 taps, so the moment is judged relative to the sum of its
        // absolute terms.
        scale += std::fabs(term);
      }
      EXPECT_NEAR(moment / scale, 0.0, K == 20 ? 1e-8 : 1e-12) << K << " moment " << p;
    }
  }
  EXPECT_EQ(spl::daubechiesCoefficients(8), nullptr);
}

TEST(Daubechies, PyramidReconstructsAndKeepsTheAverageInTheApproximation) {
  std::mt19937 rng(3);
  std::normal_distribution<float> noise(0.0f, 100.0f);
  for (int order : {2, 6, 8}) {
    // Lengths 4 and 8 are shorter than the 12 and 16 taps of orders 6 and 8.
    for (std::size_t n : {4u, 8u, 64u, 4096u}) {
      std::vector<float> x(n);
      for (auto& v : x) v = noise(rng);
      std::vector<float> coef(n), back(n);
      ASSERT_TRUE(spl::waveletDecompose(order, x, coef));
      ASSERT_TRUE(spl::waveletReconstruct(order, coef, back));
      float largest = 0;
      for (float v : x) largest = std::max(largest, std::fabs(v));
      for (std::size_t i = 0; i < n; ++i) ASSERT_NEAR(back[i], x[i], 1e-5 * largest) << order << " n " << n;
      // Low-pass sum 1: a constant stays in the two approximation values, every detail vanishes.
      std::vector<float> flat(n, 7.0f);
      // Input and output are the same vector here, so decomposition has to work in place.
      ASSERT_TRUE(spl::waveletDecompose(order, flat, flat));
      EXPECT_NEAR(flat[0], 7.0f, 1e-4);
      EXPECT_NEAR(flat[1], 7.0f, 1e-4);
      for (std::size_t i = 2; i < n; ++i) ASSERT_NEAR(flat[i], 0.0f, 1e-4) << i;
    }
  }
  // White noise of deviation s gives level-l details of deviation s / 2^(l/2).
  std::vector<float> w(1 << 16), d(w.size());
  for (auto& v : w) v = noise(rng);
  ASSERT_TRUE(spl::waveletDecompose(2, w, d));
  double ss = 0;
  // The finest details fill the upper half of the output. Their expected deviation is 100 /
  // sqrt(2) = 70.7, and 32768 values estimate it to about 0.3, well inside the tolerance of 2.
  for (std::size_t i = w.size() / 2; i < w.size(); ++i) ss += double(d[i]) * d[i];
  EXPECT_NEAR(std::sqrt(ss / (w.size() / 2)), 100.0 / std::sqrt(2.0), 2.0);
}

TEST(Daubechies, RefusesUnknownOrdersAndLengthsWithoutWriting) {
  // The -1 fill is what the last check looks for. The calls try a length that is no power of two,
  // an order without a table, a length below 4, and spans of unequal length.
  std::vector<float> x(12, 1.0f), out(12, -1.0f);
  EXPECT_FALSE(spl::waveletDecompose(2, x, out));
  EXPECT_FALSE(spl::waveletDecompose(4, std::span<const float>(x.data(), 8), std::span<float>(out.data(), 8)));
  EXPECT_FALSE(spl::waveletDecompose(2, std::span<const float>(x.data(), 2), std::span<float>(out.data(), 2)));
  EXPECT_FALSE(spl::waveletReconstruct(2, std::span<const float>(x.data(), 8), std::span<float>(out.data(), 4)));
  EXPECT_TRUE(std::all_of(out.begin(), out.end(), [](float v) { return v == -1.0f; }));
}

}  // namespace
