// CZTMSMerge: merges the points of a spectrum that lie within a resolution; returns the new count, 0 after any failure.
#pragma once

#include "toolkit/ZTControls.h"

class CZTMassSpectrum;

class CZTMSMerge {
 public:
  static LONG Merge(bool resolutionInDa, double resolution, CZTMassSpectrum& ms);
};
