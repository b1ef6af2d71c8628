/*
 * Drives the deconvolution and enhanceSN with small made-up traces whose peaks and noise each test
 * sets itself. The callbacks write into one global record, which SetUp clears before each test; a
 * test that makes several calls clears it again between them. The helper run passes the sampled
 * model and the shape values separately, so a test can quantify peaks with other widths than those
 * the model was drawn with. Tests then check the return code, the arrays and the record together.
 */
#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "deconvolution/tests/KPXLibrary.h"

namespace {

// What the callbacks saw during one call.
struct Recorded {
  std::vector<std::string> status;
  std::vector<std::string> iterations;
  std::vector<DeconvolvedPeak> peaks;
  // Stays -1 unless the peak callback runs, which tells "not called" from "called with no peaks".
  int peakCount = -1;
  int updates = 0;
  int cancelQueries = 0;
  // Large enough that no run here is cancelled unless a test lowers it; 1 cancels at the first
  // query.
  int cancelAfter = 1 << 30;
};
// Global because the callbacks are plain function pointers without a context argument.
Recorded g_seen;

void onStatus(const char* text) { g_seen.status.emplace_back(text); }
void onIteration(const char* text) { g_seen.iterations.emplace_back(text); }
void onUpdate() { ++g_seen.updates; }
int onCancel() { return ++g_seen.cancelQueries >= g_seen.cancelAfter ? 1 : 0; }
void onPeaks(int count, const DeconvolvedPeak* peaks) {
  g_seen.peakCount = count;
  // Copies the closing record as well, so peaks has peakCount + 1 entries, and a loop over real
  // peaks must stop at peakCount.
  g_seen.peaks.assign(peaks, peaks + count + 1);
}

class Deconvolve : public KPXLibrary {
 protected:
  void SetUp() override {
    KPXLibrary::SetUp();
    g_seen = Recorded{};
  }

  static std::size_t padded(std::size_t n) {
    std::size_t p = 1;
    while (p < n) p <<= 1;
    return p;
  }

  // Runs with every callback attached; the model's six values say how wide the peaks are.
  int32_t run(const std::vector<float>& data, const std::vector<float>& model, const PeakShapeModel& shape,
              float degree, std::vector<float>* result, std::vector<float>& fit, std::vector<float>* resid) {
    // The output arrays need room for the sample count rounded up to a power of two, so 200
    // samples take arrays of 256. A null result or resid is passed on as a null array.
    return deconvolve(data.data(), model.data(), static_cast<int32_t>(data.size()), result ? result->data() : nullptr,
                      fit.data(), resid ? resid->data() : nullptr, degree, 0, shape.leftWidth, shape.leftShape,
                      shape.rightWidth, shape.rightShape, shape.centre, shape.height, onStatus, onUpdate, onCancel,
                      onIteration, onPeaks);
  }

