/*
 * Tests least-squares fitting through its COM interface: polynomials in x, polynomials in x and y,
 * and a general design matrix. Helpers wrap vectors as VARIANT arrays, run a fit and unpack the
 * coefficients, covariance and chi-square. Results are checked against cases solved by hand and
 * against an independent solve of the normal equations. The weight arrays hold standard
 * deviations, so a larger value makes a point count less.
 */
#include "NQSpl/CNQFittingTools.h"
#include "NQSpl/tests/SplTestArrays.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>

using korvane::com::ComPtr;
using korvane::com::Variant;
using nqspltest::Values;
using nqspltest::Vec;

namespace {

ComPtr<INQFittingTools> NewTools() {
  ComPtr<INQFittingTools> t;
  EXPECT_EQ(CNQFittingTools::CreateInstance(&t), S_OK);
  return t;
}

// The elements of a square two-dimensional VT_R8 or VT_R4 array, element (i, j) at [i][j].
std::vector<std::vector<double>> Square(const VARIANT& v) {
  EXPECT_EQ(SafeArrayGetDim(v.parray), 2u);
  // One upper bound plus one serves as the size of both dimensions, which holds for a square array
  // with lower bounds 0.
  LONG n = 0;
  SafeArrayGetUBound(v.parray, 1, &n);
  ++n;
  std::vector<std::vector<double>> out(n, std::vector<double>(n));
  for (LONG i = 0; i < n; ++i)
    for (LONG j = 0; j < n; ++j) {
      LONG idx[2] = {i, j};
      if ((v.vt & VT_TYPEMASK) == VT_R8) {
        SafeArrayGetElement(v.parray, idx, &out[i][j]);
      } else {
        // SafeArrayGetElement writes as many bytes as an element has, so single-precision values
        // need a float to land in before they are widened.
        float f = 0;
        SafeArrayGetElement(v.parray, idx, &f);
        out[i][j] = f;
      }
    }
  return out;
}

// After a failed fit the coefficients, covariance and vt keep their defaults, so tests look at hr
// first.
struct PolyResult {
  HRESULT hr;
  std::vector<double> coeffs;
  std::vector<std::vector<double>> cov;
  double chi = NAN;
  VARTYPE vt = VT_EMPTY;
};

// The one vt applies to all inputs. The result's own type is kept in the returned struct, so a
// test can check that it follows the inputs.
PolyResult FitPoly(LONG order, const std::vector<double>& x, const std::vector<double>& y, const std::vector<double>& w,
                   VARTYPE vt = VT_R8) {
  Variant vx = Vec(x, vt), vy = Vec(y, vt), vw = Vec(w, vt), c, cov;
  PolyResult r;
  r.hr = NewTools()->FitPolynomial(order, &vx, &vy, &vw, &c, &cov, &r.chi);
  if (SUCCEEDED(r.hr)) {
    r.vt = c.vt;
    r.coeffs = Values(c);
    r.cov = Square(cov);
  }
  return r;
}

// Same as FitPoly with a second coordinate. Coefficients come by rising total degree: 1, x, y,
// x^2, xy, y^2 for order 2.
PolyResult FitXY(LONG order, const std::vector<double>& x, const std::vector<double>& y, const std::vector<double>& z,
                 const std::vector<double>& w, VARTYPE vt = VT_R8) {
  Variant vx = Vec(x, vt), vy = Vec(y, vt), vz = Vec(z, vt), vw = Vec(w, vt), c, cov;
  PolyResult r;
  r.hr = NewTools()->FitXYPolynomial(order, &vx, &vy, &vz, &vw, &c, &cov, &r.chi);
  if (SUCCEEDED(r.hr)) {
    r.vt = c.vt;
    r.coeffs = Values(c);
    r.cov = Square(cov);
  }
  return r;
}

// Weighted least squares by the normal equations, in long double: coefficients and (A^T W A)^-1.
void NormalSolve(const std::vector<std::vector<double>>& rows, const std::vector<double>& t,
                 const std::vector<double>& sig, std::vector<double>* coef, std::vector<std::vector<double>>* inv) {
  const size_t k = rows[0].size();
  // Each row holds three parts: k columns of the normal matrix, k columns that start as the
  // identity and end as the inverse, and the right-hand side in column 2 * k.
  std::vector<std::vector<long double>> a(k, std::vector<long double>(2 * k + 1, 0));
  for (size_t i = 0; i < rows.size(); ++i) {
    // A standard deviation of 2 gives a point the weight 1/4.
    const long double wt = 1.0L / (static_cast<long double>(sig[i]) * sig[i]);
    for (size_t p = 0; p < k; ++p) {
      for (size_t q = 0; q < k; ++q) a[p][q] += wt * rows[i][p] * rows[i][q];
      a[p][2 * k] += wt * rows[i][p] * t[i];
    }
  }
  for (size_t p = 0; p < k; ++p) a[p][k + p] = 1;
  for (size_t p = 0; p < k; ++p) {  // Gauss-Jordan; the matrix is positive definite
    // Copied first, because the division below changes the pivot itself to 1. The factor f further
    // down is copied for the same reason.
    const long double d = a[p][p];
    for (auto& e : a[p]) e /= d;
    for (size_t r = 0; r < k; ++r)
      if (r != p) {
        const long double f = a[r][p];
        for (size_t c = 0; c <= 2 * k; ++c) a[r][c] -= f * a[p][c];
      }
  }
  coef->assign(k, 0);
  inv->assign(k, std::vector<double>(k));
  for (size_t p = 0; p < k; ++p) {
    (*coef)[p] = static_cast<double>(a[p][2 * k]);
    for (size_t q = 0; q < k; ++q) (*inv)[p][q] = static_cast<double>(a[p][k + q]);
  }
}

// The tolerance is relative for expected values above 1 in size and absolute below, so an expected
// 0 can still be compared. A size mismatch ends this helper but not the calling test.
void ExpectRelNear(const std::vector<double>& got, const std::vector<double>& want, double tol, const char* what) {
  ASSERT_EQ(got.size(), want.size()) << what;
  for (size_t i = 0; i < got.size(); ++i)
    EXPECT_NEAR(got[i], want[i], tol * std::max(1.0, std::fabs(want[i]))) << what << " " << i;
}

}  // namespace

