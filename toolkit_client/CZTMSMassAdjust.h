// CZTMSMassAdjust: shifts or stretches the masses inside a mass window.
#pragma once

#include "toolkit/ZTControls.h"

class CZTMassSpectrum;

class CZTMSMassAdjust {
 public:
  static bool OffsetAdjust(double offset, double lowMass, double highMass, CZTMassSpectrum& ms);
  static bool FactorAdjust(double factor, double lowMass, double highMass, CZTMassSpectrum& ms);
};
