/*
 * Checks the discrete transform and the FFT convolution of INQFourierTransform against slow direct
 * sums computed here. Vec packs numbers into array variants and Values unpacks them; the transform
 * overwrites its two arguments, while the convolution fills a separate result. Direction 0 uses a
 * negative exponent without scaling, and a non-zero direction uses a positive exponent and divides
 * by the length. Random input comes from fixed seeds, so a failure can be repeated.
 */
#include "NQSpl/CNQFourierTransform.h"
#include "NQSpl/tests/SplTestArrays.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <numbers>
#include <random>

using korvane::com::ComPtr;
using korvane::com::Variant;
using nqspltest::Values;
using nqspltest::Vec;

namespace {

ComPtr<INQFourierTransform> NewTransform() {
  ComPtr<INQFourierTransform> ft;
  EXPECT_EQ(CNQFourierTransform::CreateInstance(&ft), S_OK);
  return ft;
}

// Returns the plain sum without scaling; the caller applies the 1 / n of the inverse. The sign is
// that of the exponent, -1 for forward.
std::vector<std::complex<double>> NaiveDft(const std::vector<double>& re, const std::vector<double>& im, int sign) {
  const size_t n = re.size();
  std::vector<std::complex<double>> out(n);
  for (size_t k = 0; k < n; ++k) {
    std::complex<double> s = 0;
    for (size_t j = 0; j < n; ++j) {
      // Reducing j * k modulo n leaves the angle within one turn and its rounding error small: for
      // n = 1000 and j = k = 999, 998001 becomes 1 instead of 998 full turns and a bit.
      const double angle = sign * 2.0 * std::numbers::pi * static_cast<double>((j * k) % n) / static_cast<double>(n);
      s += std::complex<double>(re[j], im[j]) * std::polar(1.0, angle);
    }
    out[k] = s;
  }
  return out;
}

// Pads both inputs with zeros to n values, so neither may be longer than n.
std::vector<double> DirectCircular(const std::vector<double>& a, const std::vector<double>& b, size_t n) {
  std::vector<double> x(n, 0.0), y(n, 0.0), out(n, 0.0);
  std::copy(a.begin(), a.end(), x.begin());
  std::copy(b.begin(), b.end(), y.begin());
  // Adding n before subtracting j keeps the unsigned index from wrapping below zero: with n = 8, i
  // = 1 and j = 3 it is 6.
  for (size_t i = 0; i < n; ++i)
    for (size_t j = 0; j < n; ++j) out[i] += x[j] * y[(i + n - j) % n];
  return out;
}

std::vector<double> Random(size_t n, unsigned seed) {
  std::mt19937 rng(seed);
  std::uniform_real_distribution<double> dist(-1, 1);
  std::vector<double> v(n);
  for (auto& x : v) x = dist(rng);
  return v;
}

}  // namespace

TEST(FourierTransform, EqualsTheNaiveTransformForEveryLength) {
  auto ft = NewTransform();
  std::vector<size_t> lengths;
  // The short lengths include primes and powers of two, so the transform cannot rely on a
  // convenient factorisation.
  for (size_t n = 1; n <= 64; ++n) lengths.push_back(n);
  lengths.push_back(1000);
  for (size_t n : lengths) {
    const auto re = Random(n, static_cast<unsigned>(n)), im = Random(n, static_cast<unsigned>(n + 500));
    for (LONG direction : {0L, 1L}) {
      // Built anew for each direction, because the call overwrites both arrays.
      Variant r = Vec(re), i = Vec(im);
      ASSERT_EQ(ft->DiscreteTransform(&r, &i, direction), S_OK) << n;
      const auto expected = NaiveDft(re, im, direction == 0 ? -1 : 1);
      // The tolerance follows the largest coefficient, since a coefficient near zero still carries
      // rounding error from the large terms that cancelled in it.
      double largest = 0;
      for (auto c : expected) largest = std::max(largest, std::abs(c));
      const double scale = direction == 0 ? 1.0 : 1.0 / static_cast<double>(n);
      const auto gotRe = Values(r), gotIm = Values(i);
      for (size_t k = 0; k < n; ++k) {
        ASSERT_NEAR(gotRe[k], expected[k].real() * scale, 1e-10 * largest * scale) << n << " " << k;
        ASSERT_NEAR(gotIm[k], expected[k].imag() * scale, 1e-10 * largest * scale) << n << " " << k;
      }
    }
  }
}

TEST(FourierTransform, RoundTripRestoresAndAnyNonZeroDirectionInverts) {
  auto ft = NewTransform();
  const auto re = Random(777, 1), im = Random(777, 2);
  Variant r = Vec(re), i = Vec(im);
  ASSERT_EQ(ft->DiscreteTransform(&r, &i, splForwardTransform), S_OK);
  // Copies of the spectrum, taken before the next call overwrites r and i. Directions 1 and 5 thus
  // start from the same data and must agree to the last bit.
  Variant r5 = r, i5 = i;
  ASSERT_EQ(ft->DiscreteTransform(&r, &i, splInverseTransform), S_OK);
  ASSERT_EQ(ft->DiscreteTransform(&r5, &i5, 5), S_OK);
  const auto a = Values(r), b = Values(i), a5 = Values(r5), b5 = Values(i5);
  for (size_t k = 0; k < re.size(); ++k) {
    ASSERT_NEAR(a[k], re[k], 1e-12);
    ASSERT_NEAR(b[k], im[k], 1e-12);
    ASSERT_EQ(a5[k], a[k]);
    ASSERT_EQ(b5[k], b[k]);
  }

  // Single precision runs through double and is rounded back: the round trip holds to float rounding.
  Variant fr = Vec(re, VT_R4), fi = Vec(im, VT_R4);
  ASSERT_EQ(ft->DiscreteTransform(&fr, &fi, 0), S_OK);
  ASSERT_EQ(ft->DiscreteTransform(&fr, &fi, 1), S_OK);
  EXPECT_EQ(fr.vt, VT_ARRAY | VT_R4);
  const auto fa = Values(fr);
  for (size_t k = 0; k < re.size(); ++k) ASSERT_NEAR(fa[k], re[k], 1e-5);
}

