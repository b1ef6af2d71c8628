#include "toolkit_client/CZTMSMerge.h"

#include "toolkit/ZTSpectrumInterfaces.h"
#include "toolkit_client/CZTMassSpectrum.h"
#include "toolkit_client/ZTSpectrumCall.h"

LONG CZTMSMerge::Merge(bool resolutionInDa, double resolution, CZTMassSpectrum& ms) {
  LONG n = 0;
  HRESULT hr = ztclient::CallOnce<IZTMSMerge>(
      CLSID_ZTMSMerge,
      [&](IZTMSMerge* p, IDispatch* d) { return p->Merge(ztclient::ToVariantBool(resolutionInDa), resolution, d, &n); },
      ms);
  return ztclient::CountOf(hr, n);
}
