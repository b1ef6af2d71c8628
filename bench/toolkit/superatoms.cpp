// Looking up every superatom of a table, as saving the table does: the shipped amino acids and sugars, and
// generated tables of 2,001 to 10,001 rows where each row names the next, once as a chain and once as a loop.
// Both must grow linearly: a loop resolves nothing, and every lookup of it must answer at once.
#include <benchmark/benchmark.h>

#include <string>

#include "toolkit/core/CElementIO.h"

namespace {

std::string Name(int i) {
  std::string n = "Q";
  for (int k = 0; k < 3; ++k, i /= 26) n += static_cast<char>('a' + i % 26);
  return n;
}

void LoadElements(CElementIO& table) { table.ReadElementIni(ZT_ELEMENTS_INI, "Element Table"); }

// Each lookup starts from a table whose masses are not yet computed: the table is built outside the timing.
void LookUpAll(benchmark::State& state, bool loop) {
  const int n = static_cast<int>(state.range(0));
  int64_t found = 0;
  for (auto _ : state) {
    state.PauseTiming();
    CElementIO table;
    LoadElements(table);
    for (int i = 0; i < n; ++i)
      table.SetSuperatom(Name(i), "", i + 1 < n ? "CH2" + Name(i + 1) : (loop ? "CH2" + Name(0) : "CH2"), 2);
    state.ResumeTiming();
    CElementData d;
    for (int i = 0; i < n; ++i) found += table.GetSuperatomByIndex(i, d);
  }
  benchmark::DoNotOptimize(found);
  state.SetComplexityN(state.range(0));
  state.SetItemsProcessed(state.iterations() * state.range(0));
}

void BM_SuperatomChain(benchmark::State& state) { LookUpAll(state, false); }
void BM_SuperatomLoop(benchmark::State& state) { LookUpAll(state, true); }

void BM_ShippedSuperatoms(benchmark::State& state) {
  for (auto _ : state) {
    state.PauseTiming();
    CElementIO table;
    LoadElements(table);
    table.ReadSuperatomIni(ZT_ELEMENTS_INI, "Amino Acids");
    table.ReadSuperatomIni(ZT_ELEMENTS_INI, "Carbohydrate");
    state.ResumeTiming();
    CElementData d;
    for (int i = 0; i < table.SuperatomCount(); ++i) benchmark::DoNotOptimize(table.GetSuperatomByIndex(i, d));
  }
}

BENCHMARK(BM_SuperatomChain)->Arg(2001)->Arg(5001)->Arg(10001)->Unit(benchmark::kMillisecond)->Complexity();
BENCHMARK(BM_SuperatomLoop)->Arg(2001)->Arg(5001)->Arg(10001)->Unit(benchmark::kMillisecond)->Complexity();
BENCHMARK(BM_ShippedSuperatoms)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