TEST(FittingTools, PolynomialKnownCases) {
  auto line = FitPoly(1, {0, 1, 2}, {1, 3, 5}, {1, 1, 1});
  ASSERT_EQ(line.hr, S_OK);
  EXPECT_EQ(line.vt, VT_ARRAY | VT_R8);
  ExpectRelNear(line.coeffs, {1, 2}, 1e-13, "line");
  EXPECT_NEAR(line.chi, 0, 1e-24);

  // Weights are standard deviations: doubling them quarters the chi-square.
  const std::vector<double> x{0, 1, 2, 3, 4}, y{1.1, 2.9, 5.2, 6.8, 9.1};
  // The coefficients must not move when all deviations are scaled alike. Each squared residual is
  // divided by 2 * 2, so chi-square falls to a quarter.
  auto w1 = FitPoly(1, x, y, std::vector<double>(5, 1)), w2 = FitPoly(1, x, y, std::vector<double>(5, 2));
  ASSERT_EQ(w2.hr, S_OK);
  ExpectRelNear(w2.coeffs, w1.coeffs, 1e-12, "weights 2");
  EXPECT_NEAR(w2.chi, w1.chi / 4, 1e-14);

  // Order 0 fits a constant, which is the mean: 12 / 4 = 3. With unit deviations its variance is 1
  // / 4.
  auto mean = FitPoly(0, {1, 2, 3, 6}, {1, 2, 3, 6}, {1, 1, 1, 1});
  ASSERT_EQ(mean.hr, S_OK);
  ExpectRelNear(mean.coeffs, {3}, 1e-14, "mean");
  EXPECT_NEAR(mean.cov[0][0], 0.25, 1e-15);

  // Both points lie at x = 1, so only the sum of the two coefficients is determined: the mean of 2
  // and 4, which is 3. The shortest solution splits it evenly, and the residuals -1 and 1 give a
  // chi-square of 2.
  auto minNorm = FitPoly(1, {1, 1}, {2, 4}, {1, 1});
  ASSERT_EQ(minNorm.hr, S_OK);
  ExpectRelNear(minNorm.coeffs, {1.5, 1.5}, 1e-12, "minimum norm");
  EXPECT_NEAR(minNorm.chi, 2, 1e-12);

  auto single = FitPoly(1, {0, 1, 2}, {1, 3, 5}, {1, 1, 1}, VT_R4);
  ASSERT_EQ(single.hr, S_OK);
  EXPECT_EQ(single.vt, VT_ARRAY | VT_R4);
  ExpectRelNear(single.coeffs, {1, 2}, 1e-5, "float");
  // With single-precision input chi-square must be a float value too, so a round trip through
  // float does not change it.
  EXPECT_EQ(single.chi, static_cast<double>(static_cast<float>(single.chi)));

  // The points lie on z = 3 + 2x - y; for example (1, 1) gives 4.
  auto xy1 = FitXY(1, {0, 1, 0, 1}, {0, 0, 1, 1}, {3, 5, 2, 4}, {1, 1, 1, 1});
  ASSERT_EQ(xy1.hr, S_OK);
  ExpectRelNear(xy1.coeffs, {3, 2, -1}, 1e-12, "plane");
  // Seven points for six terms, with z equal to x^2, so the fourth coefficient alone is 1.
  auto xy2 = FitXY(2, {0, 1, 2, 0, 1, 0, 2}, {0, 0, 0, 1, 1, 2, 2}, {0, 1, 4, 0, 1, 0, 4}, std::vector<double>(7, 1));
  ASSERT_EQ(xy2.hr, S_OK);
  ExpectRelNear(xy2.coeffs, {0, 0, 0, 1, 0, 0}, 1e-10, "x^2");  // order 1; x, y; x^2, xy, y^2
}

