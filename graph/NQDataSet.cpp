/*
 * Keeps a private copy of a trace's points and answers questions about a stretch of X: the points
 * reduced for display, or the y range found there. SetData comes first: it copies the arrays,
 * notes whether x ascends without NaN and settles the y range. That note decides whether
 * FirstAtOrAbove bisects or scans for the start of a stretch, on which both CompressData and
 * GetRangeMinMax build. An empty set has null arrays and a count of 0, so queries test the count
 * before reading.
 */
#include "graph/NQDataSet.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <new>

namespace {

// A range narrower than 1e-5 is widened upward so that axes always have a span.
void WidenFlatRange(double min, double& max) {
  // From 1000 on the step grows with the value, because a fixed 1e-5 would be lost to rounding in
  // large numbers: 2000 to 2000 becomes 2000 to 2000.02. A reversed range is replaced in the same
  // way.
  if (max - min < 1e-5) max = min < 1000.0 ? min + 1e-5 : min * 1.00001;
}

}  // namespace

void NQDataSet::SetData(const double* x, const double* y, uint32_t count, double yMin, double yMax) {
  if (!x || !y) count = 0;
  // Arrays are reused while they are at most twice as large as needed: a capacity of 1000 serves
  // 500 to 1000 points, but 499 or 1001 get new arrays. The 64-bit product keeps 2 * count from
  // overflowing.
  const bool reuse = count != 0 && m_nCapacity >= count && uint64_t(m_nCapacity) <= 2ull * count;
  if (!reuse) {
    m_pX.reset();
    m_pY.reset();
    m_nCount = m_nCapacity = 0;
    m_rYMin = 0.0;
    m_rYMax = 1.0;
  }
  if (count == 0) return;
  if (!reuse) {
    m_pX.reset(new (std::nothrow) double[count]);
    m_pY.reset(new (std::nothrow) double[count]);
    // A failed allocation leaves an empty set with the range 0 to 1 instead of throwing.
    if (!m_pX || !m_pY) {
      m_pX.reset();
      m_pY.reset();
      return;
    }
    m_nCapacity = count;
  }
  std::copy(x, x + count, m_pX.get());
  std::copy(y, y + count, m_pY.get());
  m_nCount = count;
  m_bSorted = true;
  for (uint32_t i = 0; i < count && m_bSorted; ++i) m_bSorted = !std::isnan(x[i]) && (i == 0 || x[i - 1] <= x[i]);

  if ((yMin == DBL_MAX && yMax == -DBL_MAX) || yMin == yMax) {
    double min = DBL_MAX, max = -DBL_MAX;
    for (uint32_t i = 0; i < count; ++i) {
      // NaN fails both comparisons and so does not count. With nothing but NaN the range ends up
      // as 0 to 1e-5.
      if (y[i] >= max) max = y[i];
      if (y[i] <= min) min = y[i];
    }
    yMin = min;
    yMax = max;
  }
  m_rYMin = yMin == DBL_MAX ? 0.0 : yMin;
  m_rYMax = yMax;
  WidenFlatRange(m_rYMin, m_rYMax);
}

uint32_t NQDataSet::FirstAtOrAbove(double xFrom) const {
  const double* x = m_pX.get();
  if (m_bSorted) return uint32_t(std::lower_bound(x, x + m_nCount, xFrom) - x);
  // The negated test also steps over NaN.
  uint32_t i = 0;
  while (i < m_nCount && !(x[i] >= xFrom)) ++i;
  return i;
}

