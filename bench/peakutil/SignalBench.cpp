/*
 * Times smoothing at two widths and the white noise estimate, each on a synthetic spectrum built
 * before the timed loop starts.
 */
#include "bench/peakutil/SpectrumFixture.h"
#include "peakutil/VXKorvaneUtils.h"
#include "peakutil/VXWaveletAnalysis.h"

#include <benchmark/benchmark.h>

static void BM_SmoothData(benchmark::State& state) {
  const SyntheticSpectrum s(1000000);
  std::vector<double> out(s.y.size());
  const int width = static_cast<int>(state.range(0));
  for (auto _ : state) {
    // The cast is needed because s is const while the function takes a plain input pointer; the
    // result goes to the separate buffer out.
    VXKorvaneUtils::SmoothData(const_cast<double*>(s.y.data()), out.data(), static_cast<uint32_t>(s.y.size()), 0, 0,
                               width);
    benchmark::DoNotOptimize(out.data());
  }
  state.SetItemsProcessed(state.iterations() * s.y.size());
}
BENCHMARK(BM_SmoothData)->Arg(21)->Arg(501)->Unit(benchmark::kMillisecond);

static void BM_WhiteNoiseLevel(benchmark::State& state) {
  const SyntheticSpectrum s(1u << 20);
  double level = 0.0;
  for (auto _ : state) {
    level = VXWaveletAnalysis::CalcWhiteNoiseLevel(s.y.data(), static_cast<uint32_t>(s.y.size()));
    benchmark::DoNotOptimize(level);
  }
  // Reporting the level of the last pass next to the time lets a change in the result show up
  // together with a change in speed.
  state.counters["level"] = level;
}
BENCHMARK(BM_WhiteNoiseLevel)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
