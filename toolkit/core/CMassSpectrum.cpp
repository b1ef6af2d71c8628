#include "toolkit/core/CMassSpectrum.h"

#include <cstddef>

bool CMassSpectrum::Allocate(int32_t count) {
  if (count < 0) return false;
  Clear();
  m_masses.assign(static_cast<size_t>(count), 0.0);
  m_intensities.assign(static_cast<size_t>(count), 0.0f);
  return true;
}

void CMassSpectrum::Clear() {
  m_masses.clear();
  m_intensities.clear();
  m_count = 0;
}

bool CMassSpectrum::SetCount(int32_t n) {
  if (n < 0 || n > Capacity()) return false;
  m_count = n;
  return true;
}

bool CMassSpectrum::Resize(int32_t count) {
  if (count < 0) return false;
  m_masses.resize(static_cast<size_t>(count), 0.0);
  m_intensities.resize(static_cast<size_t>(count), 0.0f);
  if (m_count > count) m_count = count;
  return true;
}
