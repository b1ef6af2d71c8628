/*
 * Tests the median baseline worker directly on plain vectors, without COM objects or parameter
 * sets. A slow reference computes the same steps by selecting the median of each window afresh,
 * and the worker's output must equal it exactly for double, float and 16-bit data. Further tests
 * cover small widths, short and odd lengths, refused input, saturation, and a sloping baseline
 * under many peaks.
 */
#include "NQSpl/CNQBaselineCorrection.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <vector>

using nqspl::CMedianBaselineWorker;

namespace {

// The overloads pick the worker method by element type, so the templated check can call one name.
// The vector is corrected in place.
HRESULT Correct(std::vector<double>& x, long width) {
  return CMedianBaselineWorker().CorrectDouble(x.data(), static_cast<long>(x.size()), width);
}
HRESULT Correct(std::vector<float>& x, long width) {
  return CMedianBaselineWorker().CorrectFloat(x.data(), static_cast<long>(x.size()), width);
}
HRESULT Correct(std::vector<int16_t>& x, long width) {
  return CMedianBaselineWorker().CorrectShort(x.data(), static_cast<long>(x.size()), width);
}

// The worker's steps written out plainly, the running median by sorting each window (ends repeated, the first and
// last half-rate values kept).
template <class T>
std::vector<T> Reference(std::vector<T> x, long width) {
  // Widths below 5 act as 5, and the length test after it uses the raised value: 4 points with
  // width 3 come back unchanged.
  width = std::max(width, 5L);
  const long n = static_cast<long>(x.size()), h = n / 2;
  if (n < width) return x;
  // The window must be odd to have a middle element. Width 5 gives 125, width 12 gives 300 and
  // then 299, width 100 gives 2000 and then 1999.
  long mask = std::min(25 * width, 2000L);
  if (mask % 2 == 0) --mask;
  std::vector<T> half(h), med(h);
  for (long k = 0; k < h; ++k) half[k] = x[2 * k];
  for (long k = 0; k < h; ++k) {
    if (k == 0 || k == h - 1) {
      med[k] = half[k];
      continue;
    }
    std::vector<T> w;
    // Offsets run from -62 to 62 for a window of 125. Clamping the index repeats the end values,
    // so the window stays full near the ends and when it is longer than the data.
    for (long d = -mask / 2; d <= mask / 2; ++d) w.push_back(half[std::clamp(k + d, 0L, h - 1)]);
    std::nth_element(w.begin(), w.begin() + mask / 2, w.end());
    med[k] = w[mask / 2];
  }
  std::vector<T> base(n);
  for (long k = 0; k < h; ++k) base[2 * k] = med[k];
  for (long i = 1; i <= 2 * h - 3; i += 2) {
    // The 16-bit mean is taken in int, so the sum cannot overflow, and it truncates toward zero.
    // The other types multiply by a T so that float data stays in float and can match bit for bit.
    if constexpr (std::is_same_v<T, int16_t>)
      base[i] = static_cast<T>((base[i - 1] + base[i + 1]) / 2);
    else
      base[i] = static_cast<T>((base[i - 1] + base[i + 1]) * T(0.5));
  }
  // The last odd position has no even sample to its right, so it repeats the one on its left.
  base[2 * h - 1] = base[2 * h - 2];
  for (long i = 0; i < 2 * h; ++i) {
    if constexpr (std::is_same_v<T, int16_t>)
      x[i] = static_cast<T>(std::clamp(x[i] - base[i], -32768, 32767));
    else
      x[i] = x[i] - base[i];
  }
  // With an odd length the last sample got no baseline, as 2 * h is n - 1. It takes its
  // neighbour's corrected value.
  if (n % 2) x[n - 1] = x[n - 2];
  return x;
}

template <class T>
void CheckAgainstReference(unsigned seed, long n, long width, double scale) {
  std::mt19937 rng(seed);
  std::uniform_real_distribution<double> d(-1, 1);
  std::vector<T> x(static_cast<size_t>(n));
  for (long i = 0; i < n; ++i) x[i] = static_cast<T>(scale * (d(rng) + 0.001 * i));
  // Must come before the call below, which overwrites x.
  const auto expected = Reference(x, width);
  ASSERT_EQ(Correct(x, width), S_OK);
  EXPECT_EQ(x, expected) << n << " points, width " << width;
}

}  // namespace

