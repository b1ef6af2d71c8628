/*
 * Fits sums of Gaussians to peaks by damped least squares. GaussFitPeakList prepares start values
 * and bounds, DeconvoluteSimilarGaussPeaks runs the iterations, SvdMrqMin makes one step, and
 * MrqCoeff builds that step's equations from a model function such as GaussFitCommonSigBaseSlope.
 * The equations are solved by singular value decomposition. Between steps the minimiser keeps its
 * state per thread, so a fit must run from its starting call to its closing call before the same
 * thread begins another.
 */
#include "peakutil/VXNonLinFit.h"

#include "peakutil/VXMatrixAlloc.h"
#include "peakutil/VXPeakTable.h"
#include "platform/spl/Svd.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <limits>

// The decomposition is the signal-processing layer's; these wrappers copy between the fitter's 0-based row
// arrays and its 1-based index ranges (the matrices here are a few parameters wide).
BOOL VXNonLinFit::Svdcmp(double** a, int m, int n, double* w, double** v) {
  // With no parameter free to vary, the fitter arrives here with n = 0; that counts as success.
  if (n <= 0) return TRUE;
  spl::IndexMatrix<double> u(1, m, 1, n), vv(1, n, 1, n);
  spl::IndexVector<double> ww(1, n);
  for (int i = 0; i < m; ++i)
    for (int j = 0; j < n; ++j) u(i + 1, j + 1) = a[i][j];
  // a, w and v are overwritten after a successful decomposition, so a failure leaves the caller's
  // arrays unchanged.
  if (spl::SvdDecompose(u, static_cast<long>(m), static_cast<long>(n), ww, vv) != spl::SvdStatus::Ok) return FALSE;
  for (int i = 0; i < m; ++i)
    for (int j = 0; j < n; ++j) a[i][j] = u(i + 1, j + 1);
  for (int j = 0; j < n; ++j) {
    w[j] = ww[j + 1];
    for (int k = 0; k < n; ++k) v[j][k] = vv(j + 1, k + 1);
  }
  return TRUE;
}

void VXNonLinFit::SvdBackSub(double** u, double* w, double** v, int m, int n, double* b, double* x) {
  if (n <= 0) return;
  spl::IndexMatrix<double> uu(1, m, 1, n), vv(1, n, 1, n);
  spl::IndexVector<double> ww(1, n), bb(1, m), xx(1, n);
  for (int i = 0; i < m; ++i) {
    bb[i + 1] = b[i];
    for (int j = 0; j < n; ++j) uu(i + 1, j + 1) = u[i][j];
  }
  for (int j = 0; j < n; ++j) {
    ww[j + 1] = w[j];
    for (int k = 0; k < n; ++k) vv(j + 1, k + 1) = v[j][k];
  }
  spl::SvdBackSubstitute(uu, ww, vv, static_cast<long>(m), static_cast<long>(n), bb, xx);
  for (int j = 0; j < n; ++j) x[j] = xx[j + 1];
}

void VXNonLinFit::SVDVariance(double** v, int ma, double* w, double** cvm) {
  std::vector<double> inv(std::max(ma, 0));
  // A zeroed singular value contributes nothing instead of dividing by zero.
  for (int k = 0; k < ma; ++k) inv[k] = w[k] != 0.0 ? 1.0 / (w[k] * w[k]) : 0.0;
  for (int i = 0; i < ma; ++i) {
    for (int j = 0; j <= i; ++j) {
      double s = 0.0;
      for (int k = 0; k < ma; ++k) s += v[i][k] * v[j][k] * inv[k];
      cvm[i][j] = cvm[j][i] = s;
    }
  }
}

double VXNonLinFit::dpythag(double a, double b) { return spl::Hypotenuse(a, b); }

