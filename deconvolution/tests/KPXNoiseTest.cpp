#include <algorithm>
#include <cmath>
#include <numeric>
#include <vector>

#include <gtest/gtest.h>

#include "deconvolution/tests/KPXLibrary.h"

namespace {

class Noise : public KPXLibrary {
 protected:
  void TearDown() override {
    // The constants are process-wide: put the initial ones back.
    if (noiseScale) {
      std::vector<float> data(10, 0.0f), scale(10);
      noiseScale(scale.data(), data.data(), 10, 0.1f, 2.5f);
    }
  }

  // A filtered copy, which must come out finite.
  std::vector<float> cleaned(std::vector<float> data, int passes = 1, float strength = 0.5f) {
    EXPECT_EQ(clean(data.data(), static_cast<int32_t>(data.size()), passes, strength), 0);
    for (float v : data) EXPECT_TRUE(std::isfinite(v));
    return data;
  }
};

TEST_F(Noise, MeasuredNoiseRecoversTheSigmaOfWhiteNoise) {
  // The estimate of one 10,000-sample trace scatters by about 2 %; over several seeds it centres on sigma.
  for (double sigma : {3.0, 20.0}) {
    double sum = 0;
    for (unsigned seed = 1; seed <= 4; ++seed) {
      const auto data = gaussianNoise(10000, sigma, seed);
      float noise = 0;
      EXPECT_EQ(measureNoise(&noise, data.data(), 10000), 0);
      EXPECT_NEAR(noise, sigma, 0.08 * sigma);
      sum += noise;
    }
    EXPECT_NEAR(sum / 4, sigma, 0.03 * sigma);
  }
  // A level of 1 or less is written but reported as 400.
  const auto quiet = gaussianNoise(10000, 0.5, 12);
  float noise = 0;
  EXPECT_EQ(measureNoise(&noise, quiet.data(), 10000), 400);
  EXPECT_NEAR(noise, 0.5, 0.025);
}

TEST_F(Noise, MeasuredNoiseNeeds47Samples) {
  const auto data = gaussianNoise(48, 50.0, 3);
  float noise = 0;
  EXPECT_EQ(measureNoise(&noise, data.data(), 46), 400);
  EXPECT_EQ(noise, 1.0f);
  // 47 samples leave one point for the slope fit: a finite level, not 0/0.
  noise = -1;
  measureNoise(&noise, data.data(), 47);
  EXPECT_TRUE(std::isfinite(noise));
  EXPECT_NE(noise, 1.0f);
  EXPECT_EQ(measureNoise(&noise, data.data(), 48), 0);
  EXPECT_GT(noise, 10.0f);
}

TEST_F(Noise, EstimatedNoiseOfConstantAndNoisySignals) {
  std::vector<float> flat(500, 7.0f);
  float noise = 0;
  EXPECT_EQ(estimateNoise(flat.data(), 500, &noise), 0);
  EXPECT_FLOAT_EQ(noise, 0.1f);
  const auto data = gaussianNoise(20000, 4.0, 5);
  EXPECT_EQ(estimateNoise(data.data(), 20000, &noise), 0);
  EXPECT_NEAR(noise, 4.0, 0.6);
}

TEST_F(Noise, EstimatedNoiseFallsBackWhereTheFormulaHasNoFiniteValue) {
  // Under 16 samples the 8-block level is zero (its smallest differences are those of the filler), which
  // the formula raises to a negative power.
  const auto data = gaussianNoise(64, 3.0, 12);
  for (int32_t count = 4; count < 16; ++count) {
    float noise = -1;
    EXPECT_EQ(estimateNoise(data.data(), count, &noise), 0) << count;
    EXPECT_FLOAT_EQ(noise, 0.1f) << count;
  }
  // Short traces past that point never report a noise level at or below zero.
  for (int32_t count = 16; count <= 64; ++count) {
    float noise = -1;
    EXPECT_EQ(estimateNoise(data.data(), count, &noise), 0) << count;
    EXPECT_GT(noise, 0.0f) << count;
  }
  // Only the smallest differences count, so one infinite sample leaves a finite level; a level that cannot
  // be finite falls back.
  auto spoiled = data;
  spoiled[30] = INFINITY;
  float noise = -1;
  EXPECT_EQ(estimateNoise(spoiled.data(), 64, &noise), 0);
  EXPECT_TRUE(std::isfinite(noise));
  EXPECT_NE(noise, 0.1f);
  std::fill(spoiled.begin(), spoiled.end(), NAN);
  EXPECT_EQ(estimateNoise(spoiled.data(), 64, &noise), 0);
  EXPECT_FLOAT_EQ(noise, 0.1f);
}

TEST_F(Noise, ScaleIsFlatForShortSignalsAndFollowsTheLocalLevel) {
  auto shortData = gaussianNoise(119, 5.0, 1);
  std::vector<float> scale(119, -1);
  ASSERT_EQ(noiseScale(scale.data(), shortData.data(), 119, 0.1f, 2.5f), 0);
  for (float v : scale) EXPECT_FLOAT_EQ(v, 1.0f);

  // Noise four times stronger in the second half; with both constants 0 the scale is the bare level.
  auto data = gaussianNoise(4000, 1.0, 2);
  for (std::size_t i = 2000; i < 4000; ++i) data[i] *= 4;
  std::vector<float> s(4000);
  ASSERT_EQ(noiseScale(s.data(), data.data(), 4000, 0.0f, 0.0f), 0);
  const double first = std::accumulate(s.begin() + 200, s.begin() + 1600, 0.0) / 1400;
  const double second = std::accumulate(s.begin() + 2400, s.begin() + 3800, 0.0) / 1400;
  EXPECT_NEAR(second / first, 4.0, 0.4);
  const double mean = std::accumulate(s.begin(), s.end(), 0.0) / 4000;
  EXPECT_NEAR(mean, 1.0, 0.1);
}

TEST_F(Noise, TheConstantsLiftTheScaleByTheShareOfZeroDifferences) {
  // Noise four times stronger in the second half, so the bare levels are 0.4 and 1.6 of their mean; every third
  // difference is zero. The scale is (level + o) / (1 + o) with o = multiplier * (share of zeros) + additive.
  auto data = gaussianNoise(4000, 1.0, 2);
  for (std::size_t i = 2000; i < 4000; ++i) data[i] *= 4;
  for (std::size_t i = 0; i + 1 < 4000; i += 3) data[i] = data[i + 1];
  const struct {
    float additive, multiplier;
    double ratio;  // second half over first half
  } rows[] = {{0.0f, 0.0f, 4.0},
              {0.0f, 3.0f, 2.6 / 1.4},
              {1.0f, 0.0f, 2.6 / 1.4},
              {0.5f, 1.5f, 2.6 / 1.4},
              {0.0f, 1.0f, (1.6 + 1.0 / 3) / (0.4 + 1.0 / 3)}};
  for (const auto& row : rows) {
    std::vector<float> s(4000);
    ASSERT_EQ(noiseScale(s.data(), data.data(), 4000, row.additive, row.multiplier), 0);
    const double first = std::accumulate(s.begin() + 200, s.begin() + 1600, 0.0) / 1400;
    const double second = std::accumulate(s.begin() + 2400, s.begin() + 3800, 0.0) / 1400;
    EXPECT_NEAR(second / first, row.ratio, 0.1 * row.ratio) << row.additive << " " << row.multiplier;
  }
}

TEST_F(Noise, RefusedScaleCallsLeaveTheConstantsAlone) {
  auto data = gaussianNoise(2000, 3.0, 8);
  addGaussian(data, 1000, 10, 200);
  const auto before = cleaned(data);
  std::vector<float> scale(2000);
  EXPECT_EQ(noiseScale(scale.data(), data.data(), 2000, -1.0f, 2.5f), 100);
  EXPECT_EQ(noiseScale(scale.data(), data.data(), 2000, 0.1f, -0.01f), 100);
  auto spoiled = data;
  spoiled[500] = NAN;
  EXPECT_EQ(noiseScale(scale.data(), spoiled.data(), 2000, 0.0f, 0.0f), 100);
  EXPECT_EQ(cleaned(data), before);
}

TEST_F(Noise, ScaleConstantsOfZeroStayValidAndChangeLaterFiltering) {
  auto data = gaussianNoise(2000, 3.0, 9);
  for (std::size_t i = 0; i < 2000; i += 3)
    data[i] = data[i + 1];  // runs of zero differences, which the constants weigh
  const auto withDefaults = cleaned(data);
  std::vector<float> scale(2000);
  ASSERT_EQ(noiseScale(scale.data(), data.data(), 2000, 0.0f, 0.0f), 0);
  for (float v : scale) ASSERT_GT(v, 0.0f);
  EXPECT_NE(cleaned(data), withDefaults);
}

// Signals under 40 samples have a noise scale of 1, so the filter is the bare smoothing iteration: a linear
// smoother when unclipped (strength -2), with steps clipped at order statistics of the signal's own second
// differences otherwise.
TEST_F(Noise, CleanIsASymmetricSmootherThatIgnoresOffsetAndScale) {
  auto data = gaussianNoise(39, 10.0, 4);
  data[20] += 300;
  auto affine = [](std::vector<float> v, float a, float b) {
    for (float& x : v) x = a * x + b;
    return v;
  };
  auto reversed = [](std::vector<float> v) {
    std::reverse(v.begin(), v.end());
    return v;
  };
  auto expectClose = [](const std::vector<float>& got, const std::vector<float>& want, const char* what) {
    for (std::size_t i = 0; i < want.size(); ++i) EXPECT_NEAR(got[i], want[i], 2e-3f * 400) << what << " " << i;
  };
  for (const float strength : {1.0f, 0.5f, 0.0f, -2.0f}) {
    SCOPED_TRACE(strength);
    const auto filtered = cleaned(data, 1, strength);
    expectClose(cleaned(affine(data, 2.0f, -50.0f), 1, strength), affine(filtered, 2.0f, -50.0f), "affine");
    expectClose(cleaned(reversed(data), 1, strength), reversed(filtered), "mirror");
    const std::vector<float> flat(39, 7.25f);
    EXPECT_EQ(cleaned(flat, 2, strength), flat);
    // A second pass filters what the first left.
    expectClose(cleaned(data, 2, strength), cleaned(filtered, 1, strength), "passes");
  }
  // Stronger filtering clips less and so smooths the spike more.
  auto strong = data, weak = data, unclipped = data;
  clean(strong.data(), 39, 1, 1.0f);
  clean(weak.data(), 39, 1, 0.0f);
  clean(unclipped.data(), 39, 1, -2.0f);
  EXPECT_LT(strong[20], weak[20]);
  EXPECT_LE(unclipped[20], strong[20]);
}

TEST_F(Noise, UnclippedCleanDampsEachCosineByAGainThatFallsWithFrequency) {
  // With mirrored ends the cosines cos(pi k i / 38) keep their shape; only their amplitude changes.
  const std::size_t n = 39;
  double previous = 1.0;
  for (std::size_t k = 0; k < n; ++k) {
    std::vector<float> wave(n);
    for (std::size_t i = 0; i < n; ++i) wave[i] = static_cast<float>(100.0 * std::cos(M_PI * k * i / (n - 1)));
    const auto out = cleaned(wave, 1, -2.0f);
    const double gain = out[0] / wave[0];
    for (std::size_t i = 0; i < n; ++i) EXPECT_NEAR(out[i], gain * wave[i], 1e-3) << "k " << k << " i " << i;
    if (2 * k <= n) {  // the lower half of the frequencies: kept less the higher they are
      EXPECT_LE(gain, previous + 1e-6) << k;
      EXPECT_GE(gain, 0.0) << k;
      previous = gain;
    } else {  // the upper half: all but gone after one pass
      EXPECT_LT(std::abs(gain), 0.02) << k;
    }
    if (k == 0) {
      EXPECT_NEAR(gain, 1.0, 1e-6);
    }
    if (k == 1) {
      EXPECT_GT(gain, 0.9);
    }
    const auto twice = cleaned(wave, 2, -2.0f);
    EXPECT_NEAR(twice[0], gain * gain * wave[0], 1e-3) << k;
  }
  // Linear: the filtered sum is the sum of the filtered parts.
  const auto a = gaussianNoise(n, 10.0, 7), b = gaussianNoise(n, 10.0, 8);
  std::vector<float> sum(n);
  for (std::size_t i = 0; i < n; ++i) sum[i] = a[i] + b[i];
  const auto fa = cleaned(a, 1, -2.0f), fb = cleaned(b, 1, -2.0f), fsum = cleaned(sum, 1, -2.0f);
  for (std::size_t i = 0; i < n; ++i) EXPECT_NEAR(fsum[i], fa[i] + fb[i], 1e-3) << i;
}

TEST_F(Noise, CleanReducesNoiseAndKeepsPeaks) {
  auto data = gaussianNoise(5000, 5.0, 6);
  addGaussian(data, 2500, 15, 500);
  const auto filtered = cleaned(data, 2);
  double before = 0, after = 0;
  for (std::size_t i = 100; i < 2000; ++i) {
    before += data[i] * data[i];
    after += filtered[i] * filtered[i];
  }
  EXPECT_LT(after, 0.5 * before);
  EXPECT_NEAR(filtered[2500], 500, 50);
}

}  // namespace
