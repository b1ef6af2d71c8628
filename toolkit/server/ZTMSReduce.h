// ZTMSReduce: keeps the largest points of every mass window.
#pragma once

#include "toolkit/ZTSpectrumInterfaces.h"
#include "toolkit/server/ZTObject.h"
#include "toolkit/server/ZTSpectrumArg.h"
#include "toolkit/spectrum/CSpectrumOps.h"

// Runs CSpectrumOps::ReduceByWindow on the caller's spectrum in place and returns its result
// through pNOut, which is tested before the spectrum is touched.
class ZTMSReduce : public zt::ZTObject<ZTMSReduce, IZTMSReduce> {
 public:
  HRESULT Reduce(IDispatch* piMS, VARIANT_BOOL bvMassWeight, LONG nLargestPeaks, LONG iMassWindowWidth,
                 LONG* pNOut) override {
    if (!pNOut) return E_POINTER;
    return zt::OneSpectrum(piMS, S_OK, [&](CMassSpectrum& s) {
      *pNOut = CSpectrumOps::ReduceByWindow(zt::IsTrue(bvMassWeight), nLargestPeaks, iMassWindowWidth, s);
      // A result of 0 counts as failure, though *pNOut has already been set to 0.
      return *pNOut == 0 ? E_FAIL : S_OK;
    });
  }
};
