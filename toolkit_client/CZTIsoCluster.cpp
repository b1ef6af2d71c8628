/*
 * Computes isotope patterns through one toolkit object that is created with the wrapper and bound
 * to an element table. There are two routes: the Compute overloads take a single formula, while
 * ComputeFormulae works on the mixture built up beforehand with AddFormula. Each goes through Run,
 * which does the checks, the reference handling and the peak count, and leaves only the toolkit
 * call to a lambda.
 */
#include "toolkit_client/CZTIsoCluster.h"

#include "toolkit_client/CZTElementIO.h"
#include "toolkit_client/CZTMassSpectrum.h"
#include "toolkit_client/ZTClientSupport.h"

using ztclient::InText;
using ztclient::ToVariantBool;

CZTIsoCluster::CZTIsoCluster(const CZTElementIO& table) : m_p(ztclient::Create<IZTIsoCluster>(CLSID_ZTIsoCluster)) {
  if (!m_p) return;
  if (IDispatch* t = table) {
    m_p->put_ElementData(t);
    t->Release();
  }
}

CZTIsoCluster::~CZTIsoCluster() {
  if (m_p) m_p->Release();
}

// The lambdas may use m_p unchecked, because Run tests it before calling them. They capture by
// reference, which holds since they run before Run returns.
template <class Call>
bool CZTIsoCluster::Run(LONG& peaks, CZTMassSpectrum& result, Call call) {
  peaks = 0;
  if (!m_p) return false;
  IDispatch* s = result;
  if (!s) return false;
  // The count goes to a local first, so `peaks` stays 0 when a call fails after writing a number.
  LONG n = 0;
  bool ok = SUCCEEDED(call(s, &n));
  s->Release();
  if (ok) peaks = n;
  return ok;
}

bool CZTIsoCluster::Compute(const char* formula, LONG& peaks, CZTMassSpectrum& result, double threshold,
                            bool resolutionInDa, double resolution) {
  return Run(peaks, result, [&](IDispatch* s, LONG* n) {
    InText f(formula);
    return m_p->Compute(f, threshold, ToVariantBool(resolutionInDa), resolution, s, n);
  });
}

bool CZTIsoCluster::Compute(const char* formula, const char* adduct, LONG chargeState, LONG& peaks,
                            CZTMassSpectrum& result, double threshold, bool resolutionInDa, double resolution,
                            bool accountForElectrons) {
  return Run(peaks, result, [&](IDispatch* s, LONG* n) {
    InText f(formula), a(adduct);
    return m_p->ComputeCharged(f, threshold, ToVariantBool(resolutionInDa), resolution, s, a, chargeState, n,
                               ToVariantBool(accountForElectrons));
  });
}

// The formula list is kept in the toolkit object between calls, so clear it before building a new
// mixture in the same instance.
void CZTIsoCluster::ClearFormulae() {
  if (m_p) m_p->ClearFormulae();
}

void CZTIsoCluster::AddFormula(const char* formula, const char* adduct, LONG chargeState, double relativeAmount) {
  if (!m_p) return;
  InText f(formula), a(adduct);
  m_p->AddFormula(f, a, chargeState, relativeAmount);
}

bool CZTIsoCluster::ComputeFormulae(LONG& peaks, CZTMassSpectrum& result, double threshold, bool resolutionInDa,
                                    double resolution, bool accountForElectrons) {
  // No formula is passed here; the input is what AddFormula has sent to the same object.
  return Run(peaks, result, [&](IDispatch* s, LONG* n) {
    return m_p->ComputeFormulae(threshold, ToVariantBool(resolutionInDa), resolution, s, n,
                                ToVariantBool(accountForElectrons));
  });
}
