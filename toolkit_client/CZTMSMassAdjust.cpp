#include "toolkit_client/CZTMSMassAdjust.h"

#include "toolkit/ZTSpectrumInterfaces.h"
#include "toolkit_client/CZTMassSpectrum.h"
#include "toolkit_client/ZTSpectrumCall.h"

bool CZTMSMassAdjust::OffsetAdjust(double offset, double lowMass, double highMass, CZTMassSpectrum& ms) {
  return SUCCEEDED(ztclient::CallOnce<IZTMSMassAdjust>(
      CLSID_ZTMSMassAdjust,
      [&](IZTMSMassAdjust* p, IDispatch* d) { return p->OffsetAdjust(offset, lowMass, highMass, d); }, ms));
}

bool CZTMSMassAdjust::FactorAdjust(double factor, double lowMass, double highMass, CZTMassSpectrum& ms) {
  return SUCCEEDED(ztclient::CallOnce<IZTMSMassAdjust>(
      CLSID_ZTMSMassAdjust,
      [&](IZTMSMassAdjust* p, IDispatch* d) { return p->FactorAdjust(factor, lowMass, highMass, d); }, ms));
}
