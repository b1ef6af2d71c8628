#include <vector>

#include <benchmark/benchmark.h>

#include "bench/deconvolution/KPXBenchSignal.h"
#include "deconvolution/KPXTools.h"

namespace {

// The noise filter, one pass (10 smoothing steps) at strength 0.5.
void BM_Clean(benchmark::State& state) {
  const auto n = static_cast<std::size_t>(state.range(0));
  kpx::KPXToolsLoader loader;
  auto clean = benchFunction<KPX_CleanFn>(loader, "KPX_Clean");
  const auto data = benchSignal(n);
  std::vector<float> work(n);
  for (auto _ : state) {
    work = data;
    clean(work.data(), static_cast<int32_t>(n), 1, 0.5f);
    benchmark::DoNotOptimize(work.data());
  }
  state.SetComplexityN(static_cast<int64_t>(n));
}
BENCHMARK(BM_Clean)->Arg(65536)->Arg(262144)->Unit(benchmark::kMillisecond)->Complexity(benchmark::oNLogN);

}  // namespace

BENCHMARK_MAIN();
