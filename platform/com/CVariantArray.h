// An accessor bound to a caller's VARIANT that holds, or is to hold, a SAFEARRAY. The VARIANT is not copied.
// Every successful AccessData is undone when the accessor goes out of scope; the bound VARIANT is cleared then
// only when asked to.
#pragma once

#include "platform/com/OleAuto.h"

class CVariantArray {
 public:
  explicit CVariantArray(VARIANT* v) : m_variant(v) {}
  ~CVariantArray();
  CVariantArray(const CVariantArray&) = delete;
  CVariantArray& operator=(const CVariantArray&) = delete;

  void SetClearOnDestroy(bool clear) { m_clearOnDestroy = clear; }

  // The bound VARIANT's type word, flags included (mask with 0xFFF for the element type).
  VARTYPE GetVarType() const { return m_variant ? m_variant->vt : static_cast<VARTYPE>(VT_EMPTY); }
  // S_OK when the held array really has elements of the type the type word claims: the same element size and,
  // where the array records its element type, the same type. E_INVALIDARG otherwise, E_FAIL without an array.
  // Reading or writing by the claimed type is only safe after this.
  HRESULT CheckElementType() const;
  HRESULT GetDim(unsigned* dims) const;
  HRESULT GetCount(unsigned dim, LONG* count) const;
  HRESULT AccessData(void** data);
  HRESULT Create(VARTYPE vt, unsigned dims, SAFEARRAYBOUND* bounds);

 private:
  SAFEARRAY* Array() const;  // VT_BYREF followed; null without VT_ARRAY

  VARIANT* m_variant;
  int m_accessCount = 0;
  bool m_clearOnDestroy = false;
};
