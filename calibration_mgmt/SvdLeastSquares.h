// Weighted linear least squares through the singular value decomposition (Golub-Reinsch: Householder
// bidiagonalisation, accumulation of both transformations, implicit-shift QR on the bidiagonal).
// Matrices and vectors are addressed with explicit index ranges; every caller in this library uses ranges
// that start at 1. Results are HRESULTs; nothing is written to a caller's coefficients unless a fit succeeds.
#pragma once

#include "platform/core/WinTypes.h"

#include <memory>
#include <vector>

namespace nqcal {

// A dense matrix addressed as m(i, j) with r0 <= i <= r1 and k0 <= j <= k1.
class SvdMatrix {
 public:
  SvdMatrix(int r0, int r1, int k0, int k1);
  double& operator()(int i, int j) { return m_data[static_cast<size_t>(i - m_r0) * m_cols + (j - m_k0)]; }
  double operator()(int i, int j) const { return m_data[static_cast<size_t>(i - m_r0) * m_cols + (j - m_k0)]; }

 private:
  int m_r0, m_k0;
  size_t m_cols;
  std::vector<double> m_data;
};

// A vector addressed v[i] with i0 <= i <= i1 (the fits use i0 = 1).
class SvdVector {
 public:
  SvdVector(int i0, int i1) : m_i0(i0), m_data(static_cast<size_t>(i1 - i0 + 1), 0.0) {}
  double& operator[](int i) { return m_data[static_cast<size_t>(i - m_i0)]; }
  double operator[](int i) const { return m_data[static_cast<size_t>(i - m_i0)]; }

 private:
  int m_i0;
  std::vector<double> m_data;
};

// Allocates a matrix for the given ranges; E_OUTOFMEMORY (and a null matrix) when it cannot.
HRESULT AllocMatrix(int r0, int r1, int k0, int k1, std::unique_ptr<SvdMatrix>& out);
void FreeMatrix(std::unique_ptr<SvdMatrix>& matrix);

double Hypotenuse(double a, double b);

// A (rows 1..m, columns 1..n) is replaced by U; W[1..n] receives the singular values (non-negative, unsorted)
// and V (1..n x 1..n) the right singular vectors, so that A = U diag(W) V^T. E_FAIL when a singular value has
// not converged after 29 implicit-shift QR sweeps.
HRESULT SvdDecompose(SvdMatrix& a, int m, int n, SvdVector& w, SvdMatrix& v);

// x = V diag(1/W) U^T b, leaving out the terms of zero singular values.
HRESULT SvdBackSubstitute(const SvdMatrix& u, const SvdVector& w, const SvdMatrix& v, int m, int n, const SvdVector& b,
                          SvdVector& x);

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
