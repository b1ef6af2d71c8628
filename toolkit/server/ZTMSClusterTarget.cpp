#include "toolkit/server/ZTMSClusterTarget.h"

#include "toolkit/core/CClusterCalculator.h"
#include "toolkit/server/ZTElementIO.h"
#include "toolkit/server/ZTSpectrumArg.h"
#include "toolkit/spectrum/CMSCompare.h"

namespace {

HRESULT Positive(double value, bool& flagField, double& field, VARIANT_BOOL flag) {
  if (!(value > 0)) return E_INVALIDARG;
  flagField = zt::IsTrue(flag);
  field = value;
  return S_OK;
}

}  // namespace

HRESULT ZTMSClusterTarget::SetResolution(VARIANT_BOOL bvResolutionInDa, DOUBLE resolution) {
  return Positive(resolution, m_resolutionInDa, m_resolution, bvResolutionInDa);
}

HRESULT ZTMSClusterTarget::SetTolerance(VARIANT_BOOL bvToleranceInDa, DOUBLE tolerance) {
  return Positive(tolerance, m_toleranceInDa, m_tolerance, bvToleranceInDa);
}

HRESULT ZTMSClusterTarget::put_ElementIO(IDispatch* newVal) {
  m_tableObject = nullptr;
  m_table = nullptr;
  if (!newVal) return S_OK;
  korvane::com::ComPtr<IZTElementIO> held;
  ZTElementIO* io = nullptr;
  HRESULT hr = zt::OwnObject(newVal, held, io);
  if (FAILED(hr)) return hr;
  m_tableObject = held;
  m_table = io;  // null for a table of another implementation: Target then leaves the scores at 0
  return S_OK;
}

HRESULT ZTMSClusterTarget::Target(BSTR Formula, BSTR adduct, LONG chargeState, VARIANT_BOOL bvAccountForElectrons,
                                  IDispatch* piMS) {
  if (!piMS || !m_tableObject) return E_INVALIDARG;
  m_score = m_intensity = 0.0f;
  const std::string formula = zt::ToAnsi(Formula);
  korvane::com::ComPtr<IZTMassSpectrum> held;
  CMassSpectrum* measured = nullptr;
  // A target that cannot be computed says so: a foreign or empty spectrum, no formula or a formula the table
  // cannot compute are bad input; an empty pattern is a failure.
  if (FAILED(zt::SpectrumArg(piMS, held, measured)) || !measured || !m_table || formula.empty() ||
      measured->GetCount() < 1)
    return E_INVALIDARG;
  CMassSpectrum pattern;
  int32_t peaks = 0;
  CClusterCalculator calculator(m_table->Table());
  if (!calculator.ComputeCharged(formula, zt::ToAnsi(adduct), chargeState, 0.0, m_resolutionInDa, m_resolution, pattern,
                                 zt::IsTrue(bvAccountForElectrons), peaks))
    return E_INVALIDARG;
  if (pattern.GetCount() < 1) return E_FAIL;
  const double first = pattern.Masses()[0], last = pattern.Masses()[pattern.GetCount() - 1];
  CMSCompare compare;
  compare.toleranceInDa = m_toleranceInDa;
  compare.tolerance = m_tolerance;
  compare.colorMatched = true;  // found peaks 0, the others 1
  // No measured peak in the pattern's window is an answer, not a failure: the score stays 0.
  if (compare.Compare(first, last, pattern, *measured)) {
    m_score = compare.PurityScore();
    m_intensity = compare.MatchedIntensity();
  }
  return S_OK;
}

HRESULT ZTMSClusterTarget::get_MatchScore(FLOAT* pVal) {
  if (!pVal) return E_POINTER;
  *pVal = m_score;
  return S_OK;
}

HRESULT ZTMSClusterTarget::get_MatchIntensity(FLOAT* pVal) {
  if (!pVal) return E_POINTER;
  *pVal = m_intensity;
  return S_OK;
}
