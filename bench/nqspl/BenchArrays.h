// The VT_R8 vectors that the server's benchmarks hand to its methods.
#pragma once

#include "platform/com/OleAuto.h"
#include "platform/com/Variant.h"

#include <algorithm>
#include <vector>

namespace nqsplbench {

inline korvane::com::Variant Vector(const std::vector<double>& values) {
  korvane::com::Variant v;
  SAFEARRAY* sa = SafeArrayCreateVector(VT_R8, 0, static_cast<ULONG>(values.size()));
  void* data = nullptr;
  SafeArrayAccessData(sa, &data);
  std::copy(values.begin(), values.end(), static_cast<double*>(data));
  SafeArrayUnaccessData(sa);
  v.vt = VT_ARRAY | VT_R8;
  v.parray = sa;
  return v;
}

}  // namespace nqsplbench
