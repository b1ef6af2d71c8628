/*
 * Tests the singular value decomposition, the Gaussian models with their derivatives, and the
 * least-squares peak fit built for them. Matrices are checked by multiplying the factors back
 * together, and fits by recovering the parameters of synthetic traces. Refused parameter counts,
 * iteration limits and bounds are covered as well, then centroid refinement on a peak table, and
 * finally the same fit running on several threads at once.
 */
#include "peakutil/VXMatrixAlloc.h"
#include "peakutil/VXNonLinFit.h"
#include "peakutil/VXPeakTable.h"
#include "peakutil/tests/TestData.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <memory>
#include <thread>

namespace {
// Owns a matrix from DMatrix and keeps the row count that FreeDMatrix needs. Do not copy it: both
// copies would free the same rows.
struct Matrix {
  int rows, cols;
  double** m;
  Matrix(int r, int c) : rows(r), cols(c), m(VXMatrixAlloc::DMatrix(r, c)) {}
  ~Matrix() { VXMatrixAlloc::FreeDMatrix(m, rows); }
};
}  // namespace

TEST(Svd, DecomposesAndReconstructsRectangularMatrices) {
  std::mt19937 rng(3);
  std::uniform_real_distribution<double> u(-5.0, 5.0);
  // Tall, square and wide shapes; in the wide case w and v are still sized by the column count.
  for (auto [m, n] : {std::pair{6, 4}, std::pair{4, 4}, std::pair{3, 5}}) {
    // Svdcmp replaces a with the left factor, so the input is kept in orig for the comparison.
    Matrix a(m, n), orig(m, n), v(n, n);
    for (int i = 0; i < m; ++i)
      for (int j = 0; j < n; ++j) orig.m[i][j] = a.m[i][j] = u(rng);
    std::vector<double> w(n);
    ASSERT_TRUE(VXNonLinFit::Svdcmp(a.m, m, n, w.data(), v.m));
    for (int i = 0; i < m; ++i)
      for (int j = 0; j < n; ++j) {
        double s = 0;
        // One element of U * diag(w) * V transposed; v holds V itself, hence the index order
        // [j][k].
        for (int k = 0; k < n; ++k) s += a.m[i][k] * w[k] * v.m[j][k];
        ASSERT_NEAR(s, orig.m[i][j], 1e-12) << m << "x" << n;
      }
    for (int p = 0; p < n; ++p)
      for (int q = 0; q < n; ++q) {
        // The columns of V must be orthonormal: a dot product of 1 with themselves and 0 with each
        // other.
        double s = 0;
        for (int k = 0; k < n; ++k) s += v.m[k][p] * v.m[k][q];
        ASSERT_NEAR(s, p == q ? 1.0 : 0.0, 1e-12);
      }
    for (double s : w) EXPECT_GE(s, 0.0);
  }
  // Known singular values: diag(3, 2) rotated stays {3, 2}; a zero column gives 0, which back-substitution skips.
  Matrix a(2, 3), v(3, 3);
  const double c = std::cos(0.3), s = std::sin(0.3);
  a.m[0][0] = 3 * c;
  a.m[0][1] = -2 * s;
  a.m[1][0] = 3 * s;
  a.m[1][1] = 2 * c;
  a.m[0][2] = a.m[1][2] = 0.0;
  double w[3];
  ASSERT_TRUE(VXNonLinFit::Svdcmp(a.m, 2, 3, w, v.m));
  // Sorted first, so that the test does not depend on the order in which the values come out.
  std::vector<double> sorted(w, w + 3);
  std::sort(sorted.begin(), sorted.end());
  EXPECT_NEAR(sorted[0], 0.0, 1e-15);
  EXPECT_NEAR(sorted[1], 2.0, 1e-14);
  EXPECT_NEAR(sorted[2], 3.0, 1e-14);
  // b equals the first column of the original matrix, so the solution is x = (1, 0, 0).
  double b[2] = {3 * c, 3 * s}, x[3];
  VXNonLinFit::SvdBackSub(a.m, w, v.m, 2, 3, b, x);
  EXPECT_NEAR(x[0], 1.0, 1e-14);
  EXPECT_NEAR(x[1], 0.0, 1e-14);
  EXPECT_EQ(x[2], 0.0);
  EXPECT_DOUBLE_EQ(VXNonLinFit::dpythag(3, -4), 5.0);
  EXPECT_EQ(VXNonLinFit::dpythag(0, 0), 0.0);
}

namespace {
// Parameters for one peak in the order the model expects: amplitude, position, width, baseline
// offset, baseline slope, each with its start value and bounds. The amplitude may not go negative,
// and the width stays at DBL_MIN or above because the model divides by it. The third argument is
// the model's width, not a standard deviation.
std::vector<VXNonLinFitParam> StartParams(double a, double mu, double sigma) {
  return {VXNonLinFitParam(a, 0.0, DBL_MAX), VXNonLinFitParam(mu, -DBL_MAX, DBL_MAX),
          VXNonLinFitParam(sigma, DBL_MIN, DBL_MAX), VXNonLinFitParam(0.0, -DBL_MAX, DBL_MAX),
          VXNonLinFitParam(0.0, -DBL_MAX, DBL_MAX)};
}
}  // namespace

