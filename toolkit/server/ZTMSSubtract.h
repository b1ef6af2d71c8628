// ZTMSSubtract: subtracts the intensities of matching points.
#pragma once

#include "toolkit/ZTSpectrumInterfaces.h"
#include "toolkit/server/ZTObject.h"
#include "toolkit/server/ZTSpectrumArg.h"
#include "toolkit/spectrum/CSpectrumOps.h"

// Hands two spectra and a tolerance to CSpectrumOps::SubtractSpectra. The first is passed as const
// and the second as modifiable, so the order of the two arguments matters to the caller.
class ZTMSSubtract : public zt::ZTObject<ZTMSSubtract, IZTMSSubtract> {
 public:
  HRESULT Subtract(VARIANT_BOOL bvToleranceInDa, DOUBLE tolerance, IDispatch* piMS1, IDispatch* piMS2,
                   LONG* pNOut) override {
    return zt::TwoSpectra(piMS1, piMS2, pNOut, [&](const CMassSpectrum& s1, CMassSpectrum& s2) {
      return CSpectrumOps::SubtractSpectra(zt::IsTrue(bvToleranceInDa), tolerance, s1, s2);
    });
  }
};