TEST(FittingTools, MatchesAWeightedNormalSolveOnSeededData) {
  std::mt19937 rng(11);
  std::uniform_real_distribution<double> u(-2, 2), s(0.5, 2);
  const int n = 60;
  std::vector<double> x(n), y(n), z(n), sig(n);
  for (int i = 0; i < n; ++i) {
    x[i] = u(rng), y[i] = u(rng), sig[i] = s(rng);
    // The cubic term is missing from the order 2 fit in x and y, and the xy term from the cubic in
    // x. With the noise added, neither model fits exactly and the weights really affect the
    // result.
    z[i] = 1 - 0.5 * x[i] + 0.25 * x[i] * x[i] * x[i] + 0.3 * x[i] * y[i] + 0.1 * u(rng);
  }
  for (VARTYPE vt : {VT_R8, VT_R4}) {
    // The looser bound reflects the roughly seven digits of a float.
    const double tol = vt == VT_R8 ? 1e-9 : 1e-4;
    // Single-precision inputs are compared against the solve of their rounded values.
    auto round = [vt](std::vector<double> v) {
      if (vt == VT_R4)
        for (double& e : v) e = static_cast<float>(e);
      return v;
    };
    const auto rx = round(x), ry = round(y), rz = round(z), rs = round(sig);
    std::vector<std::vector<double>> rows, rowsXY;
    for (int i = 0; i < n; ++i) {
      // The columns must stand in the order in which the fits return their coefficients, since the
      // comparison goes by index.
      rows.push_back({1, rx[i], rx[i] * rx[i], rx[i] * rx[i] * rx[i]});
      rowsXY.push_back({1, rx[i], ry[i], rx[i] * rx[i], rx[i] * ry[i], ry[i] * ry[i]});
    }
    std::vector<double> coef;
    std::vector<std::vector<double>> inv;
    NormalSolve(rows, rz, rs, &coef, &inv);
    auto poly = FitPoly(3, rx, rz, rs, vt);
    ASSERT_EQ(poly.hr, S_OK);
    ExpectRelNear(poly.coeffs, coef, tol, "polynomial");
    // The covariance is the plain inverse of the weighted normal matrix, not scaled by chi-square.
    for (size_t p = 0; p < coef.size(); ++p) ExpectRelNear(poly.cov[p], inv[p], tol, "covariance");

    NormalSolve(rowsXY, rz, rs, &coef, &inv);
    auto xy = FitXY(2, rx, ry, rz, rs, vt);
    ASSERT_EQ(xy.hr, S_OK);
    ExpectRelNear(xy.coeffs, coef, tol, "xy polynomial");
    for (size_t p = 0; p < coef.size(); ++p) ExpectRelNear(xy.cov[p], inv[p], tol, "xy covariance");
  }
}

