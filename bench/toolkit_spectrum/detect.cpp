#include <benchmark/benchmark.h>

#include "bench/toolkit_spectrum/BenchSpectra.h"
#include "toolkit/spectrum/CPeakDetection.h"

static void BM_DetectPeaks(benchmark::State& state) {
  const CMassSpectrum profile = BenchProfile(static_cast<int32_t>(state.range(0)), 2000, false);
  CPeakDetection detector;
  detector.SetPeakWidth(CPeakDetection::WidthDa, 0.08, 0);
  detector.SetBaselineWidth(20);
  for (auto _ : state) {
    benchmark::DoNotOptimize(detector.Detect(profile));
    state.counters["peaks"] = static_cast<double>(detector.Records().size());
  }
}
BENCHMARK(BM_DetectPeaks)->Arg(500000)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
