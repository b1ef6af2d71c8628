/*
 * Checks the functions under peak detection one at a time: cutting samples into noise windows and
 * fitting a local noise line, building and finishing smoothing-width segments, measuring peaks,
 * finding a maximum, and smoothing. The tests feed small synthetic arrays to a function and
 * compare the result with values worked out by hand or with a separate filter pass. No parameter
 * set is involved. Width segments link the groups: the builders must return lists that
 * ExpectWellFormed accepts, and the smoothing tests write such lists by hand for SmoothSegments.
 */
#include "NQSpl/PeakDetectOps.h"

#include "NQSpl/CNoiseFilterEngine.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

using namespace nqspl;

namespace {

std::vector<double> Grid(LONG n, double start, double step) {
  std::vector<double> x(static_cast<size_t>(n));
  // Each value is computed from its index, not by adding the step repeatedly, so rounding does not
  // build up over long grids.
  for (LONG i = 0; i < n; ++i) x[i] = start + step * i;
  return x;
}

// Every list covers 0..n-1 in order, and neighbours differ in half-width.
void ExpectWellFormed(const WidthSegments& s, LONG n) {
  // front() and back() on an empty list are undefined, hence the fatal check first. It leaves only
  // this helper; the calling test carries on.
  ASSERT_FALSE(s.empty());
  EXPECT_EQ(s.front().iStart, 0);
  EXPECT_EQ(s.back().iEnd, n - 1);
  for (size_t i = 0; i < s.size(); ++i) {
    EXPECT_LE(s[i].iStart, s[i].iEnd);
    EXPECT_GE(s[i].halfWidth, 1);
    if (i + 1 < s.size()) {
      EXPECT_EQ(s[i].iEnd + 1, s[i + 1].iStart);
      EXPECT_NE(s[i].halfWidth, s[i + 1].halfWidth);
    }
  }
}

}  // namespace

TEST(PeakDetectOps, NoiseWindowsKeepTheirMinimumLengthAndTakeShortRemainders) {
  // Windows are listed as first and last sample, both inclusive. The minimum of 1025 samples gives
  // 0..1024. In the last case X reaches 29.995 at sample 3000 (30.0), so a window holds 3001
  // samples; a third one ending at 9002 would leave 997, under the minimum, and so runs on to
  // 9999. A width of 0 gives one window over everything.
  const struct {
    LONG n;
    double width;
    std::vector<std::pair<LONG, LONG>> windows;
  } cases[] = {
      {10000, 5.0, {{0, 1024}, {1025, 2049}}},  // width covers ~500 samples: the minimum applies
      {3000, 1.0, {{0, 1024}, {1025, 2999}}},   // after 1025..2049 only 950 would remain
      {800, 3.0, {{0, 799}}},
      {800, 0.0, {{0, 799}}},
      {5000, 0.0, {{0, 4999}}},
      {10000, 29.995, {{0, 3000}, {3001, 6001}, {6002, 9999}}},
  };
  for (const auto& c : cases) {
    const auto x = Grid(c.n, 0.0, 0.01);
    NoiseWindows w;
    ASSERT_EQ(BuildNoiseWindows(x.data(), c.n, c.width, w), S_OK);
    // The first case lists only the leading two of its windows, so the count is a lower bound; the
    // checks after the loop cover the rest.
    ASSERT_GE(w.size(), c.windows.size()) << c.n;
    for (size_t i = 0; i < c.windows.size(); ++i) {
      EXPECT_EQ(w[i].iStart, c.windows[i].first) << c.n << " window " << i;
      EXPECT_EQ(w[i].iEnd, c.windows[i].second) << c.n << " window " << i;
      EXPECT_EQ(w[i].iMid, (w[i].iStart + w[i].iEnd) / 2);
      EXPECT_DOUBLE_EQ(w[i].xStart, x[w[i].iStart]);
    }
    EXPECT_EQ(w.back().iEnd, c.n - 1);
    for (size_t i = 1; i < w.size(); ++i) EXPECT_EQ(w[i].iStart, w[i - 1].iEnd + 1);
  }
  // The float version: with X in steps of 1, a width of 2 spans far less than the minimum, so 3000
  // samples split in two as in the second case above.
  std::vector<float> xf(3000);
  for (size_t i = 0; i < xf.size(); ++i) xf[i] = static_cast<float>(i);
  NoiseWindows w;
  ASSERT_EQ(BuildNoiseWindows(xf.data(), 3000, 2.0, w), S_OK);
  EXPECT_EQ(w.size(), 2u);
  EXPECT_EQ(BuildNoiseWindows<double>(nullptr, 3, 1.0, w), E_POINTER);
}

