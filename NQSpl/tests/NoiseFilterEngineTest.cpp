#include "NQSpl/CNoiseFilterEngine.h"

#include <algorithm>
#include <cmath>
#include <numeric>
#include <random>
#include <vector>

#include <gtest/gtest.h>

namespace {

// Least-squares smoothing weights of a window written out here: row deriv of (V^T V)^-1 V^T, V the powers of
// the offsets, by Gauss-Jordan elimination in extended precision.
std::vector<double> LeastSquaresWeights(long nl, long nr, long deriv, long order) {
  const long np = nl + nr + 1, m = order + 1;
  std::vector<std::vector<long double>> a(m, std::vector<long double>(m + np, 0.0L));
  for (long i = 0; i < m; ++i) {
    for (long j = 0; j < m; ++j)
      for (long k = -nl; k <= nr; ++k) a[i][j] += std::pow(static_cast<long double>(k), i + j);
    for (long k = -nl; k <= nr; ++k) a[i][m + k + nl] = std::pow(static_cast<long double>(k), i);
  }
  for (long c = 0; c < m; ++c) {
    long p = c;
    for (long r = c + 1; r < m; ++r)
      if (std::fabs(a[r][c]) > std::fabs(a[p][c])) p = r;
    std::swap(a[p], a[c]);
    for (long r = 0; r < m; ++r) {
      if (r == c) continue;
      const long double f = a[r][c] / a[c][c];
      for (long j = 0; j < m + np; ++j) a[r][j] -= f * a[c][j];
    }
  }
  std::vector<double> w(np);
  for (long k = 0; k < np; ++k) w[k] = static_cast<double>(a[deriv][m + k] / a[deriv][deriv]);
  return w;
}

TEST(SavitzkyGolayKernel, MatchesLeastSquaresForWindowsUpTo51AndOrdersUpTo4) {
  CSavitzkyGolayKernel kernel;
  std::vector<double> c(5);
  ASSERT_EQ(kernel.MakeKernelDouble(c.data(), 5, 2, 2, 0, 2), S_OK);
  const double want[] = {-3 / 35.0, 12 / 35.0, 17 / 35.0, 12 / 35.0, -3 / 35.0};
  for (int i = 0; i < 5; ++i) EXPECT_NEAR(c[i], want[i], 1e-12);
  struct Case {
    long nl, nr, deriv, order;
  };
  for (const Case w : {Case{2, 2, 1, 2}, Case{0, 4, 0, 1}, Case{3, 7, 2, 3}, Case{10, 10, 0, 4}, Case{25, 25, 0, 4},
                       Case{25, 25, 1, 4}, Case{25, 25, 3, 4}, Case{5, 45, 2, 4}, Case{12, 12, 4, 4}}) {
    const long np = w.nl + w.nr + 1;
    const auto ls = LeastSquaresWeights(w.nl, w.nr, w.deriv, w.order);
    std::vector<double> d(np);
    std::vector<float> f(np);
    ASSERT_EQ(kernel.MakeKernelDouble(d.data(), np, w.nl, w.nr, w.deriv, w.order), S_OK);
    ASSERT_EQ(kernel.MakeKernelFloat(f.data(), np, w.nl, w.nr, w.deriv, w.order), S_OK);
    double scale = 0;
    for (double v : ls) scale = std::max(scale, std::fabs(v));
    const double sign = w.deriv % 2 ? -1 : 1;  // odd derivatives are stored negated
    for (long k = 0; k < np; ++k) {
      EXPECT_NEAR(d[k], sign * ls[k], 1e-10 * scale) << w.nl << "/" << w.nr << " d" << w.deriv << " o" << w.order;
      EXPECT_NEAR(f[k], sign * ls[k], 1e-5 * scale) << w.nl << "/" << w.nr << " d" << w.deriv << " o" << w.order;
    }
  }
}

TEST(SavitzkyGolayKernel, RefusesBadWindowsWithoutWriting) {
  CSavitzkyGolayKernel kernel;
  struct Case {
    long np, nl, nr, deriv, order;
  };
  for (const Case c : {Case{4, 2, 2, 0, 2}, Case{5, -1, 3, 0, 2}, Case{5, 2, 2, 3, 2}, Case{5, 2, 2, -1, 2},
                       Case{3, 1, 1, 0, 3}, Case{40000, 32768, 0, 0, 2}, Case{65535, 32767, 32767, 0, 33}}) {
    std::vector<double> d(static_cast<std::size_t>(std::max(c.np, 1L)), 9.0);
    EXPECT_EQ(kernel.MakeKernelDouble(d.data(), c.np, c.nl, c.nr, c.deriv, c.order), E_INVALIDARG) << c.nl;
    EXPECT_TRUE(std::all_of(d.begin(), d.end(), [](double v) { return v == 9.0; }));
  }
  EXPECT_EQ(kernel.MakeKernelDouble(nullptr, 5, 2, 2, 0, 2), E_POINTER);
  // The highest order still gives finite coefficients on the widest window.
  std::vector<double> wide(65535);
  ASSERT_EQ(kernel.MakeKernelDouble(wide.data(), 65535, 32767, 32767, 0, 32), S_OK);
  EXPECT_TRUE(std::all_of(wide.begin(), wide.end(), [](double v) { return std::isfinite(v); }));
}

TEST(SmoothSG, AppliesTheWindowAsDocumentedAndDerivatives) {
  CNoiseFilterEngine engine;
  const unsigned long n = 40;
  std::vector<double> sq(n);
  for (unsigned long t = 0; t < n; ++t) sq[t] = double(t) * t;
  // nLeft 0, nRight 4, order 1: the line fitted through data[t .. t + 4], evaluated at t.
  auto line = sq;
  ASSERT_EQ(engine.SmoothSGDouble(line.data(), n, 0, 4, 0, 1), S_OK);
  for (unsigned long t = 0; t + 4 < n; ++t) EXPECT_NEAR(line[t], double(t) * t - 2, 1e-9) << t;
  // The first derivative of a ramp is its slope wherever the window fits.
  std::vector<double> ramp(n);
  std::iota(ramp.begin(), ramp.end(), 0.0);
  ASSERT_EQ(engine.SmoothSGDouble(ramp.data(), n, 3, 3, 1, 2), S_OK);
  for (unsigned long t = 3; t + 3 < n; ++t) EXPECT_NEAR(ramp[t], 1.0, 1e-12);
  // As many unknowns as points: data come back unchanged away from the ends.
  std::vector<float> f(sq.begin(), sq.end());
  ASSERT_EQ(engine.SmoothSGFloat(f.data(), n, 2, 2, 0, 4), S_OK);
  for (unsigned long t = 2; t + 2 < n; ++t) EXPECT_NEAR(f[t], sq[t], 1e-3);
  // Failures leave the data alone.
  auto kept = sq;
  EXPECT_EQ(engine.SmoothSGDouble(kept.data(), n, 2, 2, 3, 2), E_INVALIDARG);
  EXPECT_EQ(engine.SmoothSGDouble(kept.data(), n, 2, 2, -1, 2), E_INVALIDARG);
  EXPECT_EQ(engine.SmoothSGDouble(kept.data(), n, 40000, 2, 0, 2), E_INVALIDARG);
  EXPECT_EQ(kept, sq);
  EXPECT_EQ(engine.SmoothSGDouble(nullptr, n, 2, 2, 0, 2), E_POINTER);
  EXPECT_EQ(engine.SmoothSGDouble(kept.data(), 0, 2, 2, 0, 2), S_OK);
}

TEST(SmoothSG, IntegerSamplesSaturateAndFailuresKeepThem) {
  CNoiseFilterEngine engine;
  std::vector<int16_t> flat(30, 1000);
  ASSERT_EQ(engine.SmoothSGShortCore(flat.data(), 30, 2, 2, 0, 2), S_OK);
  for (int t = 2; t < 28; ++t) EXPECT_NEAR(flat[t], 1000, 1);
  std::vector<int16_t> ramp(30);
  for (int t = 0; t < 30; ++t) ramp[t] = static_cast<int16_t>(10 * t);
  ASSERT_EQ(engine.SmoothSGShortCore(ramp.data(), 30, 3, 3, 1, 2), S_OK);
  for (int t = 3; t < 27; ++t) EXPECT_NEAR(ramp[t], 10, 1);
  // A spike rings below zero: unsigned samples store 0 there, not a wrapped 65535-odd value.
  std::vector<uint16_t> spike(20, 0);
  spike[10] = 30000;
  ASSERT_EQ(engine.SmoothSGShort(spike.data(), 20, 2, 2, 0, 2), S_OK);
  EXPECT_EQ(spike[8], 0);
  EXPECT_NEAR(spike[10], 30000 * 17 / 35, 2);
  // The halving path starts at 32767 and clears the lowest bit; 32766 keeps every bit.
  for (uint16_t top : {uint16_t{32767}, uint16_t{32766}}) {
    std::vector<uint16_t> v(20, 1001);
    v[10] = top;
    ASSERT_EQ(engine.SmoothSGShort(v.data(), 20, 2, 2, 0, 4), S_OK);
    EXPECT_EQ(v[5], top == 32767 ? 1000 : 1001);
  }
  // A failed call keeps odd samples on the halving path and 32-bit samples untouched.
  std::vector<uint16_t> odd(10, 40001);
  EXPECT_EQ(engine.SmoothSGShort(odd.data(), 10, 2, 2, 3, 2), E_INVALIDARG);
  EXPECT_EQ(odd, std::vector<uint16_t>(10, 40001));
  std::vector<int32_t> wide(30, 100000001);
  EXPECT_EQ(engine.SmoothSGLong(wide.data(), 30, 2, 2, 5, 2), E_INVALIDARG);
  EXPECT_EQ(wide, std::vector<int32_t>(30, 100000001));
  // Values above 2^24 keep their precision.
  ASSERT_EQ(engine.SmoothSGLong(wide.data(), 30, 2, 2, 0, 2), S_OK);
  for (int t = 2; t < 28; ++t) EXPECT_EQ(wide[t], 100000001);
}

TEST(GaussianKernel, TapsFollowTheWindowAndSixteenBitTapsSumToFullScale) {
  CGaussianKernel kernel;
  std::vector<double> d(5);
  ASSERT_TRUE(kernel.BuildKernelDouble(d.data(), 5));
  const double raw[] = {std::exp(-1.0), std::exp(-0.25), 1, std::exp(-0.25), std::exp(-1.0)};
  const double sum = std::accumulate(std::begin(raw), std::end(raw), 0.0);
  for (int i = 0; i < 5; ++i) EXPECT_NEAR(d[i], raw[i] / sum, 1e-15);
  // Even widths have no centre tap: width 4 centres on 1.5 (x = 1, 1/3), width 6 on 2.5 (x = 1, 0.6, 0.2).
  struct Even {
    short width;
    std::vector<double> taps;
  };
  const Even evens[] = {{4, {0.1456695875, 0.3543304125, 0.3543304125, 0.1456695875}},
                        {6, {0.0907741287, 0.1721513994, 0.2370744718, 0.2370744718, 0.1721513994, 0.0907741287}}};
  for (const Even& e : evens) {
    SCOPED_TRACE(e.width);
    std::vector<double> dt(static_cast<size_t>(e.width));
    std::vector<float> ft(static_cast<size_t>(e.width));
    ASSERT_TRUE(kernel.BuildKernelDouble(dt.data(), e.width));
    ASSERT_TRUE(kernel.BuildKernelFloat(ft.data(), e.width));
    for (size_t i = 0; i < dt.size(); ++i) {
      EXPECT_NEAR(dt[i], e.taps[i], 1e-9) << i;
      EXPECT_NEAR(ft[i], e.taps[i], 1e-6) << i;
    }
  }
  std::vector<int16_t> four(4);
  ASSERT_EQ(kernel.BuildKernelShort(four.data(), 4), 14);
  EXPECT_EQ(four, (std::vector<int16_t>{2386, 5805, 5805, 2386}));  // 2^14 x the taps of width 4, truncated
  std::vector<double> two(2);
  ASSERT_TRUE(kernel.BuildKernelDouble(two.data(), 2));
  EXPECT_DOUBLE_EQ(two[0], 0.5);
  EXPECT_FALSE(kernel.BuildKernelDouble(d.data(), 1));
  EXPECT_FALSE(kernel.BuildKernelFloat(nullptr, 5));
  for (short w : {2, 3, 4, 5, 21, 400}) {
    std::vector<int16_t> taps(w);
    ASSERT_EQ(kernel.BuildKernelShort(taps.data(), w), 14);
    long total = 0;
    for (int i = 0; i < w; ++i) {
      EXPECT_EQ(taps[i], taps[w - 1 - i]);
      EXPECT_GE(taps[i], 0);
      total += taps[i];
    }
    EXPECT_LE(total, 1 << 14);
    EXPECT_GT(total, (1 << 14) - w);
  }
}

TEST(GaussianFilter, SmoothsEveryTypeAndRefusesBadWidths) {
  CNoiseFilterEngine engine;
  std::vector<double> v(20, 0.0);
  v[10] = 1;
  ASSERT_EQ(engine.GaussianFilterDouble(v.data(), 20, 5), S_OK);
  EXPECT_NEAR(v[10], 0.3036, 1e-4);
  EXPECT_NEAR(v[8], 0.1117, 1e-4);
  auto kept = v;
  EXPECT_EQ(engine.GaussianFilterDouble(kept.data(), 20, 1), E_FAIL);
  EXPECT_EQ(engine.GaussianFilterDouble(kept.data(), 20, 0), E_FAIL);
  EXPECT_EQ(engine.GaussianFilterDouble(kept.data(), 20, 65541), E_INVALIDARG);
  EXPECT_EQ(kept, v);
  std::vector<int16_t> flat(30, 1000);
  ASSERT_EQ(engine.GaussianFilterShortCore(flat.data(), 30, 7), S_OK);
  for (int t = 3; t < 27; ++t) EXPECT_NEAR(flat[t], 1000, 1);
  std::vector<uint16_t> high(30, 50001);
  EXPECT_EQ(engine.GaussianFilterShort(high.data(), 30, 1), E_FAIL);
  EXPECT_EQ(high, std::vector<uint16_t>(30, 50001));
  ASSERT_EQ(engine.GaussianFilterShort(high.data(), 30, 5), S_OK);
  // Halved, filtered by taps a few units short of 2^14, doubled.
  for (int t = 2; t < 28; ++t) EXPECT_NEAR(high[t], 50000, 16);
  std::vector<int32_t> wide(30, 100000001);
  ASSERT_EQ(engine.GaussianFilterLong(wide.data(), 30, 5), S_OK);
  for (int t = 2; t < 28; ++t) EXPECT_EQ(wide[t], 100000001);
}

TEST(MedianFilter, EngineFollowsTheRunningMedianForEveryType) {
  CNoiseFilterEngine engine;
  std::vector<double> d{1, 9, 2, 8, 3};
  ASSERT_EQ(engine.MedianFilterDouble(d.data(), 5, 3), S_OK);
  EXPECT_EQ(d, (std::vector<double>{1, 2, 8, 3, 3}));
  std::vector<uint16_t> u{1, 32767, 3, 32767, 5};
  ASSERT_EQ(engine.MedianFilterShort(u.data(), 5, 3), S_OK);  // not halved: odd values survive
  EXPECT_EQ(u, (std::vector<uint16_t>{1, 3, 32767, 5, 5}));
  std::vector<uint16_t> big{1, 40001, 3, 40001, 5};
  ASSERT_EQ(engine.MedianFilterShort(big.data(), 5, 3), S_OK);  // halved: the lowest bit goes
  EXPECT_EQ(big, (std::vector<uint16_t>{0, 2, 40000, 4, 4}));
  std::vector<int32_t> l{100000001, 300000001, 200000001};
  ASSERT_EQ(engine.MedianFilterLong(l.data(), 3, 3), S_OK);
  EXPECT_EQ(l, (std::vector<int32_t>{100000001, 200000001, 200000001}));
  EXPECT_EQ(engine.MedianFilterFloat(nullptr, 3, 3), E_POINTER);
}

TEST(WaveletNoise, SmallCasesErrorsAndAgreementAcrossTypes) {
  CNoiseFilterEngine engine;
  double noise = -1;
  const double one[] = {5};
  ASSERT_EQ(engine.CalcWaveletNoiseDouble(one, 1, &noise), S_OK);
  EXPECT_EQ(noise, 0);
  const double two[] = {1, 3};
  ASSERT_EQ(engine.CalcWaveletNoiseDouble(two, 2, &noise), S_OK);
  EXPECT_DOUBLE_EQ(noise, std::sqrt(2.0));
  EXPECT_EQ(engine.CalcWaveletNoiseDouble(two, 0, &noise), E_INVALIDARG);
  EXPECT_EQ(engine.CalcWaveletNoiseDouble(nullptr, 2, &noise), E_POINTER);
  EXPECT_EQ(engine.CalcWaveletNoiseDouble(two, 2, nullptr), E_POINTER);
  const float four[] = {1, 4, 2, 8};
  ASSERT_EQ(engine.CalcWaveletNoiseFloat(four, 4, &noise), S_OK);
  EXPECT_GE(noise, 0);
  std::mt19937 rng(5);
  std::uniform_int_distribution<int> dist(39000, 40000);
  std::vector<uint16_t> u(1000);
  for (auto& x : u) x = static_cast<uint16_t>(dist(rng));
  const std::vector<float> f(u.begin(), u.end());
  double fromShort = 0, fromFloat = 0;
  ASSERT_EQ(engine.CalcWaveletNoiseShort(u.data(), 1000, &fromShort), S_OK);
  ASSERT_EQ(engine.CalcWaveletNoiseFloat(f.data(), 1000, &fromFloat), S_OK);
  EXPECT_EQ(fromShort, fromFloat);
  EXPECT_GT(fromShort, 100);
}

TEST(WaveletNoise, WhiteNoiseEstimateIsUnbiased) {
  CNoiseFilterEngine engine;
  double total = 0;
  for (unsigned seed = 1; seed <= 20; ++seed) {
    std::mt19937 rng(seed);
    std::normal_distribution<double> gauss(0, 1);
    std::vector<double> v(10000);
    for (auto& x : v) x = gauss(rng) + 100;
    double noise = 0;
    ASSERT_EQ(engine.CalcWaveletNoiseDouble(v.data(), 10000, &noise), S_OK);
    EXPECT_NEAR(noise, 1.0, 0.3) << seed;
    total += noise;
  }
  EXPECT_NEAR(total / 20, 1.0, 0.05);
}

TEST(RmsNoise, SampleDeviationForEveryType) {
  double noise = -1;
  const uint16_t u[] = {1, 3};
  ASSERT_EQ(CalcRMSNoiseUShort(u, 2, &noise), S_OK);
  EXPECT_DOUBLE_EQ(noise, std::sqrt(2.0));
  ASSERT_EQ(CalcRMSNoiseUShort(u, 1, &noise), S_OK);
  EXPECT_EQ(noise, 0);
  const int32_t l[] = {2000000001, 2000000003};
  ASSERT_EQ(CalcRMSNoiseLong(l, 2, &noise), S_OK);
  EXPECT_DOUBLE_EQ(noise, std::sqrt(2.0));
  const int16_t s[] = {0, 0, 10, 10};
  ASSERT_EQ(CalcRMSNoiseShort(s, 4, &noise), S_OK);
  EXPECT_EQ(noise, 6);
  EXPECT_EQ(CalcRMSNoiseDouble(nullptr, 2, &noise), E_POINTER);
}

}  // namespace
