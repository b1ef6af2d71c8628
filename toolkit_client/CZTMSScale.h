// CZTMSScale: multiplies every intensity by a factor.
#pragma once

#include "toolkit/ZTControls.h"

class CZTMassSpectrum;

class CZTMSScale {
 public:
  static bool Scale(float factor, CZTMassSpectrum& ms);
};
