#include <vector>

#include <benchmark/benchmark.h>

#include "bench/deconvolution/KPXBenchSignal.h"
#include "deconvolution/KPXTools.h"

namespace {

// The valley baseline; arguments: samples, feature width as a percentage of the trace (from a local window up
// to the whole trace) and peak width in samples (below 6 the valleys are taken from single samples).
void BM_Baseline3(benchmark::State& state) {
  const auto n = static_cast<std::size_t>(state.range(0));
  const float featureWidth = static_cast<float>(static_cast<double>(n) * static_cast<double>(state.range(1)) / 100.0);
  const auto peakWidth = static_cast<float>(state.range(2));
  kpx::KPXToolsLoader loader;
  auto baseline3 = benchFunction<KPX_Baseline3Fn>(loader, "KPX_Baseline3");
  const auto data = benchSignal(n);
  std::vector<float> baseline(n);
  for (auto _ : state) {
    if (baseline3(baseline.data(), data.data(), static_cast<int32_t>(n), peakWidth, featureWidth, 1.0f) != 0)
      state.SkipWithError("KPX_Baseline3 failed");
    benchmark::DoNotOptimize(baseline.data());
  }
}
BENCHMARK(BM_Baseline3)
    ->Args({262144, 1, 12})
    ->Args({262144, 100, 12})
    ->Args({262144, 1, 4})
    ->Args({262144, 50, 4})
    ->Args({262144, 100, 4})
    ->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
