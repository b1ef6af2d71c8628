// A small 3-D vector.
#pragma once

#include "platform/core/WinTypes.h"

class C3DPoint {
 public:
  C3DPoint() = default;
  C3DPoint(double x_, double y_, double z_) : x(x_), y(y_), z(z_) {}
  C3DPoint(const C3DPoint&) = default;
  C3DPoint& operator=(const C3DPoint&) = default;
  virtual ~C3DPoint() = default;

  // Exact comparison without a tolerance, so points that differ by rounding count as different,
  // and a NaN coordinate makes a point unequal even to itself.
  BOOL operator==(const C3DPoint& o) const { return x == o.x && y == o.y && z == o.z; }
  double operator*(const C3DPoint& o) const { return x * o.x + y * o.y + z * o.z; }
  // Cross product. The operator binds more loosely than - and ==, so it needs parentheses inside
  // larger expressions.
  C3DPoint operator^(const C3DPoint& o) const { return {y * o.z - z * o.y, z * o.x - x * o.z, x * o.y - y * o.x}; }
  C3DPoint operator-(const C3DPoint& o) const { return {x - o.x, y - o.y, z - o.z}; }

  double x = 0.0;
  double y = 0.0;
  double z = 0.0;
};
