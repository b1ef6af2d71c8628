/*
 * Checks the wavelet transform, the noise estimates built on it and the filters that use it. The
 * transforms and filters work in place on the caller's array, so the tests copy their data or keep
 * a reference before each call. Expected values come from mathematics where possible, such as a
 * round trip that restores its input or noise of known width, and tolerances scale with the data
 * or its precision. Random input uses fixed seeds, so results repeat from run to run.
 */
#include "peakutil/VXWaveletAnalysis.h"
#include "peakutil/tests/TestData.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>

TEST(DaubTransform, ForwardThenInverseRestoresTheDataForEveryOrderAndShift) {
  std::mt19937 rng(17);
  std::uniform_real_distribution<double> u(-1000.0, 1000.0);
  std::vector<double> data(1024);
  for (double& v : data) v = u(rng);
  // The largest magnitude in the data. Rounding errors grow with the values, so the tolerances
  // below are multiples of it.
  double scale = 0.0;
  for (double v : data) scale = std::max(scale, std::fabs(v));
  for (int K : {2, 4, 6, 12, 20}) {
    const double* c = VXWaveletAnalysis::Coefficients(K);
    double sum = 0.0;
    for (int k = 0; k < K; ++k) sum += c[k];
    // An orthonormal scaling filter has coefficients that sum to the square root of 2. With
    // another sum the inverse would not give back the original size.
    EXPECT_NEAR(sum, std::sqrt(2.0), 1e-11) << K;
    for (int shift : {0, 1}) {
      std::vector<double> d = data;
      std::vector<float> f(data.begin(), data.end());
      // Each length transforms only the front of the array and is undone before the next begins.
      // At length 4 the filters of 6, 12 and 20 coefficients are longer than the data, so their
      // indices must wrap around, for 20 coefficients several times.
      for (uint32_t n : {1024u, 64u, 4u}) {
        ASSERT_TRUE(VXWaveletAnalysis::DaubTransform(K, d.data(), n, 1, shift));
        ASSERT_TRUE(VXWaveletAnalysis::DaubTransform(K, d.data(), n, -1, shift));
        ASSERT_TRUE(VXWaveletAnalysis::DaubTransform(K, f.data(), n, 1, shift));
        ASSERT_TRUE(VXWaveletAnalysis::DaubTransform(K, f.data(), n, -1, shift));
      }
      for (size_t i = 0; i < data.size(); ++i) {
        ASSERT_NEAR(d[i], data[i], 1e-11 * scale) << K << " shift " << shift << " at " << i;
        // A float holds about seven digits, hence the wider tolerance than for the double data.
        ASSERT_NEAR(f[i], data[i], 1e-6 * scale) << K << " shift " << shift << " at " << i;
      }
    }
  }
}

TEST(DaubTransform, UnknownCountsAndShortDataChangeNothing) {
  std::vector<double> d = {1, 2, 3, 4};
  std::vector<float> f = {1, 2, 3, 4};
  // Counts without a coefficient table give a null pointer, which callers must expect. Both
  // directions refuse them and leave the data as it was.
  for (int K : {0, 1, 3, 8, 10, 16, 18, 22, -4}) {
    EXPECT_EQ(VXWaveletAnalysis::Coefficients(K), nullptr) << K;
    for (int direction : {1, -1}) {
      EXPECT_FALSE(VXWaveletAnalysis::DaubTransform(K, d.data(), 4, direction, 0)) << K;
      EXPECT_FALSE(VXWaveletAnalysis::DaubTransform(K, f.data(), 4, direction, 1)) << K;
    }
  }
  EXPECT_EQ(f, (std::vector<float>{1, 2, 3, 4}));
  // Two values are too few to transform. The call still succeeds, so TRUE does not mean that the
  // data changed.
  EXPECT_TRUE(VXWaveletAnalysis::DaubTransform(4, d.data(), 2, 1, 0));
  EXPECT_EQ(d, (std::vector<double>{1, 2, 3, 4}));
  const double odd[3] = {1, 1, 1};
  // An odd number of user coefficients is ignored, and this function gives no result to tell the
  // caller.
  VXWaveletAnalysis::UserTransform(odd, 3, d.data(), 4, 1, 0);
  EXPECT_EQ(d, (std::vector<double>{1, 2, 3, 4}));
  // Lengths are rounded up to a power of two, and one that already is a power of two stays: 1000
  // and 1024 both give 1024.
  EXPECT_EQ(VXWaveletAnalysis::ExtendedLength(1000), 1024u);
  EXPECT_EQ(VXWaveletAnalysis::ExtendedLength(1024), 1024u);
}

