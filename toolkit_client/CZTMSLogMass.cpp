#include "toolkit_client/CZTMSLogMass.h"

#include "toolkit/ZTSpectrumInterfaces.h"
#include "toolkit_client/CZTMassSpectrum.h"
#include "toolkit_client/ZTSpectrumCall.h"

bool CZTMSLogMass::ConvertLinearToLog(CZTMassSpectrum& ms) {
  return SUCCEEDED(ztclient::CallOnce<IZTMSLogMass>(
      CLSID_ZTMSLogMass, [&](IZTMSLogMass* p, IDispatch* d) { return p->ConvertLinearToLog(d); }, ms));
}

bool CZTMSLogMass::ConvertLogToLinear(CZTMassSpectrum& ms) {
  return SUCCEEDED(ztclient::CallOnce<IZTMSLogMass>(
      CLSID_ZTMSLogMass, [&](IZTMSLogMass* p, IDispatch* d) { return p->ConvertLogToLinear(d); }, ms));
}
