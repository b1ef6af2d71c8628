/*
 * Tests the correlation object: a sparse form that sorts the differences of point positions into
 * lag bins, and dense forms for evenly spaced data. Results are compared with small hand-worked
 * cases, with brute-force sums, and with each other where the two forms must agree. The element
 * type of the inputs carries over to the result, and a refused call leaves the result empty.
 */
#include "NQSpl/CNQCorrelate.h"
#include "NQSpl/tests/SplTestArrays.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>

using korvane::com::ComPtr;
using korvane::com::Variant;
using nqspltest::Values;
using nqspltest::Vec;

namespace {

ComPtr<INQCorrelate> NewCorrelate() {
  ComPtr<INQCorrelate> c;
  EXPECT_EQ(CNQCorrelate::CreateInstance(&c), S_OK);
  return c;
}

std::vector<double> Random(size_t n, unsigned seed) {
  std::mt19937 rng(seed);
  std::uniform_real_distribution<double> d(-1, 1);
  std::vector<double> v(n);
  for (auto& x : v) x = d(rng);
  return v;
}

// Wraps the inputs as arrays of type vt and checks the result's type on the way: an array of vt on
// success, VT_EMPTY on failure. On failure *out keeps its old content, so callers check the code
// first.
HRESULT Sparse(const std::vector<double>& x1, const std::vector<double>& y1, const std::vector<double>& x2,
               const std::vector<double>& y2, double bin, LONG minLag, LONG maxLag, std::vector<double>* out,
               VARTYPE vt = VT_R8) {
  Variant a = Vec(x1, vt), b = Vec(y1, vt), c = Vec(x2, vt), d = Vec(y2, vt), r;
  const HRESULT hr = NewCorrelate()->SparseCrossCorrelate(&a, &b, &c, &d, bin, minLag, maxLag, &r);
  if (SUCCEEDED(hr)) {
    EXPECT_EQ(r.vt, VT_ARRAY | vt);
    *out = Values(r);
  } else {
    EXPECT_EQ(r.vt, VT_EMPTY);
  }
  return hr;
}

}  // namespace

TEST(Correlate, SparseBinsDifferencesIntoLags) {
  std::vector<double> out;
  // A lag is (x1 - x2) / bin. 10 - 9 = 1 puts 2 * 3 = 6 into element 1, and 10 - 8 = 2 puts 2 * 5
  // = 10 into element 2.
  ASSERT_EQ(Sparse({10}, {2}, {9, 8}, {3, 5}, 1, 0, 3, &out), S_OK);
  EXPECT_EQ(out, (std::vector<double>{0, 6, 10, 0}));
  ASSERT_EQ(Sparse({10}, {2}, {9, 8}, {3, 5}, 1, 0, 3, &out, VT_R4), S_OK);
  EXPECT_EQ(out, (std::vector<double>{0, 6, 10, 0}));

  // 2.9 bins lands in element 2; exactly maxLag bins in the last; beyond it and NaN nowhere.
  ASSERT_EQ(Sparse({2.9, 3, 3.5, NAN}, {1, 10, 100, 1000}, {0}, {1}, 1, 0, 3, &out), S_OK);
  EXPECT_EQ(out, (std::vector<double>{0, 0, 1, 10}));
  ASSERT_EQ(Sparse({0}, {1}, {5}, {2}, 0.5, -10, -10, &out), S_OK);  // (0 - 5) / 0.5 = -10
  EXPECT_EQ(out, std::vector<double>{2});
  // Extreme lags keep the index within the result.
  ASSERT_EQ(Sparse({1e300, -1e300, 0}, {1, 1, 1}, {0}, {1}, 1e-30, std::numeric_limits<LONG>::max() - 1,
                   std::numeric_limits<LONG>::max(), &out),
            S_OK);
  // The huge differences divided by 1e-30 overflow to infinity, and the third pair has lag 0, far
  // below minLag. So nothing is added anywhere.
  EXPECT_EQ(out, (std::vector<double>{0, 0}));
}

