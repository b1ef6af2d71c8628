// One parameter of a non-linear fit: start value, bounds, whether it is fitted, and the results.
#pragma once

#include <cfloat>
#include <cstdint>

class VXNonLinFitParam {
 public:
  VXNonLinFitParam() = default;
  VXNonLinFitParam(double value_, double lower, double upper, int32_t fit = 1)
      : value(value_), upperBound(upper), lowerBound(lower), fitFlag(fit) {}
  VXNonLinFitParam(const VXNonLinFitParam&) = default;
  VXNonLinFitParam& operator=(const VXNonLinFitParam&) = default;
  virtual ~VXNonLinFitParam() = default;

  double value = 0.0;
  double upperBound = DBL_MAX;
  double lowerBound = -DBL_MAX;
  int32_t fitFlag = 1;
  double fittedValue = 0.0;
  double standardError = -1.0;
};