TEST(PeakDetectOps, NoiseLineWeightsNeighbouringWindowsAndStaysConstantForOneOrTwo) {
  // The X fields stay zero; the expected lines follow from the sample indices and levels alone.
  auto window = [](LONG s, LONG e) { return NoiseWindow{0, 0, 0, s, e, (s + e) / 2}; };
  double slope = -1, intercept = -1;
  LocalNoiseLine(&slope, &intercept, 0, {window(0, 99)}, {3.0});
  EXPECT_EQ(slope, 0);
  EXPECT_EQ(intercept, 3.0);
  const NoiseWindows two{window(0, 99), window(100, 199)};
  LocalNoiseLine(&slope, &intercept, 1, two, {3.0, 6.0});
  EXPECT_EQ(slope, 0);
  EXPECT_DOUBLE_EQ(intercept, 5.0);  // (3 + 2 * 6) / 3
  // The middles are samples 49, 149 and 249, so levels 2, 4, 6 rise by 2 per 100 samples: slope
  // 0.02, and the line passes through 4 at sample 149. The last window has no right neighbour and
  // falls back to a constant, its own level counted twice.
  const NoiseWindows three{window(0, 99), window(100, 199), window(200, 299)};
  LocalNoiseLine(&slope, &intercept, 1, three, {2.0, 4.0, 6.0});
  EXPECT_NEAR(slope, 0.02, 1e-12);
  EXPECT_NEAR(slope * 149 + intercept, 4.0, 1e-9);
  LocalNoiseLine(&slope, &intercept, 2, three, {2.0, 4.0, 6.0});
  EXPECT_EQ(slope, 0);
  EXPECT_DOUBLE_EQ(intercept, (4.0 + 12.0) / 3);
}

TEST(PeakDetectOps, ConstantWidthSegmentsOverXArrays) {
  const LONG n = 1000;
  const auto x = Grid(n, 0.0, 1.0);
  {
    WidthModel points{{100, 3}, {400, 3.5}};
    WidthSegments s;
    ASSERT_EQ(BuildWidthSegments(x.data(), n, splConstantWidth, points, s), S_OK);
    ExpectWellFormed(s, n);
    // One run of half-width 3 from the first boundary on (the ratio 0.857 keeps the width).
    ASSERT_EQ(s.size(), 1u);
    EXPECT_EQ(s[0].halfWidth, 3);
  }
  {
    // The ratio 2 / 8 is too far from 1 for one width, so the half-width ramps between the
    // boundaries. At X = 150 the interpolated value is 2 + 6 * 50 / 300 = 3, which is where the
    // second run begins.
    WidthModel points{{100, 2}, {400, 8}};
    WidthSegments s;
    ASSERT_EQ(BuildWidthSegments(x.data(), n, splConstantWidth, points, s), S_OK);
    ExpectWellFormed(s, n);
    std::vector<LONG> widths;
    for (const auto& seg : s) widths.push_back(seg.halfWidth);
    EXPECT_EQ(widths, (std::vector<LONG>{2, 3, 4, 5, 7, 8}));  // the repeated 3 steps on to 4
    EXPECT_EQ(s[1].iStart, 150);                               // where the interpolated half-width reaches 3
  }
  {
    // A half-width below one sample is raised to 1, the least ExpectWellFormed allows.
    WidthModel points{{100, 0.4}};
    WidthSegments s;
    ASSERT_EQ(BuildWidthSegments(x.data(), n, splConstantWidth, points, s), S_OK);
    ExpectWellFormed(s, n);
    EXPECT_EQ(s.size(), 1u);
    EXPECT_EQ(s[0].halfWidth, 1);
  }
  WidthModel none;
  // The list starts out filled to show that an empty model clears old output and still succeeds.
  WidthSegments s{{5, 0, 3}};
  EXPECT_EQ(BuildWidthSegments(x.data(), n, splConstantWidth, none, s), S_OK);
  EXPECT_TRUE(s.empty());
  WidthModel one{{1, 2}};
  EXPECT_EQ(BuildWidthSegments(x.data(), n, 2, one, s), E_INVALIDARG);
}

