// Whole-array transfer of masses through the spectrum object, as the clients load and read a trace.
#include <vector>

#include <benchmark/benchmark.h>

#include "platform/com/OleAuto.h"
#include "toolkit/server/ZTMassSpectrum.h"

namespace {

// Times put_MassArray and get_MassArray on a spectrum object of a million points. Both benchmarks
// set the count first and load an array of doubles from Masses(), then release the object
// themselves.
constexpr LONG kPoints = 1000000;

IZTMassSpectrum* NewSpectrum() {
  IZTMassSpectrum* ms = nullptr;
  ZTMassSpectrum::CreateInstance(&ms);
  ms->put_Count(kPoints);
  return ms;
}

// The caller owns the returned array. Values rise from 100 to 100 + 0.0019 * 999999 = 1999.9981.
SAFEARRAY* Masses() {
  SAFEARRAY* psa = SafeArrayCreateVector(VT_R8, 1, kPoints);
  void* data = nullptr;
  SafeArrayAccessData(psa, &data);
  auto* m = static_cast<double*>(data);
  for (LONG i = 0; i < kPoints; ++i) m[i] = 100 + 0.0019 * i;
  SafeArrayUnaccessData(psa);
  return psa;
}

void BM_SetMassArray(benchmark::State& state) {
  IZTMassSpectrum* ms = NewSpectrum();
  VARIANT v;
  VariantInit(&v);
  v.vt = VT_ARRAY | VT_R8;
  // The VARIANT now owns the array, so the VariantClear after the loop frees it.
  v.parray = Masses();
  for (auto _ : state)
    if (FAILED(ms->put_MassArray(v))) state.SkipWithError("put_MassArray failed");
  VariantClear(&v);
  ms->Release();
}
BENCHMARK(BM_SetMassArray)->Unit(benchmark::kMillisecond);

void BM_GetMassArray(benchmark::State& state) {
  IZTMassSpectrum* ms = NewSpectrum();
  VARIANT v;
  VariantInit(&v);
  v.vt = VT_ARRAY | VT_R8;
  v.parray = Masses();
  ms->put_MassArray(v);
  VariantClear(&v);
  for (auto _ : state) {
    VARIANT out;
    VariantInit(&out);
    if (FAILED(ms->get_MassArray(&out))) state.SkipWithError("get_MassArray failed");
    // Clearing inside the loop frees each returned array, so that cost is timed too.
    VariantClear(&out);
  }
  ms->Release();
}
BENCHMARK(BM_GetMassArray)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
