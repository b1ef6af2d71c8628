// CZTMSClusterTarget: how well a measured spectrum shows the isotope pattern of a formula's ion.
#pragma once

#include "toolkit/ZTControls.h"

class CZTElementIO;
class CZTMassSpectrum;

class CZTMSClusterTarget {
 public:
  // `score` and `intensity` are 0 after any failure.
  static bool Target(const CZTElementIO& table, const char* formula, const char* adduct, LONG chargeState,
                     const CZTMassSpectrum& ms, bool resolutionInDa, double resolution, bool toleranceInDa,
                     double tolerance, float& score, float& intensity, bool accountForElectrons);
};
