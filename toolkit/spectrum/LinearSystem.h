// Least-squares polynomial fits through their normal equations, solved by Crout LU decomposition with implicit
// partial pivoting. Matrices are square and row-major.
#pragma once

#include <cstdint>

// Builds the normal equations of a polynomial of `degree` through (x, y): matrix (i, j) = sum x^(i+j) and
// rhs i = sum y x^i, for i, j from 0 to degree; matrix holds (degree+1)^2 values, rhs degree+1.
void FitPolynomial(int32_t count, const double* x, const double* y, int32_t degree, double* matrix, double* rhs);

// Decomposes `matrix` in place, recording the row interchanges in `permutation` and their parity in `sign`;
// `scale` is work space of `size` values. A row of zeros is reported on standard output and the decomposition
// goes on (the solution is then not finite); a zero pivot is replaced by 1e-300. False when a row was zero.
bool LUDecomposition(double* matrix, int32_t size, int32_t* permutation, double* scale, double& sign);

// Solves the decomposed system in place: rhs becomes the solution.
void LUBackSubstitution(const double* matrix, int32_t size, const int32_t* permutation, double* rhs);

// Decomposes and solves: rhs becomes the solution; `permutation` and `scale` are work space of `size` values.
// False when the system is singular or the solution is not finite.
bool SolveLinearSystem(int32_t size, double* matrix, double* rhs, int32_t* permutation, double* scale);