  std::vector<float> sampled(const PeakShapeModel& shape, std::size_t n) {
    std::vector<float> model(n);
    EXPECT_EQ(peakShape(&shape, model.data(), static_cast<int32_t>(n)), 0);
    return model;
  }
};

TEST_F(Deconvolve, SeparatesTwoOverlappingPeaks) {
  const std::size_t n = 256;
  auto data = gaussianNoise(n, 5.0, 31);
  addGaussian(data, 100.0, 4.0, 1000.0);
  addGaussian(data, 112.0, 4.0, 1000.0);
  // A Gaussian falls to half its height at 1.17741 sigma, so sigma 4 gives a half width of about
  // 4.71.
  const float hwhm = 4.0f * 1.17741f;
  const PeakShapeModel shape{hwhm, 2, hwhm, 2, 128, 1};
  const auto model = sampled(shape, n);
  std::vector<float> result(n), fit(n), resid(n);
  ASSERT_EQ(run(data, model, shape, 0.0f, &result, fit, &resid), 0);
  // The partial sort below needs at least two real peaks.
  ASSERT_GE(g_seen.peakCount, 2);

  // The two strongest peaks are the real ones.
  std::vector<DeconvolvedPeak> peaks(g_seen.peaks.begin(), g_seen.peaks.begin() + g_seen.peakCount);
  // The first sort brings the two largest areas to the front; the second orders just those two by
  // position, so peaks[0] is the one at 100.
  std::sort(peaks.begin(), peaks.end(), [](auto& a, auto& b) { return a.area > b.area; });
  std::sort(peaks.begin(), peaks.begin() + 2, [](auto& a, auto& b) { return a.position < b.position; });
  // The area of a Gaussian is height times sigma times the root of 2 pi, here about 10027, so the
  // checks allow about 1003 either way.
  const double area = 1000.0 * 4.0 * std::sqrt(2 * M_PI);
  EXPECT_NEAR(peaks[0].position, 100.0, 0.5);
  EXPECT_NEAR(peaks[1].position, 112.0, 0.5);
  EXPECT_NEAR(peaks[0].area, area, 0.1 * area);
  EXPECT_NEAR(peaks[1].area, area, 0.1 * area);
  for (int i = 0; i < 2; ++i) {
    EXPECT_GT(peaks[i].signalToNoise, 10.0f);
    EXPECT_GT(peaks[i].positionUncertainty, 0.0f);
    EXPECT_LT(peaks[i].positionUncertainty, 1.0f);
    EXPECT_GT(peaks[i].areaUncertainty, 0.0f);
    EXPECT_EQ(peaks[i].reserved1, 0.0f);
  }
  // The list ends with an extra record at position -1.
  EXPECT_EQ(g_seen.peaks.back().position, -1.0f);

  // The fit explains the peaks; degree 0 stops early, so a little more than the noise is left.
  double rss = 0;
  for (std::size_t i = 0; i < n; ++i) {
    EXPECT_NEAR(resid[i], data[i] - fit[i], 1e-2);
    rss += resid[i] * resid[i];
  }
  // The limit is a root mean square of 20, four times the 5 given to gaussianNoise.
  EXPECT_LT(std::sqrt(rss / n), 0.02 * 1000.0);
}

TEST_F(Deconvolve, ReportsItsProgressInTheFixedFormats) {
  auto data = gaussianNoise(128, 3.0, 32);
  addGaussian(data, 60, 3, 500);
  const PeakShapeModel shape{3.5f, 2, 3.5f, 2, 64, 1};
  const auto model = sampled(shape, 128);
  std::vector<float> fit(128);
  ASSERT_EQ(run(data, model, shape, 2.0f, nullptr, fit, nullptr), 0);

  ASSERT_GE(g_seen.status.size(), 3u);
  EXPECT_EQ(g_seen.status.front(), "Initialising ...");
  EXPECT_NE(std::find(g_seen.status.begin(), g_seen.status.end(), "Running"), g_seen.status.end());
  EXPECT_EQ(g_seen.status.back(), "Finished");

  // No convergence stop before iteration 15; one line per iteration, numbered from 0.
  ASSERT_GE(g_seen.iterations.size(), 16u);
  // Each line is "%4d  %.5e  %.5e" of its own values, e.g. "   7  1.25000e+01  1.30000e+01".
  for (std::size_t k = 0; k < g_seen.iterations.size(); ++k) {
    const std::string& text = g_seen.iterations[k];
    int number = -1;
    double rss = 0, objective = 0;
    // Reading the numbers back and printing them again checks spacing and digits without knowing
    // the values beforehand.
    ASSERT_EQ(std::sscanf(text.c_str(), "%d %lf %lf", &number, &rss, &objective), 3) << text;
    EXPECT_EQ(number, static_cast<int>(k));
    EXPECT_GT(objective, rss);
    char expected[96];
    std::snprintf(expected, sizeof expected, "%4d  %.5e  %.5e", number, rss, objective);
    EXPECT_EQ(text, expected);
  }
  // The update callback every fourth iteration; no result array, so no peaks.
  EXPECT_EQ(g_seen.updates, static_cast<int>(g_seen.iterations.size() / 4));
  EXPECT_EQ(g_seen.peakCount, -1);
}

TEST_F(Deconvolve, BadArgumentsAreReportedThroughTheStatusText) {
  // The 5.0 in fit is a marker: a refused call must leave it untouched.
  std::vector<float> data(64, 1.0f), model(64, 1.0f), fit(64, 5.0f);
  // A bad value anywhere is refused at once instead of running every iteration on NaN.
  std::vector<float> nanData = data, infModel = model;
  // One bad value sits at the last sample and the other at the first, so a check that misses
  // either end is noticed.
  nanData[63] = NAN;
  infModel[0] = -INFINITY;
  struct Case {
    const float* data;
    const float* model;
    int32_t count;
    float degree;
    const char* text;
  };
  // Each case breaks one argument and keeps the others valid. The arrays hold only 64 values, so
  // the count of 1000001 has to be refused before the samples are read.
  const Case cases[] = {
      {nullptr, model.data(), 64, 1, "Bad pointer to data"},
      {data.data(), nullptr, 64, 1, "Bad pointer to model"},
      {data.data(), model.data(), 4, 1, "Bad data point count"},
      {data.data(), model.data(), 1000001, 1, "Bad data point count"},
      {data.data(), model.data(), 64, -0.5f, "Degree parameter out of range"},
      {data.data(), model.data(), 64, 4.5f, "Degree parameter out of range"},
      {nanData.data(), model.data(), 64, 1, "Bad value in data"},
      {data.data(), infModel.data(), 64, 1, "Bad value in model"},
  };
  for (const auto& c : cases) {
    g_seen = Recorded{};
    EXPECT_EQ(deconvolve(c.data, c.model, c.count, nullptr, fit.data(), nullptr, c.degree, 0, 1, 2, 1, 2, 32, 1,
                         onStatus, onUpdate, onCancel, onIteration, onPeaks),
              100);
    // The whole list is compared, so the error must be the only status text, without "Initialising
    // ..." before it.
    EXPECT_EQ(g_seen.status, std::vector<std::string>{c.text});
    EXPECT_TRUE(g_seen.iterations.empty());
    for (float v : fit) ASSERT_EQ(v, 5.0f);
  }
}

TEST_F(Deconvolve, FiveSamplesArePaddedToEight) {
  const std::vector<float> data{1, 5, 20, 6, 2}, model{0.2f, 0.6f, 1, 0.6f, 0.2f};
  // Eight entries are for the padded length; the ninth stays NaN to reveal a write past it.
  std::vector<float> result(9, NAN), fit(9, NAN), resid(9, NAN);
  const PeakShapeModel shape{1, 2, 1, 2, 2, 1};
  ASSERT_EQ(run(data, model, shape, 1.0f, &result, fit, &resid), 0);
  for (std::size_t i = 0; i < 8; ++i) {
    EXPECT_TRUE(std::isfinite(result[i])) << i;
    EXPECT_TRUE(std::isfinite(fit[i])) << i;
  }
  // The three padding entries of result and resid must be exactly zero, while those of fit need
  // only be finite.
  for (std::size_t i = 5; i < 8; ++i) {
    EXPECT_EQ(result[i], 0.0f);
    EXPECT_EQ(resid[i], 0.0f);
  }
  EXPECT_TRUE(std::isnan(result[8]) && std::isnan(fit[8]) && std::isnan(resid[8]));
}

TEST_F(Deconvolve, ACancelQueryEndsTheRunAfterOneIterationAndPeaksAreStillQuantified) {
  auto data = gaussianNoise(200, 2.0, 33);
  addGaussian(data, 90, 3, 300);
  const PeakShapeModel shape{3.5f, 2, 3.5f, 2, 100, 1};
  const auto model = sampled(shape, 200);
  // 256 is the next power of two above 200.
  std::vector<float> result(256), fit(256);
  g_seen.cancelAfter = 1;
  ASSERT_EQ(run(data, model, shape, 1.0f, &result, fit, nullptr), 0);
  EXPECT_EQ(g_seen.iterations.size(), 1u);
  EXPECT_EQ(g_seen.status.back(), "Stopped");
  // The count starts at -1, so this shows that the peaks were reported even if none was found.
  EXPECT_GE(g_seen.peakCount, 0);
  EXPECT_EQ(g_seen.peaks.back().position, -1.0f);
}

TEST_F(Deconvolve, AShapeWithoutWidthSkipsTheQuantificationButNotTheResult) {
  auto data = gaussianNoise(128, 2.0, 37);
  addGaussian(data, 60, 3, 300);
  const auto model = sampled(PeakShapeModel{3.5f, 2, 3.5f, 2, 64, 1}, 128);
  std::vector<float> result(128, NAN), fit(128);
  // Only the shape values are zero; the model samples still describe a real peak, so the
  // deconvolution itself can work as usual.
  ASSERT_EQ(run(data, model, PeakShapeModel{0, 0, 0, 0, 0, 0}, 1.0f, &result, fit, nullptr), 0);
  EXPECT_EQ(g_seen.peakCount, -1);
  for (float v : result) ASSERT_TRUE(std::isfinite(v));
  // Without a fit array the run still works, on an internal one.
  g_seen = Recorded{};
  // Called directly, since run attaches every callback and this call leaves out the update, cancel
  // and iteration ones.
  EXPECT_EQ(deconvolve(data.data(), model.data(), 128, result.data(), nullptr, nullptr, 1.0f, 0, 3.5f, 2, 3.5f, 2, 64,
                       1, onStatus, nullptr, nullptr, nullptr, onPeaks),
            0);
  EXPECT_EQ(g_seen.status.back(), "Finished");
  EXPECT_GE(g_seen.peakCount, 1);
}

TEST_F(Deconvolve, DataWithoutPositiveSignalEndEarlyWithFiniteResults) {
  // A zero or negative data sum has no signal-to-noise logarithm; the run must still stop promptly.
  for (float level : {0.0f, -50.0f}) {
    g_seen = Recorded{};
    // Supplies only the length; the loop below replaces every value with the level.
    std::vector<float> data = gaussianNoise(128, 0.0, 1);
    for (auto& v : data) v = level;
    const PeakShapeModel shape{3, 2, 3, 2, 64, 1};
    const auto model = sampled(shape, 128);
    std::vector<float> result(128), fit(128);
    ASSERT_EQ(run(data, model, shape, 4.0f, &result, fit, nullptr), 0) << level;
    EXPECT_LE(g_seen.iterations.size(), 40u) << level;
    for (std::size_t i = 0; i < 128; ++i) {
      ASSERT_TRUE(std::isfinite(result[i]));
      ASSERT_TRUE(std::isfinite(fit[i]));
    }
  }
}

TEST_F(Deconvolve, PeaksNearTheEndWithAWideModelStayInsideTheData) {
  // The residual windows of a peak at the last samples reach past the padded length unless clamped; a width
  // far beyond any trace must not overflow the window indices either.
  std::vector<float> data = gaussianNoise(64, 1.0, 34);
  addGaussian(data, 61, 3, 400);
  // The model keeps its width of 3.5 throughout; only the width given for the quantification
  // changes.
  const auto model = sampled(PeakShapeModel{3.5f, 2, 3.5f, 2, 32, 1}, 64);
  // FLT_MAX / 2 is the largest width here whose left and right sum is still finite.
  for (const float width : {20.0f, 1e30f, FLT_MAX / 2}) {
    g_seen = Recorded{};
    const PeakShapeModel shape{width, 2, width, 2, 32, 1};
    std::vector<float> result(64), fit(64), resid(64);
    ASSERT_EQ(run(data, model, shape, 1.0f, &result, fit, &resid), 0) << width;
    ASSERT_GE(g_seen.peakCount, 1) << width;
    for (int i = 0; i < g_seen.peakCount; ++i) {
      EXPECT_TRUE(std::isfinite(g_seen.peaks[i].areaUncertainty)) << width;
      // Positions must lie on the 64 real samples, 0 to 63, which also rejects the closing
      // record's -1.
      EXPECT_GE(g_seen.peaks[i].position, 0.0f) << width;
      EXPECT_LE(g_seen.peaks[i].position, 63.0f) << width;
    }
  }
}

TEST_F(Deconvolve, CloseSolutionPeaksMergeIntoOne) {
  // With a width sum of 40, peaks less than 8 samples apart count as one.
  auto data = gaussianNoise(256, 1.0, 35);
  // The two peaks are 6 samples apart, inside the limit of 8, and equally high, so the merged one
  // belongs at their midpoint, 103.
  addGaussian(data, 100, 2, 500);
  addGaussian(data, 106, 2, 500);
  const auto model = sampled(PeakShapeModel{2.4f, 2, 2.4f, 2, 128, 1}, 256);
  std::vector<float> result(256), fit(256);
  ASSERT_EQ(run(data, model, PeakShapeModel{20, 2, 20, 2, 128, 1}, 0.0f, &result, fit, nullptr), 0);
  // The search ends at peakCount and so leaves out the closing record.
  const auto strongest = std::max_element(g_seen.peaks.begin(), g_seen.peaks.begin() + g_seen.peakCount,
                                          [](auto& a, auto& b) { return a.area < b.area; });
  EXPECT_NEAR(strongest->position, 103.0, 1.0);
  // Both areas together make about 5013 with a tolerance of about 501. One peak alone has about
  // 2507, so the check fails if they stay apart.
  const double area = 2 * 500.0 * 2.0 * std::sqrt(2 * M_PI);
  EXPECT_NEAR(strongest->area, area, 0.1 * area);
}

TEST_F(Deconvolve, EnhanceSNReturnsTheNoiseReducedFit) {
  const std::size_t n = 300;
  std::vector<float> clean(n, 0.0f);
  addGaussian(clean, 120, 4, 800);
  addGaussian(clean, 200, 4, 400);
  auto data = gaussianNoise(n, 20.0, 36);
  for (std::size_t i = 0; i < n; ++i) data[i] += clean[i];
  const auto model = sampled(PeakShapeModel{4.7f, 2, 4.7f, 2, 150, 1}, n);
  // The extra NaN entry shows that, unlike the arrays of deconvolve, the output is not filled up
  // to a power of two: 300 samples give 300 values.
  std::vector<float> out(n + 1, NAN);
  ASSERT_EQ(enhanceSN(data.data(), model.data(), static_cast<int32_t>(n), out.data(), onUpdate, onCancel), 0);
  EXPECT_GT(g_seen.updates, 3);
  EXPECT_TRUE(std::isnan(out[n]));
  // Squared errors are taken against the noise-free trace, which only the test knows; the output
  // must remove more than half of the input's error.
  double before = 0, after = 0;
  for (std::size_t i = 0; i < n; ++i) {
    before += (data[i] - clean[i]) * (data[i] - clean[i]);
    after += (out[i] - clean[i]) * (out[i] - clean[i]);
  }
  EXPECT_LT(after, 0.5 * before);
}

}  // namespace
