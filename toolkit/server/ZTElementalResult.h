// ZTElementalResult: one formula found by the composition search (read-only).
#pragma once

#include "toolkit/ZTControls.h"
#include "toolkit/core/CCompositionResult.h"
#include "toolkit/server/ZTObject.h"

// Carries one CCompositionResult to COM clients as read-only properties.
// ZTElementalComposition::Compute creates the object, calls SetResult and only then appends it to
// the collection, so clients find it already filled.
class ZTElementalResult : public zt::ZTObject<ZTElementalResult, IZTElementalResult> {
 public:
  // Takes a copy because the source sits in a vector local to Compute.
  void SetResult(const CCompositionResult& r) { m_r = r; }

  HRESULT get_CalculatedMass(DOUBLE* pVal) override { return Get(pVal, m_r.calculatedMass); }
  HRESULT get_DoubleBondEquivalent(FLOAT* pVal) override { return Get(pVal, m_r.dbe); }
  HRESULT get_AbsoluteError(DOUBLE* pVal) override { return Get(pVal, m_r.absoluteError); }
  HRESULT get_mDaError(DOUBLE* pVal) override { return Get(pVal, m_r.mDaError); }
  HRESULT get_ppmError(DOUBLE* pVal) override { return Get(pVal, m_r.ppmError); }
  HRESULT get_Formula(BSTR* pVal) override { return zt::ToBstr(m_r.formula, pVal); }

 private:
  // Both parameters share T, so a field whose type differs from its property fails to compile
  // instead of being converted.
  template <class T>
  static HRESULT Get(T* out, T value) {
    if (!out) return E_POINTER;
    *out = value;
    return S_OK;
  }
  CCompositionResult m_r;
};
