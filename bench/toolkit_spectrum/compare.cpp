#include <benchmark/benchmark.h>

#include "bench/toolkit_spectrum/BenchSpectra.h"
#include "toolkit/spectrum/CMSCompare.h"

static void BM_Compare(benchmark::State& state) {
  const auto n = static_cast<int32_t>(state.range(0));
  const CMassSpectrum target = BenchCentroid(n, 1), query = BenchCentroid(n, 2);
  CMSCompare compare;
  compare.tolerance = 0.02;
  for (auto _ : state) benchmark::DoNotOptimize(compare.Compare(0, 3000, target, query));
}
BENCHMARK(BM_Compare)->Arg(20000)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
