#include <vector>

#include <benchmark/benchmark.h>

#include "bench/deconvolution/KPXBenchSignal.h"
#include "deconvolution/KPXTools.h"

namespace {

int neverCancel() { return 0; }

// The advanced baseline as the program runs it: width 32, flexibility 0.5, degree 0.1, at most 30 iterations.
void BM_Base(benchmark::State& state) {
  const auto n = static_cast<std::size_t>(state.range(0));
  kpx::KPXToolsLoader loader;
  auto base = benchFunction<KPX_BaseFn>(loader, "KPX_Base");
  const auto data = benchSignal(n);
  std::vector<float> baseline(n);
  for (auto _ : state) {
    base(data.data(), static_cast<int32_t>(n), 32.0f, 0.5f, baseline.data(), 0, neverCancel, 30, 0.1f);
    benchmark::DoNotOptimize(baseline.data());
  }
  state.SetComplexityN(static_cast<int64_t>(n));
}
BENCHMARK(BM_Base)->Arg(65536)->Arg(262144)->Unit(benchmark::kMillisecond)->Complexity(benchmark::oNLogN);

}  // namespace

BENCHMARK_MAIN();
