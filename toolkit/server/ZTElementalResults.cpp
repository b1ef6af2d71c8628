/*
 * Serves the items gathered by ZTItemCollection by count, by 1-based index or through an
 * enumerator built on the same list.
 */
#include "toolkit/server/ZTElementalResults.h"

#include "toolkit/server/ZTVariantEnum.h"

HRESULT ZTElementalResults::get_Count(LONG* pVal) {
  if (!pVal) return E_POINTER;
  *pVal = static_cast<LONG>(m_items.size());
  return S_OK;
}

HRESULT ZTElementalResults::get_Item(LONG index, VARIANT* pVal) {
  if (!pVal) return E_POINTER;
  if (index < 1 || index > static_cast<LONG>(m_items.size())) return E_INVALIDARG;
  // VariantCopy clears its target first, so the caller's possibly uninitialised VARIANT has to be
  // made empty. Index 1 then reads m_items[0].
  VariantInit(pVal);
  return VariantCopy(pVal, &m_items[index - 1]);
}

HRESULT ZTElementalResults::get__NewEnum(IUnknown** pVal) {
  if (!pVal) return E_POINTER;
  *pVal = nullptr;
  IEnumVARIANT* e = nullptr;
  HRESULT hr = ZTVariantEnum::CreateInstance(&e, m_items);
  if (FAILED(hr)) return hr;
  *pVal = e;
  return S_OK;
}
