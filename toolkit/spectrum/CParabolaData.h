// CParabolaData: the x and y values of one least-squares parabola fit. The buffers only grow, by half again
// what is needed when too small, so repeated fits of similar size allocate nothing.
#pragma once

#include <cstdint>
#include <vector>

class CParabolaData {
 public:
  // Room for `count` points; the values are the caller's to write through X() and Y().
  void Reserve(int32_t count);
  double* X() { return m_x.data(); }
  double* Y() { return m_y.data(); }
  int32_t Capacity() const { return static_cast<int32_t>(m_x.size()); }

  // Fits y = a0 + a1 x + a2 x^2 to the first `count` points; false when the system is singular.
  bool Fit(int32_t count, double coef[3]) const;

 private:
  std::vector<double> m_x, m_y;
};
