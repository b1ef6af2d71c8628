#pragma once

#include "graph/NQDataSet.h"

// A data set that counts the compressions a trace asks of it.
class CountingDataSet : public NQDataSet {
 public:
  int CompressData(double xFrom, double xTo, uint32_t maxPoints, double* outX, double* outY, uint32_t* outCount,
                   double* outMin, double* outMax, uint16_t rangeMode, uint16_t mode) override {
    ++compressions;
    return NQDataSet::CompressData(xFrom, xTo, maxPoints, outX, outY, outCount, outMin, outMax, rangeMode, mode);
  }
  long compressions = 0;
};
