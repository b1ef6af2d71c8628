/*
 * Checks least-squares polynomial fits by singular value decomposition, together with the
 * covariance, the polynomial basis and the decomposition itself. Fit holds the 1-based arrays for
 * one problem; a test builds it, may change the uncertainties, calls Run, and then reads the
 * coefficients and chi-square, or passes v and w on to the covariance. The last test covers the
 * pivot choice of the LU decomposition.
 */
#include "platform/spl/LuDecomposition.h"
#include "platform/spl/SvdFit.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>

namespace {

// Storage for fitting ma coefficients to n points in precision T. Both input vectors need the same
// length, since n comes from xs and also indexes ys.
template <class T>
struct Fit {
  explicit Fit(const std::vector<double>& xs, const std::vector<double>& ys, long ma)
      : n(static_cast<long>(xs.size())),
        ma(ma),
        x(1, n),
        y(1, n),
        sig(1, n),
        a(1, ma),
        w(1, ma),
        u(1, n, 1, ma),
        v(1, ma, 1, ma) {
    for (long i = 1; i <= n; ++i) {
      x[i] = static_cast<T>(xs[i - 1]);
      y[i] = static_cast<T>(ys[i - 1]);
      // Equal uncertainties give an unweighted fit; a test that wants weights changes sig before
      // Run.
      sig[i] = T(1);
    }
  }
  spl::SvdStatus Run(double tol, long* zeroed = nullptr) {
    return spl::SvdFitPolynomial(x.data(), y.data(), sig.data(), n, a, ma, u, v, w, chi, tol, zeroed);
  }
  // n must stay declared before the arrays: members are initialized in declaration order, and x,
  // y, sig and u take their size from it.
  long n, ma;
  spl::IndexVector<T> x, y, sig, a, w;
  spl::IndexMatrix<T> u, v;
  T chi = -1;
};

}  // namespace

TEST(SvdFit, PolynomialFitsExactAndMinimumNormSolutionsInBothPrecisions) {
  // The points lie on y = 1 + 2x; a[1] is the constant and a[2] the slope.
  Fit<double> line({0, 1, 2}, {1, 3, 5}, 2);
  ASSERT_EQ(line.Run(1e-13), spl::SvdStatus::Ok);
  EXPECT_NEAR(line.a[1], 1.0, 1e-13);
  EXPECT_NEAR(line.a[2], 2.0, 1e-13);
  EXPECT_NEAR(line.chi, 0.0, 1e-24);

  // Both points at x = 1: one singular value is zeroed, the minimum-norm answer splits the mean.
  long zeroed = 0;
  Fit<double> same({1, 1}, {2, 4}, 2);
  ASSERT_EQ(same.Run(1e-13, &zeroed), spl::SvdStatus::Ok);
  EXPECT_EQ(zeroed, 1);
  // Both rows only fix a[1] + a[2], whose best value is the mean 3. The smallest such pair is 1.5
  // and 1.5, and the residuals -1 and 1 give chi-square 2.
  EXPECT_NEAR(same.a[1], 1.5, 1e-12);
  EXPECT_NEAR(same.a[2], 1.5, 1e-12);
  EXPECT_NEAR(same.chi, 2.0, 1e-12);

  Fit<float> single({1, 1}, {2, 4}, 2);
  // Single precision rounds at about 1e-7, so the cutoff has to be far coarser than the 1e-13 used
  // for double.
  ASSERT_EQ(single.Run(static_cast<double>(1e-5f)), spl::SvdStatus::Ok);
  EXPECT_NEAR(single.a[1], 1.5f, 1e-5f);
  EXPECT_NEAR(single.a[2], 1.5f, 1e-5f);
  EXPECT_NEAR(single.chi, 2.0f, 1e-5f);
}

// A point's uncertainty weighs it: a line through (0, 0), (1, 1), (2, 3) with the last point known twice as well
// (weights 1, 1, 4) has, by the weighted normal equations, intercept -4/21 and slope 11/7 (unweighted: -1/6 and
// 3/2), chi-square 4/21, and the covariance of the inverted normal matrix, (17, -9; -9, 6) / 21.
TEST(SvdFit, EachPointCountsByItsUncertainty) {
  Fit<double> line({0, 1, 2}, {0, 1, 3}, 2);
  // The weight is 1 / sig^2 = 4.
  line.sig[3] = 0.5;
  ASSERT_EQ(line.Run(1e-13), spl::SvdStatus::Ok);
  EXPECT_NEAR(line.a[1], -4.0 / 21.0, 1e-12);
  EXPECT_NEAR(line.a[2], 11.0 / 7.0, 1e-12);
  EXPECT_NEAR(line.chi, 4.0 / 21.0, 1e-12);
  spl::IndexMatrix<double> cov(1, 2, 1, 2);
  // The weighted sums are 6 for 1, 9 for x and 17 for x^2, so the normal matrix (6, 9; 9, 17) has
  // determinant 102 - 81 = 21.
  ASSERT_EQ(spl::SvdCovariance(line.v, 2, line.w, cov), spl::SvdStatus::Ok);
  EXPECT_NEAR(cov(1, 1), 17.0 / 21.0, 1e-12);
  EXPECT_NEAR(cov(1, 2), -9.0 / 21.0, 1e-12);
  EXPECT_NEAR(cov(2, 2), 6.0 / 21.0, 1e-12);
}

