// Accumulation of two 1,000,000-point float spectra 1,000 points apart, through the registered server and the
// in-memory raw-data service, against copying the three buffers (two inputs, one result) by hand.
#include "NQParamLib/INQParameterSet.h"
#include "NQSpl/CNQSpecAccum.h"
#include "NQSpl/RawDataClient.h"
#include "bench/nqspl/ServerBenchSupport.h"
#include "calibration_mgmt/INQCalibration.h"
#include "platform/com/Bstr.h"
#include "platform/com/ComApi.h"
#include "platform/com/ComPtr.h"
#include "platform/core/Registry.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

using korvane::com::Bstr;
using korvane::com::ComPtr;
using korvane::com::Variant;

using nqsplbench::Create;
using nqsplbench::Put;

bool RegisterServers() {
  return nqsplbench::RegisterServers(
      KORVANE_REGSVR, {KORVANE_PARAMLIB, KORVANE_CALIBRATION_SERVER, KORVANE_SPL_SERVER, KORVANE_RAWDATA_SERVER});
}

ComPtr<INQSpectrum> Spectrum(nqspl::RawDataService& service, long count, double start, int shots) {
  ComPtr<INQRawData> y;
  {
    nqspl::RawDataAccess access(service);
    if (FAILED(access.Create(NQRawDataFloat, count, start, 0.5, &y))) return nullptr;
    // The values are whole numbers from 0 to 4,095, which float holds exactly. Since 7919 is odd,
    // each run of 4,096 samples takes every value once, in scattered order: sample 1 gets 3,823.
    for (long i = 0; i < count; ++i) access.SamplesAs<float>()[i] = static_cast<float>((i * 7919) % 4096);
  }
  auto info = Create<INQParameterSet>("NQParamLib.NQParameterSet.1");
  Put(info.Get(), "SPCTotalShots", Variant(int32_t(shots)));
  Put(info.Get(), "IRCForelinePressureTORR", Variant(1e-6));
  auto cal = nqsplbench::Calibration({45.0, 1.1e-6, 2e-5});
  ComPtr<INQSpectrum> spectrum;
  service.CreateSpectrum(info.Get(), y.Get(), cal.Get(), &spectrum);
  return spectrum;
}

void BM_AccumulateSpectrum(benchmark::State& state) {
  if (!RegisterServers()) {
    state.SkipWithError("server registration failed");
    return;
  }
  const long n = static_cast<long>(state.range(0));
  nqspl::RawDataService service;
  if (FAILED(service.Open())) {
    state.SkipWithError("no raw-data service");
    return;
  }
  auto a = Spectrum(service, n, 0.0, 300);
  // At 0.5 per sample, a start of 500 is a shift of 1,000 samples, so the two spectra together
  // span n + 1,000 positions. The shot counts also differ, 300 against 100.
  auto b = Spectrum(service, n, 500.0, 100);
  auto accum = Create<INQSpecAccum>("NQSPL.NQSpecAccum.2");
  if (!a || !b || !accum) {
    state.SkipWithError("setup failed");
    return;
  }
  // Sized and filled before timing, so the copies do not pay for the first touch of fresh memory.
  std::vector<float> x1(n, 1.0f), x2(n, 2.0f), c1(n), c2(n), r(n + 1000);
  nqsplbench::Compare(
      state,
      [&] {
        // Local to the call, so letting go of the result belongs to the measured work.
        ComPtr<INQSpectrum> result;
        if (FAILED(accum->AccumulateSpectrum(a.Get(), b.Get(), &result))) state.SkipWithError("call failed");
        benchmark::DoNotOptimize(result.Get());
      },
      [&] {
        std::memcpy(c1.data(), x1.data(), n * sizeof(float));
        std::memcpy(c2.data(), x2.data(), n * sizeof(float));
        std::memcpy(r.data(), c1.data(), n * sizeof(float));
        // Together with the memory clobber below, this makes the copied data count as used;
        // otherwise the compiler could drop the copies.
        benchmark::DoNotOptimize(r.data());
        benchmark::ClobberMemory();
      });
}
// Manual time, because the call and the hand copy run in the same benchmark and the framework's
// own clock would cover both.
BENCHMARK(BM_AccumulateSpectrum)->Arg(1'000'000)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