TEST(Correlate, SparseMatchesBruteForceOnUnsortedAndNonFinitePoints) {
  auto x1 = Random(300, 3), y1 = Random(300, 4), x2 = Random(250, 5), y2 = Random(250, 6);
  for (auto& v : x1) v *= 10;
  for (auto& v : x2) v *= 10;
  // Only positions are made non-finite, never the y values, so a pair wrongly let through would
  // show up as a wrong sum.
  x1[5] = NAN, x1[6] = INFINITY, x2[7] = NAN, x2[8] = -INFINITY;
  // 0.37 leaves some pairs outside the lags, 1e6 crowds the finite pairs around lag 0, and an
  // infinite bin makes the factor below zero, so finite pairs land exactly on lag 0.
  for (double bin : {0.37, 1e6, static_cast<double>(INFINITY)}) {
    std::vector<double> out;
    ASSERT_EQ(Sparse(x1, y1, x2, y2, bin, -20, 20, &out), S_OK);
    std::vector<double> expected(41, 0.0);
    for (size_t i = 0; i < x1.size(); ++i)
      for (size_t j = 0; j < x2.size(); ++j) {
        // Infinity times a zero factor gives NaN, which fails both comparisons below and drops the
        // pair.
        const double d = (x2[j] - x1[i]) * (-1.0 / bin);
        if (d >= -20 && d <= 20) expected[static_cast<size_t>(d + 20)] += y1[i] * y2[j];
      }
    for (size_t k = 0; k < 41; ++k) EXPECT_NEAR(out[k], expected[k], 1e-12) << bin << " " << k;
  }
}

TEST(Correlate, DenseFormsMatchSumsAndTheSparseFormOnUnitSpacing) {
  const auto a = Random(120, 1), b = Random(90, 2);
  auto corr = NewCorrelate();
  Variant va = Vec(a), vb = Vec(b), r;
  // With 120 and 90 samples, lags overlap from -89 to 119. The range asked for goes beyond both
  // ends, where the sums must be 0.
  ASSERT_EQ(corr->CrossCorrelate(&va, &vb, -100, 130, &r), S_OK);
  const auto dense = Values(r);
  std::vector<double> ia(a.size()), ib(b.size()), sparse;
  // Using the index as position with a bin of 1 makes each difference a whole lag, so the sparse
  // form must give the dense sums.
  for (size_t i = 0; i < ia.size(); ++i) ia[i] = static_cast<double>(i);
  for (size_t i = 0; i < ib.size(); ++i) ib[i] = static_cast<double>(i);
  ASSERT_EQ(Sparse(ia, a, ib, b, 1, -100, 130, &sparse), S_OK);
  ASSERT_EQ(dense.size(), 231u);
  for (size_t k = 0; k < dense.size(); ++k) {
    const long lag = static_cast<long>(k) - 100;
    double s = 0;
    for (long j = 0; j < 90; ++j)
      if (j + lag >= 0 && j + lag < 120) s += a[static_cast<size_t>(j + lag)] * b[static_cast<size_t>(j)];
    EXPECT_NEAR(dense[k], s, 1e-12) << lag;
    EXPECT_NEAR(sparse[k], s, 1e-12) << lag;
  }
  // A single lag is a valid range. Lag 7 is element 7 + 100 = 107 of the full result.
  ASSERT_EQ(corr->CrossCorrelate(&va, &vb, 7, 7, &r), S_OK);
  EXPECT_NEAR(Values(r)[0], dense[107], 1e-12);

  // Auto: every lag allowed up to the length; a code outside 0 .. 2 acts as 0.
  Variant src = Vec(a, VT_R4);
  // Code 2 divides each sum by its number of terms, 120 - k at lag k, as the comparison with the
  // plain sums below shows.
  ASSERT_EQ(corr->AutoCorrelate(&src, 120, 2, &r), S_OK);
  EXPECT_EQ(r.vt, VT_ARRAY | VT_R4);
  auto unbiased = Values(r);
  ASSERT_EQ(corr->AutoCorrelate(&src, 120, 7, &r), S_OK);
  auto seven = Values(r);
  ASSERT_EQ(corr->AutoCorrelate(&src, 120, 0, &r), S_OK);
  EXPECT_EQ(Values(r), seven);
  for (size_t k = 0; k < 120; k += 17) EXPECT_NEAR(unbiased[k], seven[k] / (120.0 - k), 1e-5);
  // One lag more than there are samples is refused.
  EXPECT_EQ(corr->AutoCorrelate(&src, 121, 0, &r), E_INVALIDARG);
}

