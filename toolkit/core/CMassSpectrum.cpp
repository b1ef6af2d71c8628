#include "toolkit/core/CMassSpectrum.h"

#include <algorithm>
#include <cstddef>
#include <new>

namespace {

// Resizes `v` to `count` keeping the first `keep` values and zeroing the rest, or empties it when the array
// is not wanted. A fresh array is zero-filled.
template <class T>
void Reshape(std::vector<T>& v, bool wanted, size_t count, size_t keep) {
  if (!wanted) {
    std::vector<T>().swap(v);
    return;
  }
  const bool had = !v.empty();
  v.resize(count, T{});
  if (had) std::fill(v.begin() + static_cast<ptrdiff_t>(std::min(keep, count)), v.end(), T{});
}

}  // namespace

CMassSpectrum::CMassSpectrum(const CMassSpectrum& other)
    : m_isCentroid(other.m_isCentroid),
      m_description(other.m_description),
      m_precursor(other.m_precursor),
      m_destroy(other.m_destroy),
      m_merge(other.m_merge),
      m_copy(other.m_copy) {
  if (Allocate(other.Capacity(), other.HasColors(), other.HasAttachedData(), other.HasFlags())) CopyPointsFrom(other);
}

CMassSpectrum& CMassSpectrum::operator=(const CMassSpectrum& other) {
  if (this == &other) return *this;
  m_isCentroid = other.m_isCentroid;
  // Allocate clears, so the old handles in use go to this spectrum's destroy callback; a caller that has moved
  // them elsewhere sets the number of points in use to 0 first.
  if (Allocate(other.Capacity(), other.HasColors(), other.HasAttachedData(), other.HasFlags())) CopyPointsFrom(other);
  m_description = other.m_description;
  m_precursor = other.m_precursor;
  return *this;
}

CMassSpectrum::~CMassSpectrum() { DestroyHandles(m_attached, m_count); }

void CMassSpectrum::CopyPointsFrom(const CMassSpectrum& other) {
  m_masses = other.m_masses;
  m_intensities = other.m_intensities;
  m_colors = other.m_colors;
  m_flags = other.m_flags;
  m_attached = other.m_attached;
  m_count = other.m_count;
  if (other.m_copy.fn)
    for (int32_t i = 0; i < m_count && i < static_cast<int32_t>(m_attached.size()); ++i)
      m_attached[static_cast<size_t>(i)] = other.m_copy.fn(other.m_attached[static_cast<size_t>(i)], other.m_copy.user);
}

void CMassSpectrum::DestroyHandles(const std::vector<DataHandle>& handles, int32_t count) const {
  if (!m_destroy.fn) return;
  const auto n = std::min(static_cast<size_t>(std::max(count, 0)), handles.size());
  for (size_t i = 0; i < n; ++i) m_destroy.fn(handles[i], m_destroy.user);
}

void CMassSpectrum::MovePoint(int32_t from, int32_t to) {
  const auto f = static_cast<size_t>(from), t = static_cast<size_t>(to);
  m_masses[t] = m_masses[f];
  m_intensities[t] = m_intensities[f];
  if (!m_colors.empty()) m_colors[t] = m_colors[f];
  if (!m_attached.empty()) m_attached[t] = m_attached[f];
  if (!m_flags.empty()) m_flags[t] = m_flags[f];
}

void CMassSpectrum::DestroyHandle(int32_t i) const {
  if (m_destroy.fn && !m_attached.empty()) m_destroy.fn(m_attached[static_cast<size_t>(i)], m_destroy.user);
}

bool CMassSpectrum::Allocate(int32_t count, bool withColors, bool withAttachedData, bool withFlags) {
  if (count < 0) return false;
  Clear();
  if (count == 0) return true;
  try {
    const auto n = static_cast<size_t>(count);
    m_masses.assign(n, 0.0);
    m_intensities.assign(n, 0.0f);
    if (withColors) m_colors.assign(n, 0);
    if (withAttachedData) m_attached.assign(n, 0);
    if (withFlags) m_flags.assign(n, 0);
  } catch (const std::bad_alloc&) {
    Clear();
    return false;
  }
  return true;
}

void CMassSpectrum::Clear() {
  DestroyHandles(m_attached, m_count);
  std::vector<double>().swap(m_masses);
  std::vector<float>().swap(m_intensities);
  std::vector<uint8_t>().swap(m_colors);
  std::vector<DataHandle>().swap(m_attached);
  std::vector<int16_t>().swap(m_flags);
  m_count = 0;
}

bool CMassSpectrum::SetCount(int32_t n) {
  if (n < 0 || n > Capacity()) return false;
  m_count = n;
  return true;
}

bool CMassSpectrum::Resize(int32_t count, bool withColors, bool withAttachedData, bool withFlags) {
  if (count < 0) return false;
  if (count == 0) {
    Clear();
    return true;
  }
  if (count == Capacity() && withColors == HasColors() && withAttachedData == HasAttachedData() &&
      withFlags == HasFlags())
    return true;
  const auto n = static_cast<size_t>(count);
  const auto keep = static_cast<size_t>(m_count);
  try {
    // Reserve first so that a failure leaves every array as it was before anything is dropped.
    if (withColors && m_colors.capacity() < n) m_colors.reserve(n);
    if (withAttachedData && m_attached.capacity() < n) m_attached.reserve(n);
    if (withFlags && m_flags.capacity() < n) m_flags.reserve(n);
    if (m_masses.capacity() < n) m_masses.reserve(n);
    if (m_intensities.capacity() < n) m_intensities.reserve(n);
  } catch (const std::bad_alloc&) {
    Clear();
    return false;
  }
  // Every handle in use that the new arrays do not keep goes to the destroy callback, or the client leaks it.
  if (!withAttachedData) {
    DestroyHandles(m_attached, m_count);
  } else if (m_destroy.fn && m_count > count && HasAttachedData()) {
    for (size_t i = n; i < keep; ++i) m_destroy.fn(m_attached[i], m_destroy.user);
  }
  Reshape(m_masses, true, n, keep);
  Reshape(m_intensities, true, n, keep);
  Reshape(m_colors, withColors, n, keep);
  Reshape(m_attached, withAttachedData, n, keep);
  Reshape(m_flags, withFlags, n, keep);
  if (m_count > count) m_count = count;
  return true;
}