TEST(PeakDetectOps, ResolutionSegmentsFollowTheLocalPeakWidth) {
  // X from 1000 to 1400 in steps of 0.01 at resolving power 10000: 10 to 14 samples per peak width.
  const LONG n = 40001;
  const auto x = Grid(n, 1000.0, 0.01);
  WidthModel points{{1000, 10000}};
  WidthSegments s;
  ASSERT_EQ(BuildWidthSegments(x.data(), n, splLinearResolution, points, s), S_OK);
  ExpectWellFormed(s, n);
  for (const auto& seg : s) {
    // The expected half-width is X over resolving power times step: 1000 / (10000 * 0.01) = 10 at
    // the start. Widths change in steps, so a run may differ from the exact value by 30 percent
    // plus one sample.
    const double w = x[seg.iStart] / (10000 * 0.01);
    EXPECT_NEAR(seg.halfWidth, w, 0.3 * w + 1) << seg.iStart;
  }
  // Starting at X = 0 the first width is 1 and segmenting moves on.
  const auto zero = Grid(5000, 0.0, 0.5);
  WidthModel flat{{0, 100}};
  ASSERT_EQ(BuildWidthSegments(zero.data(), 5000, splLinearResolution, flat, s), S_OK);
  ExpectWellFormed(s, 5000);
  EXPECT_EQ(s.front().halfWidth, 1);
  // Resolving powers near zero and equal X values still end with bounded widths.
  const std::vector<double> repeated(300, 7.0);
  // With equal X the local step is 0, so dividing X by power times step has no finite result; the
  // sample count is the upper bound.
  WidthModel tiny{{1, 1e-12}, {5, 2e-12}};
  ASSERT_EQ(BuildWidthSegments(repeated.data(), 300, splLinearResolution, tiny, s), S_OK);
  ExpectWellFormed(s, 300);
  for (const auto& seg : s) EXPECT_LE(seg.halfWidth, 300);
}

TEST(PeakDetectOps, FinishingRulesCoverEverySampleOnce) {
  // A run before sample 0 is clipped, equal neighbours merge, a later start cuts the run before
  // it, and a run beyond the data is dropped. What remains is 4 over 0..19, 6 over 20..39 and 2
  // over 40..99, the last one stretched to the end.
  WidthSegments s{{4, -5, 10}, {4, 3, 20}, {6, 20, 50}, {2, 40, 45}, {9, 200, 300}};
  FinishSegments(s, 100);
  ExpectWellFormed(s, 100);
  ASSERT_EQ(s.size(), 3u);
  EXPECT_EQ(s[0].halfWidth, 4);
  EXPECT_EQ(s[1].iStart, 20);
  EXPECT_EQ(s[2].iStart, 40);
}

TEST(PeakDetectOps, MeasurementOfOneTriangle) {
  // Symmetric triangle on a baseline of 1: apex 5 at index 5.
  const std::vector<double> y{1, 1, 2, 3, 4, 5, 4, 3, 2, 1, 1};
  DetectedPeak p;
  p.leftEdge = 1;
  p.rightEdge = 9;
  p.apex = 5;
  p.leftEdgeY = 1;
  p.rightEdgeY = 1;
  p.baseline = 1;
  p.height = 4;
  DetectedPeaks peaks{p};
  ASSERT_EQ(CentroidAndArea(y.data(), 11, 50.0, 0, peaks), S_OK);
  EXPECT_NEAR(peaks[0].centroid, 5.0, 1e-6);
  EXPECT_NEAR(peaks[0].area, 16.0, 1e-6);  // 24 above zero minus the baseline strip of 8
  DetectedPeaks valley{p};
  ASSERT_EQ(CentroidAndArea(y.data(), 11, 50.0, 1, valley), S_OK);
  EXPECT_EQ(valley[0].area, peaks[0].area);  // equal valleys: both modes agree
  DetectedPeaks apexOnly{p};
  // At 0 percent the centroid is the apex index itself, so the comparison is exact.
  ASSERT_EQ(CentroidAndArea(y.data(), 11, 0.0, 0, apexOnly), S_OK);
  EXPECT_EQ(apexOnly[0].centroid, 5.0f);

  // The level is baseline plus half the height, 1 + 4 / 2 = 3, which this triangle meets exactly
  // at samples 3 and 7.
  HalfHeightWidth(y.data(), 11, peaks);
  EXPECT_NEAR(peaks[0].leftHalf, 3.0, 1e-6);  // level 3
  EXPECT_NEAR(peaks[0].rightHalf, 7.0, 1e-6);

  // The right crossing lies beyond the right end: mirrored from the left half-width.
  const std::vector<double> cut{0, 0, 2, 4, 6, 8, 7};
  DetectedPeak q;
  q.leftEdge = 0;
  q.rightEdge = 6;
  q.apex = 5;
  q.baseline = 0;
  q.height = 8;
  DetectedPeaks qs{q};
  HalfHeightWidth(cut.data(), 7, qs);
  EXPECT_NEAR(qs[0].leftHalf, 3.0, 1e-6);
  EXPECT_NEAR(qs[0].rightHalf, 6.0, 1e-6);  // 2 * 5 - 3 = 7, held at n - 1
}