TEST(SvdFit, CovarianceAndBasis) {
  spl::IndexMatrix<double> v(1, 1, 1, 1), cov(1, 1, 1, 1);
  spl::IndexVector<double> w(1, 1);
  v(1, 1) = 1;
  w[1] = 2;
  ASSERT_EQ(spl::SvdCovariance(v, 1, w, cov), spl::SvdStatus::Ok);
  // With a single term the covariance is v^2 / w^2 = 1/4.
  EXPECT_DOUBLE_EQ(cov(1, 1), 0.25);
  // A zeroed singular value must contribute nothing instead of dividing by zero.
  w[1] = 0;
  ASSERT_EQ(spl::SvdCovariance(v, 1, w, cov), spl::SvdStatus::Ok);
  EXPECT_EQ(cov(1, 1), 0.0);

  double p[5] = {-1, -1, -1, -1, -1};
  // The terms start at p + 1, so the -1 left in p[0] shows that nothing is written ahead of them.
  spl::FillPolynomialBasis(2.0, p + 1, 4);
  EXPECT_EQ((std::vector<double>(p, p + 5)), (std::vector<double>{-1, 1, 2, 4, 8}));
  spl::FillPolynomialBasis(2.0, p, 0);  // the constant is written even for no terms
  EXPECT_EQ(p[0], 1.0);
}

TEST(SvdFit, RandomDecompositionsReproduceToRelativePrecision) {
  std::mt19937 rng(7);
  std::uniform_real_distribution<double> dist(-1, 1);
  for (long n = 1; n <= 20; n += 3) {
    // Adds 0 to 14 rows, so there are never fewer rows than columns.
    const long m = n + static_cast<long>(rng() % 15);
    spl::IndexMatrix<double> a(1, m, 1, n), u(1, m, 1, n), v(1, n, 1, n);
    spl::IndexVector<double> w(1, n);
    double norm = 0;
    for (long i = 1; i <= m; ++i)
      for (long j = 1; j <= n; ++j) {
        // The decomposition replaces its input with the left factor, so a keeps the values to
        // compare with.
        u(i, j) = a(i, j) = dist(rng);
        norm = std::max(norm, std::fabs(a(i, j)));
      }
    ASSERT_EQ(spl::SvdDecompose(u, m, n, w, v), spl::SvdStatus::Ok);
    for (long i = 1; i <= m; ++i)
      for (long j = 1; j <= n; ++j) {
        double s = 0;
        // Rebuilds the matrix as u * diag(w) * v^T; v itself is returned, not its transpose, hence
        // v(j, k).
        for (long k = 1; k <= n; ++k) s += u(i, k) * w[k] * v(j, k);
        EXPECT_LE(std::fabs(s - a(i, j)), 1e-12 * norm) << m << "x" << n;
      }
    for (long p = 1; p <= n; ++p)
      for (long q = 1; q <= n; ++q) {
        double s = 0;
        // The columns of v must be orthonormal.
        for (long k = 1; k <= n; ++k) s += v(k, p) * v(k, q);
        EXPECT_NEAR(s, p == q ? 1.0 : 0.0, 1e-12);
      }
  }
}

TEST(SvdFit, LuPivotsOfIdentitySwapAndTie) {
  spl::IndexVector<long> pivot(1, 3);
  double parity = 0;
  spl::IndexMatrix<double> id(1, 3, 1, 3);
  for (long i = 1; i <= 3; ++i) id(i, i) = 1;
  ASSERT_TRUE(spl::luDecompose(id, 3, pivot, parity));
  EXPECT_EQ((std::vector<long>{pivot[1], pivot[2], pivot[3]}), (std::vector<long>{1, 2, 3}));
  EXPECT_EQ(parity, 1);

  spl::IndexMatrix<double> swap(1, 2, 1, 2);
  swap(1, 2) = swap(2, 1) = 1;
  spl::IndexVector<long> p2(1, 2);
  ASSERT_TRUE(spl::luDecompose(swap, 2, p2, parity));
  // Row 2 is picked for the first column because row 1 has a zero there; that single exchange
  // turns the parity to -1.
  EXPECT_EQ(p2[1], 2);
  EXPECT_EQ(parity, -1);
  spl::IndexVector<double> b(1, 2);
  b[1] = 3, b[2] = 4;
  spl::luBackSubstitute(swap, 2, p2, b);
  // The matrix swaps the two unknowns, so the right-hand side (3, 4) has the solution (4, 3).
  EXPECT_EQ(b[1], 4);
  EXPECT_EQ(b[2], 3);

  // Both rows score 0.5 in column 1: the later one wins the tie.
  spl::IndexMatrix<double> tie(1, 2, 1, 2);
  // Candidates are scaled by the largest entry of their row: 1/2 and 2/4. Comparing the raw
  // entries 1 and 2 would give no tie.
  tie(1, 1) = 1, tie(1, 2) = 2, tie(2, 1) = 2, tie(2, 2) = 4;
  ASSERT_TRUE(spl::luDecompose(tie, 2, p2, parity));
  EXPECT_EQ(p2[1], 2);
  EXPECT_EQ(parity, -1);
}
