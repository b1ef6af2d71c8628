// One target of a peak calculator: where a peak is sought, and what was found there.
#pragma once

#include <cstdint>

class PeakCalcBase {
 public:
  virtual ~PeakCalcBase() = default;

  void SetPeakCalcSetting(double targetX, double delta);
  void GetPeakCalcSetting(double& targetX, double& delta) const;

  double targetX = 0.0;
  double delta = 1.0;
  double matchedX = 0.0;
  double result = 0.0;     // signal-to-noise ratio; -1.0 when no peak was found
  int32_t resolution = 0;  // resolution; -1 when none was computed
};
