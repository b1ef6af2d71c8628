// CZTMSLargestPeaks: keeps a spectrum's largest peaks; returns the new count, 0 after any failure.
#pragma once

#include "toolkit/ZTControls.h"

class CZTMassSpectrum;

class CZTMSLargestPeaks {
 public:
  static LONG LargestPeaks(LONG count, CZTMassSpectrum& ms);
};