TEST(GaussFit, RecoversAGaussianAndStopsAsDocumented) {
  // The model's width w is sigma * sqrt(2).
  auto t = peaktest::MakeTrace(41, 99.0, 0.05, {{100.0, 50.0, 0.2}}, 0.0, 1, 3.0);
  auto params = StartParams(45.0, 99.97, 0.25);
  // The trace has no noise, so the fit can reach the true values closely; the width should come
  // out as 0.2 * sqrt(2) = 0.2828.
  const uint32_t it = VXNonLinFit::DeconvoluteSimilarGaussPeaks(t.x.data(), t.y.data(), t.n(), params, 1e-12, 200);
  EXPECT_LE(it, 200u);
  EXPECT_NEAR(params[1].fittedValue, 100.0, 1e-9);
  EXPECT_NEAR(params[0].fittedValue, 50.0, 1e-7);
  EXPECT_NEAR(params[2].fittedValue, 0.2 * std::sqrt(2.0), 1e-9);
  EXPECT_NEAR(params[3].fittedValue, 3.0, 1e-7);
  EXPECT_GE(params[1].standardError, 0.0);

  auto none = StartParams(45.0, 99.97, 0.25);
  // With no iterations allowed, the fitted values and standard errors must still be filled in.
  EXPECT_EQ(VXNonLinFit::DeconvoluteSimilarGaussPeaks(t.x.data(), t.y.data(), t.n(), none, 0.001, 0), 0u);
  EXPECT_GE(none[0].standardError, 0.0);
  EXPECT_NE(none[1].fittedValue, 0.0);

  // A loose tolerance stops at the first small improvement after the sixth iteration.
  auto loose = StartParams(45.0, 99.97, 0.25);
  const uint32_t stop = VXNonLinFit::DeconvoluteSimilarGaussPeaks(t.x.data(), t.y.data(), t.n(), loose, 0.5, 30);
  EXPECT_GE(stop, 6u);
  EXPECT_LT(stop, 30u);

  // A lower bound of 0 holds the amplitude at 0 when the data pull it negative.
  auto dip = peaktest::MakeTrace(41, 99.0, 0.05, {{100.0, -50.0, 0.2}});
  auto bounded = StartParams(10.0, 100.0, 0.3);
  VXNonLinFit::DeconvoluteSimilarGaussPeaks(dip.x.data(), dip.y.data(), dip.n(), bounded, 0.001, 30);
  EXPECT_EQ(bounded[0].fittedValue, 0.0);
}

TEST(GaussFit, ParameterCountsOtherThanTwoPerPeakPlusThreeAreRefused) {
  auto t = peaktest::MakeTrace(41, 99.0, 0.05, {{100.0, 50.0, 0.2}}, 0.0, 1, 3.0);
  // One peak needs 2 * 1 + 3 = 5 parameters and two peaks need 7; none of these counts fits that
  // pattern.
  for (size_t count : {0u, 1u, 2u, 4u, 6u, 8u}) {
    std::vector<VXNonLinFitParam> params(count, VXNonLinFitParam(1.0, -DBL_MAX, DBL_MAX));
    // A marker value that shows whether a refused call wrote to the parameters.
    for (auto& p : params) p.fittedValue = -7.0;
    EXPECT_EQ(VXNonLinFit::DeconvoluteSimilarGaussPeaks(t.x.data(), t.y.data(), t.n(), params, 0.001, 30), 0u) << count;
    for (const auto& p : params) EXPECT_EQ(p.fittedValue, -7.0) << count;
  }
  // The model itself, on buffers of exactly na values (the sanitizer sees any access past them).
  for (int na : {2, 4, 6}) {
    auto a = std::make_unique<double[]>(na), dyda = std::make_unique<double[]>(na);
    for (int j = 0; j < na; ++j) a[j] = dyda[j] = 1.0;
    double y = 5.0;
    VXNonLinFit::GaussFitCommonSigBaseSlope(100.0, a.get(), &y, dyda.get(), na);
    EXPECT_EQ(y, 0.0) << na;
    for (int j = 0; j < na; ++j) EXPECT_EQ(dyda[j], 0.0) << na;
  }
  double y = 5.0;
  // With no parameters the null arrays must not be touched, but y is still set.
  VXNonLinFit::fgauss(1.0, nullptr, &y, nullptr, 0);
  EXPECT_EQ(y, 0.0);
}

