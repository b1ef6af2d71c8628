// An IEnumVARIANT over copies of a collection's items, as a collection's _NewEnum hands it out.
#pragma once

#include <vector>

#include "platform/com/ComObject.h"
#include "platform/com/Variant.h"

// Walks a private vector of variants with one cursor, m_pos, which never passes the end of the
// vector. Next and Skip advance it and answer S_FALSE when fewer items were left than asked for.
class ZTVariantEnum : public korvane::com::ComObject<ZTVariantEnum, IEnumVARIANT> {
 public:
  explicit ZTVariantEnum(std::vector<korvane::com::Variant> items) : m_items(std::move(items)) {}

  HRESULT Next(ULONG celt, VARIANT* rgVar, ULONG* pCeltFetched) override {
    if (!rgVar && celt) return E_POINTER;
    ULONG n = 0;
    for (; n < celt && m_pos < m_items.size(); ++n, ++m_pos) {
      // The caller's slots may hold garbage, and VariantCopy clears its destination first, so each
      // is initialised before the copy.
      VariantInit(&rgVar[n]);
      HRESULT hr = VariantCopy(&rgVar[n], &m_items[m_pos]);
      if (FAILED(hr)) {
        // On failure the caller gets no items, so the copies already made are released here.
        for (ULONG k = 0; k < n; ++k) VariantClear(&rgVar[k]);
        if (pCeltFetched) *pCeltFetched = 0;
        return hr;
      }
    }
    if (pCeltFetched) *pCeltFetched = n;
    return n == celt ? S_OK : S_FALSE;
  }
  HRESULT Skip(ULONG celt) override {
    size_t left = m_items.size() - m_pos;
    m_pos += celt < left ? celt : left;
    return celt <= left ? S_OK : S_FALSE;
  }
  HRESULT Reset() override {
    m_pos = 0;
    return S_OK;
  }
  HRESULT Clone(IEnumVARIANT** ppEnum) override {
    if (!ppEnum) return E_POINTER;
    *ppEnum = nullptr;
    IEnumVARIANT* copy = nullptr;
    HRESULT hr = CreateInstance(&copy, m_items);
    if (FAILED(hr)) return hr;
    // A new instance starts at 0; the clone has to continue from the same item.
    static_cast<ZTVariantEnum*>(copy)->m_pos = m_pos;
    *ppEnum = copy;
    return S_OK;
  }

 private:
  std::vector<korvane::com::Variant> m_items;
  size_t m_pos = 0;
};
