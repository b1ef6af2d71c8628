// ZTMSClusterTarget: scores a measured spectrum against the isotope pattern of a formula's ion, for rating
// elemental-composition candidates.
#pragma once

#include "platform/com/ComPtr.h"
#include "toolkit/ZTSpectrumInterfaces.h"
#include "toolkit/server/ZTObject.h"

class ZTElementIO;

class ZTMSClusterTarget : public zt::ZTObject<ZTMSClusterTarget, IZTMSClusterTarget> {
 public:
  HRESULT SetResolution(VARIANT_BOOL bvResolutionInDa, DOUBLE resolution) override;
  HRESULT SetTolerance(VARIANT_BOOL bvToleranceInDa, DOUBLE tolerance) override;
  HRESULT put_ElementIO(IDispatch* newVal) override;
  HRESULT Target(BSTR Formula, BSTR adduct, LONG chargeState, VARIANT_BOOL bvAccountForElectrons,
                 IDispatch* piMS) override;
  HRESULT get_MatchScore(FLOAT* pVal) override;
  HRESULT get_MatchIntensity(FLOAT* pVal) override;

 private:
  bool m_resolutionInDa = true;
  double m_resolution = 1.0;
  bool m_toleranceInDa = true;
  double m_tolerance = 0.5;
  // Held so that the table outlives every calculation on it.
  korvane::com::ComPtr<IZTElementIO> m_tableObject;
  ZTElementIO* m_table = nullptr;
  float m_score = 0.0f;
  float m_intensity = 0.0f;
};
