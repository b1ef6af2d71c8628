// Elemental-composition search at m/z 1500, 5 ppm, C0-100 H0-200 N0-20 O0-30 S0-4.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <vector>

#include "toolkit/core/CCompositionSearch.h"
#include "toolkit/core/CElementIO.h"

// Times one composition search against an element table shared through Table(). main has to fill
// that table before the benchmarks run, since Composition only reads it; a failed or empty load
// ends the program with exit code 1.
static CElementIO& Table() {
  static CElementIO table;
  return table;
}

static void Composition(benchmark::State& state) {
  CElementIO& table = Table();
  CCompositionParameters p;
  p.mass = 1500.0;
  p.toleranceInDa = false;
  // Relative, in ppm: at mass 1500 this is 1500 * 5e-6 = 0.0075 Da.
  p.tolerance = 5.0;
  p.SetElement("C", 0, 100);
  p.SetElement("H", 0, 200);
  p.SetElement("N", 0, 20);
  p.SetElement("O", 0, 30);
  p.SetElement("S", 0, 4);
  std::vector<CCompositionResult> results;
  CCompositionSearch search;
  int64_t tries = 0;
  for (auto _ : state) {
    search.Compute(table, p, results, nullptr, nullptr);
    // Summed over the iterations because a kIsRate counter is divided by elapsed time; the plain
    // counters below are read once, after the last search.
    tries += search.Tries();
  }
  state.counters["candidates/s"] = benchmark::Counter(static_cast<double>(tries), benchmark::Counter::kIsRate);
  state.counters["tries"] = search.Tries();
  state.counters["found"] = search.TotalResults();
}
BENCHMARK(Composition)->Unit(benchmark::kMillisecond);

// Without its element table the search would find nothing and time an empty loop: refuse to run.
int main(int argc, char** argv) {
  if (!Table().ReadElementIni(ZT_ELEMENTS_INI, "Element Table") || Table().ElementCount() == 0) {
    std::fprintf(stderr, "cannot load the element table %s\n", ZT_ELEMENTS_INI);
    return 1;
  }
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
