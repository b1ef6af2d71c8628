#include <benchmark/benchmark.h>

#include "bench/toolkit_spectrum/BenchSpectra.h"
#include "toolkit/spectrum/CSpectrumOps.h"

static void BM_MergePoints(benchmark::State& state) {
  const CMassSpectrum source = BenchCentroid(static_cast<int32_t>(state.range(0)), 3);
  for (auto _ : state) {
    state.PauseTiming();
    CMassSpectrum s = source;
    state.ResumeTiming();
    benchmark::DoNotOptimize(CSpectrumOps::MergePoints(true, 0.003, s));
  }
}
BENCHMARK(BM_MergePoints)->Arg(1000000)->Unit(benchmark::kMillisecond);

static void BM_FillProfileGaps(benchmark::State& state) {
  const CMassSpectrum source = BenchProfile(static_cast<int32_t>(state.range(0)), 2000, true);
  for (auto _ : state) {
    state.PauseTiming();
    CMassSpectrum s = source;
    state.ResumeTiming();
    benchmark::DoNotOptimize(CSpectrumOps::FillProfileGaps(s));
  }
}
BENCHMARK(BM_FillProfileGaps)->Arg(1000000)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
