#include <chrono>
#include <vector>

#include <benchmark/benchmark.h>

#include "bench/deconvolution/KPXBenchSignal.h"
#include "deconvolution/KPXTools.h"

namespace {

constexpr int kIterations = 40;
int g_lines = 0;
std::chrono::steady_clock::time_point g_first, g_last;

void onIteration(const char*) {
  const auto now = std::chrono::steady_clock::now();
  if (g_lines == 0) g_first = now;
  g_last = now;
  ++g_lines;
}
int stopAfterIterations() { return g_lines > kIterations ? 1 : 0; }

// Time per conjugate-gradient iteration, measured between the first and the last iteration line so the
// set-up (noise estimates, penalty weight) and the quantification stay out of it.
void BM_Deconvolve(benchmark::State& state) {
  const auto n = static_cast<std::size_t>(state.range(0));
  kpx::KPXToolsLoader loader;
  auto deconvolve = benchFunction<KPX_DeconvolveFn>(loader, "KPX_Deconvolve");
  auto peakShape = benchFunction<KPX_PeakShapeFn>(loader, "KPX_PeakShape");
  const auto data = benchSignal(n);
  std::vector<float> model(n), result(n), fit(n), resid(n);
  const PeakShapeModel shape{4.7f, 2, 4.7f, 2, static_cast<float>(n / 2), 1};
  peakShape(&shape, model.data(), static_cast<int32_t>(n));
  double seconds = 0;
  long iterations = 0;
  for (auto _ : state) {
    g_lines = 0;
    deconvolve(data.data(), model.data(), static_cast<int32_t>(n), result.data(), fit.data(), resid.data(), 1.0f, 0,
               4.7f, 2, 4.7f, 2, static_cast<float>(n / 2), 1, nullptr, nullptr, stopAfterIterations, onIteration,
               nullptr);
    seconds += std::chrono::duration<double>(g_last - g_first).count();
    iterations += g_lines - 1;
  }
  state.counters["us_per_iteration"] = 1e6 * seconds / static_cast<double>(iterations);
  state.counters["ns_per_iteration_per_nlog2n"] =
      1e9 * seconds / static_cast<double>(iterations) / (static_cast<double>(n) * std::log2(static_cast<double>(n)));
}
BENCHMARK(BM_Deconvolve)->Arg(16384)->Arg(65536)->Arg(262144)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