TEST(FittingTools, PolynomialRefusals) {
  const std::vector<double> five{1, 2, 3, 4, 5}, ones(5, 1.0);
  // Too few points give E_FAIL: order 2 needs three coefficients and has two points. A negative
  // order is an invalid argument instead.
  EXPECT_EQ(FitPoly(2, {1, 2}, {1, 2}, {1, 1}).hr, E_FAIL);
  EXPECT_EQ(FitPoly(-1, five, five, ones).hr, E_INVALIDARG);
  // Order 2 in x and y has six terms, one more than the five points.
  EXPECT_EQ(FitXY(2, five, five, five, ones).hr, E_FAIL);
  // The term count (n + 1)(n + 2) / 2 is far beyond 32 bits here. It must still come out as too
  // many terms and not wrap to a small number.
  EXPECT_EQ(FitXY(0x7fffffff, five, five, five, ones).hr, E_FAIL);
  // A deviation is divided by, so zero, NaN and infinity are refused even when just one point has
  // it.
  EXPECT_EQ(FitPoly(1, five, five, {1, 1, 0, 1, 1}).hr, E_INVALIDARG);
  EXPECT_EQ(FitPoly(1, five, five, {1, 1, NAN, 1, 1}).hr, E_INVALIDARG);
  EXPECT_EQ(FitPoly(1, five, five, {1, 1, INFINITY, 1, 1}).hr, E_INVALIDARG);

  auto tools = NewTools();
  double chi = 0;
  Variant r8 = Vec(five), r4 = Vec(five, VT_R4), w8 = Vec(ones), c, cov;
  Variant i4;
  i4.vt = VT_ARRAY | VT_I4;
  i4.parray = SafeArrayCreateVector(VT_I4, 0, 5);
  EXPECT_EQ(tools->FitPolynomial(1, &r8, &r4, &w8, &c, &cov, &chi), E_INVALIDARG);
  EXPECT_EQ(tools->FitPolynomial(1, &i4, &i4, &i4, &c, &cov, &chi), E_INVALIDARG);
  // The weights must share the element type of the points as well.
  EXPECT_EQ(tools->FitPolynomial(1, &r8, &r8, &r4, &c, &cov, &chi), E_INVALIDARG);
  Variant shifted = Vec(five);
  // Edits the descriptor directly, so that the length stays 5 and nothing but the index range
  // differs.
  shifted.parray->rgsabound[0].lLbound = 1;  // bounds 1..5 against 0..4
  EXPECT_EQ(tools->FitPolynomial(1, &r8, &shifted, &w8, &c, &cov, &chi), E_INVALIDARG);
  Variant noArray = nqspltest::Scalar(1);
  noArray.vt = VT_R8;
  EXPECT_EQ(tools->FitPolynomial(1, &noArray, &noArray, &noArray, &c, &cov, &chi), E_INVALIDARG);
  Variant lie = nqspltest::Misstated(5);
  EXPECT_EQ(tools->FitPolynomial(1, &lie, &lie, &w8, &c, &cov, &chi), E_INVALIDARG);
  EXPECT_EQ(tools->FitPolynomial(1, &r8, &r8, &w8, &c, &cov, nullptr), E_POINTER);
  EXPECT_EQ(tools->FitXYPolynomial(1, &r8, &r8, nullptr, &w8, &c, &cov, &chi), E_POINTER);
  // A failed access after the out-arrays were made leaves them in place.
  EXPECT_EQ(tools->FitPolynomial(1, &lie, &lie, &w8, &c, &cov, &chi), E_INVALIDARG);
  EXPECT_EQ(c.vt, VT_ARRAY | VT_R8);
  // NaN points end as a failure or a result, never a hang.
  auto nan = FitPoly(1, {1, NAN, 3, 4}, {1, 2, 3, 4}, {1, 1, 1, 1});
  // Which of the two codes comes back is left open. What counts is that the fit returns.
  EXPECT_TRUE(nan.hr == E_FAIL || nan.hr == S_OK);
}

namespace {

// Builds a two-dimensional array from values listed row by row, with a chosen lower bound for each
// dimension. Types other than VT_I4 and VT_BSTR are written as doubles, so vt must then be VT_R8.
Variant MatrixOf(VARTYPE vt, LONG rows, LONG cols, const std::vector<double>& rowMajor, LONG lb1 = 0, LONG lb2 = 0) {
  Variant v;
  SAFEARRAYBOUND b[2] = {{static_cast<ULONG>(rows), lb1}, {static_cast<ULONG>(cols), lb2}};
  v.parray = SafeArrayCreate(vt, 2, b);
  v.vt = VT_ARRAY | vt;
  for (LONG i = 0; i < rows; ++i)
    for (LONG j = 0; j < cols; ++j) {
      LONG idx[2] = {lb1 + i, lb2 + j};
      // The list counts from 0 whatever the lower bounds are. With two columns, row 2 and column 1
      // is entry 2 * 2 + 1 = 5.
      const double value = rowMajor[static_cast<size_t>(i * cols + j)];
      if (vt == VT_I4) {
        LONG l = static_cast<LONG>(value);
        SafeArrayPutElement(v.parray, idx, &l);
      } else if (vt == VT_BSTR) {
        // The numeric values are ignored for strings: each element becomes "2".
        BSTR s = SysAllocString(u"2");
        // For strings the BSTR itself is passed, not its address. The array stores a copy, so the
        // original is freed right after.
        SafeArrayPutElement(v.parray, idx, s);
        SysFreeString(s);
      } else {
        double d = value;
        SafeArrayPutElement(v.parray, idx, &d);
      }
    }
  return v;
}

}  // namespace

