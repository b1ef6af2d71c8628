// CZTMSAdd: the sum of two spectra into the second; returns the resulting number of points, 0 after any failure.
#pragma once

#include "toolkit/ZTControls.h"

class CZTMassSpectrum;

class CZTMSAdd {
 public:
  static LONG Add(bool toleranceInDa, double tolerance, const CZTMassSpectrum& ms1, CZTMassSpectrum& ms2);
};
