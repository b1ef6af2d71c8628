// ZTMSScale: multiplies every intensity by a factor.
#pragma once

#include "toolkit/ZTSpectrumInterfaces.h"
#include "toolkit/server/ZTObject.h"
#include "toolkit/server/ZTSpectrumArg.h"
#include "toolkit/spectrum/CSpectrumOps.h"

// Hands the caller's spectrum to CSpectrumOps::ScaleSpectrum, which works on it in place; a factor
// or spectrum it refuses comes back as E_INVALIDARG.
class ZTMSScale : public zt::ZTObject<ZTMSScale, IZTMSScale> {
 public:
  HRESULT Scale(FLOAT factor, IDispatch* piMS) override {
    return zt::OneSpectrum(piMS, E_INVALIDARG, [&](CMassSpectrum& s) {
      return CSpectrumOps::ScaleSpectrum(factor, s) ? S_OK : E_INVALIDARG;
    });
  }
};
