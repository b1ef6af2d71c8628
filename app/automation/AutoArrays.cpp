#include "app/automation/AutoArrays.h"

#include "app/automation/AutoObject.h"

#include <type_traits>

namespace korvane::automation {

namespace {

bool (*g_resultArrayFails)() = nullptr;

template <class T>
constexpr VARTYPE ElementType() {
  if constexpr (std::is_same_v<T, double>)
    return VT_R8;
  else
    return VT_I4;
}

// The array a VARIANT holds as `vt`, looking through by-reference VARIANTs and arrays.
SAFEARRAY* ArrayOf(const VARIANT* v, VARTYPE vt) {
  for (int depth = 0; v && v->vt == (VT_VARIANT | VT_BYREF) && depth < 4; ++depth) v = v->pvarVal;
  if (!v) return nullptr;
  if (v->vt == (VT_ARRAY | vt)) return v->parray;
  if (v->vt == (VT_ARRAY | VT_BYREF | vt)) return v->pparray ? *v->pparray : nullptr;
  return nullptr;
}

}  // namespace

template <class T>
InputArray<T>::InputArray(const VARIANT* v) {
  SAFEARRAY* psa = ArrayOf(v, ElementType<T>());
  if (!psa || SafeArrayGetDim(psa) != 1 || psa->cbElements != sizeof(T)) return;
  void* data = nullptr;
  if (FAILED(SafeArrayAccessData(psa, &data))) return;
  psa_ = psa;
  data_ = static_cast<const T*>(data);
  count_ = psa->rgsabound[0].cElements;
  lower_ = psa->rgsabound[0].lLbound;
}

template <class T>
InputArray<T>::~InputArray() {
  if (psa_) SafeArrayUnaccessData(psa_);
}

template class InputArray<double>;
template class InputArray<int32_t>;

ResultArray::ResultArray(size_t rows, size_t columns, std::string member) : rows_(rows) {
  if (rows > 0xFFFFFFFFu || columns > 0xFFFFFFFFu || (g_resultArrayFails && g_resultArrayFails())) ThrowOutOfMemory();
  SAFEARRAYBOUND bounds[2] = {{static_cast<ULONG>(rows), 0}, {static_cast<ULONG>(columns), 0}};
  psa_ = SafeArrayCreate(VT_R8, 2, bounds);
  if (!psa_) ThrowOutOfMemory();
  void* data = nullptr;
  if (FAILED(SafeArrayAccessData(psa_, &data))) {
    SafeArrayDestroy(std::exchange(psa_, nullptr));
    ThrowUnexpected(member);
  }
  data_ = static_cast<double*>(data);
}

ResultArray::~ResultArray() {
  if (!psa_) return;
  SafeArrayUnaccessData(psa_);
  SafeArrayDestroy(psa_);
}

void ResultArray::StoreInto(VARIANT* out) {
  SafeArrayUnaccessData(psa_);
  VariantClear(out);
  out->vt = VT_ARRAY | VT_R8;
  out->parray = std::exchange(psa_, nullptr);
  data_ = nullptr;
}

void SetResultArrayFailure(bool (*fails)()) { g_resultArrayFails = fails; }

}  // namespace korvane::automation