// Sums the normal equations over the data: alpha from products of derivatives, beta from residual
// times derivative, chisq from squared residuals, weighted by 1 / sig squared. Rows and columns
// exist just for parameters whose ia is nonzero, packed together: with ia = 1, 0, 1 row 1 belongs
// to parameter 2. sig must not contain 0.
void VXNonLinFit::MrqCoeff(const double* x, const double* y, const double* sig, int ndata, double* a, const int* ia,
                           int ma, double** alpha, double* beta, double* chisq, VXModelFunction model) {
  int mfit = 0;
  for (int j = 0; j < ma; ++j)
    if (ia[j]) ++mfit;
  for (int j = 0; j < mfit; ++j) {
    for (int k = 0; k <= j; ++k) alpha[j][k] = 0.0;
    beta[j] = 0.0;
  }
  *chisq = 0.0;
  // The buffer is not cleared between points, so the model has to write the derivative of each
  // fitted parameter on every call.
  std::vector<double> dyda(std::max(ma, 1));
  for (int i = 0; i < ndata; ++i) {
    double ymod = 0.0;
    model(x[i], a, &ymod, dyda.data(), ma);
    const double wt = 1.0 / (sig[i] * sig[i]);
    const double dy = y[i] - ymod;
    for (int l = 0, j = 0; l < ma; ++l) {
      if (!ia[l]) continue;
      const double wtd = dyda[l] * wt;
      for (int mm = 0, k = 0; mm <= l; ++mm) {
        if (!ia[mm]) continue;
        alpha[j][k++] += wtd * dyda[mm];
      }
      beta[j++] += dy * wtd;
    }
    *chisq += dy * dy * wt;
  }
  // The loop above fills the lower triangle; symmetry supplies the rest.
  for (int j = 1; j < mfit; ++j)
    for (int k = 0; k < j; ++k) alpha[k][j] = alpha[j][k];
}

namespace {
// The minimiser's state from its first to its last call.
struct MrqState {
  // alpha, beta and ochisq describe the last accepted parameters; atry holds the trial ones. da
  // first carries the step and is then reused for the trial's beta.
  std::vector<double> atry, beta, da;
  std::vector<std::vector<double>> alpha;
  int mfit = 0;
  int ma = 0;
  double ochisq = 0.0;
};
thread_local MrqState tState;
}  // namespace

// The sign of lambda selects the phase. Negative sets up the state, sets lambda to 0.001 and goes
// on to a first step; positive makes one step; zero fills covar and clears the state. A step that
// lowers chisq is copied into a and halves lambda, another one is dropped and doubles it. TRUE
// therefore does not mean that the fit improved.
BOOL VXNonLinFit::SvdMrqMin(const double* x, const double* y, const double* sig, int ndata, double* a, const int* ia,
                            int ma, double** covar, double** v, double* w, double* chisq, VXModelFunction model,
                            double* lambda) {
  MrqState& st = tState;
  if (*lambda < 0.0) {
    st.ma = ma;
    st.atry.assign(ma, 0.0);
    st.beta.assign(ma, 0.0);
    st.da.assign(ma, 0.0);
    st.alpha.assign(ma, std::vector<double>(ma, 0.0));
    st.mfit = 0;
    for (int j = 0; j < ma; ++j)
      if (ia[j]) ++st.mfit;
    *lambda = static_cast<double>(0.001f);
    std::vector<double*> rows(ma);
    for (int j = 0; j < ma; ++j) rows[j] = st.alpha[j].data();
    MrqCoeff(x, y, sig, ndata, a, ia, ma, rows.data(), st.beta.data(), chisq, model);
    st.ochisq = *chisq;
    std::copy(a, a + ma, st.atry.begin());
  }
  if (st.ma != ma) return FALSE;  // no minimisation was started with these parameters
  const int mfit = st.mfit;
  for (int j = 0; j < mfit; ++j) {
    for (int k = 0; k < mfit; ++k) covar[j][k] = st.alpha[j][k];
    // Enlarging the diagonal damps the step: a large lambda gives short steps downhill, a small
    // one nearly the full least-squares step.
    covar[j][j] = st.alpha[j][j] * (1.0 + *lambda);
  }
  if (!Svdcmp(covar, mfit, mfit, w, v)) return FALSE;
  double wmax = 0.0;
  for (int j = 0; j < mfit; ++j) wmax = std::max(wmax, w[j]);
  // Singular values this small against the largest mark parameter combinations that the data
  // hardly determines; setting them to exactly 0 lets SVDVariance recognise them.
  for (int j = 0; j < mfit; ++j)
    if (w[j] < 1e-12 * wmax) w[j] = 0.0;
  SvdBackSub(covar, w, v, mfit, mfit, st.beta.data(), st.da.data());
  if (*lambda == 0.0) {
    SVDVariance(v, mfit, w, covar);
    // Resetting ma to 0 makes a further step fail until a new start with negative lambda.
    st = MrqState();
    return TRUE;
  }
  // da is packed like alpha, so j advances on fitted parameters while held ones keep their value.
  for (int l = 0, j = 0; l < ma; ++l) st.atry[l] = ia[l] ? a[l] + st.da[j++] : a[l];
  // covar and da serve as scratch space for the trial, which keeps the accepted equations intact
  // if it is rejected.
  MrqCoeff(x, y, sig, ndata, st.atry.data(), ia, ma, covar, st.da.data(), chisq, model);
  if (*chisq < st.ochisq) {
    *lambda *= 0.5;
    st.ochisq = *chisq;
    for (int j = 0; j < mfit; ++j) {
      for (int k = 0; k < mfit; ++k) st.alpha[j][k] = covar[j][k];
      st.beta[j] = st.da[j];
    }
    std::copy(st.atry.begin(), st.atry.end(), a);
  } else {
    *lambda *= 2.0;
    *chisq = st.ochisq;
  }
  return TRUE;
}

