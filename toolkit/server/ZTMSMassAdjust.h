// ZTMSMassAdjust: shifts or stretches the masses within a range.
#pragma once

#include "toolkit/ZTSpectrumInterfaces.h"
#include "toolkit/server/ZTObject.h"
#include "toolkit/server/ZTSpectrumArg.h"
#include "toolkit/spectrum/CSpectrumOps.h"

class ZTMSMassAdjust : public zt::ZTObject<ZTMSMassAdjust, IZTMSMassAdjust> {
 public:
  HRESULT OffsetAdjust(DOUBLE offset, DOUBLE lowMass, DOUBLE highMass, IDispatch* piMS) override {
    return zt::OneSpectrum(piMS, E_INVALIDARG, [&](CMassSpectrum& s) {
      // A false result from the operation reaches the caller as E_INVALIDARG.
      return CSpectrumOps::OffsetMasses(offset, lowMass, highMass, s) ? S_OK : E_INVALIDARG;
    });
  }
  HRESULT FactorAdjust(DOUBLE factor, DOUBLE lowMass, DOUBLE highMass, IDispatch* piMS) override {
    // Tested before the factor, so a call that is wrong in both ways gets E_POINTER.
    if (!piMS) return E_POINTER;
    // A factor of -0.5 stops here with the spectrum untouched; 0 passes and is left to
    // ScaleMasses.
    if (factor < 0) return E_INVALIDARG;
    return zt::OneSpectrum(piMS, E_INVALIDARG, [&](CMassSpectrum& s) {
      return CSpectrumOps::ScaleMasses(factor, lowMass, highMass, s) ? S_OK : E_INVALIDARG;
    });
  }
};
