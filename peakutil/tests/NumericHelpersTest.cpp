/*
 * Tests the numeric helpers that work on plain arrays: Gaussian smoothing, index search,
 * integration, centroids, statistics, line and parabola fits, and binning. Most expected values
 * are small enough to work out by hand, and synthetic traces serve where many points are needed.
 * Refused input is checked together with what the call leaves in its outputs, since callers may
 * rely on either. One test smooths on two threads to show that cached windows do not mix.
 */
#include "peakutil/VXKorvaneUtils.h"
#include "peakutil/tests/TestData.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <thread>
#include <vector>

using peaktest::MakeTrace;

TEST(GaussWindow, Width3IsEInverseOneEInverseOverItsSum) {
  const double y[3] = {2.0, 5.0, 11.0};
  const double e = std::exp(-1.0);
  EXPECT_NEAR(VXKorvaneUtils::NormGaussMean(y, 3), (2.0 * e + 5.0 + 11.0 * e) / (1.0 + 2.0 * e), 1e-15);
  // The argument is the half width: row 2 has five weights exp(-(d / 2)^2) with the centre at
  // index 2, so d = 1 gives exp(-0.25) and d = 2 gives exp(-1).
  const double* row2 = VXKorvaneUtils::GaussRow(2);
  EXPECT_DOUBLE_EQ(row2[2], 1.0);
  EXPECT_DOUBLE_EQ(row2[0], std::exp(-1.0));
  EXPECT_DOUBLE_EQ(row2[1], std::exp(-0.25));
  EXPECT_EQ(VXKorvaneUtils::NormGaussMean(y, 0), 0.0);
  EXPECT_EQ(VXKorvaneUtils::NormGaussMean(y, 1), 2.0);
}

TEST(SmoothData, ConstantSignalKeepsItsValueForTableAndCachedWidths) {
  for (int width : {3, 5, 201, 203, 501, 2001}) {
    // Weights divided by their own sum return a constant unchanged, so a wrong sum shows at once.
    // The -1 fill reveals points that were never written, including those near the ends.
    std::vector<double> in(3000, 7.25), out(3000, -1.0);
    ASSERT_TRUE(VXKorvaneUtils::SmoothData(in.data(), out.data(), 3000, 0, 0, width)) << width;
    for (double v : out) ASSERT_NEAR(v, 7.25, 1e-12) << width;
  }
}

TEST(SmoothData, RefusesBadArgumentsAndLeavesOutputUntouched) {
  std::vector<double> in(10, 1.0), out(10, -1.0);
  struct Case {
    uint32_t n;
    int kind, width;
  } cases[] = {{10, 0, 11}, {0, 0, 3}, {10, 2, 3}, {10, 0, 0}, {10, 0, -3}};
  // In turn: a window wider than the data, no data, an unknown kind, a zero width and a negative
  // width.
  for (const Case& c : cases) {
    EXPECT_FALSE(VXKorvaneUtils::SmoothData(in.data(), out.data(), c.n, 0, c.kind, c.width)) << c.width;
    for (double v : out) ASSERT_EQ(v, -1.0);
  }
  EXPECT_FALSE(VXKorvaneUtils::SmoothData(nullptr, out.data(), 10, 0, 0, 3));
  EXPECT_TRUE(VXKorvaneUtils::SmoothData(in.data(), out.data(), 10, 0, 1, 3));  // kind 1 does nothing
  EXPECT_EQ(out[0], -1.0);
}

TEST(SmoothData, InPlaceMatchesSeparateOutput) {
  auto t = MakeTrace(400, 0.0, 1.0, {{200.0, 100.0, 5.0}}, 2.0, 7);
  std::vector<double> out(t.n());
  ASSERT_TRUE(VXKorvaneUtils::SmoothData(t.y.data(), out.data(), t.n(), 0, 0, 9));
  std::vector<double> inPlace = t.y;
  // Smoothing in place must still average the original values; using points already smoothed would
  // change the result.
  ASSERT_TRUE(VXKorvaneUtils::SmoothData(inPlace.data(), inPlace.data(), t.n(), 0, 0, 9));
  EXPECT_EQ(inPlace, out);
  // Width 9 has a half width of 4, so index 3 is the last point copied at the front.
  EXPECT_EQ(out[3], t.y[3]);  // the first h points are copied
}

