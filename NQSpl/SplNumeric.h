// The server's linear-algebra entry points over platform/spl's kernels, reporting HRESULTs: index-range storage
// from 1 (SplAlloc.h), LU with scaled partial pivoting, the singular value decomposition and the least-squares
// fits on it. The float forms store in single precision and form products and sums in double.
#pragma once

#include "NQSpl/SplAlloc.h"
#include "platform/spl/SvdFit.h"

namespace nqspl {

// E_FAIL (matrix unchanged) when a row is entirely zero; a zero pivot is replaced by 1e-20 and not refused.
HRESULT LUDecompose(spl::IndexMatrix<double>& a, long n, spl::IndexVector<long>& pivot, double* parity);
void LUBackSubstitute(const spl::IndexMatrix<double>& a, long n, const spl::IndexVector<long>& pivot,
                      spl::IndexVector<double>& b);
// The pivots of a decomposition of `original` that make it numerically singular: a pivot whose magnitude times
// the scale of its row (1 over the row's largest element in `original`) is below 1e-12.
bool IsNumericallySingular(const spl::IndexMatrix<double>& original, const spl::IndexMatrix<double>& lu, long n,
                           const spl::IndexVector<long>& pivot);

// S_OK, E_OUTOFMEMORY, or E_FAIL when a singular value has not converged after 29 sweeps.
HRESULT ToHResult(spl::SvdStatus status);

template <class T>
HRESULT SVDecompose(spl::IndexMatrix<T>& a, long m, long n, spl::IndexVector<T>& w, spl::IndexMatrix<T>& v) {
  return ToHResult(spl::SvdDecompose(a, m, n, w, v));
}

// E_POINTER for missing workspace or chi-square; otherwise as spl::SvdFitPolynomial.
template <class T>
HRESULT SVDFitPolynomial(const spl::IndexVector<T>& x, const spl::IndexVector<T>& y, const spl::IndexVector<T>& sig,
                         long n, spl::IndexVector<T>& a, long ma, spl::IndexMatrix<T>* u, spl::IndexMatrix<T>* v,
                         spl::IndexVector<T>* w, T* chiSq, T tol, long* zeroed = nullptr) {
  if (!u || !v || !w || !chiSq) return E_POINTER;
  return ToHResult(spl::SvdFitPolynomial(x.data(), y.data(), sig.data(), n, a, ma, *u, *v, *w, *chiSq,
                                         static_cast<double>(tol), zeroed));
}

template <class T>
HRESULT SVDCovariance(const spl::IndexMatrix<T>& v, long ma, const spl::IndexVector<T>& w, spl::IndexMatrix<T>& cov) {
  return ToHResult(spl::SvdCovariance(v, ma, w, cov));
}

using spl::FillPolynomialBasis;

}  // namespace nqspl
