/*
 * Solves least-squares problems by decomposing the design matrix, dropping the weak singular
 * values and substituting back, and builds a weighted polynomial fit on top of that. The fit turns
 * each point into one weighted row, solves for the coefficients and then measures chi-square
 * against the original points. The v and w it leaves behind, with dropped values already 0, are
 * what the covariance step reads.
 */
#include "platform/spl/SvdFit.h"

#include <algorithm>
#include <memory>
#include <new>
#include <stdexcept>

namespace spl {

namespace {

// False means the memory could not be had; out then keeps its old value, as it is assigned only
// after construction succeeds.
template <class V>
bool Allocate(std::unique_ptr<V>& out, long lo, long hi) {
  try {
    out = std::make_unique<V>(lo, hi);
  } catch (const std::bad_alloc&) {
    return false;
  } catch (const std::length_error&) {
    return false;
  }
  return true;
}

}  // namespace

template <class T>
void FillPolynomialBasis(double x, T* p, long np) {
  p[0] = T(1);
  for (long k = 1; k < np; ++k) p[k] = static_cast<T>(static_cast<double>(p[k - 1]) * x);
}

template <class T>
long ZeroSmallSingularValues(IndexVector<T>& w, long n, double tol) {
  double wmax = 0.0;
  for (long j = 1; j <= n; ++j) wmax = std::max(wmax, static_cast<double>(w[j]));
  // With w = (8, 2, 0.001) and tol = 0.001 the threshold is 0.008, so only the last value goes.
  // Values already 0 are counted too when the threshold is positive.
  const double threshold = tol * wmax;
  long zeroed = 0;
  for (long j = 1; j <= n; ++j) {
    if (static_cast<double>(w[j]) < threshold) {
      w[j] = T(0);
      ++zeroed;
    }
  }
  return zeroed;
}

template <class T>
SvdStatus SvdSolve(IndexMatrix<T>& u, long m, long n, IndexVector<T>& w, IndexMatrix<T>& v, const IndexVector<T>& b,
                   IndexVector<T>& x, double tol, long* zeroed) {
  const SvdStatus status = SvdDecompose(u, m, n, w, v);
  if (status != SvdStatus::Ok) return status;
  // An exact 0 is the signal for SvdBackSubstitute to leave that direction out instead of dividing
  // by a tiny number.
  const long count = ZeroSmallSingularValues(w, n, tol);
  if (zeroed) *zeroed = count;
  return SvdBackSubstitute(u, w, v, m, n, b, x);
}

template <class T>
SvdStatus SvdFitPolynomial(const T* x, const T* y, const T* sig, long n, IndexVector<T>& a, long ma, IndexMatrix<T>& u,
                           IndexMatrix<T>& v, IndexVector<T>& w, T& chiSq, double tol, long* zeroed) {
  std::unique_ptr<IndexVector<T>> b;
  std::unique_ptr<IndexVector<double>> basis;
  // The basis has at least one slot because FillPolynomialBasis writes p[0] even for ma = 0.
  if (!Allocate(b, 1, n) || !Allocate(basis, 1, std::max(ma, 1L))) return SvdStatus::OutOfMemory;
  double* p = basis->data();
  for (long i = 0; i < n; ++i) {
    FillPolynomialBasis(static_cast<double>(x[i]), p, ma);
    // With sig = 0.5 the row and its target are doubled, so a miss of 1 adds 4 to the minimised
    // sum.
    const double t = 1.0 / static_cast<double>(sig[i]);
    T* row = u.row(i + 1);
    for (long j = 0; j < ma; ++j) row[j] = static_cast<T>(p[j] * t);
    (*b)[i + 1] = static_cast<T>(static_cast<double>(y[i]) * t);
  }
  const SvdStatus status = SvdSolve(u, n, ma, w, v, *b, a, tol, zeroed);
  if (status != SvdStatus::Ok) return status;
  double chi = 0.0;
  for (long i = 0; i < n; ++i) {
    // The basis is formed again because SvdSolve has overwritten the design rows in u with U.
    FillPolynomialBasis(static_cast<double>(x[i]), p, ma);
    double fit = 0.0;
    for (long j = 1; j <= ma; ++j) fit += static_cast<double>(a[j]) * p[j - 1];
    const double r = (static_cast<double>(y[i]) - fit) / static_cast<double>(sig[i]);
    chi += r * r;
  }
  chiSq = static_cast<T>(chi);
  return SvdStatus::Ok;
}

template <class T>
SvdStatus SvdCovariance(const IndexMatrix<T>& v, long ma, const IndexVector<T>& w, IndexMatrix<T>& cov) {
  std::unique_ptr<IndexVector<double>> d;
  if (!Allocate(d, 1, ma)) return SvdStatus::OutOfMemory;
  for (long k = 1; k <= ma; ++k) {
    const double wk = w[k];
    (*d)[k] = wk != 0.0 ? 1.0 / (wk * wk) : 0.0;
  }
  for (long i = 1; i <= ma; ++i)
    for (long j = 1; j <= i; ++j) {
      double c = 0.0;
      for (long k = 1; k <= ma; ++k) c += static_cast<double>(v(i, k)) * v(j, k) * (*d)[k];
      // Only j <= i is summed, then mirrored. Later entries still read v, so cov must be separate
      // storage.
      cov(i, j) = cov(j, i) = static_cast<T>(c);
    }
  return SvdStatus::Ok;
}

// The templates are defined here and not in the header, so callers can link only against the
// element types listed below.
#define SPL_SVDFIT_INSTANTIATE(T)                                                                                      \
  template void FillPolynomialBasis<T>(double, T*, long);                                                              \
  template long ZeroSmallSingularValues<T>(IndexVector<T>&, long, double);                                             \
  template SvdStatus SvdSolve<T>(IndexMatrix<T>&, long, long, IndexVector<T>&, IndexMatrix<T>&, const IndexVector<T>&, \
                                 IndexVector<T>&, double, long*);                                                      \
  template SvdStatus SvdFitPolynomial<T>(const T*, const T*, const T*, long, IndexVector<T>&, long, IndexMatrix<T>&,   \
                                         IndexMatrix<T>&, IndexVector<T>&, T&, double, long*);                         \
  template SvdStatus SvdCovariance<T>(const IndexMatrix<T>&, long, const IndexVector<T>&, IndexMatrix<T>&);
SPL_SVDFIT_INSTANTIATE(double)
SPL_SVDFIT_INSTANTIATE(float)
#undef SPL_SVDFIT_INSTANTIATE

}  // namespace spl
