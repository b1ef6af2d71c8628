// Scattered (x, y, z) points; z at any (x, y) from a least-squares plane through the four nearest points.
#pragma once

#include "peakutil/C3DPoint.h"
#include "platform/core/WinTypes.h"

#include <cstdint>
#include <vector>

class CTriangulationGrid {
 public:
  virtual ~CTriangulationGrid() = default;

  BOOL AddPoint(const C3DPoint& point);
  int32_t GetSize() const { return static_cast<int32_t>(m_points.size()); }
  void RemoveAll() { m_points.clear(); }
  BOOL ExtrapolateZ(double x, double y, double* z) const;

 protected:
  static double Dist2D(double x1, double y1, double x2, double y2);

 private:
  std::vector<C3DPoint> m_points;
};
