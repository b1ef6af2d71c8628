// CZTMSSubtract: the first spectrum subtracted from the second, into the second; returns the resulting number of points, 0 after any failure.
#pragma once

#include "toolkit/ZTControls.h"

class CZTMassSpectrum;

class CZTMSSubtract {
 public:
  static LONG Subtract(bool toleranceInDa, double tolerance, const CZTMassSpectrum& ms1, CZTMassSpectrum& ms2);
};
