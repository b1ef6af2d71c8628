/*
 * Solves weighted linear fits by singular value decomposition. The public drivers differ only in
 * their basis functions and in how they treat small singular values; each passes both to one
 * template, which builds the weighted design matrix, decomposes it, checks the singular values and
 * solves for the coefficients. Status values of the underlying library become HRESULTs on the way
 * out.
 */
#include "calibration_mgmt/SvdLeastSquares.h"

#include "platform/com/HResult.h"

#include <algorithm>
#include <cmath>
#include <new>

namespace nqcal {

HRESULT AllocMatrix(int r0, int r1, int k0, int k1, std::unique_ptr<SvdMatrix>& out) {
  // Frees any matrix already held, so on failure the caller is left with null and not with the old
  // one. Equal bounds are valid and give a single row or column.
  out.reset();
  if (r1 < r0 || k1 < k0) return E_OUTOFMEMORY;
  try {
    out = std::make_unique<SvdMatrix>(r0, r1, k0, k1);
  } catch (const std::bad_alloc&) {
    return E_OUTOFMEMORY;
  }
  return S_OK;
}

void FreeMatrix(std::unique_ptr<SvdMatrix>& matrix) { matrix.reset(); }

namespace {

HRESULT ToHResult(spl::SvdStatus status) {
  switch (status) {
    case spl::SvdStatus::Ok:
      return S_OK;
    case spl::SvdStatus::OutOfMemory:
      return E_OUTOFMEMORY;
    case spl::SvdStatus::NoConvergence:
      break;
  }
  return E_FAIL;
}

}  // namespace

HRESULT SvdDecompose(SvdMatrix& a, int m, int n, SvdVector& w, SvdMatrix& v) {
  return ToHResult(spl::SvdDecompose(a, static_cast<long>(m), static_cast<long>(n), w, v));
}

void ScaledPowerBasis(double x, double z, SvdVector& afunc, int ma) {
  afunc[1] = 1.0;
  for (int j = 2; j <= ma; ++j) afunc[j] = afunc[j - 1] * x;
  // Scaling needs its own pass: multiplying inside the first loop would compound z. With x = 2, z
  // = 3 and ma = 3 the powers 1, 2, 4 become 1, 6, 12, not 1, 6, 36.
  for (int j = 2; j <= ma; ++j) afunc[j] *= z;
}

namespace {

enum class SmallValue { Zero, Fail };

// Calls basis(i, afunc) once per point to fill afunc[1..ma]. The workspace u, v and w is
// overwritten even when the fit fails.
template <typename Basis>
HRESULT SvdFit(const SvdVector& y, const SvdVector& sig, int n, SvdVector* a, int ma, SvdMatrix* u, SvdMatrix* v,
               SvdVector* w, double tol, SmallValue small, Basis&& basis) {
  if (!a || !u || !v || !w) return E_POINTER;
  std::unique_ptr<SvdVector> bPtr, afuncPtr;
  try {
    bPtr = std::make_unique<SvdVector>(1, n);
    afuncPtr = std::make_unique<SvdVector>(1, ma);
  } catch (const std::bad_alloc&) {
    return E_OUTOFMEMORY;
  }
  SvdVector& b = *bPtr;
  SvdVector& afunc = *afuncPtr;
  for (int i = 1; i <= n; ++i) {
    basis(i, afunc);
    // Dividing both the row and the observation by sig gives the weighting: a sig of 0.5 doubles
    // the residual and so counts its square four times.
    const double inv = 1.0 / sig[i];
    for (int j = 1; j <= ma; ++j) (*u)(i, j) = afunc[j] * inv;
    b[i] = y[i] * inv;
  }
  HRESULT hr = SvdDecompose(*u, n, ma, *w, *v);
  if (FAILED(hr)) return hr;
  double wmax = 0.0;
  for (int j = 1; j <= ma; ++j) wmax = std::max(wmax, (*w)[j]);
  // The limit is relative to the largest singular value. With tol = 1e-6 and values 100, 1 and
  // 0.00001 it is 0.0001, so only the last one is zeroed or, in strict mode, ends the fit.
  const double threshold = tol * wmax;
  for (int j = 1; j <= ma; ++j) {
    if ((*w)[j] < threshold) {
      if (small == SmallValue::Fail) return E_FAIL;
      (*w)[j] = 0.0;
    }
  }
  // Solving into a local vector keeps the caller's coefficients unchanged if the back substitution
  // fails.
  SvdVector result(1, ma);
  hr = ToHResult(spl::SvdBackSubstitute(*u, *w, *v, static_cast<long>(n), static_cast<long>(ma), b, result));
  if (FAILED(hr)) return hr;
  for (int j = 1; j <= ma; ++j) (*a)[j] = result[j];
  return S_OK;
}

void PowerBasis(double x, SvdVector& afunc, int ma) {
  afunc[1] = 1.0;
  for (int j = 2; j <= ma; ++j) afunc[j] = afunc[j - 1] * x;
}

}  // namespace

HRESULT SvdFitPoly(const SvdVector& x, const SvdVector& y, const SvdVector& sig, int n, SvdVector* a, int ma,
                   SvdMatrix* u, SvdMatrix* v, SvdVector* w, double tol) {
  return SvdFit(y, sig, n, a, ma, u, v, w, tol, SmallValue::Zero,
                [&](int i, SvdVector& afunc) { PowerBasis(x[i], afunc, ma); });
}

HRESULT SvdFitPolyStrict(const SvdVector& x, const SvdVector& y, const SvdVector& sig, int n, SvdVector* a, int ma,
                         SvdMatrix* u, SvdMatrix* v, SvdVector* w, double tol) {
  return SvdFit(y, sig, n, a, ma, u, v, w, tol, SmallValue::Fail,
                [&](int i, SvdVector& afunc) { PowerBasis(x[i], afunc, ma); });
}

HRESULT SvdFitScaledStrict(const SvdVector& x, const SvdVector& z, const SvdVector& y, const SvdVector& sig, int n,
                           SvdVector* a, int ma, SvdMatrix* u, SvdMatrix* v, SvdVector* w, double tol) {
  return SvdFit(y, sig, n, a, ma, u, v, w, tol, SmallValue::Fail,
                [&](int i, SvdVector& afunc) { ScaledPowerBasis(x[i], z[i], afunc, ma); });
}

}  // namespace nqcal