TEST(SmoothData, ProtectZerosKeepsZeroRunsAndCutsWindowsAtGaps) {
  std::vector<double> in = {5, 5, 5, 0, 0, 0, 5, 5, 5, 5};
  std::vector<double> out(in.size());
  ASSERT_TRUE(VXKorvaneUtils::SmoothData(in.data(), out.data(), 10, 1, 0, 5));
  EXPECT_EQ(out[4], 0.0);
  EXPECT_EQ(out[3], 0.0);
  // Point 6 sees the gap on its left: the zeroed positions lower the mean below the plain window's.
  std::vector<double> plain(in.size());
  // The plain window at point 6 covers 0, 0, 5, 5, 5 and gives 5 * 2.1467 / 3.2934, about 3.26.
  VXKorvaneUtils::SmoothData(in.data(), plain.data(), 10, 0, 0, 5);
  EXPECT_LE(out[6], plain[6]);
  EXPECT_GT(out[6], 0.0);
}

TEST(SmoothData, CachedWindowsArePerThread) {
  auto t = MakeTrace(20000, 0.0, 1.0, {{5000, 100, 300}, {15000, 50, 100}}, 3.0, 3);
  auto smooth = [&](int width) {
    std::vector<double> out(t.n());
    VXKorvaneUtils::SmoothData(t.y.data(), out.data(), t.n(), 0, 0, width);
    return out;
  };
  // References computed on one thread. The two widths differ, so a window shared between the
  // threads below could be replaced by the other width's while in use.
  const auto a = smooth(501), b = smooth(777);
  std::vector<double> ra, rb;
  std::thread ta([&] {
    for (int i = 0; i < 3; ++i) ra = smooth(501);
  });
  std::thread tb([&] {
    for (int i = 0; i < 3; ++i) rb = smooth(777);
  });
  ta.join();
  tb.join();
  EXPECT_EQ(ra, a);
  EXPECT_EQ(rb, b);
}

TEST(IndexSearch, HuntAndNearestFollowTheBracketRules) {
  const double asc[] = {1, 2, 3, 4, 5, 6, 7, 8};
  const double desc[] = {8, 7, 6, 5, 4, 3, 2, 1};
  // The result is the last index whose value has been reached in the direction of the axis: 3.5 in
  // the ascending array gives 2. A value before the first element gives -1, and one at or past the
  // last gives 7. The guess is a starting point and must not change the answer, even when it is 8,
  // which is not a valid index.
  struct Case {
    const double* x;
    uint32_t guess;
    double value;
    int32_t expected;
  } cases[] = {
      {asc, 8, 3.0, 2},  {asc, 8, 3.5, 2},  {asc, 8, 0.5, -1},  {asc, 8, 8.0, 7},  {asc, 8, 9.0, 7},
      {asc, 0, 6.5, 5},  {asc, 7, 1.5, 0},  {asc, 0, 0.5, -1},  {asc, 7, 9.0, 7},  {asc, 3, 3.0, 2},
      {desc, 8, 6.0, 2}, {desc, 8, 5.5, 2}, {desc, 8, 9.0, -1}, {desc, 8, 1.0, 7}, {desc, 1, 2.5, 5},
  };
  for (const Case& c : cases)
    EXPECT_EQ(VXKorvaneUtils::HuntIndex(c.x, 8, c.guess, c.value), c.expected) << c.value << " guess " << c.guess;
  EXPECT_EQ(VXKorvaneUtils::HuntIndex(asc, 0, 0, 1.0), -1);
  EXPECT_EQ(VXKorvaneUtils::FindNearestIndex(asc, 8, 3.5), 2);  // a tie keeps the lower index
  EXPECT_EQ(VXKorvaneUtils::FindNearestIndex(asc, 8, 3.6), 3);
  // 2.2 lies between indexes 5 and 6 of the descending array, and the value 2 at index 6 is
  // nearer.
  EXPECT_EQ(VXKorvaneUtils::FindNearestIndex(desc, 8, 2.2), 6);
  EXPECT_EQ(VXKorvaneUtils::FindNearestIndex(asc, 1, 100.0), 0);
  EXPECT_EQ(VXKorvaneUtils::FindNearestIndex(asc, 0, 1.0), -1);
  // Single-precision x follows the same rule: 3 lies between 2 and 4, so the lower index 1 is
  // returned.
  const float fx[] = {1.f, 2.f, 4.f};
  EXPECT_EQ(VXKorvaneUtils::HuntIndex(fx, 3, 3, 3.0), 1);
}

