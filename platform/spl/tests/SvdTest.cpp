/*
 * Exercises the singular value decomposition in spl, with the back substitution and hypotenuse
 * helpers beside it, by checking properties and hand-computed answers. CheckRandomDecomposition
 * fills a seeded random matrix, decomposes it in place and multiplies the factors back together;
 * the shape test runs it for double and float. The other tests use small systems whose solutions
 * follow by hand, then non-finite input and extreme magnitudes.
 */
#include "platform/spl/Svd.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>

namespace {

// Checks A = U diag(w) V^T, V orthogonal and w >= 0 for a random m x n matrix.
template <class T>
void CheckRandomDecomposition(long m, long n, double tol, unsigned seed) {
  std::mt19937 rng(seed);
  std::uniform_real_distribution<double> dist(-10, 10);
  // Index ranges are one-based and inclusive. SvdDecompose overwrites its first argument with U,
  // so the input is kept in a for the comparison.
  spl::IndexMatrix<T> a(1, m, 1, n), u(1, m, 1, n), v(1, n, 1, n);
  spl::IndexVector<T> w(1, n);
  for (long i = 1; i <= m; ++i)
    for (long j = 1; j <= n; ++j) u(i, j) = a(i, j) = static_cast<T>(dist(rng));
  ASSERT_EQ(spl::SvdDecompose(u, m, n, w, v), spl::SvdStatus::Ok);
  for (long j = 1; j <= n; ++j) EXPECT_GE(w[j], T(0));
  for (long i = 1; i <= m; ++i)
    for (long j = 1; j <= n; ++j) {
      double s = 0;
      for (long k = 1; k <= n; ++k) s += static_cast<double>(u(i, k)) * w[k] * v(j, k);
      EXPECT_NEAR(s, a(i, j), tol) << m << "x" << n;
    }
  // V is n x n even for wide input, so its columns must be orthonormal for each shape. U is not
  // tested this way: with m < n, its n columns of length m cannot all be orthonormal.
  for (long p = 1; p <= n; ++p)
    for (long q = 1; q <= n; ++q) {
      double s = 0;
      for (long k = 1; k <= n; ++k) s += static_cast<double>(v(k, p)) * v(k, q);
      EXPECT_NEAR(s, p == q ? 1.0 : 0.0, tol) << m << "x" << n;
    }
}

}  // namespace

TEST(Svd, ReconstructsRandomMatricesOfEveryShape) {
  // Wide matrices (m < n) included: the peak fitter passes them, the calibration fits never do.
  unsigned seed = 1;
  for (auto [m, n] : {std::pair{6L, 3L}, {3L, 3L}, {2L, 4L}, {3L, 5L}, {9L, 5L}, {1L, 1L}, {1L, 3L}, {40L, 12L}}) {
    CheckRandomDecomposition<double>(m, n, 1e-10, seed++);
    CheckRandomDecomposition<float>(m, n, 2e-4, seed++);
  }
}

TEST(Svd, KnownSingularValuesAndSigns) {
  // diag(3, -2): w = (3, 2) in convergence order, the sign moved into V.
  spl::IndexMatrix<double> a(1, 2, 1, 2), v(1, 2, 1, 2);
  spl::IndexVector<double> w(1, 2);
  a(1, 1) = 3;
  a(2, 2) = -2;
  ASSERT_EQ(spl::SvdDecompose(a, 2L, 2L, w, v), spl::SvdStatus::Ok);
  EXPECT_DOUBLE_EQ(w[1], 3.0);
  EXPECT_DOUBLE_EQ(w[2], 2.0);
  for (long i = 1; i <= 2; ++i)
    for (long j = 1; j <= 2; ++j) {
      const double s = a(i, 1) * w[1] * v(j, 1) + a(i, 2) * w[2] * v(j, 2);
      EXPECT_NEAR(s, i == j ? (i == 1 ? 3.0 : -2.0) : 0.0, 1e-15);
    }

  // A rotated diag(3, 4) keeps its singular values; a zero column adds a zero one.
  spl::IndexMatrix<double> r(1, 2, 1, 3), rv(1, 3, 1, 3);
  spl::IndexVector<double> rw(1, 3);
  const double c = std::cos(0.3), s = std::sin(0.3);
  // The first two columns are those of a rotation by 0.3, scaled by 3 and 4. Column 3 is left
  // unset and has to start out as zero.
  r(1, 1) = 3 * c;
  r(1, 2) = -4 * s;
  r(2, 1) = 3 * s;
  r(2, 2) = 4 * c;
  ASSERT_EQ(spl::SvdDecompose(r, 2L, 3L, rw, rv), spl::SvdStatus::Ok);
  // Sorted first, because the order in which the values come out is not part of what is checked
  // here.
  std::vector<double> sorted{rw[1], rw[2], rw[3]};
  std::sort(sorted.begin(), sorted.end());
  EXPECT_NEAR(sorted[0], 0.0, 1e-15);
  EXPECT_NEAR(sorted[1], 3.0, 1e-13);
  EXPECT_NEAR(sorted[2], 4.0, 1e-13);
}

