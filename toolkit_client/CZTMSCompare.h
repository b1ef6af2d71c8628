// CZTMSCompare: scores a query spectrum against a target spectrum and colours the query's matched peaks.
#pragma once

#include "toolkit/ZTControls.h"

class CZTMassSpectrum;
struct IZTMSCompare;

class CZTMSCompare {
 public:
  explicit CZTMSCompare(bool toleranceInDa = true, double massTolerance = 1.0, bool massWeightIntensities = false,
                        bool normalizeIntensities = true, bool ignoreTargetIntensities = false,
                        bool colorMatchedPeaks = true);
  virtual ~CZTMSCompare();
  CZTMSCompare(const CZTMSCompare&) = delete;
  CZTMSCompare& operator=(const CZTMSCompare&) = delete;

  // Stops at the first setting the toolkit refuses.
  bool SetParameters(bool toleranceInDa, double massTolerance, bool massWeightIntensities, bool normalizeIntensities,
                     bool ignoreTargetIntensities, bool colorMatchedPeaks);
  // Compares `query` against `target` between the mass limits; the query's colour indices are changed.
  bool Compare(double lowMassLimit, double highMassLimit, char colorFound, char colorNotFound,
               const CZTMassSpectrum& target, CZTMassSpectrum& query);
  float GetPurityScore() const;
  float GetMixtureScore() const;
  float GetReverseScore() const;
  float GetMatchIntensity() const;

 private:
  float Score(HRESULT (IZTMSCompare::*get)(FLOAT*)) const;

  IZTMSCompare* m_p = nullptr;
};
