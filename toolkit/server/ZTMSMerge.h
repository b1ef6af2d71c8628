// ZTMSMerge: joins neighbouring points into their intensity-weighted centroids.
#pragma once

#include "toolkit/ZTSpectrumInterfaces.h"
#include "toolkit/server/ZTObject.h"
#include "toolkit/server/ZTSpectrumArg.h"
#include "toolkit/spectrum/CSpectrumOps.h"

class ZTMSMerge : public zt::ZTObject<ZTMSMerge, IZTMSMerge> {
 public:
  HRESULT Merge(VARIANT_BOOL bvResolutionInDa, DOUBLE resolution, IDispatch* piMS, LONG* pCount) override {
    return zt::OneSpectrum(piMS, E_INVALIDARG, [&](CMassSpectrum& s) {
      const int32_t n = CSpectrumOps::MergePoints(zt::IsTrue(bvResolutionInDa), resolution, s);
      // The count is optional: with a null pCount the merge is still done. No value of n is
      // treated as a failure, not even 0.
      if (pCount) *pCount = n;
      return S_OK;
    });
  }
};