TEST(PeakDetectOps, FirstMaximumWinsAmongEquals) {
  const std::vector<float> y{1, 3, 3, 2};
  float v = 0;
  ULONG at = 9;
  ASSERT_EQ(FindMaximum(y.data(), 4, &v, &at), S_OK);
  EXPECT_EQ(v, 3.0f);
  EXPECT_EQ(at, 1u);
  EXPECT_EQ(FindMaximum<float>(nullptr, 4, &v, &at), E_POINTER);
}

TEST(PeakDetectOps, SmoothingOrderFollowsTheHalfWidth) {
  const LONG n = 400;
  auto run = [&](LONG halfWidth, int power) {
    std::vector<double> y(n);
    for (LONG i = 0; i < n; ++i) y[i] = std::pow(i / 100.0, power);
    const auto before = y;
    EXPECT_EQ(SmoothSegments(y.data(), n, WidthSegments{{halfWidth, 0, n - 1}}), S_OK);
    double worst = 0;  // the largest change away from the ends
    // The margin of 60 is three times the widest half-width used here, 20, so no compared sample
    // depends on values past the ends.
    for (LONG i = 60; i < n - 60; ++i) worst = std::max(worst, std::fabs(y[i] - before[i]));
    return worst;
  };
  // Half-width 0 is smoothed as 1. On (i / 100)^2 a three-point mean adds (1 + 0 + 1) / 3 * 1e-4
  // at each sample, the number expected here.
  EXPECT_NEAR(run(0, 2), 2.0 / 3 * 1e-4, 1e-9);  // 3 points, order 1: a moving average
  EXPECT_LT(run(16, 4), 1e-9);                   // 33 points, order 4
  EXPECT_GT(run(20, 4), 1e-6);                   // 41 points, order 2 ...
  EXPECT_LT(run(20, 2), 1e-9);                   // ... which keeps a parabola
  // Across blocks and segments the result is the same as one pass over the whole run.
  std::vector<double> noisy(20000), split;
  for (size_t i = 0; i < noisy.size(); ++i) noisy[i] = std::sin(i * 0.01) + (i * 7919 % 13) * 0.01;
  split = noisy;
  auto whole = noisy;
  ASSERT_EQ(SmoothSegments(whole.data(), 20000, WidthSegments{{5, 0, 19999}}), S_OK);
  ASSERT_EQ(SmoothSegments(split.data(), 20000, WidthSegments{{5, 0, 9999}, {5, 10000, 19999}}), S_OK);
  for (size_t i = 0; i < 20000; i += 499) EXPECT_NEAR(split[i], whole[i], 1e-9) << i;
}

TEST(PeakDetectOps, AHalfWidthBeyondABlockSmoothsOnlyUnsmoothedSamples) {
  // Filtered in one pass over the padded run, as the reference.
  const LONG n = 20000, w = 5000;
  std::vector<double> y(n);
  for (LONG i = 0; i < n; ++i) y[i] = std::sin(i * 0.002) + (i * 7919 % 13) * 0.01;
  std::vector<double> padded(static_cast<size_t>(n + 2 * w));
  // The first and last samples are repeated w times on either side, so the filter has full support
  // at the ends. The copy must be taken before SmoothSegments runs, because that overwrites y in
  // place.
  for (LONG p = 0; p < n + 2 * w; ++p) padded[p] = y[std::clamp<LONG>(p - w, 0, n - 1)];
  CNoiseFilterEngine engine;
  ASSERT_EQ(engine.SmoothSGDouble(padded.data(), static_cast<unsigned long>(padded.size()), w, w, 0, 2), S_OK);
  ASSERT_EQ(SmoothSegments(y.data(), n, WidthSegments{{w, 0, n - 1}}), S_OK);
  double worst = 0;
  // Sample i of the data sits at w + i in the padded run.
  for (LONG i = 0; i < n; ++i) worst = std::max(worst, std::fabs(y[i] - padded[w + i]));
  EXPECT_LT(worst, 1e-9);
}
