// CZTMassSpectrum: the carrier of one spectrum between the system and the toolkit. This holds point count,
// masses, intensities, the centroid flag and the description; the statistics, optional per-point arrays,
// precursor attributes and data callbacks come with the spectrum operations.
#pragma once

#include <string>

#include "toolkit/ZTControls.h"

class CZTMassSpectrum {
public:
  CZTMassSpectrum();
  CZTMassSpectrum(const CZTMassSpectrum& other);
  explicit CZTMassSpectrum(IZTMassSpectrum* source);
  virtual ~CZTMassSpectrum();
  CZTMassSpectrum& operator=(const CZTMassSpectrum& other);
  CZTMassSpectrum& operator=(IZTMassSpectrum* source);
  operator IDispatch*() const;

  LONG GetCount() const;
  bool SetCount(LONG count);
  bool GetIsCentroid() const;
  bool SetIsCentroid(bool centroid);
  std::string GetDescription();
  bool SetDescription(const char* text);
  double GetMass(LONG index) const;
  bool SetMass(LONG index, double mass);
  float GetIntensity(LONG index) const;
  bool SetIntensity(LONG index, float intensity);
  bool GetMassRange(double& low, double& high) const;
  // New arrays of GetCount() elements for the caller to free with operator delete, or null.
  double* GetMassArray() const;
  float* GetIntensityArray() const;
  // Send GetCount() elements read from the caller's array.
  bool SetMassArray(const double* masses);
  bool SetIntensityArray(const float* intensities);

private:
  IZTMassSpectrum* m_p = nullptr;
};
