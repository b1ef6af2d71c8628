/*
 * Setting a target's position and delta also resets matchedX, but leaves result and resolution
 * unchanged.
 */
#include "peakutil/PeakCalcBase.h"

void PeakCalcBase::SetPeakCalcSetting(double targetX_, double delta_) {
  targetX = targetX_;
  delta = delta_;
  matchedX = 0.0;
}

void PeakCalcBase::GetPeakCalcSetting(double& targetX_, double& delta_) const {
  targetX_ = targetX;
  delta_ = delta;
}
