// What every client class of the toolkit shares: creating a toolkit object by class id, text and boolean
// conversions across the boundary, and one-dimensional arrays with lower bound 1 on their way in.
#pragma once

#include <string>

#include "platform/com/OleAuto.h"

namespace ztclient {

// CoCreateInstance with class context 7 (in-process server, handler and local server); null on failure.
HRESULT CreateObject(REFCLSID clsid, REFIID iid, void** ppv);
template <class I>
I* Create(REFCLSID clsid) {
  void* p = nullptr;
  return SUCCEEDED(CreateObject(clsid, I::iid, &p)) ? static_cast<I*>(p) : nullptr;
}

// A BSTR for one call: null text gives a null BSTR unless `emptyForNull`.
class InText {
 public:
  explicit InText(const char* text, bool emptyForNull = false);
  ~InText();
  InText(const InText&) = delete;
  InText& operator=(const InText&) = delete;
  operator BSTR() const { return m_b; }

 private:
  BSTR m_b = nullptr;
};

// Narrows and frees a BSTR the toolkit returned.
std::string TakeText(BSTR b);

inline VARIANT_BOOL ToVariantBool(bool b) { return b ? VARIANT_TRUE : VARIANT_FALSE; }
// A returned VARIANT_BOOL is true only as VARIANT_TRUE.
inline bool FromVariantBool(VARIANT_BOOL v) { return v == VARIANT_TRUE; }

// The IDispatch of a held interface with one reference added; the caller releases it.
template <class I>
IDispatch* AddRefDispatch(I* p) {
  if (!p) return nullptr;
  p->AddRef();
  return p;
}

}  // namespace ztclient

// Builds a one-dimensional SAFEARRAY with lower bound 1 from a typed array; none for a count of 0 or less, a null
// source or an element type other than VT_R8, VT_R4, VT_UI1, VT_I4 and VT_I2.
class CSafeArrayBuilder {
 public:
  static SAFEARRAY* Build(VARTYPE vt, const void* source, LONG count);
};
