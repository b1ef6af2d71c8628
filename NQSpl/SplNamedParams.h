// The parameter getters by plain name, for the settings a method reads by its fixed names.
#pragma once

#include "NQSpl/SplParams.h"
#include "platform/com/Bstr.h"

#include <string>

namespace nqspl {

inline HRESULT ReadLong(INQParameterSet* set, const char* name, LONG* out) {
  korvane::com::Bstr n(name);
  return GetLongParam(set, &n, out);
}
inline HRESULT ReadDouble(INQParameterSet* set, const char* name, double* out) {
  korvane::com::Bstr n(name);
  return GetDoubleParam(set, &n, out);
}
inline HRESULT ReadBool(INQParameterSet* set, const char* name, bool* out) {
  korvane::com::Bstr n(name);
  return GetBoolParam(set, &n, out);
}
// Whether the set holds the name; the set's failure is returned.
inline HRESULT IsPresent(INQParameterSet* set, const char* name, bool* present) {
  korvane::com::Bstr n(name);
  VARIANT_BOOL value = VARIANT_FALSE;
  const HRESULT hr = set->get_IsPresent(&n, &value);
  *present = SUCCEEDED(hr) && value == VARIANT_TRUE;
  return hr;
}
inline HRESULT ReadString(INQParameterSet* set, const char* name, std::string* out) {
  korvane::com::Bstr n(name), value;
  const HRESULT hr = GetStringParam(set, &n, value.Out());
  if (SUCCEEDED(hr)) *out = value.ToAnsi();
  return hr;
}

}  // namespace nqspl