// Two parameters per peak plus a shared width, baseline and slope: 5 for one peak, 7 for two. 3 is
// the baseline without peaks.
bool VXNonLinFit::IsCommonSigmaCount(int na) { return na >= 3 && na % 2 == 1; }

// Each peak has height, centre and width, and one constant baseline comes last, so two peaks take
// 7 values. wd is the distance at which the peak has fallen to exp(-1) of its height: with A = 10,
// mu = 5 and wd = 2, x = 7 adds 3.68.
void VXNonLinFit::fgauss(double x, double* a, double* y, double* dyda, int na) {
  *y = 0.0;
  if (na < 1) return;  // not even a baseline
  const int peaks = (na + 1) / 3;
  *y = 0.0;
  for (int k = 0; k < peaks && 3 * k + 2 < na; ++k) {
    const double A = a[3 * k], mu = a[3 * k + 1], wd = a[3 * k + 2];
    const double c = (x - mu) / wd;
    const double e = std::exp(-c * c);
    *y += A * e;
    dyda[3 * k] = e;
    dyda[3 * k + 1] = 2.0 * c * A * e / wd;
    dyda[3 * k + 2] = 2.0 * c * c * A * e / wd;
  }
  *y += a[na - 1];
  dyda[na - 1] = 1.0;
}

// Parameters are height and centre for each peak, then the common width, the baseline and its
// slope. The peaks share one width, so its derivative is the sum of their contributions.
void VXNonLinFit::GaussFitCommonSigBaseSlope(double x, double* a, double* y, double* dyda, int na) {
  *y = 0.0;
  if (!IsCommonSigmaCount(na)) {  // the trailing width and baseline would lie past the parameters
    for (int j = 0; j < na; ++j) dyda[j] = 0.0;
    return;
  }
  const int peaks = (na - 3) / 2;
  const double sigma = a[2 * peaks], b0 = a[2 * peaks + 1], b1 = a[2 * peaks + 2];
  double dsigma = 0.0;
  *y = b0 + b1 * x;
  for (int k = 0; k < peaks; ++k) {
    const double A = a[2 * k], mu = a[2 * k + 1];
    const double c = (x - mu) / sigma;
    const double e = std::exp(-c * c);
    *y += A * e;
    dyda[2 * k] = e;
    dyda[2 * k + 1] = 2.0 * c * A * e / sigma;
    dsigma += 2.0 * c * c * A * e / sigma;
  }
  dyda[2 * peaks] = dsigma;
  dyda[2 * peaks + 1] = 1.0;
  dyda[2 * peaks + 2] = x;
}

