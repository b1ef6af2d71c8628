// CZTMSSort: sorts a spectrum's points by mass or intensity.
#pragma once

#include "toolkit/ZTControls.h"

class CZTMassSpectrum;

class CZTMSSort {
 public:
  enum ZTMSSortType { AscendingMass = 0, DescendingMass = 1, AscendingIntensity = 2, DescendingIntensity = 3 };
  static bool Sort(ZTMSSortType type, CZTMassSpectrum& ms);
};
