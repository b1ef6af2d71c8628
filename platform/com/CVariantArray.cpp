#include "platform/com/CVariantArray.h"

#include "platform/com/HResult.h"
#include "platform/com/VarTypeInfo.h"

SAFEARRAY* CVariantArray::Array() const {
  if (!m_variant || !(m_variant->vt & VT_ARRAY)) return nullptr;
  if (m_variant->vt & VT_BYREF) return m_variant->pparray ? *m_variant->pparray : nullptr;
  return m_variant->parray;
}

CVariantArray::~CVariantArray() {
  if (SAFEARRAY* sa = Array())
    for (; m_accessCount > 0; --m_accessCount) SafeArrayUnaccessData(sa);
  if (m_clearOnDestroy && m_variant) VariantClear(m_variant);
}

HRESULT CVariantArray::CheckElementType() const {
  SAFEARRAY* sa = Array();
  if (!sa) return E_FAIL;
  const VARTYPE claimed = m_variant->vt & VT_TYPEMASK;
  if (korvane::com::VarTypeSize(claimed) == 0) return E_INVALIDARG;  // only fixed-size elements are read here
  return korvane::com::ArrayHoldsType(sa, claimed) ? S_OK : E_INVALIDARG;
}

HRESULT CVariantArray::GetDim(unsigned* dims) const {
  SAFEARRAY* sa = Array();
  if (!sa) return E_FAIL;
  *dims = SafeArrayGetDim(sa);
  return S_OK;
}

HRESULT CVariantArray::GetCount(unsigned dim, LONG* count) const {
  *count = -1;
  SAFEARRAY* sa = Array();
  if (!sa) return E_FAIL;
  LONG lower = 0, upper = 0;
  HRESULT hr = SafeArrayGetLBound(sa, dim, &lower);
  if (FAILED(hr)) return hr;
  hr = SafeArrayGetUBound(sa, dim, &upper);
  if (FAILED(hr)) return hr;
  *count = upper - lower + 1;
  return S_OK;
}

HRESULT CVariantArray::AccessData(void** data) {
  if (!data) return E_POINTER;
  SAFEARRAY* sa = Array();
  if (!sa) {
    *data = nullptr;
    return E_FAIL;
  }
  const HRESULT hr = SafeArrayAccessData(sa, data);
  if (FAILED(hr)) {
    *data = nullptr;
    return hr;
  }
  ++m_accessCount;
  return S_OK;
}

HRESULT CVariantArray::Create(VARTYPE vt, unsigned dims, SAFEARRAYBOUND* bounds) {
  if (m_accessCount > 0) return E_FAIL;
  const HRESULT hr = VariantClear(m_variant);
  if (FAILED(hr)) return hr;
  SAFEARRAY* sa = SafeArrayCreate(vt, dims, bounds);
  if (!sa) return E_OUTOFMEMORY;
  m_variant->vt = static_cast<VARTYPE>(VT_ARRAY | vt);
  m_variant->parray = sa;
  return S_OK;
}