TEST(FourierTransform, BadArraysAreRefusedAndLeftAlone) {
  auto ft = NewTransform();
  Variant three = Vec({1, 2, 3}), four = Vec({1, 2, 3, 4}), single = Vec({1, 2, 3}, VT_R4);
  EXPECT_EQ(ft->DiscreteTransform(nullptr, &three, 0), E_POINTER);
  EXPECT_EQ(ft->DiscreteTransform(&three, &four, 0), E_INVALIDARG);
  EXPECT_EQ(ft->DiscreteTransform(&three, &single, 0), E_INVALIDARG);
  Variant ints;
  // The same variant serves as both arguments, so lengths and types agree and the refusal is due
  // to the integer elements. The matrix and scalar pairs below are matched for the same reason.
  ints.vt = VT_ARRAY | VT_I2;
  ints.parray = SafeArrayCreateVector(VT_I2, 0, 3);
  EXPECT_EQ(ft->DiscreteTransform(&ints, &ints, 0), E_INVALIDARG);
  Variant matrix = nqspltest::Matrix2(), matrix2 = nqspltest::Matrix2();
  EXPECT_EQ(ft->DiscreteTransform(&matrix, &matrix2, 0), E_INVALIDARG);
  Variant misstated = nqspltest::Misstated(3);
  EXPECT_EQ(ft->DiscreteTransform(&three, &misstated, 0), E_INVALIDARG);
  Variant scalar = nqspltest::Scalar(1), scalar2 = nqspltest::Scalar(2);
  EXPECT_EQ(ft->DiscreteTransform(&scalar, &scalar2, 0), E_INVALIDARG);
  // Both arrays took part in refused calls and must still hold their first values.
  EXPECT_EQ(Values(three), (std::vector<double>{1, 2, 3}));
  EXPECT_EQ(Values(four), (std::vector<double>{1, 2, 3, 4}));

  // Starts with a value in it, so that the clearing can be seen.
  Variant result = Vec({9});
  EXPECT_EQ(ft->ConvolveFFT(&three, &single, &result), E_INVALIDARG);
  EXPECT_EQ(result.vt, VT_EMPTY);  // cleared before the checks
  // Two empty inputs are refused, though one empty input beside a filled one is accepted.
  Variant empty = Vec({}), empty2 = Vec({});
  EXPECT_EQ(ft->ConvolveFFT(&empty, &empty2, &result), E_INVALIDARG);
  EXPECT_EQ(ft->ConvolveFFT(&three, &misstated, &result), E_INVALIDARG);
  EXPECT_EQ(ft->ConvolveFFT(&three, nullptr, &result), E_POINTER);
}

TEST(FourierTransform, ConvolutionIsCircularOverThePowerOfTwoLength) {
  auto ft = NewTransform();
  // The length n is the smallest power of two that holds the longer input: 5 values give 8, 3 give
  // 4 and 1000 give 1024. It is not enlarged to fit the linear result, so the tail can fold back
  // onto the start.
  const struct {
    std::vector<double> a, b;
    size_t n;
  } cases[] = {
      {{1, 2, 3, 4, 5}, {1, -1, 0.5}, 8},
      {{1, 2, 3, 4, 5, 6, 7, 8}, {8, 7, 6, 5, 4, 3, 2, 1}, 8},  // the 15-value linear result wraps
      {{3}, {-2}, 1},
      {{1, 2, 3}, {}, 4},
      {Random(300, 7), Random(1000, 8), 1024},
  };
  for (const auto& c : cases) {
    for (VARTYPE vt : {VT_R8, VT_R4}) {
      Variant a = Vec(c.a, vt), b = Vec(c.b, vt), result;
      ASSERT_EQ(ft->ConvolveFFT(&a, &b, &result), S_OK);
      EXPECT_EQ(result.vt, VT_ARRAY | vt);
      const auto got = Values(result);
      const auto expected = DirectCircular(c.a, c.b, c.n);
      ASSERT_EQ(got.size(), c.n);
      const double tol = vt == VT_R8 ? 1e-10 : 1e-3;
      // The bound is absolute near zero and relative for large values.
      for (size_t i = 0; i < c.n; ++i) EXPECT_NEAR(got[i], expected[i], tol * (1 + std::fabs(expected[i])));
    }
  }
  // An empty input counts as all zeros, and here the four results must be exactly 0, without a
  // tolerance.
  Variant a = Vec({1, 2, 3}), zero = Vec({}), result;
  ASSERT_EQ(ft->ConvolveFFT(&a, &zero, &result), S_OK);
  EXPECT_EQ(Values(result), (std::vector<double>{0, 0, 0, 0}));
}
