/*
 * Stores the comparison settings and runs the engine on two spectra. The tolerance goes straight
 * into the engine, while the colours and the mass window wait in this object until Compare passes
 * them on.
 */
#include "toolkit/server/ZTMSCompare.h"

#include "toolkit/server/ZTSpectrumArg.h"

HRESULT ZTMSCompare::SetMassTolerance(VARIANT_BOOL bvToleranceInDa, DOUBLE tolerance) {
  m_engine.toleranceInDa = zt::IsTrue(bvToleranceInDa);
  m_engine.tolerance = tolerance;
  return S_OK;
}

HRESULT ZTMSCompare::GetMassTolerance(VARIANT_BOOL* pbToleranceInDa, DOUBLE* pTolerance) {
  if (!pbToleranceInDa || !pTolerance) return E_POINTER;
  *pbToleranceInDa = zt::ToVariantBool(m_engine.toleranceInDa);
  *pTolerance = m_engine.tolerance;
  return S_OK;
}

HRESULT ZTMSCompare::SetColorIndices(SHORT colorFound, SHORT colorNotFound) {
  // Both indices are checked before either is stored, so a refused pair leaves the old one in
  // place. The range 0 to 255 keeps the casts to uint8_t in Compare lossless.
  if (colorFound < 0 || colorFound > 255 || colorNotFound < 0 || colorNotFound > 255) return E_INVALIDARG;
  m_colorFound = colorFound;
  m_colorNotFound = colorNotFound;
  return S_OK;
}

HRESULT ZTMSCompare::Compare(IDispatch* piUnkMS, IDispatch* piTgtMS) {
  if (!piUnkMS || !piTgtMS) return E_POINTER;
  korvane::com::ComPtr<IZTMassSpectrum> heldQuery, heldTarget;
  CMassSpectrum *query, *target;
  if (FAILED(zt::SpectrumArg(piUnkMS, heldQuery, query)) || FAILED(zt::SpectrumArg(piTgtMS, heldTarget, target)) ||
      !query || !target)
    return E_FAIL;
  m_engine.colorMatched = m_colorMatched;
  m_engine.colorFound = static_cast<uint8_t>(m_colorFound);
  m_engine.colorNotFound = static_cast<uint8_t>(m_colorNotFound);
  // The engine takes the target first, the reverse of this method's own parameter order.
  return m_engine.Compare(m_low, m_high, *target, *query) ? S_OK : E_FAIL;
}
