#include "platform/com/SafeArray.h"

#include <vector>

namespace korvane::com {

SafeArray::SafeArray(VARTYPE vt, std::initializer_list<SAFEARRAYBOUND> bounds, void* extra) {
  std::vector<SAFEARRAYBOUND> b(bounds);
  psa_ = SafeArrayCreateEx(vt, static_cast<UINT>(b.size()), b.data(), extra);
  if (!psa_) throw ComError(E_OUTOFMEMORY);
}

SafeArray::SafeArray(const SafeArray& other) { ComCheck(SafeArrayCopy(other.psa_, &psa_)); }

SafeArray::~SafeArray() { SafeArrayDestroy(psa_); }

SafeArray SafeArray::CopyFrom(const VARIANT& v) {
  if (!(v.vt & VT_ARRAY)) throw ComError(E_INVALIDARG);
  SAFEARRAY* source = (v.vt & VT_BYREF) ? (v.pparray ? *v.pparray : nullptr) : v.parray;
  SafeArray out;
  ComCheck(SafeArrayCopy(source, &out.psa_));
  return out;
}

void SafeArray::Attach(SAFEARRAY* psa) {
  if (psa_ != psa) {
    SafeArrayDestroy(psa_);
    psa_ = psa;
  }
}

LONG SafeArray::LowerBound(UINT dim) const {
  LONG v = 0;
  ComCheck(SafeArrayGetLBound(psa_, dim, &v));
  return v;
}

LONG SafeArray::UpperBound(UINT dim) const {
  LONG v = 0;
  ComCheck(SafeArrayGetUBound(psa_, dim, &v));
  return v;
}

VARTYPE SafeArray::ElementType() const {
  VARTYPE vt = VT_EMPTY;
  ComCheck(SafeArrayGetVartype(psa_, &vt));
  return vt;
}

HRESULT SafeArray::Get(std::initializer_list<LONG> indices, void* pv) const {
  if (indices.size() != Dims()) return DISP_E_BADINDEX;
  std::vector<LONG> idx(indices);
  return SafeArrayGetElement(psa_, idx.data(), pv);
}

HRESULT SafeArray::Put(std::initializer_list<LONG> indices, void* pv) {
  if (indices.size() != Dims()) return DISP_E_BADINDEX;
  std::vector<LONG> idx(indices);
  return SafeArrayPutElement(psa_, idx.data(), pv);
}

}  // namespace korvane::com