// Fits the parameters from their start values and returns the pass at which it converged, or
// maxIterations. A parameter count that does not suit the model, or a failed allocation, returns 0
// with params unchanged. With sig at 1 throughout, chisq is the plain sum of squared residuals.
uint32_t VXNonLinFit::DeconvoluteSimilarGaussPeaks(const double* x, const double* y, uint32_t n,
                                                   std::vector<VXNonLinFitParam>& params, double tolerance,
                                                   uint32_t maxIterations) {
  const int ma = static_cast<int>(params.size());
  if (!IsCommonSigmaCount(ma)) return 0;
  double** covar = VXMatrixAlloc::DMatrix(ma, ma);
  double** v = VXMatrixAlloc::DMatrix(ma, ma);
  if (covar == nullptr || v == nullptr) {
    VXMatrixAlloc::FreeDMatrix(covar, ma);
    VXMatrixAlloc::FreeDMatrix(v, ma);
    return 0;
  }
  std::vector<double> w(ma), sig(n, 1.0), a(ma);
  std::vector<int> ia(ma);
  for (int j = 0; j < ma; ++j) {
    a[j] = params[j].value;
    ia[j] = params[j].fitFlag;
  }
  const int nd = static_cast<int>(n);
  // Negative lambda makes the next call set up the minimiser; afterwards the damping restarts at
  // half the tolerance.
  double chisq = 0.0, lambda = -1.0;
  SvdMrqMin(x, y, sig.data(), nd, a.data(), ia.data(), ma, covar, v, w.data(), &chisq, GaussFitCommonSigBaseSlope,
            &lambda);
  double ochisq = chisq;
  lambda = tolerance * 0.5;
  uint32_t i = 0;
  for (; i < maxIterations; ++i) {
    SvdMrqMin(x, y, sig.data(), nd, a.data(), ia.data(), ma, covar, v, w.data(), &chisq, GaussFitCommonSigBaseSlope,
              &lambda);
    // The minimiser knows no bounds, so a parameter that stepped outside is put back on its limit
    // before the next pass.
    for (int j = 0; j < ma; ++j) {
      if (a[j] < params[j].lowerBound) a[j] = params[j].lowerBound;
      if (a[j] > params[j].upperBound) a[j] = params[j].upperBound;
    }
    if (chisq < ochisq) {
      // Stops on a relative gain below the tolerance, but not before the seventh pass: from 200 to
      // 199.9 the gain is 0.0005, which ends a fit with tolerance 0.001.
      if (1.0 - chisq / ochisq < tolerance && i > 5) break;
      ochisq = chisq;
    }
  }
  // The closing call must be made however the loop ended, since it fills covar and releases the
  // thread's state.
  lambda = 0.0;
  SvdMrqMin(x, y, sig.data(), nd, a.data(), ia.data(), ma, covar, v, w.data(), &chisq, GaussFitCommonSigBaseSlope,
            &lambda);
  for (int j = 0; j < ma; ++j) {
    params[j].fittedValue = a[j];
    params[j].standardError = std::sqrt(covar[j][j]);
  }
  VXMatrixAlloc::FreeDMatrix(covar, ma);
  VXMatrixAlloc::FreeDMatrix(v, ma);
  return i;
}

