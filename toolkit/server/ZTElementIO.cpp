#include "toolkit/server/ZTElementIO.h"

#include <vector>

#include "toolkit/server/ZTElementData.h"

namespace {

// The one-dimensional array a VARIANT holds, by value or by reference; null when it holds none.
SAFEARRAY* ArrayOf(const VARIANT& v, VARTYPE element) {
  if (v.vt == (VT_ARRAY | element)) return v.parray;
  if (v.vt == (VT_ARRAY | VT_BYREF | element)) return v.pparray ? *v.pparray : nullptr;
  return nullptr;
}

// Copies the elements of a one-dimensional array of type T; the array is locked only for the copy.
template <class T>
HRESULT ReadVector(SAFEARRAY* psa, std::vector<T>& out) {
  LONG lo = 0, hi = -1;
  if (SafeArrayGetDim(psa) != 1 || FAILED(SafeArrayGetLBound(psa, 1, &lo)) || FAILED(SafeArrayGetUBound(psa, 1, &hi)))
    return E_INVALIDARG;
  void* data = nullptr;
  HRESULT hr = SafeArrayAccessData(psa, &data);
  if (FAILED(hr)) return hr;
  int64_t n = static_cast<int64_t>(hi) - lo + 1;
  const T* p = static_cast<const T*>(data);
  out.assign(p, p + (n > 0 ? n : 0));
  SafeArrayUnaccessData(psa);
  return S_OK;
}

}  // namespace

HRESULT ZTElementIO::Clear() {
  m_table->Clear();
  return S_OK;
}

HRESULT ZTElementIO::ClearElements() {
  m_table->ClearElements();
  return S_OK;
}

HRESULT ZTElementIO::ClearSuperatoms() {
  m_table->ClearSuperatoms();
  return S_OK;
}

HRESULT ZTElementIO::SetElement(BSTR Symbol, BSTR Name, LONG AtomicNumber, LONG Valence, VARIANT vm, VARIANT va) {
  SAFEARRAY* masses = ArrayOf(vm, VT_R8);
  SAFEARRAY* abundances = ArrayOf(va, VT_R4);
  if (!masses || !abundances) {
    // A VARIANT with an array of another element type is a wrong value, not a missing one.
    bool present = (vm.vt & VT_ARRAY) && (va.vt & VT_ARRAY);
    return present ? E_INVALIDARG : E_POINTER;
  }
  std::vector<double> m;
  std::vector<float> a;
  HRESULT hr = ReadVector(masses, m);
  if (SUCCEEDED(hr)) hr = ReadVector(abundances, a);
  if (FAILED(hr)) return hr;
  // Every mass needs its abundance: a shorter abundance array would be read past its end.
  if (m.empty() || a.size() < m.size()) return E_INVALIDARG;
  // A refused row is a failure, not a success with a note.
  bool stored = m_table->SetElement(zt::ToAnsi(Symbol), zt::ToAnsi(Name), AtomicNumber, Valence,
                                    static_cast<int32_t>(m.size()), m.data(), a.data());
  return stored ? S_OK : E_INVALIDARG;
}

HRESULT ZTElementIO::get_ElementCount(LONG* pVal) {
  if (!pVal) return E_POINTER;
  *pVal = m_table->ElementCount();
  return S_OK;
}

template <class Lookup>
HRESULT ZTElementIO::Fill(IDispatch* piData, Lookup lookup) {
  korvane::com::ComPtr<IZTElementData> held;
  ZTElementData* data = nullptr;
  HRESULT hr = zt::OwnObject(piData, held, data);
  if (FAILED(hr) || !data) return hr;  // a record of another implementation is left as it is
  return lookup(data->Data()) ? S_OK : E_INVALIDARG;
}

HRESULT ZTElementIO::GetElement(LONG AtomicNumber, IDispatch* piData) {
  return Fill(piData, [&](CElementData& d) { return m_table->GetElementByAtomicNumber(AtomicNumber, d); });
}

HRESULT ZTElementIO::GetElementBySymbol(BSTR Symbol, IDispatch* piData) {
  return Fill(piData, [&](CElementData& d) { return m_table->GetElementBySymbol(zt::ToAnsi(Symbol), d); });
}

HRESULT ZTElementIO::get_IsotopeCount(LONG AtomicNumber, LONG* pVal) {
  if (!pVal) return E_POINTER;
  *pVal = m_table->IsotopeCount(AtomicNumber);
  return S_OK;
}

HRESULT ZTElementIO::GetIsotope(LONG AtomicNumber, LONG isotope, IDispatch* piData) {
  return Fill(piData, [&](CElementData& d) { return m_table->GetIsotope(AtomicNumber, isotope, d); });
}

HRESULT ZTElementIO::get_SuperatomCount(LONG* pVal) {
  if (!pVal) return E_POINTER;
  *pVal = m_table->SuperatomCount();
  return S_OK;
}

HRESULT ZTElementIO::GetSuperatom(BSTR Name, IDispatch* piData) {
  return Fill(piData, [&](CElementData& d) { return m_table->GetSuperatom(zt::ToAnsi(Name), d); });
}

HRESULT ZTElementIO::GetSuperatomByIndex(LONG index, IDispatch* piData) {
  return Fill(piData, [&](CElementData& d) { return m_table->GetSuperatomByIndex(index, d); });
}

HRESULT ZTElementIO::SetSuperatom(BSTR Name, BSTR Alias, BSTR Formula, LONG Valence) {
  bool stored = m_table->SetSuperatom(zt::ToAnsi(Name), zt::ToAnsi(Alias), zt::ToAnsi(Formula), Valence);
  return stored ? S_OK : E_INVALIDARG;
}
