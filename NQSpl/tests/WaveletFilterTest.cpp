#include "NQSpl/CNoiseFilterEngine.h"
#include "platform/spl/Daubechies.h"

#include <charconv>
#include <cmath>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace {

struct ReferenceCase {
  std::string name;
  double noise = 0;
  std::vector<float> samples;
};

double Number(const std::string& token) {
  double v = 0;
  const auto r = std::from_chars(token.data(), token.data() + token.size(), v);
  EXPECT_EQ(r.ec, std::errc()) << token;
  return v;
}

// The cases written by tests/data/wavelet_noise_reference.py.
std::vector<ReferenceCase> ReadFixture() {
  std::ifstream in(KORVANE_SPL_TESTDATA "/wavelet_noise_fixture.txt");
  EXPECT_TRUE(in.good());
  std::vector<ReferenceCase> cases;
  std::string line;
  while (std::getline(in, line)) {
    if (line.empty() || line[0] == '#') continue;
    std::istringstream words(line);
    std::string word;
    words >> word;
    if (word == "case") {
      ReferenceCase c;
      std::string count, noise;
      words >> c.name >> count >> noise;
      c.noise = Number(noise);
      cases.push_back(c);
      continue;
    }
    do cases.back().samples.push_back(static_cast<float>(Number(word)));
    while (words >> word);
  }
  return cases;
}

std::vector<double> Noisy(std::size_t n, double sigma, unsigned seed) {
  std::mt19937 rng(seed);
  std::normal_distribution<double> gauss(0, sigma);
  std::vector<double> v(n);
  for (auto& x : v) x = gauss(rng);
  return v;
}

double RmsDifference(const std::vector<double>& a, const std::vector<double>& b) {
  double s = 0;
  for (std::size_t i = 0; i < a.size(); ++i) s += (a[i] - b[i]) * (a[i] - b[i]);
  return std::sqrt(s / static_cast<double>(a.size()));
}

TEST(WaveletNoise, MatchesTheReferenceScript) {
  CNoiseFilterEngine engine;
  const auto cases = ReadFixture();
  ASSERT_EQ(cases.size(), 5u);
  for (const auto& c : cases) {
    double noise = -1;
    ASSERT_EQ(engine.CalcWaveletNoiseFloat(c.samples.data(), static_cast<unsigned long>(c.samples.size()), &noise),
              S_OK);
    EXPECT_NEAR(noise, c.noise, 1e-4 * c.noise) << c.name;
  }
}

TEST(WaveletDenoise, ThresholdsReconstructOrClearAndEveryTypeRoundTrips) {
  CNoiseFilterEngine engine;
  const unsigned long n = 1000;
  std::vector<double> d(n);
  for (unsigned long i = 0; i < n; ++i) d[i] = 100 * std::sin(i * 0.05) + 0.01 * static_cast<double>(i % 7);
  // Hard thresholding at 0 gives the data back, up to single-precision rounding.
  auto same = d;
  ASSERT_EQ(engine.WaveletDenoiseFixedDouble(same.data(), n, 0, false), S_OK);
  for (unsigned long i = 0; i < n; ++i) ASSERT_NEAR(same[i], d[i], 1e-4) << i;
  // Soft thresholding above every coefficient clears everything, approximation included.
  auto cleared = d;
  ASSERT_EQ(engine.WaveletDenoiseFixedDouble(cleared.data(), n, 1e9, true), S_OK);
  EXPECT_EQ(cleared, std::vector<double>(n, 0.0));

  std::vector<int16_t> s(n, -5);
  s[500] = -20000;
  ASSERT_EQ(engine.WaveletDenoiseFixedShort(s.data(), n, 0, false), S_OK);
  EXPECT_EQ(s[0], -5);  // stays negative, rounded back exactly
  EXPECT_EQ(s[500], -20000);
  std::vector<int32_t> l(n, 1 << 20);
  l[3] = -(1 << 20);
  ASSERT_EQ(engine.WaveletDenoiseFixedLong(l.data(), n, 0, true), S_OK);
  EXPECT_EQ(l[3], -(1 << 20));
  EXPECT_EQ(l[999], 1 << 20);

  // A lone spike rings below 0 once its small coefficients go: unsigned samples stop at 0 instead of wrapping.
  std::vector<uint16_t> u(n, 0);
  u[400] = 60000;
  ASSERT_EQ(engine.WaveletDenoiseFixedUShort(u.data(), n, 2000, true), S_OK);
  bool rang = false;
  for (uint16_t v : u) {
    EXPECT_LT(v, 60000);
    rang = rang || v == 0;
  }
  EXPECT_TRUE(rang);
  std::vector<float> probe(u.size());
  for (unsigned long i = 0; i < n; ++i) probe[i] = i == 400 ? 60000.0f : 0.0f;
  ASSERT_EQ(engine.WaveletDenoiseFixedFloat(probe.data(), n, 2000, true), S_OK);
  for (unsigned long i = 0; i < n; ++i) {
    if (probe[i] < -0.5f) {
      EXPECT_EQ(u[i], 0) << i;
    }
  }
}

