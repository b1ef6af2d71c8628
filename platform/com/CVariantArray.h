// An accessor bound to a caller's VARIANT that holds, or is to hold, a SAFEARRAY. The VARIANT is not copied.
// Every successful AccessData is undone when the accessor goes out of scope; the bound VARIANT is cleared then
// only when asked to.
#pragma once

#include "platform/com/OleAuto.h"

class CVariantArray {
 public:
  explicit CVariantArray(VARIANT* v) : m_variant(v) {}
  virtual ~CVariantArray();
  CVariantArray(const CVariantArray&) = delete;
  CVariantArray& operator=(const CVariantArray&) = delete;

  void SetAutoClear(bool clear) { m_clearOnDestroy = clear; }

  // The bound VARIANT's type word, flags included (mask with 0xFFF for the element type).
  VARTYPE GetVarType() const { return m_variant ? m_variant->vt : static_cast<VARTYPE>(VT_EMPTY); }
  // S_OK when the held array really has elements of the type the type word claims: the same element size and,
  // where the array records its element type, the same type. E_INVALIDARG otherwise, E_FAIL without an array.
  // Reading or writing by the claimed type is only safe after this.
  HRESULT CheckElementType() const;
  HRESULT GetDim(unsigned* dims) const;
  // Dimensions count from 1. The count is -1 whenever it cannot be read.
  HRESULT GetCount(unsigned dim, LONG* count) const;
  HRESULT GetLBound(unsigned dim, LONG* bound) const;
  HRESULT GetUBound(unsigned dim, LONG* bound) const;
  // The array field as stored, without following a reference.
  SAFEARRAY* GetSafeArray() const { return m_variant ? m_variant->parray : nullptr; }

  // Locks nest; the destructor undoes every lock still held. A failed unlock still counts as one undone.
  HRESULT AccessData(void** data);
  HRESULT UnaccessData();

  // Each replaces the bound VARIANT's content with a new array; refused (E_FAIL) while a lock is held.
  HRESULT Create(VARTYPE vt, unsigned dims, SAFEARRAYBOUND* bounds);
  HRESULT CreateVector(VARTYPE vt, LONG lower, ULONG count);
  HRESULT CreateVectorEx(VARTYPE vt, LONG lower, ULONG count, void* extra);
  HRESULT Clear();

  HRESULT PutElement(LONG* indices, void* element);
  HRESULT GetElement(LONG* indices, void* element);
  // The element as a VARIANT of the array's element type; out's previous content is cleared.
  HRESULT GetElementVariant(LONG* indices, VARIANT* out);

 private:
  SAFEARRAY* Array() const;  // VT_BYREF followed; null without VT_ARRAY
  HRESULT Adopt(VARTYPE vt, SAFEARRAY* sa);

  VARIANT* m_variant;
  int m_accessCount = 0;
  bool m_clearOnDestroy = false;
};

// An integral VARIANT (VT_I1, VT_UI1, VT_I2, VT_UI2, VT_I4, VT_UI4, also by reference) as a 32-bit value: signed
// types sign-extended, unsigned zero-extended, VT_UI4 bit for bit. Any other type: E_INVALIDARG, out untouched.
HRESULT VariantToLong(const VARIANT* value, LONG* out);
