// CZTMSPeakDetect: the toolkit peak picker on a CZTMassSpectrum; settings and the last detection's results live in
// its toolkit object.
#pragma once

#include "toolkit/ZTControls.h"

class CZTMassSpectrum;
class CZTMSPeakInformation;
struct IZTMSPeakDetect;

class CZTMSPeakDetect {
 public:
  CZTMSPeakDetect();
  virtual ~CZTMSPeakDetect();
  CZTMSPeakDetect(const CZTMSPeakDetect&) = delete;
  CZTMSPeakDetect& operator=(const CZTMSPeakDetect&) = delete;
  operator IDispatch*() const;

  bool SetDaPeakWidth(double da);
  bool SetppmPeakWidth(double ppm);
  bool SetTOFPeakWidth(double da, double mz);
  bool SetBaselineWidth(double da);
  bool SetPeakCentroidFraction(double fraction);
  bool SetAttenuation(double attenuation);
  bool SetMinimumSignalToNoise(double ratio);
  bool SetCentroidHeightIntensity();
  bool SetCentroidAreaIntensity();

  bool Detect(const CZTMassSpectrum& ms);
  bool GetCentroidSpectrum(CZTMassSpectrum& ms);
  bool GetBaselineSpectrum(CZTMassSpectrum& ms);
  // The holder is unchanged when the read fails.
  bool GetPeakInformation(CZTMSPeakInformation& info);

 private:
  template <class Call>
  bool Ok(Call call);
  bool WithSpectrum(const CZTMassSpectrum& ms, HRESULT (IZTMSPeakDetect::*op)(IZTMassSpectrum*));

  IZTMSPeakDetect* m_p = nullptr;
};
