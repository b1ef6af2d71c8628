// Parsing 100,000 formulas of mixed shapes against the shipped table.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "toolkit/core/CElementIO.h"
#include "toolkit/core/ParseFormula.h"

// Times ParseFormula over 100,000 strings that are built before the timed loop, so neither reading
// the tables nor formatting the text is measured. Elements and superatoms come from the same ini
// file, and one CFormulaData is passed to every call.
static void Parse100k(benchmark::State& state) {
  CElementIO table;
  table.ReadElementIni(ZT_ELEMENTS_INI, "Element Table");
  table.ReadSuperatomIni(ZT_ELEMENTS_INI, "Amino Acids");
  const char* shapes[] = {"C%dH%dN%dO%d", "C%dH%dO%dS%d", "(CH2)%dC%dH%dNa%d", "13C%dC%dH%dCl%d",
                          "|Gly|%d|Ala|%dH%dO%d"};
  std::vector<std::string> formulas;
  char buf[64];
  for (int i = 0; i < 100000; ++i) {
    // Each shape must take exactly four ints: i = 4 picks the last one and gives
    // "|Gly|5|Ala|6H5O5".
    std::snprintf(buf, sizeof buf, shapes[i % 5], 1 + i % 97, 2 + i % 181, 1 + i % 13, 1 + i % 7);
    formulas.push_back(buf);
  }
  CFormulaData fd;
  for (auto _ : state) {
    for (const auto& f : formulas) benchmark::DoNotOptimize(ParseFormula(table, f, '|', '|', fd));
  }
  state.counters["formulas/s"] =
      benchmark::Counter(static_cast<double>(formulas.size()) * state.iterations(), benchmark::Counter::kIsRate);
}
BENCHMARK(Parse100k)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
