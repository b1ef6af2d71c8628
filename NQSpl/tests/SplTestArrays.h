// Building and reading the one-dimensional arrays that the server's methods take, for its tests.
#pragma once

#include "platform/com/OleAuto.h"
#include "platform/com/Variant.h"

#include <gtest/gtest.h>

#include <vector>

namespace nqspltest {

// A VARIANT holding a VT_R8, VT_R4, VT_I2 or VT_I4 vector of the values (lower bound 0).
inline korvane::com::Variant Vec(const std::vector<double>& values, VARTYPE vt = VT_R8) {
  korvane::com::Variant v;
  SAFEARRAY* sa = SafeArrayCreateVector(vt, 0, static_cast<ULONG>(values.size()));
  void* data = nullptr;
  SafeArrayAccessData(sa, &data);
  for (size_t i = 0; i < values.size(); ++i) {
    if (vt == VT_R8)
      static_cast<double*>(data)[i] = values[i];
    else if (vt == VT_R4)
      static_cast<float*>(data)[i] = static_cast<float>(values[i]);
    else if (vt == VT_I2)
      static_cast<int16_t*>(data)[i] = static_cast<int16_t>(values[i]);
    else
      static_cast<int32_t*>(data)[i] = static_cast<int32_t>(values[i]);
  }
  SafeArrayUnaccessData(sa);
  v.vt = static_cast<VARTYPE>(VT_ARRAY | vt);
  v.parray = sa;
  return v;
}

// The values of a VT_R8, VT_R4 or VT_I2 vector, widened to double; empty (and a test failure) for anything else.
inline std::vector<double> Values(const VARIANT& v) {
  const VARTYPE vt = v.vt & VT_TYPEMASK;
  if (!(v.vt & VT_ARRAY) || !v.parray || (vt != VT_R8 && vt != VT_R4 && vt != VT_I2)) {
    ADD_FAILURE() << "not a real vector: vt " << v.vt;
    return {};
  }
  LONG lo = 0, hi = -1;
  SafeArrayGetLBound(v.parray, 1, &lo);
  SafeArrayGetUBound(v.parray, 1, &hi);
  std::vector<double> out(static_cast<size_t>(hi - lo + 1));
  void* data = nullptr;
  SafeArrayAccessData(v.parray, &data);
  for (size_t i = 0; i < out.size(); ++i)
    out[i] = vt == VT_R8   ? static_cast<double*>(data)[i]
             : vt == VT_R4 ? static_cast<float*>(data)[i]
                           : static_cast<int16_t*>(data)[i];
  SafeArrayUnaccessData(v.parray);
  return out;
}

// A 2 x 2 VT_R8 array.
inline korvane::com::Variant Matrix2() {
  korvane::com::Variant v;
  SAFEARRAYBOUND bounds[2] = {{2, 0}, {2, 0}};
  v.parray = SafeArrayCreate(VT_R8, 2, bounds);
  v.vt = VT_ARRAY | VT_R8;
  return v;
}

// A VARIANT whose type word claims VT_R8 while its array holds VT_R4 elements.
inline korvane::com::Variant Misstated(size_t count) {
  korvane::com::Variant v;
  v.parray = SafeArrayCreateVector(VT_R4, 0, static_cast<ULONG>(count));
  v.vt = VT_ARRAY | VT_R8;
  return v;
}

inline korvane::com::Variant Scalar(double x) {
  korvane::com::Variant v;
  v.vt = VT_R8;
  v.dblVal = x;
  return v;
}

}  // namespace nqspltest
