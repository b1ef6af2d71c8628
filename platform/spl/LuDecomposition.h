#pragma once

#include "platform/spl/IndexRange.h"

namespace spl {

// LU decomposition by Crout's method with implicit scaling and row pivoting, on the 1-based square block
// a(1..n, 1..n). On success a holds the unit-lower factor below the diagonal and the upper factor on and above
// it, pivot(1..n) the exchanged rows and parity +1 or -1. A row of zeros returns false with a unchanged. A zero
// pivot is replaced by 1e-20 (as a float constant), so nearly singular systems still solve. The float form keeps
// its storage in single precision and forms products and sums in double.
bool luDecompose(IndexMatrix<double>& a, long n, IndexVector<long>& pivot, double& parity);
bool luDecompose(IndexMatrix<float>& a, long n, IndexVector<long>& pivot, float& parity);

// Solves A x = b in place in b(1..n) with the factors and pivots of luDecompose.
void luBackSubstitute(const IndexMatrix<double>& a, long n, const IndexVector<long>& pivot, IndexVector<double>& b);
void luBackSubstitute(const IndexMatrix<float>& a, long n, const IndexVector<long>& pivot, IndexVector<float>& b);

}  // namespace spl
