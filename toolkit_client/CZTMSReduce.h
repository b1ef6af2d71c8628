// CZTMSReduce: keeps the largest peaks of every mass window; returns the new count, 0 after any failure.
#pragma once

#include "toolkit/ZTControls.h"

class CZTMassSpectrum;

class CZTMSReduce {
 public:
  static LONG Reduce(bool massWeight, LONG largestPeaks, LONG massWindowWidth, CZTMassSpectrum& ms);
};
