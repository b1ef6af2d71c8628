#include "toolkit_client/CZTMSMassWeight.h"

#include "toolkit/ZTSpectrumInterfaces.h"
#include "toolkit_client/CZTMassSpectrum.h"
#include "toolkit_client/ZTSpectrumCall.h"

bool CZTMSMassWeight::Weight(CZTMassSpectrum& ms) {
  return SUCCEEDED(ztclient::CallOnce<IZTMSMassWeight>(
      CLSID_ZTMSMassWeight, [&](IZTMSMassWeight* p, IDispatch* d) { return p->Weight(d); }, ms));
}
