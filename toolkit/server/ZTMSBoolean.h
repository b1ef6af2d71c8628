// ZTMSBoolean: keeps (And), adds (Or) or removes (Not) the points of one spectrum that another matches.
#pragma once

#include "toolkit/ZTSpectrumInterfaces.h"
#include "toolkit/server/ZTObject.h"
#include "toolkit/server/ZTSpectrumArg.h"
#include "toolkit/spectrum/CSpectrumOps.h"

// The three operations differ only in the CSpectrumOps function they call; zt::TwoSpectra supplies
// the resolved spectra and receives pNOut.
class ZTMSBoolean : public zt::ZTObject<ZTMSBoolean, IZTMSBoolean> {
 public:
  HRESULT And(VARIANT_BOOL bvToleranceInDa, DOUBLE tolerance, IDispatch* piMS1, IDispatch* piMS2,
              LONG* pNOut) override {
    // The first spectrum arrives const and the second mutable, so piMS1 only supplies points to
    // match while piMS2 is the one that can change. Swapping the arguments therefore changes which
    // spectrum is altered.
    return zt::TwoSpectra(piMS1, piMS2, pNOut, [&](const CMassSpectrum& s1, CMassSpectrum& s2) {
      return CSpectrumOps::AndSpectra(zt::IsTrue(bvToleranceInDa), tolerance, s1, s2);
    });
  }
  HRESULT Or(VARIANT_BOOL bvToleranceInDa, DOUBLE tolerance, IDispatch* piMS1, IDispatch* piMS2, LONG* pNOut) override {
    return zt::TwoSpectra(piMS1, piMS2, pNOut, [&](const CMassSpectrum& s1, CMassSpectrum& s2) {
      return CSpectrumOps::AddSpectra(zt::IsTrue(bvToleranceInDa), tolerance, s1, s2);
    });
  }
  HRESULT Not(VARIANT_BOOL bvToleranceInDa, DOUBLE tolerance, IDispatch* piMS1, IDispatch* piMS2,
              LONG* pNOut) override {
    // Order matters here most: the points are taken out of piMS2, not out of piMS1.
    return zt::TwoSpectra(piMS1, piMS2, pNOut, [&](const CMassSpectrum& s1, CMassSpectrum& s2) {
      return CSpectrumOps::NotSpectra(zt::IsTrue(bvToleranceInDa), tolerance, s1, s2);
    });
  }
};
