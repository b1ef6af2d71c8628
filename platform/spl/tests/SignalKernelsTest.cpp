/*
 * Checks four numeric kernels: convolution, standard deviation, running median and LU
 * decomposition. Convolution and median are compared with slow reference versions on seeded random
 * data, while the rounding, saturation and edge rules use small inputs worked out by hand. The LU
 * tests build a right-hand side from a known solution and expect it back.
 */
#include <algorithm>
#include <cmath>
#include <limits>
#include <random>
#include <stdexcept>
#include <vector>

#include <gtest/gtest.h>

#include "platform/spl/LinearConvolution.h"
#include "platform/spl/LuDecomposition.h"
#include "platform/spl/RunningMedian.h"
#include "platform/spl/Statistics.h"

namespace {

std::vector<double> randomReal(std::size_t n, unsigned seed) {
  std::mt19937 rng(seed);
  std::uniform_real_distribution<double> dist(-1, 1);
  std::vector<double> v(n);
  for (auto& x : v) x = dist(rng);
  return v;
}

// Adds each product at index i + k, which gives nx + nh - 1 outputs. The inputs must not both be
// empty, or the unsigned size would wrap around.
std::vector<double> naiveConvolution(const std::vector<double>& x, const std::vector<double>& h) {
  std::vector<double> y(x.size() + h.size() - 1, 0.0);
  for (std::size_t i = 0; i < h.size(); ++i)
    for (std::size_t k = 0; k < x.size(); ++k) y[i + k] += h[i] * x[k];
  return y;
}

TEST(LinearConvolution, DirectAndFftAgreeWithTheDefinitionForShortAndLongKernels) {
  struct Case {
    std::size_t nx, nh;
  };
  // The sizes include a kernel longer than its data (3 and 5) and both long and short kernels on
  // thousands of samples; each runs through all three methods.
  for (const Case c : {Case{1, 1}, Case{5, 3}, Case{3, 5}, Case{100, 65}, Case{5000, 501}, Case{3000, 7}}) {
    const auto x = randomReal(c.nx, 1), h = randomReal(c.nh, 2);
    const auto want = naiveConvolution(x, h);
    for (int method : {0, 1, 2}) {
      std::vector<double> y(want.size());
      spl::convolveFullWithMethod(x, h, y, method);
      for (std::size_t j = 0; j < y.size(); ++j)
        ASSERT_NEAR(y[j], want[j], 1e-11) << c.nx << "x" << c.nh << " method " << method << " j " << j;
    }
    std::vector<float> xf(x.begin(), x.end()), hf(h.begin(), h.end()), yf(want.size());
    spl::convolveFull(xf, hf, yf);
    for (std::size_t j = 0; j < yf.size(); ++j) ASSERT_NEAR(yf[j], want[j], 1e-4);
  }
  std::vector<double> x{1, 2}, h{1}, wrong(3), none;
  // Two samples and one tap need exactly two outputs, so three are refused. Empty data needs none
  // and is accepted.
  EXPECT_THROW(spl::convolveFull(x, h, wrong), std::invalid_argument);
  EXPECT_NO_THROW(spl::convolveFull(none, h, none));
}

TEST(LinearConvolution, ScaledSixteenBitRoundsHalvesAwayFromZeroAndSaturates) {
  // With scale 2 the sums are divided by 4: 6/4 = 1.5 -> 2, -6/4 -> -2, 5/4 -> 1, -7/4 -> -2.
  std::vector<int16_t> x{6, -6, 5, -7}, h{1}, y(4);
  spl::convolveFullScaled(x, h, y, 2);
  EXPECT_EQ(y, (std::vector<int16_t>{2, -2, 1, -2}));
  // Unit gain at scale 14: taps adding up to 2^14 return the data.
  std::vector<int16_t> data{1000, -32768, 32767, 7}, unit{8192, 8192}, out(5);
  spl::convolveFullScaled(data, unit, out, 14);
  // Each tap is one half: 1000/2 = 500, (1000 - 32768)/2 = -15884, (-32768 + 32767)/2 = -0.5 ->
  // -1, (32767 + 7)/2 = 16387, 7/2 = 3.5 -> 4.
  EXPECT_EQ(out, (std::vector<int16_t>{500, -15884, -1, 16387, 4}));
  // Sums beyond 16 bits saturate instead of wrapping.
  std::vector<int16_t> big{32767, 32767, -32768, -32768}, twice{16384, 16384}, sat(5);
  spl::convolveFullScaled(big, twice, sat, 14);
  // Each tap has gain 1 here. The second sum, 65534, is cut to 32767 and the fourth, -65536, to
  // -32768; the middle one is 32767 - 32768 = -1.
  EXPECT_EQ(sat, (std::vector<int16_t>{32767, 32767, -1, -32768, -32768}));
  EXPECT_THROW(spl::convolveFullScaled(big, twice, sat, 31), std::invalid_argument);
}

TEST(Statistics, StandardDeviationUsesNMinusOne) {
  EXPECT_DOUBLE_EQ(spl::standardDeviation(std::vector<double>{1, 3}), std::sqrt(2.0));
  // With fewer than two values the divisor n - 1 would be zero or wrap, so the result is defined
  // as 0.
  EXPECT_DOUBLE_EQ(spl::standardDeviation(std::vector<double>{5}), 0.0);
  EXPECT_DOUBLE_EQ(spl::standardDeviation(std::vector<double>{}), 0.0);
  // A large offset does not cancel the spread.
  EXPECT_NEAR(spl::standardDeviation(std::vector<float>{1e7f + 1, 1e7f + 3}), std::sqrt(2.0), 1e-6);
  // The 16-bit form returns a rounded 16-bit result: the squared deviations of 1, 2, 3, 4 add up
  // to 5, and sqrt(5/3) = 1.29.
  EXPECT_EQ(spl::standardDeviation(std::vector<int16_t>{1, 2, 3, 4}), 1);         // 1.29 rounds down
  EXPECT_EQ(spl::standardDeviation(std::vector<int16_t>{0, 0, 10, 10}), 6);       // 5.77 rounds up
  EXPECT_EQ(spl::standardDeviation(std::vector<int16_t>{-32768, 32767}), 32767);  // 46341 saturates
}

// Reference median that sorts out each window afresh. An even mask is lowered by one, so 4 acts as
// 3 and 2 as 1; masks below 2 and inputs under three samples come back unchanged. The first and
// last samples are kept, and windows read from v rather than out, so earlier medians do not feed
// later ones.
template <class T>
std::vector<T> bruteMedian(const std::vector<T>& v, long mask) {
  if (mask % 2 == 0) --mask;
  std::vector<T> out = v;
  const long n = static_cast<long>(v.size()), r = mask / 2;
  if (mask < 2 || n < 3) return out;
  for (long t = 1; t + 1 < n; ++t) {
    std::vector<T> w;
    // Indexes past either end repeat the end sample: with mask 5 and t = 1 the window takes
    // samples 0, 0, 1, 2, 3.
    for (long k = t - r; k <= t + r; ++k) w.push_back(v[static_cast<std::size_t>(std::clamp(k, 0L, n - 1))]);
    // nth_element needs a strict weak ordering, which plain < does not give once NaN is present.
    // This one puts NaN after every number and treats all NaNs as equal.
    std::nth_element(w.begin(), w.begin() + r, w.end(), [](T a, T b) {
      if constexpr (std::is_floating_point_v<T>)
        return !std::isnan(a) && (std::isnan(b) || a < b);
      else
        return a < b;
    });
    out[static_cast<std::size_t>(t)] = w[static_cast<std::size_t>(r)];
  }
  return out;
}

TEST(RunningMedian, MatchesBruteForceForMasksUpToTwoThousand) {
  std::mt19937 rng(7);
  std::uniform_int_distribution<int> dist(-50, 50);  // many ties
  // Masks 200 and 2001 are far wider than the inputs of 3 and 10 samples, so those windows consist
  // mostly of repeated end samples.
  for (long mask : {3L, 4L, 5L, 21L, 200L, 2001L}) {
    for (std::size_t n : {3u, 10u, 5000u, 9000u}) {
      std::vector<double> v(n);
      for (auto& x : v) x = dist(rng) * 0.5;
      // The kernel filters in place, so the reference has to be computed first.
      const auto want = bruteMedian(v, mask);
      spl::runningMedian(v, mask);
      ASSERT_EQ(v, want) << "mask " << mask << " n " << n;
      std::vector<int16_t> s(n);
      for (auto& x : s) x = static_cast<int16_t>(dist(rng));
      const auto wantS = bruteMedian(s, mask);
      spl::runningMedian(s, mask);
      ASSERT_EQ(s, wantS) << "mask " << mask << " n " << n;
    }
  }
}

TEST(RunningMedian, EdgeRulesAndNanAboveEveryNumber) {
  std::vector<double> v{1, 9, 2, 8, 3};
  spl::runningMedian(v, 3);
  // The windows {1, 9, 2}, {9, 2, 8} and {2, 8, 3} have medians 2, 8 and 3; the ends 1 and 3 stay.
  EXPECT_EQ(v, (std::vector<double>{1, 2, 8, 3, 3}));
  std::vector<double> even{1, 9, 2, 8, 3};
  spl::runningMedian(even, 4);
  // v already holds its mask 3 result, so this shows that mask 4 acts as 3.
  EXPECT_EQ(even, v);
  for (long mask : {-3L, 0L, 1L, 2L}) {
    std::vector<float> same{5, 1, 4};
    spl::runningMedian(same, mask);
    EXPECT_EQ(same, (std::vector<float>{5, 1, 4})) << mask;
  }
  std::vector<double> two{4, 1};
  spl::runningMedian(two, 3);
  EXPECT_EQ(two, (std::vector<double>{4, 1}));
  const double nan = std::numeric_limits<double>::quiet_NaN();
  std::vector<double> withNan{0, nan, nan, 1, 2};
  spl::runningMedian(withNan, 3);
  EXPECT_TRUE(std::isnan(withNan[1]));  // {0, NaN, NaN}: NaN is the largest two
  EXPECT_TRUE(std::isnan(withNan[2]));  // {NaN, NaN, 1}
  EXPECT_EQ(withNan[3], 2);             // {NaN, 1, 2}
  std::vector<double> huge(10);
  // The limit applies to the mask itself, even when the data has only 10 samples.
  EXPECT_THROW(spl::runningMedian(huge, spl::kMaxMedianMask + 1), std::invalid_argument);
}

// Multiplies the matrix by the known x to get b, factors the matrix in place, and solves into b,
// which must then hold x. The indexes start at 1, hence the -1 on the plain arrays.
template <class T>
void solveAndCheck(double tol) {
  // A system that needs a row exchange (zero on the first diagonal).
  const double m[3][3] = {{0, 2, 1}, {1, 1, 1}, {4, -1, 3}};
  const double x[3] = {1.5, -2, 0.25};
  spl::IndexMatrix<T> a(1, 3, 1, 3);
  spl::IndexVector<T> b(1, 3);
  for (long i = 1; i <= 3; ++i) {
    double s = 0;
    for (long j = 1; j <= 3; ++j) {
      a(i, j) = static_cast<T>(m[i - 1][j - 1]);
      s += m[i - 1][j - 1] * x[j - 1];
    }
    b[i] = static_cast<T>(s);
  }
  spl::IndexVector<long> pivot(1, 3);
  T parity = 0;
  ASSERT_TRUE(spl::luDecompose(a, 3, pivot, parity));
  EXPECT_TRUE(parity == 1 || parity == -1);
  // The parity times the product of the diagonal is the determinant.
  EXPECT_NEAR(parity * a(1, 1) * a(2, 2) * a(3, 3), -3.0, tol);
  spl::luBackSubstitute(a, 3, pivot, b);
  for (long i = 1; i <= 3; ++i) EXPECT_NEAR(b[i], x[i - 1], tol);
}

TEST(LuDecomposition, SolvesWithPivotingAndRefusesAZeroRowUntouched) {
  solveAndCheck<double>(1e-12);
  solveAndCheck<float>(1e-5);
  // Row 2 is not assigned, so the test relies on a new IndexMatrix holding zeros.
  spl::IndexMatrix<double> a(1, 2, 1, 2);
  a(1, 1) = 3;
  a(1, 2) = 1;
  spl::IndexVector<long> pivot(1, 2);
  double parity = 0;
  EXPECT_FALSE(spl::luDecompose(a, 2, pivot, parity));
  EXPECT_EQ(a(1, 1), 3);
  EXPECT_EQ(a(1, 2), 1);
  // A singular matrix without a zero row still factors, its zero pivot replaced by 1e-20.
  spl::IndexMatrix<double> s(1, 2, 1, 2);
  s(1, 1) = 1, s(1, 2) = 2, s(2, 1) = 2, s(2, 2) = 4;
  ASSERT_TRUE(spl::luDecompose(s, 2, pivot, parity));
  // Elimination leaves exactly 0 in the last place. The replacement is the float 1e-20 widened to
  // double, which differs from the double literal 1e-20.
  EXPECT_EQ(s(2, 2), static_cast<double>(1.0e-20f));
}

}  // namespace
