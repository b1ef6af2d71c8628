// ZTMSPolymerMetrics: number-, weight- and z-average masses and degrees of polymerisation.
#pragma once

#include "toolkit/ZTSpectrumInterfaces.h"
#include "toolkit/server/ZTObject.h"
#include "toolkit/server/ZTSpectrumArg.h"
#include "toolkit/spectrum/CSpectrumOps.h"

// Passes one spectrum to CSpectrumOps::ComputePolymerAverages and hands the seven averages back
// through separate pointers. The spectrum and every output pointer are tested before any work
// starts.
class ZTMSPolymerMetrics : public zt::ZTObject<ZTMSPolymerMetrics, IZTMSPolymerMetrics> {
 public:
  HRESULT PolymerMetrics(IDispatch* piMS, VARIANT_BOOL subtractAdductMass, DOUBLE adductMass, DOUBLE repeatMass,
                         DOUBLE* pMn, DOUBLE* pMw, DOUBLE* pMz, DOUBLE* pPD, DOUBLE* pDPn, DOUBLE* pDPw,
                         DOUBLE* pDPz) override {
    if (!piMS || !pMn || !pMw || !pMz || !pPD || !pDPn || !pDPw || !pDPz) return E_POINTER;
    return zt::OneSpectrum(piMS, E_INVALIDARG, [&](CMassSpectrum& s) {
      // Results gather in a local first, so a calculation that is refused returns E_INVALIDARG
      // without writing any of the seven outputs. Only VARIANT_TRUE turns the adduct subtraction
      // on.
      PolymerAverages a;
      if (!CSpectrumOps::ComputePolymerAverages(s, zt::IsTrue(subtractAdductMass), adductMass, repeatMass, a))
        return E_INVALIDARG;
      *pMn = a.mn;
      *pMw = a.mw;
      *pMz = a.mz;
      *pPD = a.pd;
      *pDPn = a.dpn;
      *pDPw = a.dpw;
      *pDPz = a.dpz;
      return S_OK;
    });
  }
};
