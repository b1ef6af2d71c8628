#pragma once

#include "platform/spl/IndexRange.h"

namespace spl {

enum class SvdStatus { Ok, OutOfMemory, NoConvergence };

// sqrt(a^2 + b^2) without overflow or underflow of the squares; 0 when both are 0.
double Hypotenuse(double a, double b);

// Singular value decomposition by Golub-Reinsch (Householder bidiagonalisation, accumulation of both
// transformations, implicit-shift QR on the bidiagonal). a (rows 1..m, columns 1..n) is replaced by U,
// w[1..n] receives the singular values (non-negative, in the order they converge, not sorted) and v (1..n x 1..n)
// the right singular vectors, so that A = U diag(w) V^T. Any m and n >= 1 are taken; with m < n the surplus
// singular values are 0. NoConvergence when a singular value is still moving after 29 QR sweeps (a, w and v are
// then of no use). The float form stores in single precision but forms every product and sum in double.
template <class T>
SvdStatus SvdDecompose(IndexMatrix<T>& a, long m, long n, IndexVector<T>& w, IndexMatrix<T>& v);

// x[1..n] = V diag(1/w) U^T b[1..m]; singular values of exactly 0 contribute nothing.
template <class T>
SvdStatus SvdBackSubstitute(const IndexMatrix<T>& u, const IndexVector<T>& w, const IndexMatrix<T>& v, long m, long n,
                            const IndexVector<T>& b, IndexVector<T>& x);

extern template SvdStatus SvdDecompose<double>(IndexMatrix<double>&, long, long, IndexVector<double>&,
                                               IndexMatrix<double>&);
extern template SvdStatus SvdDecompose<float>(IndexMatrix<float>&, long, long, IndexVector<float>&,
                                              IndexMatrix<float>&);
extern template SvdStatus SvdBackSubstitute<double>(const IndexMatrix<double>&, const IndexVector<double>&,
                                                    const IndexMatrix<double>&, long, long, const IndexVector<double>&,
                                                    IndexVector<double>&);
extern template SvdStatus SvdBackSubstitute<float>(const IndexMatrix<float>&, const IndexVector<float>&,
                                                   const IndexMatrix<float>&, long, long, const IndexVector<float>&,
                                                   IndexVector<float>&);

}  // namespace spl
