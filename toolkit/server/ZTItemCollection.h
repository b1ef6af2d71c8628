// The server's 1-based collections (fragments, elemental results): Count, Item and _NewEnum over the items'
// IDispatch pointers. Item first sets its out VARIANT to VT_UNKNOWN null, so a refused index leaves that.
#pragma once

#include <vector>

#include "platform/com/Variant.h"
#include "toolkit/server/ZTObject.h"
#include "toolkit/server/ZTVariantEnum.h"

template <class Derived, class I>
class ZTItemCollection : public zt::ZTObject<Derived, I> {
 public:
  // Holds the item's IDispatch.
  void Append(IDispatch* item) { m_items.emplace_back(item); }

  HRESULT get_Count(LONG* pVal) override {
    if (!pVal) return E_POINTER;
    *pVal = static_cast<LONG>(m_items.size());
    return S_OK;
  }

  HRESULT get_Item(LONG index, VARIANT* pVal) override {
    if (!pVal) return E_POINTER;
    VariantInit(pVal);
    pVal->vt = VT_UNKNOWN;
    pVal->punkVal = nullptr;
    if (index < 1 || index > static_cast<LONG>(m_items.size())) return E_INVALIDARG;
    return VariantCopy(pVal, &m_items[static_cast<size_t>(index) - 1]);
  }

  HRESULT get__NewEnum(IUnknown** pVal) override {
    if (!pVal) return E_POINTER;
    *pVal = nullptr;
    IEnumVARIANT* e = nullptr;
    const HRESULT hr = ZTVariantEnum::CreateInstance(&e, m_items);
    if (FAILED(hr)) return hr;
    *pVal = e;
    return S_OK;
  }

 private:
  std::vector<korvane::com::Variant> m_items;
};
