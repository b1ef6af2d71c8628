#include <algorithm>
#include <cfloat>
#include <cmath>
#include <vector>

#include <gtest/gtest.h>

#include "deconvolution/tests/KPXLibrary.h"

namespace {

class Baseline : public KPXLibrary {
 protected:
  static int s_cancelCalls;
  static int s_cancelAfter;
  static int cancelCounting() {
    ++s_cancelCalls;
    return s_cancelCalls >= s_cancelAfter ? 1 : 0;
  }

  // A smooth baseline drifting by about the peaks' height, under Gaussian peaks with a little noise.
  struct Trace {
    std::vector<float> data;
    std::vector<double> truth;
    double range;
  };
  static Trace trace(std::size_t n) {
    Trace t{gaussianNoise(n, 2.0, 21), std::vector<double>(n), 0};
    for (std::size_t i = 0; i < n; ++i) {
      const double x = static_cast<double>(i) / n;
      t.truth[i] = 200 + 1200 * x - 1000 * x * x + 160 * std::sin(3 * x);
      t.data[i] += static_cast<float>(t.truth[i]);
    }
    for (std::size_t c = n / 20; c < n; c += n / 13)
      addGaussian(t.data, static_cast<double>(c), 6.0 + (c % 5), 400.0 + (c % 300));
    const auto [lo, hi] = std::minmax_element(t.truth.begin(), t.truth.end());
    t.range = *hi - *lo;
    return t;
  }
};
int Baseline::s_cancelCalls = 0;
int Baseline::s_cancelAfter = 1;

TEST_F(Baseline, SplineFitFollowsTheBaselineUnderPeaks) {
  const std::size_t n = 4096;
  const Trace t = trace(n);
  std::vector<float> fitted(n, -1);
  ASSERT_EQ(base(t.data.data(), static_cast<int32_t>(n), 32, 0.5f, fitted.data(), 0, nullptr, 30, 0.1f), 0);
  double worst = 0;
  for (std::size_t i = n / 20; i < n - n / 20; ++i) worst = std::max(worst, std::fabs(fitted[i] - t.truth[i]));

  EXPECT_LT(worst, 0.02 * t.range);
}

TEST_F(Baseline, FlexibilitySetsHowCloselyTheSplineFollowsADip) {
  // A flat line with a dip many feature widths wide, which the stiff spline cuts across. At feature width 32
  // the nodes lie 20 bins apart with flexibility 1 and 51 (a fifth of the 256 bins) with flexibility 0.
  const std::size_t n = 4096;
  std::vector<float> data = gaussianNoise(n, 1.0, 5);
  for (float& v : data) v += 500.0f;
  addGaussian(data, 2048.0, 200.0, -300.0);
  auto worst = [&](float flexibility) {
    std::vector<float> fitted(n);
    EXPECT_EQ(base(data.data(), static_cast<int32_t>(n), 32, flexibility, fitted.data(), 0, nullptr, 30, 0.1f), 0);
    double w = 0;
    for (std::size_t i = n / 20; i < n - n / 20; ++i) {
      const double d = (static_cast<double>(i) - 2048.0) / 200.0;
      w = std::max(w, std::fabs(fitted[i] - (500.0 - 300.0 * std::exp(-0.5 * d * d))));
    }
    return w;
  };
  const double flexible = worst(1.0f), stiff = worst(0.0f);
  EXPECT_LT(flexible, 0.25 * 300.0);
  EXPECT_GT(stiff, 2.0 * flexible);
}

TEST_F(Baseline, AHigherDegreeLowersTheStoppingThresholdAndRunsLonger) {
  // The threshold's factor 2 - 2.5u + u^2 (u = degree / 2 - 1) falls from 5.5 at degree 0 to 0.5 at degree 4.
  const Trace t = trace(2048);
  std::vector<float> fitted(2048);
  auto iterations = [&](float degree) {
    s_cancelCalls = 0;
    s_cancelAfter = 1000000;
    EXPECT_EQ(base(t.data.data(), 2048, 32, 0.5f, fitted.data(), 0, &Baseline::cancelCounting, 1000, degree), 0);
    return s_cancelCalls;
  };
  const int low = iterations(2.0f), high = iterations(4.0f);
  EXPECT_LT(low, 1000);
  EXPECT_GT(high, low);
  EXPECT_LE(iterations(0.0f), low);
}

TEST_F(Baseline, SplineFitStopsWithinItsIterationLimitsAndOnCancel) {
  const Trace t = trace(2048);
  std::vector<float> fitted(2048);
  // At most 30 iterations; the convergence tests cannot stop it before iteration 21.
  s_cancelCalls = 0;
  s_cancelAfter = 1000000;
  ASSERT_EQ(base(t.data.data(), 2048, 32, 0.5f, fitted.data(), 0, &Baseline::cancelCounting, 30, 0.1f), 0);
  EXPECT_LE(s_cancelCalls, 30);
  EXPECT_GE(s_cancelCalls, 21);

  // A cancel query that always answers nonzero stops after the first iteration, still with a baseline.
  s_cancelCalls = 0;
  s_cancelAfter = 1;
  std::vector<float> early(2048, -1);
  ASSERT_EQ(base(t.data.data(), 2048, 32, 0.5f, early.data(), 0, &Baseline::cancelCounting, 30, 0.1f), 0);
  EXPECT_EQ(s_cancelCalls, 1);
  for (float v : early) ASSERT_TRUE(std::isfinite(v));
  EXPECT_NE(early, fitted);
}

TEST_F(Baseline, SplineFitOfAFlatTraceIsFlat) {
  std::vector<float> data(500, 50.0f), fitted(500);
  ASSERT_EQ(base(data.data(), 500, 10, 1.0f, fitted.data(), 0, nullptr, 100, 4.0f), 0);
  for (float v : fitted) EXPECT_NEAR(v, 50.0, 1.0);
}

TEST_F(Baseline, ValleyBaselineRunsUnderThePeaks) {
  const std::size_t n = 6000;
  Trace t = trace(n);
  std::vector<float> lifted(n), plain(n);
  ASSERT_EQ(baseline3(lifted.data(), t.data.data(), static_cast<int32_t>(n), 12, 600, 1.0f), 0);
  ASSERT_EQ(baseline3(plain.data(), t.data.data(), static_cast<int32_t>(n), 12, 600, 0.0f), 0);
  std::vector<double> error;
  for (std::size_t i = n / 10; i < n - n / 10; ++i) error.push_back(std::fabs(plain[i] - t.truth[i]));
  std::nth_element(error.begin(), error.begin() + error.size() / 2, error.end());
  EXPECT_LT(error[error.size() / 2], 0.05 * t.range);
  // The offset lifts the curve by a constant in normalised units.
  double lift = 0;
  for (std::size_t i = 0; i < n; ++i) lift += lifted[i] - plain[i];
  EXPECT_NE(lift, 0.0);
}

TEST_F(Baseline, ValleyBaselineKeepsClimbingWithARiseAtTheEnd) {
  // A baseline that falls to its lowest at nine tenths of the trace and climbs by 200 from there: the valleys of
  // the last tenth lie above those of the tenth before (though below those of the tenth before that), so the
  // baseline goes on rising past the end rather than folding back down.
  const std::size_t n = 6000;
  std::vector<float> data = gaussianNoise(n, 40.0, 21);
  std::vector<double> truth(n);
  for (std::size_t i = 0; i < n; ++i) {
    const double x = static_cast<double>(i) / n - 0.9;
    truth[i] = 200 + 20000 * x * x;
    data[i] += static_cast<float>(truth[i]);
  }
  std::vector<float> fitted(n);
  ASSERT_EQ(baseline3(fitted.data(), data.data(), static_cast<int32_t>(n), 12, 600, 0.0f), 0);
  double worst = 0;
  for (std::size_t i = n - n / 20; i < n; ++i) worst = std::max(worst, std::fabs(fitted[i] - truth[i]));
  EXPECT_LT(worst, 80.0);
}

TEST_F(Baseline, ValleyBaselineNeedsTwoValleysInTheFirstWindow) {
  // A rising ramp has a single valley, at its start.
  std::vector<float> ramp(400), out(400, 7.0f);
  for (std::size_t i = 0; i < 400; ++i) ramp[i] = static_cast<float>(i);
  EXPECT_EQ(baseline3(out.data(), ramp.data(), 400, 3, 100, 1.0f), 400);
  for (float v : out) EXPECT_EQ(v, 7.0f);
}

TEST_F(Baseline, WidthsBeyondAnyTraceGiveDefinedResults) {
  const std::size_t n = 3000;
  const Trace t = trace(n);
  const auto N = static_cast<int32_t>(n);
  // Blocks longer than the trace leave no valleys to follow.
  for (const float peakWidth : {1e30f, FLT_MAX, INFINITY}) {
    std::vector<float> out(n, 7.0f);
    EXPECT_EQ(baseline3(out.data(), t.data.data(), N, peakWidth, 600, 1.0f), 400) << peakWidth;
    for (float v : out) ASSERT_EQ(v, 7.0f) << peakWidth;
  }
  // A vanishing peak width asks for the widest smoothing the trace allows.
  std::vector<float> smooth(n);
  ASSERT_EQ(baseline3(smooth.data(), t.data.data(), N, 1e-30f, 600, 1.0f), 0);
  for (float v : smooth) ASSERT_TRUE(std::isfinite(v));

  // Bins stop at 100 samples and the kernel is flat for any width far beyond the trace, so all such widths
  // fit the same baseline.
  std::vector<float> huge(n), largest(n);
  ASSERT_EQ(base(t.data.data(), N, 1e30f, 0.5f, huge.data(), 0, nullptr, 30, 1), 0);
  ASSERT_EQ(base(t.data.data(), N, FLT_MAX, 0.5f, largest.data(), 0, nullptr, 30, 1), 0);
  EXPECT_EQ(huge, largest);
  for (float v : huge) ASSERT_TRUE(std::isfinite(v));
}

}  // namespace
