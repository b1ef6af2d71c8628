#include <cmath>
#include <cstring>
#include <vector>

#include <gtest/gtest.h>

#include "deconvolution/tests/KPXLibrary.h"

namespace {

using PeakModel = KPXLibrary;

TEST_F(PeakModel, ShapeIsHalfHeightAtOneWidthForEveryExponent) {
  std::vector<float> out(5);
  PeakShapeModel gauss{1, 2, 1, 2, 2, 1};
  ASSERT_EQ(peakShape(&gauss, out.data(), 5), 0);
  EXPECT_FLOAT_EQ(out[2], 1.0f);
  EXPECT_FLOAT_EQ(out[1], 0.5f);
  EXPECT_FLOAT_EQ(out[3], 0.5f);
  EXPECT_FLOAT_EQ(out[0], 1.0f / 16);  // exp(-ln2 * 2^2)

  // Left side Lorentzian, right side shape 3; heights scale, widths count per side.
  std::vector<float> v(41);
  PeakShapeModel mixed{5, 1, 10, 3, 20, 8};
  ASSERT_EQ(peakShape(&mixed, v.data(), 41), 0);
  EXPECT_FLOAT_EQ(v[20], 8.0f);
  EXPECT_NEAR(v[15], 4.0, 1e-5);
  EXPECT_NEAR(v[10], 8.0 / 5, 1e-5);
  EXPECT_NEAR(v[30], 4.0, 1e-5);
  EXPECT_NEAR(v[40], 8.0 / 256, 1e-6);

  // Negative widths and shapes count by their absolute value.
  std::vector<float> w(41);
  PeakShapeModel negative{-5, -1, -10, -3, 20, 8};
  ASSERT_EQ(peakShape(&negative, w.data(), 41), 0);
  EXPECT_EQ(w, v);
}

TEST_F(PeakModel, IntermediateShapesLieBetweenLorentzianAndGaussian) {
  std::vector<float> lor(21), mid(21), gau(21);
  PeakShapeModel l{3, 1, 3, 1, 10, 1}, m{3, 1.5f, 3, 1.5f, 10, 1}, g{3, 2, 3, 2, 10, 1};
  peakShape(&l, lor.data(), 21);
  peakShape(&m, mid.data(), 21);
  peakShape(&g, gau.data(), 21);
  EXPECT_NEAR(mid[13], 0.5, 1e-6);
  for (int i : {0, 2, 4, 16, 18, 20}) {
    EXPECT_LT(mid[i], lor[i]) << i;
    EXPECT_GT(mid[i], gau[i]) << i;
  }
  // A shape just below 2 converges to the Gaussian.
  PeakShapeModel near2{3, 1.999f, 3, 1.999f, 10, 1};
  std::vector<float> n2(21);
  peakShape(&near2, n2.data(), 21);
  for (int i = 0; i < 21; ++i) EXPECT_NEAR(n2[i], gau[i], 2e-3) << i;
}

TEST_F(PeakModel, FitRecoversAnAsymmetricSampledPeak) {
  const PeakShapeModel truth{4.0f, 1.6f, 7.0f, 2.4f, 40.3f, 500.0f};
  std::vector<float> data(120);
  ASSERT_EQ(peakShape(&truth, data.data(), 120), 0);
  PeakShapeModel fitted{};
  ASSERT_EQ(modelPeak(data.data(), 120, &fitted), 0);
  EXPECT_NEAR(fitted.leftWidth, truth.leftWidth, 0.02 * truth.leftWidth);
  EXPECT_NEAR(fitted.leftShape, truth.leftShape, 0.02 * truth.leftShape);
  EXPECT_NEAR(fitted.rightWidth, truth.rightWidth, 0.02 * truth.rightWidth);
  EXPECT_NEAR(fitted.rightShape, truth.rightShape, 0.02 * truth.rightShape);
  EXPECT_NEAR(fitted.centre, truth.centre, 0.02 * truth.centre);
  EXPECT_NEAR(fitted.height, truth.height, 0.02 * truth.height);
}

TEST_F(PeakModel, FitOfAGaussianGivesShapeTwoAndTheZeroBasedCentre) {
  std::vector<float> data(64, 0.0f);
  addGaussian(data, 25.0, 3.0, 100.0);
  PeakShapeModel fitted{};
  ASSERT_EQ(modelPeak(data.data(), 64, &fitted), 0);
  EXPECT_NEAR(fitted.leftShape, 2.0, 0.02);
  EXPECT_NEAR(fitted.rightShape, 2.0, 0.02);
  EXPECT_NEAR(fitted.centre, 25.0, 0.01);
  EXPECT_NEAR(fitted.leftWidth, 3.0 * 1.17741, 0.02);
  EXPECT_NEAR(fitted.height, 100.0, 0.5);
}

TEST_F(PeakModel, DataWithoutAPeakGive300AndNoModel) {
  const PeakShapeModel untouched{9, 9, 9, 9, 9, 9};
  // An infinite or NaN sample leaves no usable sum to centre a peak on.
  for (float level : {0.0f, -2.0f, INFINITY, NAN}) {
    std::vector<float> data(50, 1.0f);
    if (std::isfinite(level))
      std::fill(data.begin(), data.end(), level);
    else
      data[20] = level;
    PeakShapeModel model = untouched;
    EXPECT_EQ(modelPeak(data.data(), 50, &model), 300) << level;
    EXPECT_EQ(std::memcmp(&model, &untouched, sizeof model), 0);
  }
}

TEST_F(PeakModel, AFlatTraceFallsBackToTheMomentEstimate) {
  std::vector<float> data(40, 3.0f);
  PeakShapeModel model{};
  ASSERT_EQ(modelPeak(data.data(), 40, &model), 0);
  EXPECT_FLOAT_EQ(model.leftWidth, 10.0f);
  EXPECT_FLOAT_EQ(model.rightWidth, 10.0f);
  EXPECT_FLOAT_EQ(model.leftShape, 2.0f);
  EXPECT_FLOAT_EQ(model.centre, 19.5f);
  EXPECT_FLOAT_EQ(model.height, 3.0f);
}

}  // namespace
