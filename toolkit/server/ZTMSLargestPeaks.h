// ZTMSLargestPeaks: keeps the most intense peaks of a centroid spectrum.
#pragma once

#include "toolkit/ZTSpectrumInterfaces.h"
#include "toolkit/server/ZTObject.h"
#include "toolkit/server/ZTSpectrumArg.h"
#include "toolkit/spectrum/CSpectrumOps.h"

class ZTMSLargestPeaks : public zt::ZTObject<ZTMSLargestPeaks, IZTMSLargestPeaks> {
 public:
  HRESULT LargestPeaks(LONG Count, IDispatch* piMS, LONG* pNOut) override {
    // Checked up front because the lambda writes through pNOut unconditionally.
    if (!pNOut) return E_POINTER;
    return zt::OneSpectrum(piMS, S_OK, [&](CMassSpectrum& s) {
      *pNOut = CSpectrumOps::KeepLargestPeaks(Count, s);
      // Ending with no peaks counts as bad input; the caller's count has already been set to 0 by
      // then.
      return *pNOut == 0 ? E_INVALIDARG : S_OK;
    });
  }
};
