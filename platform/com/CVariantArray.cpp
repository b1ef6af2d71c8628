/*
 * Gives checked access to the SAFEARRAY inside a VARIANT owned elsewhere. Array() finds the array
 * from the type word on each call, so the methods that need it get null, and return E_FAIL, when
 * the VARIANT holds none. The create methods run Clear, then the platform call, then Adopt, which
 * writes the result into the VARIANT. AccessData and UnaccessData share a lock count that Clear
 * and the destructor rely on. VariantToLong stands apart and uses none of this.
 */
#include "platform/com/CVariantArray.h"

#include "platform/com/HResult.h"
#include "platform/com/VarTypeInfo.h"

SAFEARRAY* CVariantArray::Array() const {
  if (!m_variant || !(m_variant->vt & VT_ARRAY)) return nullptr;
  // By reference the VARIANT holds the address of someone else's array pointer, so one more step
  // is needed, and either pointer may be null.
  if (m_variant->vt & VT_BYREF) return m_variant->pparray ? *m_variant->pparray : nullptr;
  return m_variant->parray;
}

// Locks go first because the platform refuses to destroy a locked array, which would make the
// VariantClear below fail.
CVariantArray::~CVariantArray() {
  if (SAFEARRAY* sa = Array())
    for (; m_accessCount > 0; --m_accessCount) SafeArrayUnaccessData(sa);
  if (m_clearOnDestroy && m_variant) VariantClear(m_variant);
}

HRESULT CVariantArray::CheckElementType() const {
  SAFEARRAY* sa = Array();
  if (!sa) return E_FAIL;
  // The mask drops the flags: 0x2003 (VT_ARRAY with VT_I4) leaves 3, VT_I4.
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
  // Both bounds are inclusive, hence the + 1: bounds 5 and 9 give 5 elements, and an empty vector
  // with bounds 0 and -1 gives 0.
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
  // Counted only after success, so the count matches the locks taken through this accessor.
  ++m_accessCount;
  return S_OK;
}

HRESULT CVariantArray::GetLBound(unsigned dim, LONG* bound) const {
  SAFEARRAY* sa = Array();
  if (!sa) return E_FAIL;
  return SafeArrayGetLBound(sa, dim, bound);
}

HRESULT CVariantArray::GetUBound(unsigned dim, LONG* bound) const {
  SAFEARRAY* sa = Array();
  if (!sa) return E_FAIL;
  return SafeArrayGetUBound(sa, dim, bound);
}

HRESULT CVariantArray::UnaccessData() {
  // An unlock without a matching AccessData is refused, so it cannot undo a lock that other code
  // holds on the same array.
  if (m_accessCount <= 0) return E_FAIL;
  --m_accessCount;
  SAFEARRAY* sa = Array();
  return sa ? SafeArrayUnaccessData(sa) : E_FAIL;
}

// Hands ownership of sa to the VARIANT. The old content must already be cleared, or it would leak.
HRESULT CVariantArray::Adopt(VARTYPE vt, SAFEARRAY* sa) {
  // Creation reports failure only as null, so whatever the cause the caller sees E_OUTOFMEMORY,
  // and the VARIANT stays as Clear left it.
  if (!sa) return E_OUTOFMEMORY;
  m_variant->vt = static_cast<VARTYPE>(VT_ARRAY | vt);
  m_variant->parray = sa;
  return S_OK;
}

HRESULT CVariantArray::Create(VARTYPE vt, unsigned dims, SAFEARRAYBOUND* bounds) {
  // The old content is gone from here on, even if creating the new array fails.
  const HRESULT hr = Clear();
  if (FAILED(hr)) return hr;
  return Adopt(vt, SafeArrayCreate(vt, dims, bounds));
}

HRESULT CVariantArray::CreateVector(VARTYPE vt, LONG lower, ULONG count) {
  const HRESULT hr = Clear();
  if (FAILED(hr)) return hr;
  return Adopt(vt, SafeArrayCreateVector(vt, lower, count));
}

HRESULT CVariantArray::CreateVectorEx(VARTYPE vt, LONG lower, ULONG count, void* extra) {
  const HRESULT hr = Clear();
  if (FAILED(hr)) return hr;
  return Adopt(vt, SafeArrayCreateVectorEx(vt, lower, count, extra));
}

HRESULT CVariantArray::Clear() {
  // Clearing under a lock would pull the memory from under a pointer that AccessData handed out.
  if (m_accessCount > 0 || !m_variant) return E_FAIL;
  return VariantClear(m_variant);
}

HRESULT CVariantArray::PutElement(LONG* indices, void* element) {
  SAFEARRAY* sa = Array();
  if (!sa) return E_FAIL;
  return SafeArrayPutElement(sa, indices, element);
}

HRESULT CVariantArray::GetElement(LONG* indices, void* element) {
  SAFEARRAY* sa = Array();
  if (!sa) return E_FAIL;
  return SafeArrayGetElement(sa, indices, element);
}

HRESULT CVariantArray::GetElementVariant(LONG* indices, VARIANT* out) {
  SAFEARRAY* sa = Array();
  if (!sa) return E_FAIL;
  if (!out) return E_POINTER;
  const VARTYPE vt = m_variant->vt & VT_TYPEMASK;
  // Reading into a temporary leaves out unchanged when the read fails.
  VARIANT temp;
  VariantInit(&temp);
  HRESULT hr;
  if (vt == VT_VARIANT) {
    hr = SafeArrayGetElement(sa, indices, &temp);  // a copied VARIANT already
  } else {
    // Only fixed-size elements and the three pointer-like types fit the VARIANT's value field.
    if (vt != VT_BSTR && vt != VT_UNKNOWN && vt != VT_DISPATCH && korvane::com::VarTypeSize(vt) == 0)
      return E_INVALIDARG;
    // A DECIMAL starts at the VARIANT's first byte, while the other types start at the value
    // field.
    if (vt == VT_DECIMAL) {
      hr = SafeArrayGetElement(sa, indices, &temp.decVal);
    } else {
      hr = SafeArrayGetElement(sa, indices, &temp.llVal);
    }
    if (SUCCEEDED(hr)) temp.vt = vt;  // set after the read: a DECIMAL overlays the type word
  }
  if (FAILED(hr)) return hr;
  VariantClear(out);
  *out = temp;  // the temporary's content moves over; nothing is left to release
  return S_OK;
}

HRESULT VariantToLong(const VARIANT* value, LONG* out) {
  const bool byRef = (value->vt & VT_BYREF) != 0;
  const VARTYPE vt = value->vt & static_cast<VARTYPE>(~VT_BYREF);
  // The value members are a union and share one address, so llVal's address serves each type read
  // below.
  const void* p = byRef ? value->byref : static_cast<const void*>(&value->llVal);
  if (byRef && !p) return E_INVALIDARG;
  switch (vt) {
    case VT_I1:
      *out = *static_cast<const signed char*>(p);
      return S_OK;
    case VT_UI1:
      *out = *static_cast<const unsigned char*>(p);
      return S_OK;
    case VT_I2:
      *out = *static_cast<const SHORT*>(p);
      return S_OK;
    case VT_UI2:
      *out = *static_cast<const USHORT*>(p);
      return S_OK;
    case VT_I4:
      *out = *static_cast<const LONG*>(p);
      return S_OK;
    case VT_UI4:
      *out = static_cast<LONG>(*static_cast<const ULONG*>(p));
      return S_OK;
    // VT_ARRAY survives the mask above, so arrays land here too.
    default:
      return E_INVALIDARG;
  }
}
