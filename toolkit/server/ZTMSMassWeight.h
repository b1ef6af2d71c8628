// ZTMSMassWeight: multiplies every intensity by its mass.
#pragma once

#include "toolkit/ZTSpectrumInterfaces.h"
#include "toolkit/server/ZTObject.h"
#include "toolkit/server/ZTSpectrumArg.h"
#include "toolkit/spectrum/CSpectrumOps.h"

class ZTMSMassWeight : public zt::ZTObject<ZTMSMassWeight, IZTMSMassWeight> {
 public:
  HRESULT Weight(IDispatch* piMS) override {
    // There is no output argument: the operation works on the spectrum passed in, and a false
    // result from it becomes E_INVALIDARG.
    return zt::OneSpectrum(piMS, E_INVALIDARG,
                           [&](CMassSpectrum& s) { return CSpectrumOps::MassWeight(s) ? S_OK : E_INVALIDARG; });
  }
};
