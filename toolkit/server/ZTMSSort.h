// ZTMSSort: sorts the points by mass or intensity.
#pragma once

#include "toolkit/ZTSpectrumInterfaces.h"
#include "toolkit/server/ZTObject.h"
#include "toolkit/server/ZTSpectrumArg.h"
#include "toolkit/spectrum/CSpectrumOps.h"

// Sorts the caller's spectrum in place through CSpectrumOps::SortSpectrum, which takes the sort
// type as a plain int; a refusal there becomes E_FAIL.
class ZTMSSort : public zt::ZTObject<ZTMSSort, IZTMSSort> {
 public:
  HRESULT Sort(SortType sType, IDispatch* piMS) override {
    return zt::OneSpectrum(piMS, S_OK, [&](CMassSpectrum& s) {
      return CSpectrumOps::SortSpectrum(static_cast<int>(sType), s) ? S_OK : E_FAIL;
    });
  }
};
