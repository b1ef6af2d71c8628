#pragma once

#include "platform/spl/Svd.h"

namespace spl {

// Least squares through the singular value decomposition, for double and float storage. The float forms keep
// their matrices and vectors in single precision and form every product and sum in double.

// p[0] = 1, p[k] = p[k-1] * x for k = 1 .. np-1. p[0] is written whatever np is.
template <class T>
void FillPolynomialBasis(double x, T* p, long np);

// Sets every w[1..n] below tol times the largest (a value equal to the threshold stays) to 0; returns how many.
template <class T>
long ZeroSmallSingularValues(IndexVector<T>& w, long n, double tol);

// Solves the design u (rows 1..m, columns 1..n, overwritten with U) against b[1..m]: decomposes into u, w, v,
// zeroes the singular values below tol times the largest and writes x[1..n] = V diag(1/w) U^T b.
// zeroed, when given, receives the number of singular values set to 0.
template <class T>
SvdStatus SvdSolve(IndexMatrix<T>& u, long m, long n, IndexVector<T>& w, IndexMatrix<T>& v, const IndexVector<T>& b,
                   IndexVector<T>& x, double tol, long* zeroed = nullptr);

// Weighted fit of y on the power basis 1, x, ..., x^(ma-1) over the n points x[0..n-1], y[0..n-1]; sig[i] is the
// standard deviation of point i (row and target are divided by it). u (n x ma), v (ma x ma) and w (ma) are workspace and hold the
// decomposition afterwards; a[1..ma] receives the coefficients and chiSq the sum of ((y - fit) / sig)^2.
template <class T>
SvdStatus SvdFitPolynomial(const T* x, const T* y, const T* sig, long n, IndexVector<T>& a, long ma, IndexMatrix<T>& u,
                           IndexMatrix<T>& v, IndexVector<T>& w, T& chiSq, double tol, long* zeroed = nullptr);

// cov(i, j) = sum_k v(i, k) v(j, k) / w(k)^2 over the non-zero w(k), for i, j in 1..ma (symmetric).
template <class T>
SvdStatus SvdCovariance(const IndexMatrix<T>& v, long ma, const IndexVector<T>& w, IndexMatrix<T>& cov);

}  // namespace spl
