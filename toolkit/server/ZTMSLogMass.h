// ZTMSLogMass: converts the mass axis between logarithmic and linear.
#pragma once

#include "toolkit/ZTSpectrumInterfaces.h"
#include "toolkit/server/ZTObject.h"
#include "toolkit/server/ZTSpectrumArg.h"
#include "toolkit/spectrum/CSpectrumOps.h"

class ZTMSLogMass : public zt::ZTObject<ZTMSLogMass, IZTMSLogMass> {
 public:
  HRESULT ConvertLogToLinear(IDispatch* piMS) override { return Convert(piMS, CSpectrumOps::LogToLinear); }
  HRESULT ConvertLinearToLog(IDispatch* piMS) override { return Convert(piMS, CSpectrumOps::LinearToLog); }

 private:
  // The converters return nothing, so once one has run the call reports success.
  static HRESULT Convert(IDispatch* piMS, void (*convert)(CMassSpectrum&)) {
    return zt::OneSpectrum(piMS, E_INVALIDARG, [&](CMassSpectrum& s) {
      // This looks at Capacity(), not at the number of points, so a spectrum with capacity but no
      // points still goes to the converter.
      if (s.Capacity() == 0) return E_INVALIDARG;
      convert(s);
      return S_OK;
    });
  }
};
