#pragma once

#include <cstdint>
#include <memory>

#include "graph/NQBaseData.h"

// A trace's own copy of the caller's points (x ascending), with their y range.
class NQDataSet : public NQBaseData {
 public:
  NQDataSet() = default;

  int CompressData(double xFrom, double xTo, uint32_t maxPoints, double* outX, double* outY, uint32_t* outCount,
                   double* outMin, double* outMax, uint16_t rangeMode, uint16_t mode) override;
  void GetDataMinMax(double* min, double* max) override;
  uint32_t GetDataSize() override { return m_nCount; }
  void SetData(const double* x, const double* y, uint32_t count, double yMin, double yMax) override;
  void GetRangeMinMax(double xFrom, double xTo, double& min, double& max) override;
  void ZeroData() override;

  // The stored arrays and count, lent.
  void GetData(const double** x, const double** y, uint32_t* count) const;
  uint32_t GetCapacity() const { return m_nCapacity; }

 private:
  // Index of the first point with x >= xFrom, or count when there is none.
  uint32_t FirstAtOrAbove(double xFrom) const;

  std::unique_ptr<double[]> m_pX;
  std::unique_ptr<double[]> m_pY;
  uint32_t m_nCount = 0;
  uint32_t m_nCapacity = 0;
  double m_rYMin = 0.0;
  double m_rYMax = 100.0;
  bool m_bSorted = true;  // x ascending without NaN: searches may bisect
};
