// The resolution calculator: targets plus the height percentage and the lowest intensity measured.
#pragma once

#include "peakutil/PeakCalcBaseList.h"

#include <string>
#include <vector>

class ResCalcPeakCalc : public PeakCalcBaseList {
 public:
  void PersistResCalcSettings(const char* section, int32_t count, std::vector<std::string>* list, unsigned flags) const;
  void GetResCalcSettings(const char* section, int32_t count, int32_t defaultPercent, int32_t defaultMinIntensity,
                          double defaultTargetX, double defaultDelta, const char* text, unsigned flags);

  int32_t percent = 50;
  int32_t minIntensity = 50;
};
