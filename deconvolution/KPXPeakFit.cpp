/*
 * Fits a six-parameter peak to a run of samples by damped least squares. KPXPeakFit::fit takes
 * starting values from the moments of the data, then calls LevenbergMarquardt::step until chisq
 * settles; the steps build their equations with curvature() and solve them with gaussJordan(). A
 * singular system reaches fit as SingularMatrix and makes it return the moment estimate, while
 * data without a positive finite sum throws KPXFailure 300. Positions count from 1 during the fit
 * and from 0 in the result.
 */
#include "deconvolution/KPXPeakFit.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <utility>

#include "deconvolution/KPXDiagnostics.h"
#include "deconvolution/KPXFailure.h"

namespace kpx {

namespace {

constexpr int kParams = 6;
using Matrix = std::array<std::array<double, kParams>, kParams>;
using Vector = std::array<double, kParams>;

struct SingularMatrix {};

// Gauss-Jordan elimination with full pivoting: solves a x = b in place, leaving the inverse in a.
void gaussJordan(Matrix& a, Vector& b) {
  std::array<int, kParams> indxc{}, indxr{}, ipiv{};
  for (int i = 0; i < kParams; ++i) {
    double big = 0.0;
    int irow = -1, icol = -1;
    for (int j = 0; j < kParams; ++j) {
      if (ipiv[j] == 1) continue;
      for (int k = 0; k < kParams; ++k) {
        if (ipiv[k] == 0) {
          // The >= finds a pivot even among zeros, but NaN fails it; if nothing else is left, irow
          // stays -1 and the test below stops before indexing with it.
          if (std::fabs(a[j][k]) >= big) {
            big = std::fabs(a[j][k]);
            irow = j;
            icol = k;
          }
        } else if (ipiv[k] > 1) {
          KPXDiagnostics::report("Singular Matrix 1\n");
          throw SingularMatrix{};
        }
      }
    }
    if (irow < 0 || a[irow][icol] == 0.0 || !std::isfinite(a[irow][icol])) {
      KPXDiagnostics::report("Singular matrix 2 at %d,%d\n", irow, icol);
      throw SingularMatrix{};
    }
    ++ipiv[icol];
    if (irow != icol) {
      std::swap(a[irow], a[icol]);
      std::swap(b[irow], b[icol]);
    }
    indxr[i] = irow;
    indxc[i] = icol;
    const double pivinv = 1.0 / a[icol][icol];
    // Storing 1 before the scaling leaves the reciprocal of the pivot here, so the inverse builds
    // up in the same storage.
    a[icol][icol] = 1.0;
    for (auto& v : a[icol]) v *= pivinv;
    b[icol] *= pivinv;
    for (int ll = 0; ll < kParams; ++ll) {
      if (ll == icol) continue;
      const double dum = a[ll][icol];
      a[ll][icol] = 0.0;
      for (int l = 0; l < kParams; ++l) a[ll][l] -= a[icol][l] * dum;
      b[ll] -= b[icol] * dum;
    }
  }
  // Row swaps made above become column swaps of the inverse, undone last first; b is already in
  // order.
  for (int l = kParams - 1; l >= 0; --l)
    if (indxr[l] != indxc[l])
      for (int k = 0; k < kParams; ++k) std::swap(a[k][indxr[l]], a[k][indxc[l]]);
}

// alpha_, beta_ and ochisq_ belong to the last accepted parameters, so after a rejected trial the
// next step only changes the damping and need not rebuild them.
class LevenbergMarquardt {
 public:
  LevenbergMarquardt(std::span<const float> data, double weight) : data_(data), weight_(weight) {}

  // The first call, with lambda < 0, initialises; lambda == 0 ends the fit.
  void step(KPXPeakModel::Parameters& a, double& chisq, double& lambda) {
    if (lambda < 0) {
      lambda = 0.001;
      curvature(a, alpha_, beta_, chisq);
      ochisq_ = chisq;
    }
    Matrix covar = alpha_;
    Vector da = beta_;
    for (int j = 0; j < kParams; ++j) covar[j][j] = alpha_[j][j] * (1.0 + lambda);
    gaussJordan(covar, da);
    if (lambda == 0.0) return;
    KPXPeakModel::Parameters trial = a;
    for (int j = 0; j < kParams; ++j) trial[j] = a[j] + da[j];
    Matrix trialAlpha;
    Vector trialBeta;
    curvature(trial, trialAlpha, trialBeta, chisq);
    // A NaN chisq fails this test too, so such a trial is rejected and a keeps its values.
    if (chisq < ochisq_) {
      lambda *= 0.1;
      ochisq_ = chisq;
      alpha_ = trialAlpha;
      beta_ = trialBeta;
      a = trial;
    } else {
      lambda *= 10.0;
      chisq = ochisq_;
    }
  }