TEST(Correlate, RefusalsClearTheResult) {
  auto corr = NewCorrelate();
  Variant r8 = Vec({1, 2, 3}), r4 = Vec({1, 2, 3}, VT_R4), matrix = nqspltest::Matrix2(), lie = nqspltest::Misstated(3);
  Variant i4;
  i4.vt = VT_ARRAY | VT_I4;
  i4.parray = SafeArrayCreateVector(VT_I4, 0, 3);
  const LONG lo = std::numeric_limits<LONG>::min(), hi = std::numeric_limits<LONG>::max();
  // Checks the code and that the result was emptied. Since r is then empty for the next call, it
  // is filled with an array again at some points to show that old content is really cleared.
  auto check = [](HRESULT hr, HRESULT expected, Variant& r, const char* what) {
    EXPECT_EQ(hr, expected) << what;
    EXPECT_EQ(r.vt, VT_EMPTY) << what;
  };
  Variant r;
  check(corr->AutoCorrelate(&r8, 0, 0, &r), E_INVALIDARG, r, "no lags");
  check(corr->AutoCorrelate(&i4, 1, 0, &r), E_INVALIDARG, r, "I4");
  check(corr->AutoCorrelate(&matrix, 1, 0, &r), E_INVALIDARG, r, "2-D");
  check(corr->AutoCorrelate(&lie, 1, 0, &r), E_INVALIDARG, r, "misstated");
  EXPECT_EQ(corr->AutoCorrelate(nullptr, 1, 0, &r), E_POINTER);
  r = Vec({5});
  check(corr->CrossCorrelate(&r8, &r4, 0, 1, &r), E_INVALIDARG, r, "R8 with R4");
  check(corr->CrossCorrelate(&r8, &r8, 2, 1, &r), E_INVALIDARG, r, "inverted");
  // The full LONG range would need 2^32 elements, a count that wraps to 0 in 32 bits.
  check(corr->CrossCorrelate(&r8, &r8, lo, hi, &r), E_INVALIDARG, r, "span beyond 32 bits");
  check(corr->CrossCorrelate(&r8, &matrix, 0, 1, &r), E_INVALIDARG, r, "2-D B");
  EXPECT_EQ(corr->CrossCorrelate(&r8, nullptr, 0, 1, &r), E_POINTER);
  std::vector<double> out;
  EXPECT_EQ(Sparse({1}, {1}, {1}, {1}, 0, 0, 1, &out), E_INVALIDARG);
  EXPECT_EQ(Sparse({1}, {1}, {1}, {1}, NAN, 0, 1, &out), E_INVALIDARG);
  EXPECT_EQ(Sparse({1}, {1}, {1}, {1}, -1, 0, 1, &out), E_INVALIDARG);
  // Positive and finite, yet refused, while the 1e-30 used further up is accepted: the bin width
  // has a lower limit between the two.
  EXPECT_EQ(Sparse({1}, {1}, {1}, {1}, 1e-39, 0, 1, &out), E_INVALIDARG);
  EXPECT_EQ(Sparse({1}, {1}, {1}, {1}, 1, lo, hi, &out), E_INVALIDARG);
  // Each x array must be as long as its own y array, whereas the two point sets may differ in
  // size.
  EXPECT_EQ(Sparse({1, 2}, {1}, {1}, {1}, 1, 0, 1, &out), E_INVALIDARG);
  EXPECT_EQ(Sparse({1}, {1}, {1}, {1, 2}, 1, 0, 1, &out), E_INVALIDARG);
  Variant a = Vec({1}), b = Vec({1}, VT_R4);
  r = Vec({5});
  check(corr->SparseCrossCorrelate(&a, &a, &a, &b, 1, 0, 1, &r), E_INVALIDARG, r, "mixed types");
  // Empty inputs give zeros.
  Variant empty = Vec({});
  // The result still has one element per lag, -1 to 1, although no pair exists.
  ASSERT_EQ(corr->CrossCorrelate(&empty, &r8, -1, 1, &r), S_OK);
  EXPECT_EQ(Values(r), (std::vector<double>{0, 0, 0}));
}