TEST(FittingTools, MatrixFitShapesResultsAndRefusals) {
  auto tools = NewTools();
  // Observations = 2 * column 1 + 3 * column 2, the matrix in integers with lower bounds 1.
  Variant m = MatrixOf(VT_I4, 3, 2, {1, 0, 0, 1, 1, 1}, 1, 1), obs = Vec({2, 3, 5}), res, cov;
  // The rows (1, 0), (0, 1) and (1, 1) give 2, 3 and 2 + 3 = 5, so the fit is exact. The lower
  // bounds of 1 must not shift the rows against the observations, which start at 0.
  ASSERT_EQ(tools->MatrixFit(&m, &obs, &res, &cov), S_OK);
  ExpectRelNear(Values(res), {2, 3}, 1e-12, "results");
  auto c = Square(cov);
  ASSERT_EQ(c.size(), 2u);
  // (A^T A)^-1 of ((2, 1), (1, 2)) is ((2, -1), (-1, 2)) / 3.
  EXPECT_NEAR(c[0][0], 2.0 / 3, 1e-12);
  // The two off-diagonal elements are checked separately, so a covariance filled in on one side of
  // the diagonal would not pass.
  EXPECT_NEAR(c[0][1], -1.0 / 3, 1e-12);
  EXPECT_NEAR(c[1][0], -1.0 / 3, 1e-12);

  // Both columns are the same, so only the sum of the coefficients is fixed, at 2. As in the
  // polynomial case, the shortest solution shares it equally.
  Variant equal = MatrixOf(VT_R8, 3, 2, {1, 1, 2, 2, 3, 3}), obs2 = Vec({2, 4, 6});
  ASSERT_EQ(tools->MatrixFit(&equal, &obs2, &res, &cov), S_OK);
  auto r = Values(res);
  EXPECT_NEAR(r[0], 1, 1e-12);
  EXPECT_NEAR(r[1], 1, 1e-12);

  // Each row reads 2 * c = 4, so c is 2, provided the text was converted to a number.
  Variant strings = MatrixOf(VT_BSTR, 3, 1, {0, 0, 0}), obs3 = Vec({4, 4, 4});
  ASSERT_EQ(tools->MatrixFit(&strings, &obs3, &res, &cov), S_OK);  // converted like any scalar
  EXPECT_NEAR(Values(res)[0], 2, 1e-12);

  // One input for each shape refusal: fewer rows than columns, a one-dimensional matrix, and two
  // observations for three rows.
  Variant wide = MatrixOf(VT_R8, 2, 3, {1, 2, 3, 4, 5, 6}), flat = Vec({1, 2, 3}), shortObs = Vec({1, 2});
  Variant variants = MatrixOf(VT_R8, 3, 2, {1, 0, 0, 1, 1, 1});
  variants.vt = VT_ARRAY | VT_VARIANT;
  // The array is destroyed by hand because its pointer is overwritten below, which would leak it.
  // The tag was already changed, so it matches the VARIANT array that takes its place.
  SafeArrayDestroy(variants.parray);
  SAFEARRAYBOUND b[2] = {{3, 0}, {2, 0}};
  variants.parray = SafeArrayCreate(VT_VARIANT, 2, b);
  // Holds a known value so the test can see that a shape refusal leaves the caller's result as it
  // was.
  Variant untouched = Vec({9});
  EXPECT_EQ(tools->MatrixFit(&wide, &shortObs, &untouched, &cov), E_INVALIDARG);
  EXPECT_EQ(tools->MatrixFit(&flat, &flat, &untouched, &cov), E_INVALIDARG);
  EXPECT_EQ(tools->MatrixFit(&m, &shortObs, &untouched, &cov), E_INVALIDARG);
  EXPECT_EQ(Values(untouched), std::vector<double>{9});
  // An array of VARIANT elements is refused, although strings are converted.
  EXPECT_EQ(tools->MatrixFit(&variants, &obs, &res, &cov), E_INVALIDARG);
  EXPECT_EQ(tools->MatrixFit(&m, &obs, nullptr, &cov), E_POINTER);
}
