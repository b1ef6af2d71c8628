// Matrices as arrays of row pointers, indexed from 0.
#pragma once

#include <cstdint>

class VXMatrixAlloc {
 public:
  virtual ~VXMatrixAlloc() = default;
  // Null when any allocation fails (what was allocated is released again).
  static double** DMatrix(int32_t rows, int32_t columns);
  static int** IMatrix(int32_t rows, int32_t columns);
  static void FreeDMatrix(double** matrix, int32_t rows);
  static void FreeIMatrix(int** matrix, int32_t rows);
};
