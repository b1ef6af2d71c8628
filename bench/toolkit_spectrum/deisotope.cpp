#include <benchmark/benchmark.h>

#include "bench/toolkit_spectrum/BenchSpectra.h"
#include "toolkit/core/CElementIO.h"
#include "toolkit/spectrum/CDeisotoper.h"

// Approximate deisotoping of a 5,000-peak centroid list with a peptide-like model formula.
static void BM_DeisotopeApproximate(benchmark::State& state) {
  CElementIO table;
  if (!table.ReadElementIni(ZT_ELEMENTS_INI, "Element Table")) {
    state.SkipWithError("no element table");
    return;
  }
  const CMassSpectrum source = BenchCentroid(static_cast<int32_t>(state.range(0)), 11);
  CDeisotoper d(table);
  for (auto _ : state) {
    state.PauseTiming();
    CMassSpectrum s = source;
    state.ResumeTiming();
    if (!d.DeisotopeModel("H", "C5H8N1O2", 1, s, true, 0.05, true, 0.02)) state.SkipWithError("failed");
    benchmark::DoNotOptimize(s.Masses());
  }
}
BENCHMARK(BM_DeisotopeApproximate)->Arg(5000)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
