#pragma once

#include <cstdint>

// The data behind a plot trace: x/y points that a trace reduces to display points for the current X range.
class NQBaseData {
 public:
  virtual ~NQBaseData() = default;

  // Reduces the points of [xFrom, xTo] to at most maxPoints points in outX/outY. mode: 0 none, 1 local maximum,
  // 2 local minimum, 3 average, 4 sum; rangeMode 0 reports the whole data's y range, others the output's.
  virtual int CompressData(double xFrom, double xTo, uint32_t maxPoints, double* outX, double* outY, uint32_t* outCount,
                           double* outMin, double* outMax, uint16_t rangeMode, uint16_t mode) = 0;
  virtual void GetDataMinMax(double* min, double* max) = 0;
  virtual uint32_t GetDataSize() = 0;
  virtual void SetData(const double* x, const double* y, uint32_t count, double yMin, double yMax) = 0;
  virtual void GetRangeMinMax(double xFrom, double xTo, double& min, double& max) = 0;
  virtual void ZeroData() = 0;
};
