/*
 * Binds a deisotoping engine to an element table and runs it on a caller's spectrum in one of
 * three ways. put_ElementData has to succeed first, because it creates the engine. Each Deisotope
 * method wraps its engine call in a lambda, which Run applies to the resolved spectrum.
 */
#include "toolkit/server/ZTMSDeisotope.h"

#include "toolkit/server/ZTElementIO.h"
#include "toolkit/server/ZTSpectrumArg.h"

HRESULT ZTMSDeisotope::put_ElementData(IDispatch* newVal) {
  korvane::com::ComPtr<IZTElementIO> held;
  ZTElementIO* io = nullptr;
  HRESULT hr = zt::OwnObject(newVal, held, io);
  if (FAILED(hr)) return hr;
  if (!io) return E_INVALIDARG;
  // The order of these two assignments matters: the old engine is destroyed while m_tableObject
  // still holds its table, and only then is that reference replaced. The earlier returns leave a
  // previous binding untouched.
  m_engine = std::make_unique<CDeisotoper>(io->Table());
  m_tableObject = held;
  return S_OK;
}

template <class Engine>
HRESULT ZTMSDeisotope::Run(IDispatch* piMS, Engine engine) {
  // The lambdas dereference m_engine without a check of their own, so this test is what protects a
  // call made before any table was bound.
  if (!piMS || !m_engine) return E_POINTER;
  return zt::OneSpectrum(piMS, E_INVALIDARG, [&](CMassSpectrum& s) { return engine(s) ? S_OK : E_INVALIDARG; });
}

HRESULT ZTMSDeisotope::DeisotopeCharged(BSTR adduct, BSTR genericFormula, LONG chargeState, IDispatch* piMS,
                                        DOUBLE daTolerance, VARIANT_BOOL bvAccountForElectrons) {
  return Run(piMS, [&](CMassSpectrum& s) {
    return m_engine->DeisotopeGeneric(zt::ToAnsi(adduct), zt::ToAnsi(genericFormula), chargeState, s, daTolerance,
                                      zt::IsTrue(bvAccountForElectrons));
  });
}

// Unlike the other two, this variant takes resolution and tolerance separately, each with its own
// unit flag, and has no electron option.
HRESULT ZTMSDeisotope::DeisotopeApproximate(BSTR adduct, BSTR Formula, LONG chargeState, IDispatch* piMS,
                                            VARIANT_BOOL bvResolutionInDa, DOUBLE resolution,
                                            VARIANT_BOOL bvToleranceInDa, DOUBLE tolerance) {
  return Run(piMS, [&](CMassSpectrum& s) {
    return m_engine->DeisotopeModel(zt::ToAnsi(adduct), zt::ToAnsi(Formula), chargeState, s,
                                    zt::IsTrue(bvResolutionInDa), resolution, zt::IsTrue(bvToleranceInDa), tolerance);
  });
}

HRESULT ZTMSDeisotope::DeisotopeExact(BSTR adduct, BSTR Formula, LONG chargeState, IDispatch* piMS, DOUBLE daTolerance,
                                      VARIANT_BOOL bvAccountForElectrons) {
  return Run(piMS, [&](CMassSpectrum& s) {
    return m_engine->DeisotopeExactFormula(zt::ToAnsi(adduct), zt::ToAnsi(Formula), chargeState, s, daTolerance,
                                           zt::IsTrue(bvAccountForElectrons));
  });
}
