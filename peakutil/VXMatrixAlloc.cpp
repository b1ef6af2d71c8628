/*
 * Allocates a matrix as one array of row pointers plus a separate zero-filled block per row, so
 * rows are not contiguous in memory. Freeing needs the row count used for allocating.
 */
#include "peakutil/VXMatrixAlloc.h"

#include <new>

namespace {
template <typename T>
T** Allocate(int32_t rows, int32_t columns) {
  if (rows <= 0 || columns <= 0) return nullptr;
  T** m = new (std::nothrow) T*[rows];
  if (m == nullptr) return nullptr;
  for (int32_t i = 0; i < rows; ++i) {
    m[i] = new (std::nothrow) T[columns]();
    if (m[i] == nullptr) {
      while (i-- > 0) delete[] m[i];
      delete[] m;
      return nullptr;
    }
  }
  return m;
}
template <typename T>
void Free(T** m, int32_t rows) {
  // Accepting null lets a caller release a pair of matrices when just one was allocated.
  if (m == nullptr) return;
  for (int32_t i = 0; i < rows; ++i) delete[] m[i];
  delete[] m;
}
}  // namespace

double** VXMatrixAlloc::DMatrix(int32_t rows, int32_t columns) { return Allocate<double>(rows, columns); }
int** VXMatrixAlloc::IMatrix(int32_t rows, int32_t columns) { return Allocate<int>(rows, columns); }
void VXMatrixAlloc::FreeDMatrix(double** matrix, int32_t rows) { Free(matrix, rows); }
void VXMatrixAlloc::FreeIMatrix(int** matrix, int32_t rows) { Free(matrix, rows); }