int NQDataSet::CompressData(double xFrom, double xTo, uint32_t maxPoints, double* outX, double* outY,
                            uint32_t* outCount, double* outMin, double* outMax, uint16_t rangeMode, uint16_t mode) {
  *outMax = -DBL_MAX;
  *outMin = DBL_MAX;
  *outCount = 0;
  if (maxPoints == 0 || m_nCount == 0 || !outX || !outY) return 0;
  const double* x = m_pX.get();
  const double* y = m_pY.get();
  uint32_t out = 0;

  if (mode == 0) {
    // The visible stretch uncompressed: from the point before xFrom to the point after xTo.
    uint32_t i = FirstAtOrAbove(xFrom);
    if (i > 0) --i;
    for (; i < m_nCount && out < maxPoints; ++i) {
      outX[out] = x[i];
      outY[out] = y[i];
      ++out;
      if (y[i] > *outMax) *outMax = y[i];
      if (y[i] < *outMin) *outMin = y[i];
      if (x[i] > xTo) break;
    }
  } else {
    uint32_t next = FirstAtOrAbove(xFrom);
    if (next == m_nCount) return 0;
    if (next > 0) --next;
    const double width = (xTo - xFrom) / maxPoints;
    double boundary = x[next];
    // An empty or reversed range takes no bin; so does a bin too narrow to move the boundary.
    const bool binning = xTo > xFrom;
    while (binning && boundary < xTo && out < maxPoints && next < m_nCount) {
      if (std::isnan(x[next])) {  // a point without a place in x belongs to no bin
        ++next;
        continue;
      }
      // Runs of empty bins are crossed in one step, so far-apart points cost no time.
      if (x[next] - boundary > 2.0 * width) {
        // With width 2, boundary 10 and the next point at 31, skip is 9: the boundary jumps to 28,
        // and two ordinary steps reach the bin from 30 to 32.
        const double skip = std::floor((x[next] - boundary) / width) - 1.0;
        if (skip >= 1.0) boundary += skip * width;
      }
      const double advanced = boundary + width;
      if (!(advanced > boundary)) break;
      boundary = advanced;
      if (x[next] >= boundary) continue;
      uint32_t end = next;
      uint32_t top = next, bottom = next;
      double sum = 0.0;
      while (end < m_nCount && x[end] <= boundary) {
        if (y[end] > y[top]) top = end;
        if (y[end] < y[bottom]) bottom = end;
        sum += y[end];
        ++end;
      }
      // At least 1, since x[next] lies below the boundary here, so the average has a divisor.
      const uint32_t n = end - next;
      next = end;
      double value = y[top];
      if (mode == 2) value = y[bottom];
      if (mode == 3) value = sum / n;
      if (mode == 4) value = sum;
      outX[out] = x[top];
      outY[out] = value;
      ++out;
      if (value >= *outMax) *outMax = value;
      if (value <= *outMin) *outMin = value;
    }
    if (out >= 1 && out < maxPoints && next + 1 < m_nCount) {
      outX[out] = x[next];
      outY[out] = y[next];
      if (y[next] >= *outMax) *outMax = y[next];
      if (y[next] <= *outMin) *outMin = y[next];
      ++out;
    }
    if (rangeMode == 0) {
      *outMin = m_rYMin;
      *outMax = m_rYMax;
    }
  }
  *outCount = out;
  if (*outMin == DBL_MAX) *outMin = 0.0;
  WidenFlatRange(*outMin, *outMax);
  return 1;
}

void NQDataSet::GetDataMinMax(double* min, double* max) {
  if (min) *min = m_rYMin;
  if (max) *max = m_rYMax;
}

// An empty set leaves min and max as the caller had them. With no point at or above xFrom they
// come back as DBL_MAX and -DBL_MAX, so min > max means nothing was measured.
void NQDataSet::GetRangeMinMax(double xFrom, double xTo, double& min, double& max) {
  if (m_nCount == 0) return;
  min = DBL_MAX;
  max = -DBL_MAX;
  uint32_t i = FirstAtOrAbove(xFrom);
  if (i == m_nCount) return;
  if (i > 0) --i;
  for (; i < m_nCount && m_pX[i] <= xTo; ++i) {
    if (m_pY[i] > max) max = m_pY[i];
    if (m_pY[i] < min) min = m_pY[i];
  }
}

void NQDataSet::ZeroData() {
  if (m_nCount == 0 || m_nCapacity <= 2) return;
  m_pX[0] = 0.0;
  m_pY[0] = 0.0;
  m_pX[1] = 1000.0;
  m_pY[1] = 0.0;
  m_nCount = 2;
  m_bSorted = true;
  m_rYMin = DBL_MAX;
  m_rYMax = -2.2250738585072014e-308;
}

// The pointers hold until a SetData that cannot reuse the arrays, or until the set is destroyed.
void NQDataSet::GetData(const double** x, const double** y, uint32_t* count) const {
  if (x) *x = m_pX.get();
  if (y) *y = m_pY.get();
  if (count) *count = m_nCount;
}
