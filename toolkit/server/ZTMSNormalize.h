// ZTMSNormalize: rescales intensities so that the largest becomes the given value.
#pragma once

#include "toolkit/ZTSpectrumInterfaces.h"
#include "toolkit/server/ZTObject.h"
#include "toolkit/server/ZTSpectrumArg.h"
#include "toolkit/spectrum/CSpectrumOps.h"

class ZTMSNormalize : public zt::ZTObject<ZTMSNormalize, IZTMSNormalize> {
 public:
  HRESULT Normalize(FLOAT Intensity, IDispatch* piMS) override {
    return zt::OneSpectrum(piMS, E_INVALIDARG, [&](CMassSpectrum& s) {
      return CSpectrumOps::NormalizeSpectrum(Intensity, s) ? S_OK : E_INVALIDARG;
    });
  }
};
