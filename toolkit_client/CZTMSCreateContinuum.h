// CZTMSCreateContinuum: turns a centroid spectrum into a profile of Gaussian peaks.
#pragma once

#include "toolkit/ZTControls.h"

class CZTMassSpectrum;
struct IZTMSCreateContinuum;

class CZTMSCreateContinuum {
 public:
  CZTMSCreateContinuum();
  virtual ~CZTMSCreateContinuum();
  CZTMSCreateContinuum(const CZTMSCreateContinuum&) = delete;
  CZTMSCreateContinuum& operator=(const CZTMSCreateContinuum&) = delete;

  bool SetPointsPerGaussian(LONG points);
  bool Create(bool resolutionInDa, double resolution, bool fwhh, bool removeZeroBaseline,
              const CZTMassSpectrum& centroids, CZTMassSpectrum& profile);

 private:
  IZTMSCreateContinuum* m_p = nullptr;
};
