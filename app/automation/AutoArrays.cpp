/*
 * Turns client VARIANTs into readable numeric arrays and builds the double arrays that go back.
 * Both readers unwrap by-reference VARIANTs, find the SAFEARRAY and lock its data: InputArray
 * holds the lock until its destructor and reads in place, while ReadNumbers copies the elements
 * out as doubles and unlocks before it returns. ResultArray creates its array and keeps it locked
 * while the columns are filled, then unlocks it and either hands it to a VARIANT or destroys it. A
 * process-wide hook can force that creation to fail.
 */
#include "app/automation/AutoArrays.h"

#include "app/automation/AutoObject.h"

#include <algorithm>
#include <type_traits>

namespace korvane::automation {

namespace {

bool (*g_resultArrayFails)() = nullptr;

template <class T>
constexpr VARTYPE ElementType() {
  if constexpr (std::is_same_v<T, double>)
    return VT_R8;
  else if constexpr (std::is_same_v<T, int16_t>)
    return VT_I2;
  else
    return VT_I4;
}

const VARIANT* Unwrapped(const VARIANT* v) {
  // The depth limit ends the walk on a VARIANT that refers to itself; one still wrapped after four
  // steps is returned as it is and matches no array type.
  for (int depth = 0; v && v->vt == (VT_VARIANT | VT_BYREF) && depth < 4; ++depth) v = v->pvarVal;
  return v;
}

// The array a VARIANT holds as `vt`, looking through by-reference VARIANTs and arrays.
SAFEARRAY* ArrayOf(const VARIANT* v, VARTYPE vt) {
  v = Unwrapped(v);
  if (!v) return nullptr;
  if (v->vt == (VT_ARRAY | vt)) return v->parray;
  if (v->vt == (VT_ARRAY | VT_BYREF | vt)) return v->pparray ? *v->pparray : nullptr;
  return nullptr;
}

// One element of `vt` at `p` as a double, when `vt` is among `types`.
std::optional<double> NumberAt(const void* p, VARTYPE vt, std::span<const VARTYPE> types) {
  if (std::find(types.begin(), types.end(), vt) == types.end()) return std::nullopt;
  switch (vt) {
    case VT_R8:
      return *static_cast<const double*>(p);
    case VT_R4:
      return *static_cast<const float*>(p);
    case VT_I2:
      return *static_cast<const int16_t*>(p);
    case VT_I4:
      return *static_cast<const int32_t*>(p);
    default:
      return std::nullopt;
  }
}

}  // namespace

template <class T>
InputArray<T>::InputArray(const VARIANT* v) {
  SAFEARRAY* psa = ArrayOf(v, ElementType<T>());
  // The type tag came from the VARIANT alone, so the element size is checked too: another stride
  // would make the typed pointer read across element borders.
  if (!psa || SafeArrayGetDim(psa) != 1 || psa->cbElements != sizeof(T)) return;
  void* data = nullptr;
  if (FAILED(SafeArrayAccessData(psa, &data))) return;
  // Set only after the lock succeeded, because ok() and the destructor's unlock both depend on it.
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
template class InputArray<int16_t>;

std::optional<NumberArray> ReadNumbers(const VARIANT* v, std::span<const VARTYPE> types) {
  v = Unwrapped(v);
  if (!v || !(v->vt & VT_ARRAY)) return std::nullopt;
  const VARTYPE vt = v->vt & VT_TYPEMASK;
  SAFEARRAY* psa = ArrayOf(v, vt);
  if (!psa || SafeArrayGetDim(psa) != 1) return std::nullopt;
  VARTYPE stored = VT_EMPTY;
  if (FAILED(SafeArrayGetVartype(psa, &stored)) || stored != vt) return std::nullopt;
  void* data = nullptr;
  if (FAILED(SafeArrayAccessData(psa, &data))) return std::nullopt;
  NumberArray out;
  out.lower = psa->rgsabound[0].lLbound;
  const size_t n = psa->rgsabound[0].cElements;
  bool ok = true;
  try {
    out.values.resize(n);
    for (size_t i = 0; i < n && ok; ++i) {
      std::optional<double> value;
      if (vt == VT_VARIANT) {
        const VARIANT& element = static_cast<const VARIANT*>(data)[i];
        // The union members share one address, so &element.llVal reaches the payload whatever its
        // type.
        if (!(element.vt & (VT_ARRAY | VT_BYREF))) value = NumberAt(&element.llVal, element.vt, types);
      } else {
        value = NumberAt(static_cast<const char*>(data) + i * psa->cbElements, vt, types);
      }
      if (value)
        out.values[i] = *value;
      else
        ok = false;
    }
  } catch (...) {
    // resize can throw, and the client's array must not stay locked.
    SafeArrayUnaccessData(psa);
    throw;
  }
  SafeArrayUnaccessData(psa);
  if (!ok) return std::nullopt;
  return out;
}

ResultArray::ResultArray(size_t rows, size_t columns, std::string member) : rows_(rows) {
  if (rows > 0xFFFFFFFFu || columns > 0xFFFFFFFFu || (g_resultArrayFails && g_resultArrayFails())) ThrowOutOfMemory();
  // The row bound comes first, so rows vary fastest: with 3 rows, Column(1) starts at element 3.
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
  // A locked SAFEARRAY cannot be destroyed, so the lock goes before the client owns the array; the
  // null psa_ then leaves the destructor nothing to do.
  SafeArrayUnaccessData(psa_);
  VariantClear(out);
  out->vt = VT_ARRAY | VT_R8;
  out->parray = std::exchange(psa_, nullptr);
  data_ = nullptr;
}

void SetResultArrayFailure(bool (*fails)()) { g_resultArrayFails = fails; }

}  // namespace korvane::automation
