// CZTMSLogMass: converts a spectrum's masses between linear and logarithmic scales.
#pragma once

#include "toolkit/ZTControls.h"

class CZTMassSpectrum;

class CZTMSLogMass {
 public:
  static bool ConvertLinearToLog(CZTMassSpectrum& ms);
  static bool ConvertLogToLinear(CZTMassSpectrum& ms);
};
