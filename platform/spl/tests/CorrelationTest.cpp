/*
 * Checks spl's cross-correlation and autocorrelation against a direct sum of the definition.
 * Seeded random inputs go to BruteCross for the expected values and to each of the methods 0, 1
 * and 2. The entry point that takes no method is run on the same data in single precision, with a
 * looser tolerance.
 */
#include "platform/spl/Correlation.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

namespace {

std::vector<double> Random(std::size_t n, unsigned seed) {
  std::mt19937 rng(seed);
  std::uniform_real_distribution<double> d(-1, 1);
  std::vector<double> v(n);
  for (auto& x : v) x = d(rng);
  return v;
}

// Sums only the j where both indexes exist, so a lag without overlap gives 0. With 50 and 30
// samples, lags -29 to 49 overlap.
double BruteCross(const std::vector<double>& a, const std::vector<double>& b, int64_t l) {
  double s = 0;
  for (int64_t j = 0; j < static_cast<int64_t>(b.size()); ++j)
    if (j + l >= 0 && j + l < static_cast<int64_t>(a.size())) s += a[static_cast<size_t>(j + l)] * b[j];
  return s;
}

}  // namespace

TEST(Correlation, CrossMatchesTheDefinitionByEveryMethod) {
  // Two 64-sample inputs overlap at lags -63 to 63, so -200 to -70 and 70 to 90 must give only
  // zeros.
  const struct {
    std::size_t na, nb;
    int64_t minLag, maxLag;
  } cases[] = {{50, 30, -40, 60},   {30, 50, -5, 5},  {1, 1, -2, 2},     {7, 100, 0, 0},
               {64, 64, -200, -70}, {64, 64, 70, 90}, {200, 3, 150, 260}};
  unsigned seed = 1;
  for (const auto& c : cases) {
    const auto a = Random(c.na, seed++), b = Random(c.nb, seed++);
    std::vector<double> expected;
    for (int64_t l = c.minLag; l <= c.maxLag; ++l) expected.push_back(BruteCross(a, b, l));
    for (int method : {0, 1, 2}) {
      // The 99.0 shows up any lag a method leaves unwritten, which a zero fill could hide.
      std::vector<double> out(expected.size(), 99.0);
      spl::crossCorrelateWithMethod(a, b, c.minLag, out, method);
      for (size_t i = 0; i < out.size(); ++i)
        EXPECT_NEAR(out[i], expected[i], 1e-12) << c.na << "x" << c.nb << " method " << method << " lag " << i;
    }
    std::vector<float> af(a.begin(), a.end()), bf(b.begin(), b.end()), outf(expected.size());
    spl::crossCorrelate(af, bf, c.minLag, outf);
    for (size_t i = 0; i < outf.size(); ++i) EXPECT_NEAR(outf[i], expected[i], 1e-5);
  }
}

TEST(Correlation, AutoFormsDivideByNAndNMinusK) {
  const auto x = Random(300, 9);
  // Form 7 must give the plain sum, as form 0 does.
  for (int form : {0, 1, 2, 7}) {
    std::vector<double> r(300);
    spl::autoCorrelate(x, r, form);
    for (int64_t k = 0; k < 300; k += 13) {
      double s = BruteCross(x, x, k);
      if (form == 1) s /= 300;
      if (form == 2) s /= static_cast<double>(300 - k);
      EXPECT_NEAR(r[static_cast<size_t>(k)], s, 1e-12) << form << " " << k;
    }
  }
  std::vector<double> one(1);
  spl::autoCorrelate(std::vector<double>{3.0}, one, 2);
  EXPECT_EQ(one[0], 9.0);
}
