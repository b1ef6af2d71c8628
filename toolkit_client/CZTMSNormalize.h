// CZTMSNormalize: scales a spectrum so that its largest intensity becomes the given one.
#pragma once

#include "toolkit/ZTControls.h"

class CZTMassSpectrum;

class CZTMSNormalize {
 public:
  static bool Normalize(float intensity, CZTMassSpectrum& ms);
};
