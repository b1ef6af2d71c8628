// CZTMSMassWeight: weights every intensity by its mass.
#pragma once

#include "toolkit/ZTControls.h"

class CZTMassSpectrum;

class CZTMSMassWeight {
 public:
  static bool Weight(CZTMassSpectrum& ms);
};