TEST(WaveletDenoise, AutomaticThresholdRemovesNoiseAndKeepsPeaks) {
  CNoiseFilterEngine engine;
  const unsigned long n = 4096;
  std::vector<double> clean(n);
  for (unsigned long i = 0; i < n; ++i) {
    const double x = std::fmod(static_cast<double>(i), 512.0) - 256;
    clean[i] = 200 * std::exp(-x * x / 200.0);
  }
  const auto noise = Noisy(n, 2, 7);
  std::vector<double> noisy(n);
  for (unsigned long i = 0; i < n; ++i) noisy[i] = clean[i] + noise[i];
  // Hard thresholding keeps the large coefficients as they are: the peaks stay and most noise goes.
  auto hard = noisy;
  ASSERT_EQ(engine.WaveletDenoiseAutoDouble(hard.data(), n, 3, false), S_OK);
  EXPECT_LT(RmsDifference(hard, clean), 0.4 * RmsDifference(noisy, clean));
  EXPECT_NEAR(hard[256], 200, 3);
  // Soft thresholding shrinks every kept coefficient, the two approximation ones too: lower, but smooth.
  auto soft = noisy;
  ASSERT_EQ(engine.WaveletDenoiseAutoDouble(soft.data(), n, 3, true), S_OK);
  auto roughness = [&](const std::vector<double>& v) {
    double r = 0;
    for (unsigned long i = 1; i + 1 < n; ++i) r += std::fabs(v[i - 1] - 2 * v[i] + v[i + 1]);
    return r;
  };
  EXPECT_LT(roughness(soft), 0.1 * roughness(noisy));
  EXPECT_NEAR(soft[256], 190, 10);
  // Negative constant data have no positive coefficient beyond rounding: they come back as they were.
  std::vector<float> negative(64, -3.0f);
  auto kept = negative;
  ASSERT_EQ(engine.WaveletDenoiseAutoFloat(kept.data(), 64, 5, true), S_OK);
  for (int i = 0; i < 64; ++i) EXPECT_NEAR(kept[i], negative[i], 1e-4);
}

