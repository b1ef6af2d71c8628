#include "toolkit_client/CZTMSLossConvert.h"

#include "toolkit/ZTSpectrumInterfaces.h"
#include "toolkit_client/CZTMassSpectrum.h"
#include "toolkit_client/ZTSpectrumCall.h"

bool CZTMSLossConvert::Convert(double mass, CZTMassSpectrum& ms) {
  return SUCCEEDED(ztclient::CallOnce<IZTMSLossConvert>(
      CLSID_ZTMSLossConvert, [&](IZTMSLossConvert* p, IDispatch* d) { return p->Convert(mass, d); }, ms));
}