TEST(MedianBaseline, EqualsTheStepsComputedPlainly) {
  unsigned seed = 1;
  // The pairs reach the special cases: 5 points leave two half-rate samples, both ends; width 3 is
  // raised to 5; 12 gives an even window; 100 reaches the cap.
  for (auto [n, width] : {std::pair{301L, 5L}, {300L, 3L}, {5L, 5L}, {11L, 7L}, {4000L, 12L}, {9000L, 100L}}) {
    CheckAgainstReference<double>(seed++, n, width, 100);
    CheckAgainstReference<float>(seed++, n, width, 100);
    CheckAgainstReference<int16_t>(seed++, n, width, 30000);
  }
}

TEST(MedianBaseline, WidthsLengthsAndRefusals) {
  std::mt19937 rng(5);
  std::uniform_real_distribution<double> d(0, 10);
  std::vector<double> base(200);
  for (auto& v : base) v = d(rng);
  std::vector<double> w3 = base, w4 = base, w5 = base;
  ASSERT_EQ(Correct(w3, 3), S_OK);
  ASSERT_EQ(Correct(w4, 4), S_OK);
  ASSERT_EQ(Correct(w5, 5), S_OK);
  EXPECT_EQ(w3, w5);
  EXPECT_EQ(w4, w5);
  // Guards the two comparisons above, which would also hold if nothing had been corrected.
  EXPECT_NE(w5, base);

  std::vector<double> four{1, 5, 2, 8}, odd(base.begin(), base.begin() + 101);
  ASSERT_EQ(Correct(four, 3), S_OK);
  EXPECT_EQ(four, (std::vector<double>{1, 5, 2, 8}));
  ASSERT_EQ(Correct(odd, 5), S_OK);
  EXPECT_EQ(odd[100], odd[99]);

  // The function returns the capped value before it is made odd, hence 2000 and not 1999.
  EXPECT_EQ(nqspl::MedianBaselineMask(100), 2000);
  EXPECT_EQ(nqspl::MedianBaselineMask(3), 125);
  // 25 times this width does not fit in 32 bits, and the cap must still hold.
  EXPECT_EQ(nqspl::MedianBaselineMask(0x7fffffff), 2000);

  std::vector<double> keep = base;
  EXPECT_EQ(Correct(keep, 0), E_INVALIDARG);
  EXPECT_EQ(Correct(keep, -4), E_INVALIDARG);
  EXPECT_EQ(keep, base);
  EXPECT_EQ(CMedianBaselineWorker().CorrectDouble(nullptr, 10, 5), E_POINTER);

  // 16-bit results saturate instead of wrapping.
  std::vector<int16_t> extreme(40, 32767);
  // Starts at 8 because sample 0 is its own baseline and would become 0. Elsewhere the median
  // stays at 32767, so a dip gives -32768 - 32767 = -65535, held at -32768.
  for (size_t i = 8; i < extreme.size(); i += 8) extreme[i] = -32768;
  ASSERT_EQ(Correct(extreme, 5), S_OK);
  for (size_t i = 0; i < extreme.size(); ++i) EXPECT_EQ(extreme[i], i % 8 == 0 && i > 0 ? -32768 : 0) << i;
}

TEST(MedianBaseline, RemovesALinearBaselineUnderNarrowPeaks) {
  const long n = 100000, width = 5;
  std::vector<double> x(n), baseline(n);
  std::vector<bool> nearPeak(n, false);
  for (long i = 0; i < n; ++i) baseline[i] = 100 + 0.002 * i;  // range 200
  x = baseline;
  // The spacing is odd, so peak centres fall on even and odd samples in turn. Nine touched samples
  // in 97 are too few to pull the median far.
  for (long c = 50; c < n; c += 97) {
    for (long d = -4; d <= 4; ++d) {
      const long i = c + d;
      if (i < 0 || i >= n) continue;
      x[i] += 500 * std::exp(-0.5 * d * d / 2.0);
      nearPeak[i] = true;
    }
  }
  ASSERT_EQ(Correct(x, width), S_OK);
  const double range = baseline.back() - baseline.front();
  // A window reaches 62 half-rate samples, or 124 samples, to each side. Skipping 250 at both ends
  // keeps out the windows filled up with repeated end values.
  for (long i = 50 * width; i < n - 50 * width; ++i)
    if (!nearPeak[i]) {
      ASSERT_LE(std::fabs(x[i]), 0.01 * range) << i;
    }
}