// Works in two passes. The first fits each peak alone to get its centre and width; the second
// refits a peak together with neighbours closer than three widths, so that their overlap does not
// shift its centre.
void VXNonLinFit::GaussFitPeakList(VXPeakTable* table, const double* x, const double* y, int n) {
  if (table == nullptr || x == nullptr || y == nullptr) return;
  // The second pass takes the entries before and after a peak as its left and right neighbours,
  // which needs an ordered table.
  table->SortPeakTable(0);
  const int32_t count = table->GetNumPeaks();
  std::vector<double> widths(count, 0.0);
  // Peaks whose indices are reversed or beyond the trace are skipped in both passes; n of 0 or
  // less turns the length check off.
  auto inTrace = [&](const VXPeakTableElement* p) {
    return p->leftIndex <= p->rightIndex && (n <= 0 || p->rightIndex < static_cast<uint32_t>(n));
  };
  auto base = [](const VXPeakTableElement* p) { return std::min(p->leftY, p->rightY); };
  std::vector<VXNonLinFitParam> params;
  std::vector<double> fx, fy;
  for (int32_t i = 0; i < count; ++i) {
    VXPeakTableElement* p = table->GetPeak(i);
    if (!inTrace(p)) continue;
    const double b = base(p);
    // Height, centre, width, baseline and slope of one peak. The centre is held between the peak's
    // edges, and the width stays above 0 because the model divides by it.
    params = {VXNonLinFitParam(p->apexY - b, 0.0, DBL_MAX), VXNonLinFitParam(p->centroidX, p->leftX, p->rightX),
              VXNonLinFitParam(0.1, DBL_MIN, DBL_MAX), VXNonLinFitParam(b, -DBL_MAX, DBL_MAX),
              VXNonLinFitParam(0.0, -DBL_MAX, DBL_MAX)};
    const uint32_t points = p->rightIndex - p->leftIndex + 1;
    DeconvoluteSimilarGaussPeaks(x + p->leftIndex, y + p->leftIndex, points, params, 0.001, 30);
    p->centroidX = params[1].fittedValue;
    widths[i] = params[2].fittedValue;
  }
  for (int32_t i = 0; i < count; ++i) {
    VXPeakTableElement* p = table->GetPeak(i);
    if (!inTrace(p)) continue;
    VXPeakTableElement* left = i > 0 ? table->GetPeak(i - 1) : nullptr;
    VXPeakTableElement* right = i + 1 < count ? table->GetPeak(i + 1) : nullptr;
    const double wd = widths[i];
    // Distance is measured in widths of the current peak: centres 0.5 apart with width 0.2 are 2.5
    // widths apart and are fitted together, with width 0.1 they are not. The left neighbour may
    // already carry its second-pass centre.
    const bool useLeft = left && wd > 0.0 && inTrace(left) && (p->centroidX - left->centroidX) / wd < 3.0;
    const bool useRight = right && wd > 0.0 && inTrace(right) && (right->centroidX - p->centroidX) / wd < 3.0;
    if (!useLeft && !useRight) continue;
    const double b = base(p);
    params.clear();
    fx.clear();
    fy.clear();
    // The order left, p, right fixes the position of the parameters; the point ranges are joined
    // in the same order.
    for (VXPeakTableElement* q : {useLeft ? left : nullptr, p, useRight ? right : nullptr}) {
      if (q == nullptr) continue;
      params.emplace_back(q->apexY - b, 0.0, DBL_MAX);
      params.emplace_back(q->centroidX, q->leftX, q->rightX);
      fx.insert(fx.end(), x + q->leftIndex, x + q->rightIndex);
      fy.insert(fy.end(), y + q->leftIndex, y + q->rightIndex);
    }
    params.emplace_back(wd, DBL_MIN, DBL_MAX);
    params.emplace_back(b, -DBL_MAX, DBL_MAX);
    params.emplace_back(0.0, -DBL_MAX, DBL_MAX);
    DeconvoluteSimilarGaussPeaks(fx.data(), fy.data(), static_cast<uint32_t>(fx.size()), params, 0.001, 30);
    // The neighbours' results are discarded here, as they get their own turn. With a left
    // neighbour p is the second peak, and its centre is at 2 * 1 + 1 = 3.
    p->centroidX = params[useLeft ? 3 : 1].fittedValue;
  }
}
