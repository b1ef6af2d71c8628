#include "toolkit_client/CZTMSScale.h"

#include "toolkit/ZTSpectrumInterfaces.h"
#include "toolkit_client/CZTMassSpectrum.h"
#include "toolkit_client/ZTSpectrumCall.h"

bool CZTMSScale::Scale(float factor, CZTMassSpectrum& ms) {
  return SUCCEEDED(ztclient::CallOnce<IZTMSScale>(
      CLSID_ZTMSScale, [&](IZTMSScale* p, IDispatch* d) { return p->Scale(factor, d); }, ms));
}
