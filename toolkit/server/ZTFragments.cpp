/*
 * Gives access to the fragments gathered by ZTItemCollection by count, 1-based index or
 * enumerator.
 */
#include "toolkit/server/ZTFragments.h"

#include "toolkit/server/ZTVariantEnum.h"

HRESULT ZTFragments::get_Count(LONG* pVal) {
  if (!pVal) return E_POINTER;
  *pVal = static_cast<LONG>(m_items.size());
  return S_OK;
}

HRESULT ZTFragments::get_Item(LONG index, VARIANT* pVal) {
  if (!pVal) return E_POINTER;
  VariantInit(pVal);
  // Set before the index test, so an index out of range leaves the caller with a null VT_UNKNOWN.
  // For a valid index VariantCopy replaces it with the stored item.
  pVal->vt = VT_UNKNOWN;
  pVal->punkVal = nullptr;
  if (index < 1 || index > static_cast<LONG>(m_items.size())) return E_INVALIDARG;
  return VariantCopy(pVal, &m_items[static_cast<size_t>(index) - 1]);
}

HRESULT ZTFragments::get__NewEnum(IUnknown** pVal) {
  if (!pVal) return E_POINTER;
  *pVal = nullptr;
  IEnumVARIANT* e = nullptr;
  const HRESULT hr = ZTVariantEnum::CreateInstance(&e, m_items);
  if (FAILED(hr)) return hr;
  *pVal = e;
  return S_OK;
}
