/*
 * Tests the 2D transform object: loading nine coefficients, mapping points forward and back, and
 * fitting the coefficients to point pairs. The object holds a forward matrix and its inverse; the
 * tests read the first through Coeffs and observe the second through Reverse. Much of the checking
 * concerns what a refused call leaves behind: a bad argument keeps the loaded transform, while a
 * singular matrix resets both matrices to the identity. The last test fits and resets on one
 * thread while another maps points, and accepts only results of a complete transform.
 */
#include "NQSpl/CNQ2DTransform.h"
#include "NQSpl/tests/SplTestArrays.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <thread>

using korvane::com::ComPtr;
using korvane::com::Variant;
using nqspltest::Values;
using nqspltest::Vec;

namespace {

ComPtr<INQ2DTransform> NewTransform() {
  ComPtr<INQ2DTransform> t;
  EXPECT_EQ(CNQ2DTransform::CreateInstance(&t), S_OK);
  return t;
}

std::vector<double> Coeffs(INQ2DTransform* t) {
  Variant v;
  EXPECT_EQ(t->GetTransformCoeffs(&v), S_OK);
  return Values(v);
}

HRESULT Set(INQ2DTransform* t, const std::vector<double>& c) {
  Variant v = Vec(c);
  return t->SetTransformCoeffs(&v);
}

std::pair<double, double> Forward(INQ2DTransform* t, double x, double y) {
  // NaN compares unequal to everything, so an output that the call leaves unwritten fails the
  // caller's comparison.
  double a = NAN, b = NAN;
  EXPECT_EQ(t->ForwardTransform(x, y, &a, &b), S_OK);
  return {a, b};
}
std::pair<double, double> Reverse(INQ2DTransform* t, double x, double y) {
  double a = NAN, b = NAN;
  EXPECT_EQ(t->ReverseTransform(x, y, &a, &b), S_OK);
  return {a, b};
}

const std::vector<double> kIdentity{1, 0, 0, 0, 1, 0, 0, 0, 1};

// Parallel lists: (px[i], py[i]) is to be mapped to (qx[i], qy[i]). One row below gives them
// different lengths to provoke a refusal.
struct Points {
  std::vector<double> px, py, qx, qy;
};

// Fits t to the points through arrays that start at index lower. *errors is replaced only when the
// call returns an array, so a value set beforehand tells an empty result from an array of zeros.
HRESULT Fit(INQ2DTransform* t, const Points& p, std::vector<double>* errors, double* rms, LONG lower = 0) {
  auto vec = [lower](const std::vector<double>& v) {
    Variant out = Vec(v);
    // Shifts the index range only; the elements stay where they are, so the fit must come out the
    // same.
    out.parray->rgsabound[0].lLbound = lower;
    return out;
  };
  Variant a = vec(p.px), b = vec(p.py), c = vec(p.qx), d = vec(p.qy), e;
  const HRESULT hr = t->FitTransform(&a, &b, &c, &d, &e, rms);
  if (e.vt != VT_EMPTY) *errors = Values(e);
  return hr;
}

}  // namespace

TEST(Transform, LoadsMapsBothWaysAndReturnsItsCoefficients) {
  auto t = NewTransform();
  EXPECT_EQ(Coeffs(t.Get()), kIdentity);
  EXPECT_EQ(Forward(t.Get(), 3, -4), std::make_pair(3.0, -4.0));
  EXPECT_EQ(Reverse(t.Get(), 3, -4), std::make_pair(3.0, -4.0));

  // The first two rows give the two outputs: (1, 1) goes to 2 * 1 + 0 * 1 + 5 = 7 and 0 * 1 + 2 *
  // 1 - 4 = -2.
  ASSERT_EQ(Set(t.Get(), {2, 0, 5, 0, 2, -4, 0, 0, 1}), S_OK);
  EXPECT_EQ(Forward(t.Get(), 1, 1), std::make_pair(7.0, -2.0));
  auto back = Reverse(t.Get(), 7, -2);
  EXPECT_NEAR(back.first, 1, 1e-15);
  EXPECT_NEAR(back.second, 1, 1e-15);
  EXPECT_EQ(Coeffs(t.Get()), (std::vector<double>{2, 0, 5, 0, 2, -4, 0, 0, 1}));

  // Row 3 takes part in the inverse only: forward x + 5, reverse x - 2.5.
  ASSERT_EQ(Set(t.Get(), {1, 0, 5, 0, 1, 0, 0, 0, 2}), S_OK);
  EXPECT_EQ(Forward(t.Get(), 1, 0).first, 6);
  // The 2 in row 3 makes the first row of the inverse (1, 0, -2.5), hence 1 - 2.5 = -1.5.
  EXPECT_NEAR(Reverse(t.Get(), 1, 0).first, -1.5, 1e-15);

  EXPECT_EQ(t->Reset(), S_OK);
  EXPECT_EQ(Coeffs(t.Get()), kIdentity);
}

