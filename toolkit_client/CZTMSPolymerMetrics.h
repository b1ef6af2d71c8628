// CZTMSPolymerMetrics: the molar-mass averages and degrees of polymerisation of a polymer spectrum.
#pragma once

#include "toolkit/ZTControls.h"

class CZTMassSpectrum;

class CZTMSPolymerMetrics {
 public:
  // The seven outputs are written by the toolkit only, so they keep their values when the call fails.
  static bool PolymerMetrics(const CZTMassSpectrum& ms, bool subtractAdductMass, double adductMass, double repeatMass,
                             double& mn, double& mw, double& mz, double& pd, double& dpn, double& dpw, double& dpz);
};
