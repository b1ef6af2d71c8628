#include <benchmark/benchmark.h>

#include "bench/toolkit_spectrum/BenchSpectra.h"
#include "toolkit/spectrum/CSpectrumOps.h"

static void BM_SortByIntensity(benchmark::State& state) {
  const CMassSpectrum source = BenchCentroid(static_cast<int32_t>(state.range(0)), 7);
  for (auto _ : state) {
    state.PauseTiming();
    CMassSpectrum s = source;
    state.ResumeTiming();
    CSpectrumOps::SortSpectrum(static_cast<int>(SpectrumSort::DescendingIntensity), s);
    benchmark::DoNotOptimize(s.Masses());
  }
}
BENCHMARK(BM_SortByIntensity)->Arg(1000000)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
