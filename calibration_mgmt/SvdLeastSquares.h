// Weighted linear least squares through the singular value decomposition of platform/spl.
// Matrices and vectors are addressed with explicit index ranges; every caller in this library uses ranges
// that start at 1. Results are HRESULTs; nothing is written to a caller's coefficients unless a fit succeeds.
#pragma once

#include "platform/core/WinTypes.h"
#include "platform/spl/Svd.h"

#include <memory>

namespace nqcal {

// The index-range storage and the decomposition are the signal-processing layer's; these names keep the
// calibration code and its callers unchanged.
using SvdMatrix = spl::IndexMatrix<double>;
using SvdVector = spl::IndexVector<double>;

// Allocates a matrix for the given ranges; E_OUTOFMEMORY (and a null matrix) when it cannot.
HRESULT AllocMatrix(int r0, int r1, int k0, int k1, std::unique_ptr<SvdMatrix>& out);
void FreeMatrix(std::unique_ptr<SvdMatrix>& matrix);

// spl::SvdDecompose with its outcome as an HRESULT: E_OUTOFMEMORY, or E_FAIL when it does not converge.
HRESULT SvdDecompose(SvdMatrix& a, int m, int n, SvdVector& w, SvdMatrix& v);

// Basis 1, z*x, z*x^2, ... of the scaled driver (afunc[1..ma]).
void ScaledPowerBasis(double x, double z, SvdVector& afunc, int ma);

// Fitting drivers over points 1..n: y ~ sum a_j basis_j(x), residuals weighted by 1/sig^2.
// u (n x ma), v (ma x ma) and w (ma) are the caller's workspace; a[1..ma] receives the coefficients.
// SvdFitPoly zeroes singular values below tol * the largest; the strict drivers fail with E_FAIL instead.
HRESULT SvdFitPoly(const SvdVector& x, const SvdVector& y, const SvdVector& sig, int n, SvdVector* a, int ma,
                   SvdMatrix* u, SvdMatrix* v, SvdVector* w, double tol);
HRESULT SvdFitPolyStrict(const SvdVector& x, const SvdVector& y, const SvdVector& sig, int n, SvdVector* a, int ma,
                         SvdMatrix* u, SvdMatrix* v, SvdVector* w, double tol);
HRESULT SvdFitScaledStrict(const SvdVector& x, const SvdVector& z, const SvdVector& y, const SvdVector& sig, int n,
                           SvdVector* a, int ma, SvdMatrix* u, SvdMatrix* v, SvdVector* w, double tol);

}  // namespace nqcal