TEST(NoiseLevel, EstimatesOfKnownSignals) {
  const double one[] = {5.0};
  const double two[] = {1.0, 3.0};
  EXPECT_EQ(VXWaveletAnalysis::CalcNoiseLevel(one, 1), 0.0);
  // The Haar difference (3 - 1) / sqrt(2) is sqrt(2), as is the sample standard deviation of 1 and
  // 3.
  EXPECT_NEAR(VXWaveletAnalysis::CalcNoiseLevel(two, 2), std::sqrt(2.0), 1e-15);
  const double three[] = {1, 2, 3};
  EXPECT_EQ(VXWaveletAnalysis::CalcWhiteNoiseLevel(three, 3), 0.0);
  std::vector<double> zeros(4096, 0.0);
  EXPECT_EQ(VXWaveletAnalysis::CalcWhiteNoiseLevel(zeros.data(), 4096), 0.0);
  for (unsigned seed : {1u, 2u}) {
    auto t = peaktest::MakeTrace(65536, 0.0, 1.0, {}, 1.0, seed);
    // The Haar steps keep the norm, so the coefficients of N(0,1) noise are N(0,1) too.
    EXPECT_NEAR(VXWaveletAnalysis::CalcWhiteNoiseLevel(t.y.data(), t.n()), 1.0, 0.1) << seed;
    EXPECT_NEAR(VXWaveletAnalysis::CalcNoiseLevel(t.y.data(), t.n()), 1.0, 0.1) << seed;
    std::vector<float> f(t.y.begin(), t.y.end());
    EXPECT_NEAR(VXWaveletAnalysis::CalcWhiteNoiseLevel(f.data(), t.n()), 1.0, 0.1) << seed;
  }
  auto t = peaktest::MakeTrace(1000, 0.0, 1.0, {}, 1.0, 3);
  // The 42 must be gone afterwards, since the levels replace what the vector held. Nine is how
  // often 1000 can be halved, rounding down, before 1 is left.
  std::vector<double> levels = {42.0};
  EXPECT_EQ(VXWaveletAnalysis::CalcWhiteNoiseLevels(t.y.data(), 1000, levels), 9);
  ASSERT_EQ(levels.size(), 9u);
  EXPECT_NEAR(levels[0], 1.0, 0.2);
}

TEST(NoiseLevel, DamagedValuesGiveANumberNotACrash) {
  auto t = peaktest::MakeTrace(5000, 0.0, 1.0, {}, 1.0, 3);
  // The clean estimates must be taken first, because the same array is damaged below.
  const double clean = VXWaveletAnalysis::CalcWhiteNoiseLevel(t.y.data(), t.n());
  std::vector<double> cleanLevels;
  VXWaveletAnalysis::CalcWhiteNoiseLevels(t.y.data(), t.n(), cleanLevels);
  t.y[10] = NAN;
  t.y[20] = INFINITY;
  const double damaged = VXWaveletAnalysis::CalcWhiteNoiseLevel(t.y.data(), t.n());
  std::vector<double> levels;
  VXWaveletAnalysis::CalcWhiteNoiseLevels(t.y.data(), t.n(), levels);
  // Two bad samples among 5000 barely move a robust estimate, and no level turns into NaN or infinity.
  EXPECT_NEAR(damaged, clean, 0.05 * clean);
  ASSERT_EQ(levels.size(), cleanLevels.size());
  for (double level : levels) EXPECT_TRUE(std::isfinite(level) && level >= 0.0) << level;
  // Only the first two bands are held close to their clean values. The others need only be finite
  // and not negative.
  for (size_t band : {0, 1}) EXPECT_NEAR(levels[band], cleanLevels[band], 0.03 * cleanLevels[band]) << band;
}

TEST(WaveletFilters, BaselineNotchAndShrinkage) {
  std::vector<double> constant(1000, 12.5);
  // The baseline is subtracted from the data, not returned in its place: a constant is all
  // baseline, so zeros remain.
  VXWaveletAnalysis::SmoothBaseline(constant.data(), 1000, 50.0);
  for (double v : constant) ASSERT_NEAR(v, 0.0, 1e-8);
  std::vector<double> kept(100, 3.0);
  // NaN needs its own case, because every ordered comparison with it is false and a plain "width
  // <= 0" test would let it through.
  for (double width : {0.0, -5.0, std::nan("")}) {
    VXWaveletAnalysis::SmoothBaseline(kept.data(), 100, width);
    EXPECT_EQ(kept[50], 3.0);
  }
  std::vector<double> d(300, 1.0);
  // The first level must be at least 1 and not above the last, so 8 to 4 and 0 to 4 are refused.
  EXPECT_FALSE(VXWaveletAnalysis::NotchFilter(d.data(), 300, 8, 4));
  EXPECT_FALSE(VXWaveletAnalysis::NotchFilter(d.data(), 300, 0, 4));
  EXPECT_TRUE(VXWaveletAnalysis::NotchFilter(d.data(), 300, 1, 1 << 20));  // every level passes
  for (double v : d) ASSERT_NEAR(v, 1.0, 1e-5);

  // Noise shrinkage keeps the peak and takes out most of the noise.
  auto clean = peaktest::MakeTrace(4096, 0.0, 1.0, {{2000, 100, 20}});
  auto noisy = peaktest::MakeTrace(4096, 0.0, 1.0, {{2000, 100, 20}}, 2.0, 5);
  // Measures the distance from the noise-free trace, so leftover noise and damage to the peak both
  // count.
  auto rms = [&](const std::vector<double>& y) {
    double s = 0;
    for (size_t i = 0; i < y.size(); ++i) s += (y[i] - clean.y[i]) * (y[i] - clean.y[i]);
    return std::sqrt(s / y.size());
  };
  for (int colored = 0; colored < 2; ++colored) {
    // A fresh copy for each variant, so that the second does not start from data already smoothed.
    std::vector<double> y = noisy.y;
    if (colored)
      VXWaveletAnalysis::SubtractColoredNoise(y.data(), noisy.n(), 1.0);
    else
      VXWaveletAnalysis::SubtractNoise(y.data(), noisy.n(), 1.0);
    EXPECT_LT(rms(y), 0.75 * rms(noisy.y)) << colored;
    // At least a quarter of the error must go, yet the peak must stay within 10 of its height of
    // 100. Without this second check a filter that also flattened the peak might pass.
    EXPECT_NEAR(y[2000], 100.0, 10.0) << colored;
  }
}
