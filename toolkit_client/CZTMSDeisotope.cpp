#include "toolkit_client/CZTMSDeisotope.h"

#include "toolkit/ZTSpectrumInterfaces.h"
#include "toolkit_client/CZTElementIO.h"
#include "toolkit_client/CZTMassSpectrum.h"
#include "toolkit_client/ZTSpectrumCall.h"

using ztclient::InText;
using ztclient::ToVariantBool;

CZTMSDeisotope::CZTMSDeisotope(const CZTElementIO& table) : m_p(ztclient::Create<IZTMSDeisotope>(CLSID_ZTMSDeisotope)) {
  if (!m_p) return;
  if (IDispatch* t = table) {
    m_p->put_ElementData(t);
    t->Release();
  }
}

CZTMSDeisotope::~CZTMSDeisotope() {
  if (m_p) m_p->Release();
}

template <class Call>
bool CZTMSDeisotope::Run(CZTMassSpectrum& ms, Call call) {
  return m_p && SUCCEEDED(ztclient::WithSpectra(call, ms));
}

bool CZTMSDeisotope::Deisotope(const char* adduct, const char* genericFormula, CZTMassSpectrum& ms,
                               double daTolerance) {
  return Run(ms, [&](IDispatch* d) {
    InText a(adduct), f(genericFormula);
    return m_p->Deisotope(a, f, d, daTolerance);
  });
}

bool CZTMSDeisotope::DeisotopeCharged(const char* adduct, const char* genericFormula, LONG chargeState,
                                      CZTMassSpectrum& ms, double daTolerance, bool accountForElectrons) {
  return Run(ms, [&](IDispatch* d) {
    InText a(adduct), f(genericFormula);
    return m_p->DeisotopeCharged(a, f, chargeState, d, daTolerance, ToVariantBool(accountForElectrons));
  });
}

bool CZTMSDeisotope::DeisotopeExact(const char* adduct, const char* formula, LONG chargeState, CZTMassSpectrum& ms,
                                    double daTolerance, bool accountForElectrons) {
  return Run(ms, [&](IDispatch* d) {
    InText a(adduct), f(formula);
    return m_p->DeisotopeExact(a, f, chargeState, d, daTolerance, ToVariantBool(accountForElectrons));
  });
}

bool CZTMSDeisotope::DeisotopeApproximate(const char* adduct, const char* formula, LONG chargeState,
                                          CZTMassSpectrum& ms, bool resolutionInDa, double resolution,
                                          bool toleranceInDa, double tolerance) {
  return Run(ms, [&](IDispatch* d) {
    InText a(adduct), f(formula);
    return m_p->DeisotopeApproximate(a, f, chargeState, d, ToVariantBool(resolutionInDa), resolution,
                                     ToVariantBool(toleranceInDa), tolerance);
  });
}