TEST(Integration, SummedAndTrapezoidAreasAboveTheirBaselines) {
  const double x[] = {0, 1, 2, 3, 4};
  const double line[] = {1, 2, 3, 4, 5};
  // With the last argument 1 the baseline slopes from the first point to the last, which is this
  // signal itself, so nothing remains.
  EXPECT_EQ(VXKorvaneUtils::IntegrateSummedRegion(x, line, 0, 4, 1), 0.0);
  const double peak[] = {1, 3, 9, 3, 1};
  EXPECT_DOUBLE_EQ(VXKorvaneUtils::IntegrateSummedRegion(x, peak, 0, 4, 1), 17.0 - 5.0);
  EXPECT_DOUBLE_EQ(VXKorvaneUtils::IntegrateSummedRegion(x, peak, 0, 4, 0), 12.0);
  EXPECT_EQ(VXKorvaneUtils::IntegrateSummedRegion(x, peak, 3, 2, 1), 0.0);
  // Bounds of unequal height: the flat baseline lies at the lower one (1), the sloping one runs from 1 to 5.
  const double sloped[] = {1, 3, 9, 3, 5};
  EXPECT_DOUBLE_EQ(VXKorvaneUtils::IntegrateSummedRegion(x, sloped, 0, 4, 0), 21.0 - 5.0);
  // At x = 3 the sloping baseline would be 4 but the signal is 3, so the baseline is held down to
  // 3. The area is 21 - 14 = 7.
  EXPECT_DOUBLE_EQ(VXKorvaneUtils::IntegrateSummedRegion(x, sloped, 0, 4, 1), 21.0 - (1 + 2 + 3 + 3 + 5));
  const float xf[] = {0, 1, 2, 3, 4};
  const uint32_t slopedCounts[] = {1, 3, 9, 3, 5};
  EXPECT_DOUBLE_EQ(VXKorvaneUtils::IntegrateSummedRegion(xf, slopedCounts, 0, 4, 0), 16.0);
  // Trapezoids over [x0, x3) minus the line 0.5 x + 1.
  EXPECT_DOUBLE_EQ(VXKorvaneUtils::IntegrateTrapezoidRegion(x, peak, 0, 4, 0.5, 1.0),
                   (2 + 6 + 6) - (1.25 + 1.75 + 2.25));
  // Leaving out the last interval of a region with just one leaves no area.
  EXPECT_EQ(VXKorvaneUtils::IntegrateTrapezoidRegion(x, peak, 2, 3, 0.0, 0.0), 0.0);
  EXPECT_EQ(VXKorvaneUtils::IntegrateTrapezoidRegion(x, peak, 0, 0, 0.0, 0.0), 0.0);
}

TEST(CentroidRegion, SymmetricTriangleCentresOnItsApexAndBadBoundsFail) {
  const double x[] = {10, 11, 12, 13, 14, 15, 16};
  const double y[] = {0, 1, 2, 3, 2, 1, 0};
  double lx, ly, rx, ry, c;
  for (double percent : {50.0, 90.0, 100.0, -1.0}) {
    // The call writes its own bounds into lx and rx, so they are set again for each percentage.
    lx = 10.5;
    rx = 15.5;
    ASSERT_TRUE(VXKorvaneUtils::CentroidRegion(x, y, 7, percent, 0, 6, 3, lx, ly, rx, ry, c)) << percent;
    EXPECT_NEAR(c, 13.0, 1e-12) << percent;
  }
  ASSERT_TRUE(VXKorvaneUtils::CentroidRegion(x, y, 7, 50.0, 0, 6, 3, lx, ly, rx, ry, c));
  // The level is 3 - 3 * 0.5 = 1.5, crossed halfway between points on both sides.
  EXPECT_DOUBLE_EQ(lx, 11.5);
  EXPECT_DOUBLE_EQ(rx, 14.5);
  EXPECT_DOUBLE_EQ(ly, 1.5);
  // At 0 percent the centroid is the x of the given apex index, here 12, even though the maximum
  // is at 13.
  ASSERT_TRUE(VXKorvaneUtils::CentroidRegion(x, y, 7, 0.0, 0, 6, 2, lx, ly, rx, ry, c));
  EXPECT_EQ(c, 12.0);
  // Bounds of unequal height: the level is measured from the higher one (4), 10 - 6 * 0.5 = 7, crossed at 12.25
  // and 13.75; the polygon (12.25, 7), (13, 10), (13.75, 7) centres on 13.
  const double uneven[] = {0, 2, 6, 10, 6, 4, 4};
  ASSERT_TRUE(VXKorvaneUtils::CentroidRegion(x, uneven, 7, 50.0, 0, 6, 3, lx, ly, rx, ry, c));
  EXPECT_DOUBLE_EQ(ly, 7.0);
  EXPECT_DOUBLE_EQ(lx, 12.25);
  EXPECT_DOUBLE_EQ(rx, 13.75);
  EXPECT_NEAR(c, 13.0, 1e-12);
  // The right bound 9 is past the seven points; in the next call the left bound 4 is past the apex
  // 3. A failed call leaves -DBL_MAX in the centroid.
  EXPECT_FALSE(VXKorvaneUtils::CentroidRegion(x, y, 7, 50.0, 0, 9, 3, lx, ly, rx, ry, c));
  EXPECT_FALSE(VXKorvaneUtils::CentroidRegion(x, y, 7, 50.0, 4, 6, 3, lx, ly, rx, ry, c));
  EXPECT_EQ(c, -DBL_MAX);
}

