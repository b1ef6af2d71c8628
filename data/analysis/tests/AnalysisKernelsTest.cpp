#include "data/analysis/AnalysisKernels.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <random>
#include <vector>

namespace {

TEST(AnalysisKernels, RangeSumStartsAtTheNearestPoint) {
  const double x[] = {1, 2, 3, 4, 5};
  const double y[] = {1, 10, 100, 1000, 10000};
  EXPECT_EQ(SumIntensityInRange(2.4, 4.0, x, y, 5), 1110.0);  // 2 is nearer than 3, so it counts
  EXPECT_EQ(SumIntensityInRange(2.5, 4.0, x, y, 5), 1110.0);  // half-way: the lower point
  EXPECT_EQ(SumIntensityInRange(2.6, 4.5, x, y, 5), 1100.0);
  EXPECT_EQ(SumIntensityInRange(-9.0, 0.5, x, y, 5), 0.0);
  EXPECT_EQ(SumIntensityInRange(9.0, 10.0, x, y, 5), 10000.0);
  EXPECT_EQ(SumIntensityInRange(0.0, 1.0, x, y, 1), 1.0);
  EXPECT_EQ(SumIntensityInRange(0.0, 1.0, x, y, 0), 0.0);
  const double down[] = {5, 4, 3, 2, 1};
  EXPECT_EQ(NearestIndex(down, 5, 3.5), 1);
  EXPECT_EQ(NearestIndex(down, 5, 0.0), 4);
}

struct RepairCase {
  const char* name;
  std::vector<double> x, y;
  std::vector<double> xExpected, yExpected;
};

TEST(AnalysisKernels, RepairOfRepeatedX) {
  const std::vector<RepairCase> cases = {
      {"no repeats keeps every point", {1, 2, 3, 4}, {1, 0, 0, 1}, {1, 2, 3, 4}, {1, 0, 0, 1}},
      {"regular spacing drops the repeat", {1, 2, 2, 3, 4}, {5, 0, 0, 7, 6}, {1, 2, 3, 4}, {5, 0, 7, 6}},
      {"irregular spacing moves it", {1, 2, 2, 5, 6}, {5, 0, 0, 7, 6}, {1, 2, 5 - kTinyValue, 5, 6}, {5, 0, 0, 7, 6}},
      {"non-zero repeats stay", {1, 2, 2, 3}, {1, 4, 4, 1}, {1, 2, 2, 3}, {1, 4, 4, 1}},
      {"two points are left alone", {1, 1}, {0, 0}, {1, 1}, {0, 0}},
      {"a repeat of the first point moves", {1, 1, 2}, {0, 0, 3}, {1, 2 - kTinyValue, 2}, {0, 0, 3}},
  };
  for (const auto& c : cases) {
    std::vector<double> x = c.x, y = c.y;
    const size_t n = RepairRepeatedX(x.data(), y.data(), x.size());
    ASSERT_EQ(n, c.xExpected.size()) << c.name;
    for (size_t i = 0; i < n; ++i) {
      EXPECT_EQ(x[i], c.xExpected[i]) << c.name << " " << i;
      EXPECT_EQ(y[i], c.yExpected[i]) << c.name << " " << i;
    }
  }
}

// The point-by-point rule, building a new array: a zero point repeating the x of the last point kept is dropped
// when the spacing before equals the one after (its successor then follows unchecked), else moved below it.
std::vector<double> ReferenceRepair(std::vector<double> x, std::vector<double>& y) {
  const size_t n = x.size();
  if (n <= 2) return x;
  std::vector<double> keptX{x[0]}, keptY{y[0]};
  size_t r = 1;
  for (; r < n - 1; ++r) {
    const size_t last = keptX.size() - 1;
    if (keptX[last] == x[r] && keptY[last] == y[r] && y[r] == 0.0) {
      if (last > 0 && keptX[last] - keptX[last - 1] == x[r + 1] - keptX[last])
        ++r;
      else
        x[r] = x[r + 1] - kTinyValue;
    }
    keptX.push_back(x[r]);
    keptY.push_back(y[r]);
  }
  if (r == n - 1) keptX.push_back(x[r]), keptY.push_back(y[r]);
  y = keptY;
  return keptX;
}

bool SameBits(const std::vector<double>& a, const std::vector<double>& b) {
  return a.size() == b.size() && (a.empty() || std::memcmp(a.data(), b.data(), a.size() * sizeof(double)) == 0);
}

// Runs of equal x and zero y anywhere (also within the first and last blocks), zeros of both signs and NaN.
TEST(AnalysisKernels, BlockwiseScansMatchThePointwiseRules) {
  std::mt19937 rng(11);
  const double nan = std::numeric_limits<double>::quiet_NaN();
  for (int trial = 0; trial < 3000; ++trial) {
    const size_t n = rng() % 40;
    std::vector<double> x(n), y(n);
    double at = 100.0;
    for (size_t i = 0; i < n; ++i) {
      const unsigned roll = rng() % 16;
      if (!(roll == 0 && i > 0)) at += roll < 8 ? 1.0 : 0.5 + (rng() % 4);  // else x repeats
      x[i] = at;
      y[i] = roll == 1 ? -0.0 : roll == 2 ? nan : roll < 6 ? 0.0 : static_cast<double>(rng() % 5) - 1.0;
    }
    std::vector<double> xa = x, ya = y, yb = y;
    xa.resize(RepairRepeatedX(xa.data(), ya.data(), n));
    ya.resize(xa.size());
    const std::vector<double> xb = ReferenceRepair(x, yb);
    ASSERT_TRUE(SameBits(xa, xb) && SameBits(ya, yb)) << trial;

    double low = HUGE_VAL, high = -HUGE_VAL;
    size_t highAt = n;
    for (size_t i = 0; i < n; ++i) {
      if (y[i] < low) low = y[i];
      if (y[i] > high) high = y[i], highAt = i;
    }
    const double found = LowestValue(y.data(), n);
    EXPECT_TRUE(found == low && std::signbit(found) == std::signbit(low)) << trial;
    EXPECT_EQ(HighestIndex(y.data(), n), highAt) << trial;
  }
}

// Pairs and a last odd one, with the values a division could treat differently.
TEST(AnalysisKernels, SecondsBecomeMinutesAsOneDivisionAtATimeMakesThem) {
  const float inf = std::numeric_limits<float>::infinity();
  const std::vector<float> seconds = {0.0f,  -0.0f, 59.999996f, 1e-45f, 3.4e38f, -120.5f,
                                      inf,   std::numeric_limits<float>::quiet_NaN(), 0.1f};
  for (size_t n : {size_t{0}, size_t{1}, size_t{8}, seconds.size()}) {
    std::vector<double> minutes(n, 7.0), expected(n);
    for (size_t i = 0; i < n; ++i) expected[i] = static_cast<double>(seconds[i]) / 60.0;
    SecondsToMinutes(seconds.data(), n, minutes.data());
    EXPECT_TRUE(SameBits(minutes, expected)) << n;
  }
}

TEST(AnalysisKernels, SaturationCorrectionByHand) {
  const double t[] = {0, 4, 8, 12, 16};
  for (int bin : {1, 0, 4}) {
    double y[] = {10, 20, 30, 40, 50};
    CorrectSaturation(t, y, 5, 9, bin, 100.0);
    EXPECT_EQ(y[0], 10.0);
    EXPECT_DOUBLE_EQ(y[1], 20 / 0.8);
    EXPECT_DOUBLE_EQ(y[2], 30 / 0.55);
    EXPECT_DOUBLE_EQ(y[3], 40 / 0.3);
    EXPECT_DOUBLE_EQ(y[4], 500.0);  // the divisor floor 0.1
    // A point exactly the dead time earlier still counts.
    const double edge[] = {0, 4.5, 9, 13.5};
    double z[] = {10, 10, 10, 10};
    CorrectSaturation(edge, z, 4, 9, bin, 100.0);
    EXPECT_DOUBLE_EQ(z[1], 10 / 0.85);
    EXPECT_DOUBLE_EQ(z[2], 10 / 0.75);
    EXPECT_DOUBLE_EQ(z[3], 10 / 0.75);
  }
}

// The literal rule, for comparison with the windowed one.
void ReferenceCorrection(const double* t, double* y, size_t n, int dead, int bin, double shots) {
  std::vector<double> c(y, y + n);
  for (size_t i = n - 1; i >= 1; --i) {
    long j0 = bin > 0 ? static_cast<long>(i) - dead / bin : 0;
    if (j0 < 0) j0 = 0;
    double sum = 0.0;
    for (size_t j = static_cast<size_t>(j0); j < i; ++j)
      if (t[i] - t[j] <= dead) sum += c[j];
    double f = 1.0 - (sum + c[i] * 0.5) / shots;
    if (f < 0.1) f = 0.1;
    c[i] /= f;
  }
  std::copy(c.begin(), c.end(), y);
}

TEST(AnalysisKernels, SaturationCorrectionMatchesTheLiteralRule) {
  std::mt19937 rng(7);
  std::uniform_real_distribution<double> step(0.2, 3.0), count(0.0, 40.0);
  // Whole counts take the windows' sums from running sums; one count too large for exact sums, whole counts whose
  // total is, one negative, or one fraction as the last count must give the literal rule's numbers all the same.
  // Both lengths leave a point over after the pairs, once among the times and once among the counts.
  enum Counts { kFractional, kWhole, kWholeWithHuge, kWholeSummingPastExact, kWholeWithNegative, kFractionLast };
  for (size_t length : {size_t{400}, size_t{399}}) {
    for (bool ascending : {true, false}) {
      for (Counts kind :
           {kFractional, kWhole, kWholeWithHuge, kWholeSummingPastExact, kWholeWithNegative, kFractionLast}) {
        std::vector<double> t(length), y(length);
        double now = 1000.0;
        for (size_t i = 0; i < t.size(); ++i) {
          now += ascending ? step(rng) : (i % 7 == 3 ? -5.0 : step(rng));
          t[i] = now;
          y[i] = kind == kFractional ? count(rng) : std::floor(count(rng));
        }
        if (kind == kWholeWithHuge) y[200] = 0x1p53;
        if (kind == kWholeSummingPastExact)
          for (size_t i = 100; i < 105; ++i) y[i] = 0x1p51 + 1.0;
        if (kind == kWholeWithNegative) y[150] = -30.0;
        if (kind == kFractionLast) y.back() = 12.5;
        // Enough shots that sums that large still move the divisor.
        const double shots = kind == kWholeSummingPastExact ? 0x1p55 : 500.0;
        for (int bin : {0, 1, 3}) {
          std::vector<double> a = y, b = y;
          CorrectSaturation(t.data(), a.data(), a.size(), 9, bin, shots);
          ReferenceCorrection(t.data(), b.data(), b.size(), 9, bin, shots);
          EXPECT_TRUE(SameBits(a, b)) << length << " " << ascending << " " << kind << " " << bin;
        }
      }
    }
  }
}

// A range summed over corrected counts, correcting only its own points, is the sum over the whole correction to
// the last bit: ranges at the start, inside, at the end and empty, times ascending or not, every bin rule.
TEST(AnalysisKernels, RangeSumOfCorrectedCountsMatchesTheWholeCorrection) {
  std::mt19937 rng(11);
  std::uniform_real_distribution<double> step(0.2, 3.0), count(0.0, 400.0);
  for (bool ascending : {true, false}) {
    std::vector<double> t(300), y(300);
    double now = 1000.0;
    for (size_t i = 0; i < t.size(); ++i) {
      now += ascending ? step(rng) : (i % 11 == 5 ? -4.0 : step(rng));
      t[i] = now;
      y[i] = count(rng);
    }
    const std::pair<double, double> ranges[] = {
        {0.0, t[5]}, {t[40], t[90]}, {t[250], 1e9}, {t[100] + 1e-9, t[100] + 2e-9}, {t[299] + 1.0, 1e9}};
    for (int bin : {0, 1, 3}) {
      std::vector<double> whole = y;
      CorrectSaturation(t.data(), whole.data(), whole.size(), 9, bin, 2000.0);
      for (const auto& [low, high] : ranges) {
        EXPECT_EQ(SumCorrectedInRange(low, high, t.data(), y.data(), y.size(), 9, bin, 2000.0),
                  SumIntensityInRange(low, high, t.data(), whole.data(), whole.size()))
            << ascending << " " << bin << " " << low;
      }
    }
  }
}

TEST(AnalysisKernels, AddAndSubtractSpectra) {
  const double x1[] = {100.00}, y1[] = {10};
  const double x2[] = {100.02}, y2[] = {30};
  double xo[4], yo[4];
  ASSERT_EQ(AddSpectra(x1, y1, 1, x2, y2, 1, xo, yo, 0.05), 1u);
  EXPECT_DOUBLE_EQ(xo[0], 100.015);
  EXPECT_EQ(yo[0], 40.0);
  ASSERT_EQ(AddSpectra(x1, y1, 1, x2, y2, 1, xo, yo, 1e-5), 2u);
  EXPECT_EQ(xo[1], 100.02);
  ASSERT_EQ(AddSpectra(x1, y1, 0, x2, y2, 1, xo, yo, 1e-5), 1u);
  EXPECT_EQ(xo[0], 100.02);

  // Equal x add up; compaction folds a zero point into its positive neighbour.
  const double a[] = {1.0, 2.0, 3.0}, ay[] = {1, 0, 2};
  const double b[] = {1.0, 2.00001, 5.0}, by[] = {1, 3, 1};
  double xs[6], ys[6];
  const size_t n = AddSpectra(a, ay, 3, b, by, 3, xs, ys, 1e-4);
  ASSERT_EQ(n, 4u);
  EXPECT_EQ(xs[0], 1.0);
  EXPECT_EQ(ys[0], 2.0);
  EXPECT_DOUBLE_EQ(xs[1], 2.00001);
  EXPECT_EQ(ys[1], 3.0);

  const double bg[] = {100.0}, bgy[] = {8};
  const double sig[] = {100.0}, sigy[] = {5};
  ASSERT_EQ(SubSpectra(sig, sigy, 1, bg, bgy, 1, xo, yo, 1e-5), 1u);
  EXPECT_EQ(yo[0], 9.999999960041972e-12);

  const double s1[] = {1, 2, 3}, s1y[] = {5, 5, 5};
  const double s2[] = {0.5, 2, 4}, s2y[] = {1, 1, 1};
  double xr[3], yr[3];
  ASSERT_EQ(SubSpectra(s1, s1y, 3, s2, s2y, 3, xr, yr, 1e-5), 3u);
  EXPECT_EQ(std::vector<double>(yr, yr + 3), (std::vector<double>{5, 4, 5}));
  EXPECT_EQ(SubSpectra(s1, s1y, 0, s2, s2y, 3, xr, yr, 1e-5), 0u);
}

}  // namespace