TEST(GaussFit, ModelsGiveTheirValueAndEachDerivative) {
  // A Gaussian of height 4 at 10, width 2, read at 13: c = 1.5, e = exp(-2.25); the position derivative is
  // 2 c A e / w = 6 e and the width derivative 2 c^2 A e / w = 9 e.
  const double e = std::exp(-2.25);
  // Order: height, position, width, constant baseline. The baseline's derivative is therefore 1.
  double single[] = {4.0, 10.0, 2.0, 1.0}, dyda[5] = {}, y = 0.0;
  VXNonLinFit::fgauss(13.0, single, &y, dyda, 4);
  EXPECT_DOUBLE_EQ(y, 4.0 * e + 1.0);
  EXPECT_DOUBLE_EQ(dyda[0], e);
  EXPECT_DOUBLE_EQ(dyda[1], 6.0 * e);
  EXPECT_DOUBLE_EQ(dyda[2], 9.0 * e);
  EXPECT_EQ(dyda[3], 1.0);
  // The same peak with one common width and the baseline 1 + 0.5 x.
  double common[] = {4.0, 10.0, 2.0, 1.0, 0.5};
  VXNonLinFit::GaussFitCommonSigBaseSlope(13.0, common, &y, dyda, 5);
  // The baseline at 13 is 1 + 0.5 * 13 = 7.5, and its derivative by the slope is x itself, 13.
  EXPECT_DOUBLE_EQ(y, 4.0 * e + 1.0 + 6.5);
  EXPECT_DOUBLE_EQ(dyda[0], e);
  EXPECT_DOUBLE_EQ(dyda[1], 6.0 * e);
  EXPECT_DOUBLE_EQ(dyda[2], 9.0 * e);
  EXPECT_EQ(dyda[3], 1.0);
  EXPECT_EQ(dyda[4], 13.0);
}

TEST(GaussFit, PeakListCentroidsOfIsolatedAndOverlappingPeaks) {
  auto t = peaktest::MakeTrace(2000, 0.0, 0.01, {{5.0, 100, 0.1}, {12.0, 80, 0.1}, {12.35, 60, 0.1}});
  VXPeakTable table;
  // Adds a peak whose centroid is put 0.004 off the apex on purpose. That is more than the
  // tolerances below allow, so a fit that left the centroid alone would fail the test.
  auto add = [&](double centre, uint32_t left, uint32_t right) {
    const uint32_t apex = static_cast<uint32_t>(std::lround(centre / 0.01));
    table.AddPeak(t.x[apex], t.y[apex], apex, t.x[left], t.y[left], left, t.x[right], t.y[right], right,
                  t.x[apex] + 0.004, 0, 0, 0, 0, 0, 0);
  };
  add(5.0, 460, 540);
  // These two peaks share index 1218 as their common bound and lie 3.5 standard deviations apart,
  // so each adds signal to the other's range.
  add(12.0, 1160, 1218);
  add(12.35, 1218, 1280);
  VXNonLinFit::GaussFitPeakList(&table, t.x.data(), t.y.data(), static_cast<int>(t.n()));
  EXPECT_NEAR(table.GetPeak(0)->centroidX, 5.0, 1e-6);
  EXPECT_NEAR(table.GetPeak(1)->centroidX, 12.0, 2e-3);
  EXPECT_NEAR(table.GetPeak(2)->centroidX, 12.35, 2e-3);
  // Peaks whose bounds lie outside the trace are left alone.
  VXPeakTable outside;
  outside.AddPeak(1, 1, 5000, 0, 0, 4990, 2, 0, 5010, 1.5, 0, 0, 0, 0, 0, 0);
  VXNonLinFit::GaussFitPeakList(&outside, t.x.data(), t.y.data(), static_cast<int>(t.n()));
  EXPECT_EQ(outside.GetPeak(0)->centroidX, 1.5);
}

TEST(GaussFit, FitsOnSeveralThreadsAtOnceAgreeWithOneThread) {
  auto t = peaktest::MakeTrace(81, 99.0, 0.025, {{100.0, 50.0, 0.2}}, 0.5, 9, 3.0);
  // Each call works on its own parameters and just reads the trace, so the threads share nothing
  // through the test itself.
  auto fit = [&] {
    auto p = StartParams(45.0, 99.9, 0.25);
    VXNonLinFit::DeconvoluteSimilarGaussPeaks(t.x.data(), t.y.data(), t.n(), p, 1e-9, 100);
    return p[1].fittedValue;
  };
  const double expected = fit();
  std::vector<double> results(4, 0.0);
  std::vector<std::thread> threads;
  for (int i = 0; i < 4; ++i)
    threads.emplace_back([&, i] {
      for (int k = 0; k < 50; ++k) {
        const double r = fit();
        // Stops at the first difference, so a later matching round cannot overwrite the evidence.
        // The exact comparison is meant: the same input must give the same bits on every thread.
        if (r != expected) {
          results[i] = r;
          return;
        }
        results[i] = r;
      }
    });
  for (auto& th : threads) th.join();
  for (double r : results) EXPECT_EQ(r, expected);
}
