// CZTMSLossConvert: turns a spectrum's masses into losses from a parent mass.
#pragma once

#include "toolkit/ZTControls.h"

class CZTMassSpectrum;

class CZTMSLossConvert {
 public:
  static bool Convert(double mass, CZTMassSpectrum& ms);
};
