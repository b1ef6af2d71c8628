// CZTMSBoolean: peak-wise And, Or and Not of two spectra, into the second; returns the resulting number of points, 0 after any failure.
#pragma once

#include "toolkit/ZTControls.h"

class CZTMassSpectrum;

class CZTMSBoolean {
 public:
  static LONG And(bool toleranceInDa, double tolerance, const CZTMassSpectrum& ms1, CZTMassSpectrum& ms2);
  static LONG Or(bool toleranceInDa, double tolerance, const CZTMassSpectrum& ms1, CZTMassSpectrum& ms2);
  static LONG Not(bool toleranceInDa, double tolerance, const CZTMassSpectrum& ms1, CZTMassSpectrum& ms2);
};
