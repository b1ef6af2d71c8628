/*
 * Builds the normal equations of a polynomial fit and solves square systems in place.
 * LUDecomposition overwrites the matrix with both triangular factors and records its row swaps;
 * LUBackSubstitution needs exactly that matrix and permutation. SolveLinearSystem runs the two in
 * order and judges the result.
 */
#include "toolkit/spectrum/LinearSystem.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <iterator>
#include <vector>

void FitPolynomial(int32_t count, const double* x, const double* y, int32_t degree, double* matrix, double* rhs) {
  const int32_t size = degree + 1;
  std::fill(matrix, matrix + size * size, 0.0);
  std::fill(rhs, rhs + size, 0.0);
  if (degree < 0) return;
  // Powers x^0 .. x^(2 degree) of each point feed every element that sums them.
  double small[2 * 4 + 1];
  // Up to degree 4 the nine powers fit the stack buffer; degree 5 needs eleven and moves to the
  // heap.
  std::vector<double> large;
  const int32_t top = 2 * degree;
  double* powers = small;
  if (top >= static_cast<int32_t>(std::size(small))) {
    large.resize(static_cast<size_t>(top) + 1);
    powers = large.data();
  }
  for (int32_t k = 0; k < count; ++k) {
    powers[0] = 1;
    for (int32_t p = 1; p <= top; ++p) powers[p] = powers[p - 1] * x[k];
    for (int32_t i = 0; i < size; ++i) {
      rhs[i] += y[k] * powers[i];
      for (int32_t j = 0; j < size; ++j) matrix[i * size + j] += powers[i + j];
    }
  }
}

bool LUDecomposition(double* a, int32_t size, int32_t* permutation, double* scale, double& sign) {
  bool regular = true;
  sign = 1;
  for (int32_t i = 0; i < size; ++i) {
    double big = 0;
    for (int32_t j = 0; j < size; ++j) big = std::max(big, std::fabs(a[i * size + j]));
    if (big == 0) {
      std::printf("Singular matrix in routine LUDecomposition\n");
      regular = false;
      scale[i] = 0;  // never chosen as a pivot row by its size
    } else {
      // Weighing a pivot candidate against the largest element of its own row keeps a row with big
      // coefficients from winning by its units alone.
      scale[i] = 1 / big;
    }
  }
  for (int32_t j = 0; j < size; ++j) {
    for (int32_t i = 0; i < j; ++i)
      for (int32_t k = 0; k < i; ++k) a[i * size + j] -= a[i * size + k] * a[k * size + j];
    // Starting below zero lets a merit of 0 still be picked. For rows (1, 2) and (3, 4) the merits
    // in column 0 are 0.5 and 0.75, so row 1 becomes the pivot row.
    double big = -1;
    int32_t imax = j;
    for (int32_t i = j; i < size; ++i) {
      for (int32_t k = 0; k < j; ++k) a[i * size + j] -= a[i * size + k] * a[k * size + j];
      const double merit = scale[i] * std::fabs(a[i * size + j]);
      if (merit > big) {
        big = merit;
        imax = i;
      }
    }
    if (imax != j) {
      // The whole row moves, including the multipliers already stored left of column j, and its
      // scale must follow it for later pivot choices.
      for (int32_t k = 0; k < size; ++k) std::swap(a[imax * size + k], a[j * size + k]);
      std::swap(scale[imax], scale[j]);
      sign = -sign;
    }
    permutation[j] = imax;
    if (a[j * size + j] == 0) a[j * size + j] = 1e-300;
    for (int32_t i = j + 1; i < size; ++i) a[i * size + j] /= a[j * size + j];
  }
  return regular;
}

void LUBackSubstitution(const double* a, int32_t size, const int32_t* permutation, double* b) {
  for (int32_t i = 0; i < size; ++i) {
    // The swaps are replayed in the order they were recorded, each just before its row is
    // eliminated. permutation[i] is at least i, so finished entries of b are not disturbed.
    std::swap(b[permutation[i]], b[i]);
    for (int32_t k = 0; k < i; ++k) b[i] -= a[i * size + k] * b[k];
  }
  for (int32_t i = size - 1; i >= 0; --i) {
    for (int32_t k = i + 1; k < size; ++k) b[i] -= a[i * size + k] * b[k];
    b[i] /= a[i * size + i];
  }
}

bool SolveLinearSystem(int32_t size, double* matrix, double* rhs, int32_t* permutation, double* scale) {
  double sign = 1;
  const bool regular = LUDecomposition(matrix, size, permutation, scale, sign);
  LUBackSubstitution(matrix, size, permutation, rhs);
  // The substitution has already run, so matrix and rhs are overwritten even when the result is
  // false.
  if (!regular) return false;
  for (int32_t i = 0; i < size; ++i)
    if (!std::isfinite(rhs[i])) return false;
  return true;
}
