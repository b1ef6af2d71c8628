/*
 * Checks the least-squares fits on small problems whose answers can be worked out by hand. A test
 * fills vectors with abscissas, values and sigmas, hands them over with a Workspace for the
 * decomposition, and reads the coefficients from its member a. The strict and ordinary fits are
 * set against each other on data that does not determine a unique answer. Vectors and matrices are
 * indexed from 1 throughout.
 */
#include "calibration_mgmt/SvdLeastSquares.h"
#include "platform/com/HResult.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>

using namespace nqcal;

namespace {

// The bounds are inclusive, so n values occupy indexes 1 to n.
SvdVector Vec(std::initializer_list<double> values) {
  SvdVector v(1, static_cast<int>(values.size()));
  int i = 1;
  for (double x : values) v[i++] = x;
  return v;
}

struct Workspace {
  // For n points and ma coefficients, u is n by ma, v is ma by ma, and w and a have ma entries.
  // The sizes must agree with the n and ma passed to the fit.
  Workspace(int n, int ma) : u(1, n, 1, ma), v(1, ma, 1, ma), w(1, ma), a(1, ma) {}
  SvdMatrix u, v;
  SvdVector w, a;
};

}  // namespace

TEST(SvdFit, ExactDataIsReproduced) {
  // y = 2 - 3x + 0.5x^2 through exactly three points, and through many noisy-free points.
  for (int n : {3, 8}) {
    SvdVector x(1, n), y(1, n), sig(1, n);
    for (int i = 1; i <= n; ++i) {
      x[i] = i * 0.7;
      y[i] = 2 - 3 * x[i] + 0.5 * x[i] * x[i];
      sig[i] = 1.0;
    }
    Workspace ws(n, 3);
    ASSERT_EQ(SvdFitPolyStrict(x, y, sig, n, &ws.a, 3, &ws.u, &ws.v, &ws.w, 2e-6), S_OK);
    EXPECT_NEAR(ws.a[1], 2.0, 1e-10);
    EXPECT_NEAR(ws.a[2], -3.0, 1e-10);
    EXPECT_NEAR(ws.a[3], 0.5, 1e-10);
  }
}

TEST(SvdFit, ScaledBasisMultipliesAllButTheConstant) {
  SvdVector afunc(1, 3);
  // The abscissa is 2 and the scale 0.5, so the terms are 1, 0.5 * 2 = 1 and 0.5 * 4 = 2.
  ScaledPowerBasis(2.0, 0.5, afunc, 3);
  EXPECT_EQ(afunc[1], 1.0);
  EXPECT_EQ(afunc[2], 1.0);
  EXPECT_EQ(afunc[3], 2.0);
  // y = 1 + a2 z x + a3 z x^2 recovered.
  const int n = 5;
  SvdVector x(1, n), z(1, n), y(1, n), sig(1, n);
  for (int i = 1; i <= n; ++i) {
    x[i] = i;
    // The scale changes from 0.99 to 0.95 over the points, so each point has to be fitted with its
    // own z.
    z[i] = 1.0 - 0.01 * i;
    y[i] = 1 + 4 * z[i] * x[i] - 0.2 * z[i] * x[i] * x[i];
    sig[i] = 1;
  }
  Workspace ws(n, 3);
  ASSERT_EQ(SvdFitScaledStrict(x, z, y, sig, n, &ws.a, 3, &ws.u, &ws.v, &ws.w, 2e-6), S_OK);
  EXPECT_NEAR(ws.a[1], 1.0, 1e-10);
  EXPECT_NEAR(ws.a[2], 4.0, 1e-10);
  EXPECT_NEAR(ws.a[3], -0.2, 1e-10);
}

TEST(SvdFit, SameAbscissaFailsStrictAndGivesMinimumNormOtherwise) {
  // Both points give the same equation, so two coefficients cannot be determined uniquely.
  SvdVector x = Vec({2, 2}), y = Vec({5, 5}), sig = Vec({1, 1});
  Workspace strict(2, 2);
  strict.a[1] = strict.a[2] = 99;
  EXPECT_EQ(SvdFitPolyStrict(x, y, sig, 2, &strict.a, 2, &strict.u, &strict.v, &strict.w, 2e-6), E_FAIL);
  EXPECT_EQ(strict.a[1], 99);  // not written on failure
  Workspace loose(2, 2);
  ASSERT_EQ(SvdFitPoly(x, y, sig, 2, &loose.a, 2, &loose.u, &loose.v, &loose.w, 1e-5), S_OK);
  // Minimum-norm solution of a1 + 2 a2 = 5: (1, 2).
  EXPECT_NEAR(loose.a[1], 1.0, 1e-12);
  EXPECT_NEAR(loose.a[2], 2.0, 1e-12);
}

TEST(SvdFit, ZeroWeightPointIsIgnoredAndZeroDesignGivesZero) {
  const double inf = std::numeric_limits<double>::infinity();
  // An infinite sigma gives a weight of zero. The first two points lie on y = 1 + 2x, which would
  // be 7 at x = 3, so the 1000 would distort the fit if it counted.
  SvdVector x = Vec({1, 2, 3}), y = Vec({3, 5, 1000}), sig = Vec({1, 1, inf});
  Workspace ws(3, 2);
  ASSERT_EQ(SvdFitPoly(x, y, sig, 3, &ws.a, 2, &ws.u, &ws.v, &ws.w, 1e-5), S_OK);
  EXPECT_NEAR(ws.a[1], 1.0, 1e-12);
  EXPECT_NEAR(ws.a[2], 2.0, 1e-12);

  SvdVector zx = Vec({0, 0}), zy = Vec({1, 2}), zsig = Vec({inf, inf});
  Workspace zero(2, 2);
  // With every weight zero even the strict fit succeeds and returns zeros, unlike the repeated
  // abscissa, which it refuses.
  ASSERT_EQ(SvdFitPolyStrict(zx, zy, zsig, 2, &zero.a, 2, &zero.u, &zero.v, &zero.w, 2e-6), S_OK);
  EXPECT_EQ(zero.a[1], 0.0);
  EXPECT_EQ(zero.a[2], 0.0);
}

TEST(SvdFit, MissingWorkspaceIsAPointerError) {
  SvdVector x = Vec({1, 2}), y = Vec({1, 2}), sig = Vec({1, 1});
  Workspace ws(2, 2);
  // The data is good in both calls, so the null coefficient vector and then the null matrix are
  // what is refused.
  EXPECT_EQ(SvdFitPoly(x, y, sig, 2, nullptr, 2, &ws.u, &ws.v, &ws.w, 1e-5), E_POINTER);
  EXPECT_EQ(SvdFitPolyStrict(x, y, sig, 2, &ws.a, 2, nullptr, &ws.v, &ws.w, 1e-5), E_POINTER);
}

TEST(SvdHelpers, AllocatedMatrixAddressesItsRanges) {
  std::unique_ptr<SvdMatrix> m;
  // Rows run from 1 to 3 and columns from 1 to 2, so (3, 2) is the last corner and shows that both
  // upper bounds are included.
  EXPECT_EQ(AllocMatrix(1, 3, 1, 2, m), S_OK);
  (*m)(3, 2) = 1.5;
  EXPECT_EQ((*m)(3, 2), 1.5);
  FreeMatrix(m);
  EXPECT_EQ(m, nullptr);
}
