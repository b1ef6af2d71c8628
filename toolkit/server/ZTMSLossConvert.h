// ZTMSLossConvert: turns masses into neutral losses from a precursor mass.
#pragma once

#include "toolkit/ZTSpectrumInterfaces.h"
#include "toolkit/server/ZTObject.h"
#include "toolkit/server/ZTSpectrumArg.h"
#include "toolkit/spectrum/CSpectrumOps.h"

class ZTMSLossConvert : public zt::ZTObject<ZTMSLossConvert, IZTMSLossConvert> {
 public:
  HRESULT Convert(DOUBLE Mass, IDispatch* piMS) override {
    return zt::OneSpectrum(piMS, E_INVALIDARG, [&](CMassSpectrum& s) {
      return CSpectrumOps::ConvertToLoss(Mass, s) ? S_OK : E_INVALIDARG;
    });
  }
};
