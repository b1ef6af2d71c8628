/*
 * Grows the point buffers and solves the 3 by 3 system of the fit. Call Reserve before taking X()
 * or Y(), since growing invalidates those pointers.
 */
#include "toolkit/spectrum/CParabolaData.h"

#include <cstddef>

#include "toolkit/spectrum/LinearSystem.h"

void CParabolaData::Reserve(int32_t count) {
  if (count <= Capacity()) return;
  const auto grown = static_cast<size_t>(count) + static_cast<size_t>(count) / 2;
  m_x.resize(grown);
  m_y.resize(grown);
}

bool CParabolaData::Fit(int32_t count, double coef[3]) const {
  double matrix[9], rhs[3], scale[3];
  int32_t permutation[3];
  FitPolynomial(count, m_x.data(), m_y.data(), 2, matrix, rhs);
  if (!SolveLinearSystem(3, matrix, rhs, permutation, scale)) return false;
  // The solver leaves the solution in rhs, constant term first.
  for (int i = 0; i < 3; ++i) coef[i] = rhs[i];
  return true;
}