 private:
  void curvature(const KPXPeakModel::Parameters& a, Matrix& alpha, Vector& beta, double& chisq) const {
    for (auto& row : alpha) row.fill(0.0);
    beta.fill(0.0);
    chisq = 0.0;
    KPXPeakModel::Parameters dyda;
    for (std::size_t i = 0; i < data_.size(); ++i) {
      const double ymod = KPXPeakModel::valueAndGradient(a, static_cast<double>(i + 1), dyda);
      const double dy = data_[i] - ymod;
      for (int j = 0; j < kParams; ++j) {
        const double wt = dyda[j] * weight_;
        for (int k = 0; k <= j; ++k) alpha[j][k] += wt * dyda[k];
        beta[j] += dy * wt;
      }
      chisq += dy * dy * weight_;
    }
    for (int j = 1; j < kParams; ++j)
      for (int k = 0; k < j; ++k) alpha[k][j] = alpha[j][k];
  }

  std::span<const float> data_;
  double weight_;
  Matrix alpha_{};
  Vector beta_{};
  double ochisq_ = 0;
};

}  // namespace

KPXPeakModel::Parameters KPXPeakFit::fit(std::span<const float> data) {
  const std::size_t n = data.size();
  // Positions run 1..n inside the fit.
  double total = 0, first = 0;
  for (std::size_t i = 0; i < n; ++i) {
    total += data[i];
    first += static_cast<double>(i + 1) * data[i];
  }
  // A non-finite sample leaves no centre to start from, just as a sum that is not positive.
  if (!(total > 0) || !std::isfinite(total)) {
    KPXDiagnostics::report("No peak in range\n");
    throw KPXFailure{300};
  }
  const double c = first / total;
  double second = 0, mean = total / static_cast<double>(n), spread = 0;
  for (std::size_t i = 0; i < n; ++i) {
    const double d = static_cast<double>(i + 1) - c;
    second += d * d * data[i];
    spread += (data[i] - mean) * (data[i] - mean);
  }
  const double sigma = std::sqrt(second / total);

  auto fallback = [&]() {
    // Samples below zero can push c outside 1..n, hence the bounds; c = 3.4 picks index 2.
    const std::size_t holding = c < 1.0 ? 0 : std::min(n - 1, static_cast<std::size_t>(c + 0.5) - 1);
    return KPXPeakModel::Parameters{n / 4.0, 2.0, n / 4.0, 2.0, c - 1.0, static_cast<double>(data[holding])};
  };

  const double sd = std::sqrt(spread) * 0.0001;
  // A flat trace gives no usable weight (and a one-sample peak no width): take the moment estimate.
  if (!(sd > 0) || !(sigma > 0)) return fallback();

  // Half widths and height of a Gaussian with the same area and spread: sigma 2 and total 100 give
  // 2.35 and about 19.95.
  KPXPeakModel::Parameters a{1.17741 * sigma, 2.0, 1.17741 * sigma, 2.0, c, total / sigma * 0.3989422804014328};
  // This makes chisq 1e8 times the squared residual over spread, so the 0.1 limit below is one
  // part in 1e9 of spread.
  LevenbergMarquardt lm(data, 1.0 / (sd * sd));
  double chisq = 0, lambda = -1;
  int stage = 1;
  try {
    lm.step(a, chisq, lambda);
    stage = 2;
    int quiet = 0;
    // A rejected step hands back the old chisq and so counts as quiet. A large drop does not reset
    // the count, so the four need not be consecutive.
    while (quiet < 4) {
      const double before = chisq;
      lm.step(a, chisq, lambda);
      if (chisq > before)
        quiet = 0;
      else if (std::fabs(before - chisq) < 0.1)
        ++quiet;
    }
    stage = 3;
    // Lambda 0 makes step solve the undamped system and return before touching a; if that system
    // is singular, the fallback replaces the fit.
    lambda = 0.0;
    lm.step(a, chisq, lambda);
  } catch (const SingularMatrix&) {
    KPXDiagnostics::report("Exception %d in minimise : %d\n", stage, 400);
    return fallback();
  }
  a[4] -= 1.0;
  return a;
}

}  // namespace kpx