TEST(Statistics, StandardDevRmsAndBaseline) {
  const double v[] = {1, 2, 3, 4};
  double mean, var, dev, rms;
  ASSERT_TRUE(VXKorvaneUtils::StandardDev(v, 4, mean, var, dev));
  EXPECT_DOUBLE_EQ(mean, 2.5);
  // Squared deviations add up to 5 and are divided by n - 1 = 3, which is why a single value is
  // refused below. RMSNoise divides by n instead: 30 / 4 - 2.5^2 = 1.25.
  EXPECT_DOUBLE_EQ(var, 5.0 / 3.0);
  ASSERT_TRUE(VXKorvaneUtils::RMSNoise(v, 4, mean, rms));
  EXPECT_DOUBLE_EQ(rms, std::sqrt(7.5 - 6.25));
  EXPECT_FALSE(VXKorvaneUtils::StandardDev(v, 1, mean, var, dev));
  auto t = MakeTrace(1000, 0.0, 1.0, {}, 1.0, 11, 20.0);
  t.y[500] = 1000.0;  // an outlier beyond two deviations is left out of the baseline
  double baseline, noise;
  // The range is given high end first and must still be accepted. Left in, the outlier would raise
  // the mean by about 0.98, far outside the tolerance.
  ASSERT_TRUE(VXKorvaneUtils::ComputeBaseline(t.x.data(), t.y.data(), t.n(), 999.0, 0.0, 2, baseline, noise));
  EXPECT_NEAR(baseline, 20.0, 0.15);
  // Just one point, x = 5, lies in this range, too few for a deviation.
  EXPECT_FALSE(VXKorvaneUtils::ComputeBaseline(t.x.data(), t.y.data(), t.n(), 5.0, 5.2, 2, baseline, noise));
  // Mean 0.3 and deviation sqrt(4.1 / 9) = 0.675: the 1 lies within two deviations, the 2 beyond them, so the
  // baseline is 1/9; without clipping (k = 0) it is the mean. The noise is the RMS deviation sqrt(4.1 / 10).
  const double sx[] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9};
  const double sy[] = {0, 0, 0, 0, 0, 0, 0, 0, 1, 2};
  ASSERT_TRUE(VXKorvaneUtils::ComputeBaseline(sx, sy, 10, 0.0, 9.0, 2, baseline, noise));
  EXPECT_DOUBLE_EQ(baseline, 1.0 / 9.0);
  EXPECT_DOUBLE_EQ(noise, std::sqrt(0.41));
  ASSERT_TRUE(VXKorvaneUtils::ComputeBaseline(sx, sy, 10, 0.0, 9.0, 0, baseline, noise));
  EXPECT_DOUBLE_EQ(baseline, 0.3);
}

