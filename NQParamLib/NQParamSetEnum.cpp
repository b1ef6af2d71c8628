/*
 * Hands out parameter names one by one from a shared, constant list. Next, Skip and Reset only
 * move m_position, which stays between 0 and the list's size, and clones share the list but have a
 * position of their own. Nothing here locks, so one enumerator should not be used by several
 * threads at once.
 */
#include "NQParamLib/NQParamSetEnum.h"

#include <algorithm>

NQParamSetEnum::NQParamSetEnum(IUnknown* owner, Names names, size_t position)
    : m_owner(owner), m_names(std::move(names)), m_position(position) {
  if (m_owner) m_owner->AddRef();
}

NQParamSetEnum::~NQParamSetEnum() {
  if (m_owner) m_owner->Release();
}

HRESULT NQParamSetEnum::Next(ULONG celt, VARIANT* rgVar, ULONG* pCeltFetched) {
  if (pCeltFetched) *pCeltFetched = 0;
  if (celt == 0) return S_OK;
  // The count may be omitted only when one item is asked for, where S_OK or S_FALSE already tells
  // whether it arrived.
  if (!rgVar || (celt > 1 && !pCeltFetched)) return E_POINTER;
  ULONG fetched = 0;
  while (fetched < celt && m_position < m_names->size()) {
    const std::u16string& name = (*m_names)[m_position];
    BSTR copy = SysAllocStringLen(reinterpret_cast<const OLECHAR*>(name.data()), static_cast<UINT>(name.size()));
    if (!copy) {
      // Frees the copies already handed out, as the caller sees a count of 0 and would not clear
      // them.
      for (ULONG i = 0; i < fetched; ++i) VariantClear(&rgVar[i]);
      return E_OUTOFMEMORY;
    }
    VariantInit(&rgVar[fetched]);
    rgVar[fetched].vt = VT_BSTR;
    rgVar[fetched].bstrVal = copy;
    ++fetched;
    ++m_position;
  }
  if (pCeltFetched) *pCeltFetched = fetched;
  return fetched == celt ? S_OK : S_FALSE;
}

HRESULT NQParamSetEnum::Skip(ULONG celt) {
  const size_t left = m_names->size() - m_position;
  // Clamping keeps the subtraction above from wrapping: with 2 names left, Skip(5) moves 2 and
  // returns S_FALSE.
  m_position += std::min<size_t>(celt, left);
  return celt <= left ? S_OK : S_FALSE;
}

HRESULT NQParamSetEnum::Reset() {
  m_position = 0;
  return S_OK;
}

HRESULT NQParamSetEnum::Clone(IEnumVARIANT** ppEnum) {
  if (!ppEnum) return E_POINTER;
  return CreateInstance(ppEnum, m_owner, m_names, m_position);
}
