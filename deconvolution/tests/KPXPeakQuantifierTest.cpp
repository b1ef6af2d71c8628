#include "deconvolution/KPXPeakQuantifier.h"

#include <vector>

#include <gtest/gtest.h>

namespace {

TEST(KPXPeakQuantifier, TheNoiseRatioWeakensThePositionAndCanMakeAPeakUnreliable) {
  // One peak of three points (a/4, a/2, a/4) at 20, residuals alternating +1 and -1, a model of width sum 4 and
  // shape 2. Hand-worked from the quantification's formulas: local noise N1 = 2.5 sqrt(8/7) = 2.6726, so with
  // area 100 SN1 = 37.42 / ratio and SN2 = 37.42; the width is sqrt(ln 2) = 0.8326, and no neighbour gives U = 10.
  // Only the position uncertainty sees the noise ratio, and through it whether the peak is reliable at all.
  struct Case {
    double area, noiseRatio;
    float positionUncertainty, areaUncertainty, signalToNoise;
  };
  const Case cases[] = {
      {100.0, 1.0, 0.0677820344f, 4.90293074f, 20.3959642f},
      {100.0, 4.0, 0.229685330f, 4.90293074f, 20.3959642f},
      {5.0, 4.0, 2.17007527f, 4.32453823f, 1.15619281f},
      {5.0, 20.0, 5.99325334f, 4.32453823f, -1.0f},  // more than the width sum 4: unreliable
  };
  std::vector<double> residuals(40);
  for (std::size_t j = 0; j < residuals.size(); ++j) residuals[j] = j % 2 == 0 ? 1.0 : -1.0;
  const PeakShapeModel model{2.0f, 2.0f, 2.0f, 2.0f, 0.0f, 1.0f};
  for (const Case& c : cases) {
    std::vector<double> x(40, 0.0);
    x[19] = c.area / 4;
    x[20] = c.area / 2;
    x[21] = c.area / 4;
    const auto peaks = kpx::KPXPeakQuantifier::quantify(x, residuals, model, c.noiseRatio);
    ASSERT_EQ(peaks.size(), 1u);
    const DeconvolvedPeak& p = peaks[0];
    EXPECT_EQ(p.position, 20.0f);
    EXPECT_EQ(p.area, static_cast<float>(c.area));
    EXPECT_FLOAT_EQ(p.positionUncertainty, c.positionUncertainty) << c.area << " ratio " << c.noiseRatio;
    EXPECT_FLOAT_EQ(p.areaUncertainty, c.areaUncertainty) << c.area << " ratio " << c.noiseRatio;
    EXPECT_FLOAT_EQ(p.signalToNoise, c.signalToNoise) << c.area << " ratio " << c.noiseRatio;
  }
}

TEST(KPXPeakQuantifier, PeaksCloserThanAFifthOfTheWidthSumBecomeOne) {
  // Two peaks of area 100 at 19 and 23, four points apart: separate for a width sum of 20 (exactly a fifth), one
  // peak at 21 with area 200 for a width sum of 21.
  std::vector<double> x(50, 0.0), residuals(50, 1.0);
  for (std::size_t centre : {19u, 23u}) {
    x[centre - 1] = 25;
    x[centre] = 50;
    x[centre + 1] = 25;
  }
  const auto apart = kpx::KPXPeakQuantifier::quantify(x, residuals, {10.0f, 2.0f, 10.0f, 2.0f, 0.0f, 1.0f}, 1.0);
  ASSERT_EQ(apart.size(), 2u);
  EXPECT_EQ(apart[0].position, 19.0f);
  EXPECT_EQ(apart[1].position, 23.0f);
  const auto merged = kpx::KPXPeakQuantifier::quantify(x, residuals, {10.5f, 2.0f, 10.5f, 2.0f, 0.0f, 1.0f}, 1.0);
  ASSERT_EQ(merged.size(), 1u);
  EXPECT_EQ(merged[0].position, 21.0f);
  EXPECT_EQ(merged[0].area, 200.0f);
}

}  // namespace