TEST(Transform, RefusedCoefficientsLeaveOrResetTheTransform) {
  auto t = NewTransform();
  const std::vector<double> loaded{2, 0, 5, 0, 2, -4, 0, 0, 1};
  ASSERT_EQ(Set(t.Get(), loaded), S_OK);
  // The VT_R4 array and the misstated one both have the nine elements a transform needs, so their
  // refusal rests on the element type.
  Variant r4 = Vec(std::vector<double>(9, 1.0), VT_R4), matrix = nqspltest::Matrix2(), lie = nqspltest::Misstated(9),
          scalar = nqspltest::Scalar(1);
  for (VARIANT* bad : {static_cast<VARIANT*>(&r4), static_cast<VARIANT*>(&matrix), static_cast<VARIANT*>(&lie),
                       static_cast<VARIANT*>(&scalar)})
    EXPECT_EQ(t->SetTransformCoeffs(bad), E_INVALIDARG);
  EXPECT_EQ(Set(t.Get(), std::vector<double>(8, 1.0)), E_INVALIDARG);
  EXPECT_EQ(Set(t.Get(), std::vector<double>(10, 1.0)), E_INVALIDARG);
  EXPECT_EQ(t->SetTransformCoeffs(nullptr), E_POINTER);
  EXPECT_EQ(Coeffs(t.Get()), loaded);

  // A zero row, and (mended) a singular matrix with non-zero rows: refused, both matrices the identity.
  for (const std::vector<double>& singular :
       {std::vector<double>(9, 0.0), std::vector<double>{1, 2, 0, 2, 4, 0, 0, 0, 1},
        std::vector<double>{1, 1, 1, 1, 1, 1, 0, 0, 1}}) {
    // Loaded again in each round; otherwise the identity seen below could be left over from the
    // previous refusal.
    ASSERT_EQ(Set(t.Get(), loaded), S_OK);
    EXPECT_EQ(Set(t.Get(), singular), E_FAIL);
    EXPECT_EQ(Coeffs(t.Get()), kIdentity);
    // The coefficients show the forward matrix only, so the reset of the inverse needs a mapping
    // of its own.
    EXPECT_EQ(Reverse(t.Get(), 3, 4), std::make_pair(3.0, 4.0));
  }
  double a = 0;
  EXPECT_EQ(t->ForwardTransform(1, 1, &a, nullptr), E_POINTER);
  EXPECT_EQ(t->ReverseTransform(1, 1, nullptr, &a), E_POINTER);
}

TEST(Transform, FitsExactAndNoisyPointsAtAnyLowerBound) {
  const auto map = [](double x, double y) { return std::make_pair(1.5 * x - 0.5 * y + 3, 0.25 * x + 2 * y - 1); };
  Points exact;
  // Four points, not all on one line: three are refused as too few, and collinear ones do not
  // determine the coefficients.
  for (auto [x, y] : {std::pair{0.0, 0.0}, {1.0, 0.0}, {0.0, 1.0}, {2.0, 3.0}}) {
    exact.px.push_back(x), exact.py.push_back(y);
    auto [u, v] = map(x, y);
    exact.qx.push_back(u), exact.qy.push_back(v);
  }
  for (LONG lower : {0, 1}) {
    auto t = NewTransform();
    std::vector<double> errors;
    // An impossible value, so that the check for 0 also proves that rms was written.
    double rms = -1;
    ASSERT_EQ(Fit(t.Get(), exact, &errors, &rms, lower), S_OK);
    EXPECT_NEAR(rms, 0, 1e-12);
    ASSERT_EQ(errors.size(), 4u);
    for (double e : errors) EXPECT_NEAR(e, 0, 1e-12);
    const auto c = Coeffs(t.Get());
    const double expected[9] = {1.5, -0.5, 3, 0.25, 2, -1, 0, 0, 1};
    for (int i = 0; i < 9; ++i) EXPECT_NEAR(c[i], expected[i], 1e-12) << i;
  }

  // Five noisy points: rms^2 = sum of the squared errors / (n - 3).
  Points noisy = exact;
  // The added point is off by (0.3, -0.2) and the second point by 0.1 in x, so no transform fits
  // exactly. With n = 5 the divisor is 5 - 3 = 2.
  noisy.px.push_back(4), noisy.py.push_back(-1);
  noisy.qx.push_back(map(4, -1).first + 0.3), noisy.qy.push_back(map(4, -1).second - 0.2);
  noisy.qx[1] += 0.1;
  auto t = NewTransform();
  std::vector<double> errors;
  double rms = 0;
  ASSERT_EQ(Fit(t.Get(), noisy, &errors, &rms), S_OK);
  double sum = 0;
  for (double e : errors) sum += e * e;
  // Without this, errors and rms that were all 0 would satisfy the next check.
  EXPECT_GT(rms, 0.01);
  EXPECT_NEAR(rms * rms, sum / 2, 1e-12);
}

