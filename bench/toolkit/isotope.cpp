// Isotope clusters of a 50 kDa protein-like formula at 0.01 Da, and of a 5.7 kDa one, on a fresh calculator each
// time (no cached symbol patterns).
#include <benchmark/benchmark.h>

#include "toolkit/core/CClusterCalculator.h"
#include "toolkit/core/CElementIO.h"
#include "toolkit/core/CMassSpectrum.h"

static CElementIO& Table() {
  static CElementIO table = [] {
    CElementIO t;
    t.ReadElementIni(ZT_ELEMENTS_INI, "Element Table");
    return t;
  }();
  return table;
}

static void Cluster(benchmark::State& state, const char* formula, double resolution) {
  CMassSpectrum s;
  int32_t peaks = 0;
  for (auto _ : state) {
    CClusterCalculator calc(Table());
    if (!calc.Compute(formula, 0.0, true, resolution, s, peaks)) state.SkipWithError("compute failed");
    benchmark::DoNotOptimize(s.Masses());
  }
  state.counters["peaks"] = peaks;
}

BENCHMARK_CAPTURE(Cluster, protein50kDa_0p01Da, "C2200H3500N600O650S15", 0.01)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Cluster, C254H377N65O75S6_0p01Da, "C254H377N65O75S6", 0.01)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Cluster, protein50kDa_1Da, "C2200H3500N600O650S15", 1.0)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
