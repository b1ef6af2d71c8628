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
inline HRESULT ReadString(INQParameterSet* set, const char* name, std::string* out) {
  korvane::com::Bstr n(name), value;
  const HRESULT hr = GetStringParam(set, &n, value.Out());
  if (SUCCEEDED(hr)) *out = value.ToAnsi();
  return hr;
}

}  // namespace nqspl