TEST(WaveletNotch, KeepsTheBandsWithinTheFeatureRange) {
  CNoiseFilterEngine engine;
  const unsigned long n = 1000;  // N = 1024: details of feature size 1 .. 256, approximation 512
  const auto d = Noisy(n, 10, 3);
  auto whole = d;
  ASSERT_EQ(engine.WaveletNotchDouble(whole.data(), n, 1, 512), S_OK);
  for (unsigned long i = 0; i < n; ++i) ASSERT_NEAR(whole[i], d[i], 1e-4);
  // The bands split the data: three disjoint ranges add up to it.
  std::vector<double> sum(n, 0.0);
  for (auto [lo, hi] : {std::pair{1ul, 2ul}, std::pair{4ul, 16ul}, std::pair{32ul, 0xFFFFFFFFul}}) {
    auto part = d;
    ASSERT_EQ(engine.WaveletNotchDouble(part.data(), n, lo, hi), S_OK);
    for (unsigned long i = 0; i < n; ++i) sum[i] += part[i];
  }
  for (unsigned long i = 0; i < n; ++i) ASSERT_NEAR(sum[i], d[i], 1e-3);
  // No power of two in range, or an empty range: nothing survives.
  for (auto [lo, hi] : {std::pair{3ul, 3ul}, std::pair{16ul, 4ul}}) {
    auto gone = d;
    ASSERT_EQ(engine.WaveletNotchDouble(gone.data(), n, lo, hi), S_OK);
    EXPECT_EQ(gone, std::vector<double>(n, 0.0));
  }
  // A signal made of one coefficient of one level survives exactly when that level's feature size 2^(l-1) lies
  // in [4, 16]: levels 3, 4 and 5 of N = 1024; the approximation (feature size 512) goes.
  for (unsigned level = 1; level <= 10; ++level) {
    std::vector<float> coef(1024, 0.0f);
    coef[level == 10 ? 0 : (1024u >> level) + 1] = 100;
    std::vector<float> x(1024);
    ASSERT_TRUE(spl::waveletReconstruct(6, coef, x));
    auto y = x;
    ASSERT_EQ(engine.WaveletNotchFloat(y.data(), 1024, 4, 16), S_OK);
    const bool kept = level >= 3 && level <= 5;
    for (int i = 0; i < 1024; ++i) ASSERT_NEAR(y[i], kept ? x[i] : 0.0f, 1e-3) << "level " << level << " " << i;
  }
  // An alternating signal is all finest detail: kept by [1, 1], removed by [2, 512].
  std::vector<float> alt(1024);
  for (int i = 0; i < 1024; ++i) alt[i] = i % 2 ? -50.0f : 50.0f;
  auto fine = alt, coarse = alt;
  ASSERT_EQ(engine.WaveletNotchFloat(fine.data(), 1024, 1, 1), S_OK);
  ASSERT_EQ(engine.WaveletNotchFloat(coarse.data(), 1024, 2, 512), S_OK);
  for (int i = 0; i < 1024; ++i) {
    EXPECT_NEAR(fine[i], alt[i], 1e-3);
    EXPECT_NEAR(coarse[i], 0, 1e-3);
  }
}

TEST(WaveletFilters, ShortInputsAndNullDataForEveryWrapper) {
  CNoiseFilterEngine engine;
  std::vector<int32_t> big{2000000001, -2000000001, 123456789};
  const auto bigKept = big;
  std::vector<uint16_t> u{65535, 1, 2};
  const auto uKept = u;
  std::vector<double> d{1.1, 2.2, 3.3};
  const auto dKept = d;
  EXPECT_EQ(engine.WaveletNotchLong(big.data(), 3, 2, 4), S_OK);
  EXPECT_EQ(engine.WaveletDenoiseAutoLong(big.data(), 3, 1, true), S_OK);
  EXPECT_EQ(engine.WaveletNotchUShort(u.data(), 3, 2, 4), S_OK);
  EXPECT_EQ(engine.WaveletDenoiseFixedUShort(u.data(), 3, 1e9, true), S_OK);
  EXPECT_EQ(engine.WaveletDenoiseFixedDouble(d.data(), 3, 1e9, true), S_OK);
  EXPECT_EQ(engine.WaveletNotchDouble(d.data(), 3, 5, 4), S_OK);
  EXPECT_EQ(big, bigKept);
  EXPECT_EQ(u, uKept);
  EXPECT_EQ(d, dKept);

  EXPECT_EQ(engine.WaveletDenoiseAutoFloat(nullptr, 10, 1, true), E_POINTER);
  EXPECT_EQ(engine.WaveletDenoiseFixedShort(nullptr, 10, 1, true), E_POINTER);
  EXPECT_EQ(engine.WaveletNotchUShort(nullptr, 10, 1, 2), E_POINTER);
  EXPECT_EQ(engine.WaveletNotchLong(nullptr, 0, 1, 2), E_POINTER);
  // NaN thresholds and samples neither crash nor reach integer samples as garbage.
  std::vector<int16_t> s(16, 7);
  EXPECT_EQ(engine.WaveletDenoiseFixedShort(s.data(), 16, std::nan(""), true), S_OK);
  for (int16_t v : s) EXPECT_EQ(v, 0);
  std::vector<float> f(16, 1.0f);
  f[3] = std::nanf("");
  EXPECT_EQ(engine.WaveletDenoiseAutoFloat(f.data(), 16, 2, false), S_OK);
}

}  // namespace