TEST(Transform, RefusedFitsKeepTheTransform) {
  const std::vector<double> loaded{2, 0, 5, 0, 2, -4, 0, 0, 1};
  const Points four{{1, 2, 3, 4}, {0, 1, 0, 1}, {1, 2, 3, 4}, {5, 6, 7, 9}};
  // With every postX zero the fit itself can be solved, but the first row comes out as zeros. That
  // matrix is singular, and the transform ends as the identity; the other rows leave the loaded
  // one in place.
  struct Case {
    const char* name;
    Points points;
    HRESULT expected;
    bool identityAfter;
  } cases[] = {
      {"three points", {{1, 2, 3}, {0, 1, 0}, {1, 2, 3}, {0, 1, 0}}, E_INVALIDARG, false},
      {"lengths differ", {{1, 2, 3, 4}, {0, 1, 0, 1}, {1, 2, 3}, {0, 1, 0, 1}}, E_INVALIDARG, false},
      {"every preX zero", {{0, 0, 0, 0}, {1, 2, 3, 4}, {1, 2, 3, 4}, {1, 2, 3, 4}}, E_FAIL, false},
      {"collinear points", {{1, 2, 3, 4}, {2, 4, 6, 8}, {1, 2, 3, 4}, {5, 6, 7, 9}}, E_FAIL, false},
      {"NaN point", {{1, 2, NAN, 4}, {0, 1, 0, 1}, {1, 2, 3, 4}, {5, 6, 7, 9}}, E_FAIL, false},
      {"every postX zero", {{1, 2, 3, 4}, {0, 1, 0, 1}, {0, 0, 0, 0}, {5, 6, 7, 9}}, E_FAIL, true},
  };
  for (const auto& c : cases) {
    auto t = NewTransform();
    ASSERT_EQ(Set(t.Get(), loaded), S_OK);
    // Both values are markers. rms must survive every refusal; errors survives E_INVALIDARG but
    // becomes four zeros on E_FAIL.
    std::vector<double> errors{-1};
    double rms = 123;
    EXPECT_EQ(Fit(t.Get(), c.points, &errors, &rms), c.expected) << c.name;
    EXPECT_EQ(rms, 123) << c.name;
    EXPECT_EQ(Coeffs(t.Get()), c.identityAfter ? kIdentity : loaded) << c.name;
    if (c.expected == E_FAIL)
      EXPECT_EQ(errors, std::vector<double>(4, 0.0)) << c.name;
    else
      EXPECT_EQ(errors, std::vector<double>{-1}) << c.name;  // left empty
  }

  auto t = NewTransform();
  // Only b differs in type, and e starts filled to show that the refusal clears it.
  Variant a = Vec(four.px), b = Vec(four.py, VT_R4), c = Vec(four.qx), d = Vec(four.qy), e = Vec({1.0});
  double rms = 0;
  EXPECT_EQ(t->FitTransform(&a, &b, &c, &d, &e, &rms), E_INVALIDARG);
  EXPECT_EQ(e.vt, VT_EMPTY);
  // Passes a twice to keep the VT_R4 array out, which leaves the null rms as the only bad
  // argument.
  EXPECT_EQ(t->FitTransform(&a, &a, &c, &d, &e, nullptr), E_POINTER);
}

TEST(Transform, ConcurrentFitsAndMappingsSeeWholeTransforms) {
  auto t = NewTransform();
  Points p{{0, 1, 0, 1}, {0, 0, 1, 1}, {0, 2, 0, 2}, {0, 0, 2, 2}};  // scale by 2
  // The reset in each round keeps both states recurring: (1, 1) maps to (1, 1) under the identity
  // and to (2, 2) after a fit. A mixture of the two, such as (2, 1), fails the check below.
  std::thread fitter([&] {
    for (int i = 0; i < 200; ++i) {
      std::vector<double> errors;
      double rms = 0;
      EXPECT_EQ(Fit(t.Get(), p, &errors, &rms), S_OK);
      t->Reset();
    }
  });
  for (int i = 0; i < 2000; ++i) {
    auto [x, y] = Forward(t.Get(), 1, 1);
    EXPECT_TRUE((std::fabs(x - 1) < 1e-9 && std::fabs(y - 1) < 1e-9) ||
                (std::fabs(x - 2) < 1e-9 && std::fabs(y - 2) < 1e-9))
        << x << "," << y;
  }
  // The thread uses t and p by reference, and destroying a std::thread that has not been joined
  // ends the program.
  fitter.join();
}
