#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "toolkit/spectrum/CParabolaData.h"
#include "toolkit/spectrum/LinearSystem.h"

namespace {

TEST(LinearSystem, PolynomialFitsRecoverTheirCoefficients) {
  // A cubic sampled exactly, through the normal equations and the pivoting solver.
  const double want[4] = {2.5, -1.25, 0.5, 0.125};
  std::vector<double> x, y;
  for (int i = 0; i < 12; ++i) {
    const double t = -3 + 0.5 * i;
    x.push_back(t);
    y.push_back(want[0] + t * (want[1] + t * (want[2] + t * want[3])));
  }
  double matrix[16], rhs[4], scale[4];
  int32_t perm[4];
  FitPolynomial(static_cast<int32_t>(x.size()), x.data(), y.data(), 3, matrix, rhs);
  ASSERT_TRUE(SolveLinearSystem(4, matrix, rhs, perm, scale));
  for (int i = 0; i < 4; ++i) EXPECT_NEAR(rhs[i], want[i], 1e-10) << i;

  // The parabola helper: a peak top at x = 0.3.
  CParabolaData data;
  data.Reserve(5);
  EXPECT_GE(data.Capacity(), 5);
  for (int i = 0; i < 5; ++i) {
    data.X()[i] = 0.1 * i;
    data.Y()[i] = 10 - 4 * (data.X()[i] - 0.3) * (data.X()[i] - 0.3);
  }
  double coef[3];
  ASSERT_TRUE(data.Fit(5, coef));
  EXPECT_NEAR(-coef[1] / (2 * coef[2]), 0.3, 1e-12);
}

TEST(LinearSystem, PivotingAndSingularRows) {
  // A zero leading element needs a row interchange; the parity of interchanges is reported.
  double a[9] = {0, 2, 1, 1, 1, 1, 2, 1, 0};
  double b[3] = {5, 4, 4};  // x = (1, 2, 1)
  double scale[3], sign = 0;
  int32_t perm[3];
  ASSERT_TRUE(LUDecomposition(a, 3, perm, scale, sign));
  EXPECT_TRUE(sign == 1 || sign == -1);
  LUBackSubstitution(a, 3, perm, b);
  EXPECT_NEAR(b[0], 1, 1e-12);
  EXPECT_NEAR(b[1], 2, 1e-12);
  EXPECT_NEAR(b[2], 1, 1e-12);
  // A row of zeros is reported and solves to nothing usable.
  double s[9] = {1, 2, 3, 0, 0, 0, 4, 5, 6};
  double r[3] = {1, 2, 3};
  testing::internal::CaptureStdout();
  EXPECT_FALSE(SolveLinearSystem(3, s, r, perm, scale));
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "Singular matrix in routine LUDecomposition\n");
}

}  // namespace
