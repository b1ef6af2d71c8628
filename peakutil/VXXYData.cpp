/*
 * Manages two parallel arrays whose capacity grows on demand: a larger request frees the old pair
 * with its values, then allocates zeroed ones, and if either allocation fails the object ends up
 * empty.
 */
#include "peakutil/VXXYData.h"

#include <algorithm>
#include <new>

bool VXXYData::AllocateData(int32_t n) {
  if (n > m_capacity) {
    Empty();
    m_x = new (std::nothrow) double[n]();
    m_y = new (std::nothrow) double[n]();
    if (m_x == nullptr || m_y == nullptr)
      Empty();
    else
      m_capacity = n;
  }
  if (m_capacity != 0) m_size = std::max(n, 0);
  return m_capacity != 0;
}

bool VXXYData::SetDataSize(int32_t n) {
  if (m_capacity == 0 || n > m_capacity) return AllocateData(n);
  m_size = std::max(n, 0);
  // Other sizes within the capacity leave the stored values alone.
  if (n == 0) ClearData();
  return true;
}

void VXXYData::ClearData() {
  if (m_capacity > 0) {
    std::fill(m_x, m_x + m_capacity, 0.0);
    std::fill(m_y, m_y + m_capacity, 0.0);
  }
  m_size = 0;
}

void VXXYData::Empty() {
  delete[] m_x;
  delete[] m_y;
  m_x = m_y = nullptr;
  m_capacity = m_size = 0;
}
