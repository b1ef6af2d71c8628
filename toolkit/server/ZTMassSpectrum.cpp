#include "toolkit/server/ZTMassSpectrum.h"

#include <algorithm>
#include <cstring>

HRESULT ZTMassSpectrum::get_MaximumMass(DOUBLE* pVal) {
  if (!pVal) return E_POINTER;
  if (m_spectrum.GetCount() < 1) return E_INVALIDARG;
  *pVal = m_spectrum.Masses()[m_spectrum.GetCount() - 1];
  return S_OK;
}

HRESULT ZTMassSpectrum::get_MinimumMass(DOUBLE* pVal) {
  if (!pVal) return E_POINTER;
  if (m_spectrum.GetCount() < 1) return E_INVALIDARG;
  *pVal = m_spectrum.Masses()[0];
  return S_OK;
}

HRESULT ZTMassSpectrum::MassRange(DOUBLE* low, DOUBLE* high) {
  if (!low || !high) return E_POINTER;
  HRESULT hr = get_MinimumMass(low);
  return SUCCEEDED(hr) ? get_MaximumMass(high) : hr;
}

HRESULT ZTMassSpectrum::get_Count(LONG* pVal) {
  if (!pVal) return E_POINTER;
  *pVal = m_spectrum.GetCount();
  return S_OK;
}

HRESULT ZTMassSpectrum::put_Count(LONG newVal) {
  if (newVal < 0) return E_INVALIDARG;
  if (newVal == m_spectrum.GetCount()) return S_OK;
  int32_t old = m_spectrum.GetCount();
  if (!m_spectrum.Resize(newVal) || !m_spectrum.SetCount(newVal)) {
    m_spectrum.Clear();
    return E_FAIL;
  }
  // Points beyond the old count are new and start at zero, also where spare storage held old values.
  for (int32_t i = old; i < newVal; ++i) {
    m_spectrum.Masses()[i] = 0.0;
    m_spectrum.Intensities()[i] = 0.0f;
  }
  return S_OK;
}

HRESULT ZTMassSpectrum::get_Mass(LONG index, DOUBLE* pVal) {
  if (!pVal) return E_POINTER;
  if (index < 0 || index >= m_spectrum.GetCount()) return E_INVALIDARG;
  *pVal = m_spectrum.Masses()[index];
  return S_OK;
}

HRESULT ZTMassSpectrum::put_Mass(LONG index, DOUBLE newVal) {
  if (index < 0 || index >= m_spectrum.GetCount()) return E_INVALIDARG;
  m_spectrum.Masses()[index] = newVal;
  return S_OK;
}

HRESULT ZTMassSpectrum::get_Intensity(LONG index, FLOAT* pVal) {
  if (!pVal) return E_POINTER;
  if (index < 0 || index >= m_spectrum.GetCount()) return E_INVALIDARG;
  *pVal = m_spectrum.Intensities()[index];
  return S_OK;
}

HRESULT ZTMassSpectrum::put_Intensity(LONG index, FLOAT newVal) {
  if (index < 0 || index >= m_spectrum.GetCount()) return E_INVALIDARG;
  m_spectrum.Intensities()[index] = newVal;
  return S_OK;
}

template <class T>
HRESULT ZTMassSpectrum::GetArray(const T* values, VARTYPE vt, VARIANT* pVal) {
  if (!pVal) return E_POINTER;
  ULONG n = static_cast<ULONG>(m_spectrum.GetCount());
  if (n == 0) return E_OUTOFMEMORY;
  SAFEARRAY* psa = SafeArrayCreateVector(vt, 1, n);
  if (!psa) return E_OUTOFMEMORY;
  void* data = nullptr;
  if (FAILED(SafeArrayAccessData(psa, &data))) {
    SafeArrayDestroy(psa);
    return E_OUTOFMEMORY;
  }
  std::memcpy(data, values, n * sizeof(T));
  SafeArrayUnaccessData(psa);
  VariantInit(pVal);
  pVal->vt = VT_ARRAY | vt;
  pVal->parray = psa;
  return S_OK;
}

template <class T>
HRESULT ZTMassSpectrum::PutArray(const VARIANT& v, VARTYPE vt, T* into) {
  if (m_spectrum.GetCount() < 1) return E_OUTOFMEMORY;
  if (!(v.vt & VT_ARRAY) || (v.vt & VT_BYREF)) return E_INVALIDARG;
  SAFEARRAY* psa = v.parray;
  if (!psa) return E_POINTER;
  if (SafeArrayGetDim(psa) != 1 || v.vt != (VT_ARRAY | vt)) return E_INVALIDARG;
  LONG lo = 0, hi = -1;
  if (FAILED(SafeArrayGetLBound(psa, 1, &lo)) || FAILED(SafeArrayGetUBound(psa, 1, &hi))) return E_INVALIDARG;
  if (static_cast<int64_t>(hi) - lo + 1 != m_spectrum.GetCount()) return E_INVALIDARG;
  void* data = nullptr;
  HRESULT hr = SafeArrayAccessData(psa, &data);
  if (FAILED(hr)) return hr;
  std::memcpy(into, data, static_cast<size_t>(m_spectrum.GetCount()) * sizeof(T));
  SafeArrayUnaccessData(psa);
  return S_OK;
}

HRESULT ZTMassSpectrum::get_MassArray(VARIANT* pVal) { return GetArray(m_spectrum.Masses(), VT_R8, pVal); }
HRESULT ZTMassSpectrum::put_MassArray(VARIANT v) { return PutArray(v, VT_R8, m_spectrum.Masses()); }
HRESULT ZTMassSpectrum::get_IntensityArray(VARIANT* pVal) { return GetArray(m_spectrum.Intensities(), VT_R4, pVal); }
HRESULT ZTMassSpectrum::put_IntensityArray(VARIANT v) { return PutArray(v, VT_R4, m_spectrum.Intensities()); }

HRESULT ZTMassSpectrum::SetEqualTo(IDispatch* piMS) {
  korvane::com::ComPtr<IZTMassSpectrum> held;
  ZTMassSpectrum* other = nullptr;
  HRESULT hr = zt::OwnObject(piMS, held, other);
  if (FAILED(hr)) return hr;
  if (!other) return E_INVALIDARG;
  if (other == this) return S_OK;
  const CMassSpectrum& src = other->m_spectrum;
  if (!m_spectrum.Allocate(src.Capacity())) return E_OUTOFMEMORY;
  std::copy(src.Masses(), src.Masses() + src.Capacity(), m_spectrum.Masses());
  std::copy(src.Intensities(), src.Intensities() + src.Capacity(), m_spectrum.Intensities());
  m_spectrum.SetCount(src.GetCount());
  m_spectrum.SetIsCentroid(src.IsCentroid());
  m_spectrum.GetPrecursor() = src.GetPrecursor();
  m_description = other->m_description;
  return S_OK;
}

HRESULT ZTMassSpectrum::get_IsCentroid(VARIANT_BOOL* pVal) {
  if (!pVal) return E_POINTER;
  *pVal = zt::ToVariantBool(m_spectrum.IsCentroid());
  return S_OK;
}

HRESULT ZTMassSpectrum::put_IsCentroid(VARIANT_BOOL newVal) {
  m_spectrum.SetIsCentroid(zt::IsTrue(newVal));
  return S_OK;
}