TEST(Svd, BackSubstitutionSolvesAndSkipsZeroSingularValues) {
  // Over-determined exact system: 1 + 2x through three points.
  spl::IndexMatrix<double> u(1, 3, 1, 2), v(1, 2, 1, 2);
  spl::IndexVector<double> w(1, 2), b(1, 3), x(1, 2);
  for (long i = 1; i <= 3; ++i) {
    u(i, 1) = 1;
    u(i, 2) = i - 1;
    b[i] = 1 + 2 * (i - 1);
  }
  ASSERT_EQ(spl::SvdDecompose(u, 3L, 2L, w, v), spl::SvdStatus::Ok);
  ASSERT_EQ(spl::SvdBackSubstitute(u, w, v, 3L, 2L, b, x), spl::SvdStatus::Ok);
  EXPECT_NEAR(x[1], 1.0, 1e-13);
  EXPECT_NEAR(x[2], 2.0, 1e-13);

  // Both points at x = 1: rank one; with the small value zeroed the minimum-norm answer (1.5, 1.5) remains.
  spl::IndexMatrix<double> s(1, 2, 1, 2), sv(1, 2, 1, 2);
  spl::IndexVector<double> sw(1, 2), sb(1, 2), sx(1, 2);
  s(1, 1) = s(1, 2) = s(2, 1) = s(2, 2) = 1;
  sb[1] = 2;
  sb[2] = 4;
  ASSERT_EQ(spl::SvdDecompose(s, 2L, 2L, sw, sv), spl::SvdStatus::Ok);
  const double wmax = std::max(sw[1], sw[2]);
  // The all-ones matrix has singular values 2 and 0, but rounding may leave a tiny number in place
  // of the 0, and dividing by it would swamp the answer. The least-squares condition is x1 + x2 =
  // 3, the mean of 2 and 4.
  for (long j = 1; j <= 2; ++j)
    if (sw[j] < 1e-13 * wmax) sw[j] = 0;
  ASSERT_EQ(spl::SvdBackSubstitute(s, sw, sv, 2L, 2L, sb, sx), spl::SvdStatus::Ok);
  EXPECT_NEAR(sx[1], 1.5, 1e-12);
  EXPECT_NEAR(sx[2], 1.5, 1e-12);
}

TEST(Svd, NonFiniteInputEndsWithoutReadingOutsideTheArrays) {
  for (double bad : {std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity()}) {
    spl::IndexMatrix<double> a(1, 3, 1, 3), v(1, 3, 1, 3);
    spl::IndexVector<double> w(1, 3);
    for (long i = 1; i <= 3; ++i)
      for (long j = 1; j <= 3; ++j) a(i, j) = i + j;
    a(2, 2) = bad;
    const spl::SvdStatus status = spl::SvdDecompose(a, 3L, 3L, w, v);
    EXPECT_TRUE(status == spl::SvdStatus::Ok || status == spl::SvdStatus::NoConvergence);
  }
}

TEST(Svd, HypotenuseNeitherOverflowsNorUnderflows) {
  EXPECT_DOUBLE_EQ(spl::Hypotenuse(3, -4), 5.0);
  EXPECT_EQ(spl::Hypotenuse(0, 0), 0.0);
  // Squaring 3e300 would give 9e600, beyond the double range of about 1.8e308, and squaring 3e-300
  // would give zero.
  EXPECT_DOUBLE_EQ(spl::Hypotenuse(3e300, 4e300), 5e300);
  EXPECT_DOUBLE_EQ(spl::Hypotenuse(3e-300, 4e-300), 5e-300);
}
