#include "toolkit_client/CZTMSPolymerMetrics.h"

#include "toolkit/ZTSpectrumInterfaces.h"
#include "toolkit_client/CZTMassSpectrum.h"
#include "toolkit_client/ZTSpectrumCall.h"

bool CZTMSPolymerMetrics::PolymerMetrics(const CZTMassSpectrum& ms, bool subtractAdductMass, double adductMass,
                                         double repeatMass, double& mn, double& mw, double& mz, double& pd, double& dpn,
                                         double& dpw, double& dpz) {
  auto call = [&](IZTMSPolymerMetrics* p, IDispatch* d) {
    return ztclient::WithSpectrumInterface(d, [&](IZTMassSpectrum* s) {
      return p->PolymerMetrics(s, ztclient::ToVariantBool(subtractAdductMass), adductMass, repeatMass, &mn, &mw, &mz,
                               &pd, &dpn, &dpw, &dpz);
    });
  };
  return SUCCEEDED(ztclient::CallOnce<IZTMSPolymerMetrics>(CLSID_ZTMSPolymerMetrics, call, ms));
}
