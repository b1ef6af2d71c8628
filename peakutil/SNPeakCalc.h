// The signal-to-noise calculator: targets plus the x range in which baseline and noise are measured.
#pragma once

#include "peakutil/PeakCalcBaseList.h"

#include <string>
#include <vector>

class SNPeakCalc : public PeakCalcBaseList {
 public:
  void PersistSNSettings(const char* section, int32_t count, std::vector<std::string>* list, unsigned flags) const;
  void GetSNSettings(const char* section, int32_t count, double defaultX1, double defaultX2, double defaultTargetX,
                     double defaultDelta, const char* text, unsigned flags);

  double baselineX1 = 0.0;
  double baselineX2 = 0.0;
  double baseline = 0.0;
  double noise = 1.0;
};
