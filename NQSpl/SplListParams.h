// Optional list settings: a one-dimensional array in a parameter set, absent meaning empty. The pickers read
// them the same way and differ only in what they write to the run-time log on failure, so the caller hands in
// its own failure hooks.
#pragma once

#include "NQParamLib/INQParameterSet.h"
#include "NQSpl/SplAlloc.h"
#include "NQSpl/SplArrays.h"
#include "NQSpl/SplNamedParams.h"
#include "platform/com/Bstr.h"
#include "platform/com/Variant.h"

#include <algorithm>
#include <type_traits>
#include <vector>

namespace nqspl {

// Reads name into out (emptied first): doubles from VT_R8 or VT_R4 elements, LONGs from VT_I4 elements only.
// passOn(hr) sees a failure of the set or the array before it is returned; badType() sees a refused element
// type, returned as E_INVALIDARG.
template <class T, class PassOn, class BadType>
HRESULT ReadListParam(INQParameterSet* set, const char* name, std::vector<T>& out, PassOn passOn, BadType badType) {
  static_assert(std::is_same_v<T, double> || std::is_same_v<T, LONG>);
  if (!set) return E_POINTER;
  out.clear();
  const auto fail = [&](HRESULT hr) {
    passOn(hr);
    return hr;
  };
  bool present = false;
  HRESULT hr = IsPresent(set, name, &present);
  if (FAILED(hr)) return fail(hr);
  if (!present) return S_OK;
  korvane::com::Bstr n(name);
  korvane::com::Variant value;
  if (FAILED(hr = set->get_Value(&n, &value))) return fail(hr);
  CVariantArray array(&value);
  LONG count = 0;
  if (FAILED(hr = array.GetCount(1, &count))) return fail(hr);
  const VARTYPE vt = ElementType(array);
  const bool accepted = std::is_same_v<T, double> ? IsRealType(vt) : vt == VT_I4;
  if (!accepted) {
    badType();
    return E_INVALIDARG;
  }
  void* data = nullptr;
  if (FAILED(hr = OpenVector(array, &count, &data))) return fail(hr);
  hr = Guarded([&] {
    out.resize(static_cast<size_t>(std::max<LONG>(count, 0)));
    for (size_t i = 0; i < out.size(); ++i)
      out[i] = vt == VT_R4   ? static_cast<T>(static_cast<const float*>(data)[i])
               : vt == VT_R8 ? static_cast<T>(static_cast<const double*>(data)[i])
                             : static_cast<T>(static_cast<const LONG*>(data)[i]);
    return S_OK;
  });
  array.UnaccessData();
  if (FAILED(hr)) return fail(hr);
  return S_OK;
}

}  // namespace nqspl
