/*
 * Range checks for a bond record's type, order and topology: a refused value returns false and
 * changes nothing, and a type change also overwrites the order.
 */
#include "toolkit/molecule/CBond.h"

bool CBond::SetType(int16_t type) {
  static constexpr float kOrders[] = {0.0f, 1.0f, 2.0f, 3.0f, 1.5f, 1.0f, 1.0f, 2.0f};
  if (type < 1 || type > 7) return false;
  m_type = type;
  m_order = kOrders[type];
  return true;
}

bool CBond::SetOrder(float order) {
  // Truncates, so 1.59 becomes 15 and is stored as 1.5.
  const int n = static_cast<int>(order * 10.0f);
  if (n < 10 || n > 30) return false;
  if (n == 15) {
    m_order = 1.5f;
    return true;
  }
  if (n % 10 != 0) return false;
  m_order = static_cast<float>(n / 10);
  return true;
}

bool CBond::SetTopology(int16_t topology) {
  if (topology < 0 || topology > 2) return false;
  m_topology = topology;
  return true;
}