TEST(Fits, LinearFitCountsEveryPointBeyondSixteenBits) {
  const uint32_t n = 70000;
  std::vector<double> x(n), y(n);
  for (uint32_t i = 0; i < n; ++i) {
    x[i] = i;
    y[i] = i < 65536 ? 2.0 * i + 1.0 : 10.0 * i;  // the points past 65,535 pull the slope up
  }
  double slope, intercept, se, ie;
  VXKorvaneUtils::LinearFit(x.data(), y.data(), n, &slope, &intercept, &ie, &se);
  // A count cut to 16 bits would be 70000 - 65536 = 4464, and the fit would see nothing but the
  // points of slope 2.
  EXPECT_GT(slope, 2.5);
  for (uint32_t i = 0; i < n; ++i) y[i] = 3.0 * i - 4.0;
  VXKorvaneUtils::LinearFit(x.data(), y.data(), n, &slope, &intercept, &ie, &se);
  EXPECT_NEAR(slope, 3.0, 1e-12);
  EXPECT_NEAR(intercept, -4.0, 1e-6);
  double a0, a1, a2;
  for (uint32_t i = 0; i < 100; ++i) y[i] = 1.0 - 2.0 * x[i] + 0.5 * x[i] * x[i];
  VXKorvaneUtils::QuadraticFit(x.data(), y.data(), 100, &a0, &a1, &a2);
  EXPECT_NEAR(a0, 1.0, 1e-6);
  EXPECT_NEAR(a1, -2.0, 1e-8);
  EXPECT_NEAR(a2, 0.5, 1e-10);
  const double same[] = {1, 1, 1};
  // Equal x values determine no parabola, so the coefficients must come back as 0 instead of a
  // division by zero.
  VXKorvaneUtils::QuadraticFit(const_cast<double*>(same), const_cast<double*>(same), 3, &a0, &a1, &a2);
  EXPECT_EQ(a0, 0.0);
  double m, b;
  // Both points have x = 1, and a vertical line has no slope.
  EXPECT_FALSE(VXKorvaneUtils::FitLine(1, 2, 1, 3, m, b));
  ASSERT_TRUE(VXKorvaneUtils::FitLine(0, 1, 2, 5, m, b));
  EXPECT_EQ(m, 2.0);
  EXPECT_EQ(b, 1.0);
}

TEST(LinearFactor, ShortAxesGiveZeroAndLongAxesUseBothEnds) {
  double x3[] = {2.0, 3.0, 4.0};
  EXPECT_EQ(VXKorvaneUtils::GetSpecLinearFactor(x3, 0, 0.5), 0.0);
  EXPECT_EQ(VXKorvaneUtils::GetSpecLinearFactor(x3, 2, 0.5), 0.0);
  EXPECT_GE(VXKorvaneUtils::GetSpecLinearFactor(x3, 3, 0.5), 0.0);
  // Front at x = 100 (step 1): 2 * 0.5 * sqrt(101) / 1; back at x[n-4].
  std::vector<double> x(50);
  for (size_t i = 0; i < x.size(); ++i) x[i] = 100.0 + static_cast<double>(i);
  // Both roots are taken at the upper point of their step, x[1] = 101 and x[47] = 147, and then
  // averaged.
  const double expected = (std::sqrt(101.0) + std::sqrt(100.0 + 47.0)) * 0.5;
  EXPECT_NEAR(VXKorvaneUtils::GetSpecLinearFactor(x.data(), 50, 0.5), expected, 1e-12);
}

TEST(BinData, WeightsXByIntensityAndKeepsEmptyBinsFinite) {
  const double x[] = {1.0, 1.2, 1.4, 5.0, 5.1};
  const double y[] = {1.0, 3.0, 0.0, 0.0, 0.0};
  double bx[5], by[5];
  ASSERT_TRUE(VXKorvaneUtils::BinData(x, y, bx, by, 5, 1.0));
  EXPECT_DOUBLE_EQ(by[0], 4.0);
  // The first three points share a bin of width 1, and their x is weighted by y. The second bin
  // has no intensity, so a weighted mean would be 0 / 0; it keeps x = 5 instead.
  EXPECT_DOUBLE_EQ(bx[0], (1.0 + 3.6) / 4.0);
  EXPECT_EQ(by[1], 0.0);
  EXPECT_EQ(bx[1], 5.0);
  EXPECT_TRUE(VXKorvaneUtils::dCompare(1.00001, 1.00002, 4));
  EXPECT_FALSE(VXKorvaneUtils::dCompare(1.0, 1.001, 4));
}

TEST(ResolutionSmooth, ConstantStaysConstantAndEmptyIsRefused) {
  std::vector<double> x(200), y(200, 3.0);
  for (size_t i = 0; i < x.size(); ++i) x[i] = 500.0 + 0.01 * static_cast<double>(i);
  ASSERT_TRUE(VXKorvaneUtils::ResolutionSmoothData(x.data(), y.data(), 200, 5000.0, 3.0));
  for (double v : y) ASSERT_NEAR(v, 3.0, 1e-12);
  EXPECT_FALSE(VXKorvaneUtils::ResolutionSmoothData(x.data(), y.data(), 0, 5000.0, 3.0));
  double* a = nullptr;
  EXPECT_FALSE(VXKorvaneUtils::ReAllocArray(a, 0));
  EXPECT_TRUE(VXKorvaneUtils::ReAllocArray(a, 5));
  // Asking for size 0 reports failure and also clears the pointer. The && makes sure the pointer
  // is read after the call.
  EXPECT_TRUE(VXKorvaneUtils::ReAllocArray(a, 0) == false && a == nullptr);
}
