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

// With colours, flags and attached handles travelling along.
static void BM_SortByIntensityWithOptionalArrays(benchmark::State& state) {
  CMassSpectrum source = BenchCentroid(static_cast<int32_t>(state.range(0)), 7);
  source.Resize(source.Capacity(), true, true, true);
  for (int32_t i = 0; i < source.GetCount(); ++i) source.AttachedData()[i] = i;
  for (auto _ : state) {
    state.PauseTiming();
    CMassSpectrum s = source;
    state.ResumeTiming();
    CSpectrumOps::SortSpectrum(static_cast<int>(SpectrumSort::DescendingIntensity), s);
    benchmark::DoNotOptimize(s.AttachedData());
  }
}
BENCHMARK(BM_SortByIntensityWithOptionalArrays)->Arg(1000000)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
