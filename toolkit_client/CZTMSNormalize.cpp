#include "toolkit_client/CZTMSNormalize.h"

#include "toolkit/ZTSpectrumInterfaces.h"
#include "toolkit_client/CZTMassSpectrum.h"
#include "toolkit_client/ZTSpectrumCall.h"

bool CZTMSNormalize::Normalize(float intensity, CZTMassSpectrum& ms) {
  return SUCCEEDED(ztclient::CallOnce<IZTMSNormalize>(
      CLSID_ZTMSNormalize, [&](IZTMSNormalize* p, IDispatch* d) { return p->Normalize(intensity, d); }, ms));
}
