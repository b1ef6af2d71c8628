// What the server's benchmarks share: the VT_R8 vectors they hand to its methods, and timing a method against
// its anchor on the same input.
#pragma once

#include "platform/com/OleAuto.h"
#include "platform/com/Variant.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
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

// Runs method and anchor once per iteration; the benchmark's time is the method's, and the counter "ratio" is
// method / anchor.
template <class Method, class Anchor>
void Compare(benchmark::State& state, Method&& method, Anchor&& anchor) {
  using Clock = std::chrono::steady_clock;
  double methodSeconds = 0, anchorSeconds = 0;
  method();  // plans made and pages touched before timing starts
  anchor();
  for (auto _ : state) {
    auto t0 = Clock::now();
    anchor();
    auto t1 = Clock::now();
    method();
    auto t2 = Clock::now();
    const double m = std::chrono::duration<double>(t2 - t1).count();
    anchorSeconds += std::chrono::duration<double>(t1 - t0).count();
    methodSeconds += m;
    state.SetIterationTime(m);
  }
  state.counters["ratio"] = anchorSeconds > 0 ? methodSeconds / anchorSeconds : 0;
}

}  // namespace nqsplbench
