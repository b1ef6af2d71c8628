// The ini document at 10,000 to 100,000 keys in one section and as many one-key sections: parsing stores every
// entry and section by name, formatting writes them back. Both must grow linearly.
#include <benchmark/benchmark.h>

#include <string>

#include "toolkit/core/CIniDocument.h"

namespace {

std::string ManyKeys(int n) {
  std::string text = "[Table]\n";
  for (int i = 0; i < n; ++i) text += "Key" + std::to_string(i) + "=value " + std::to_string(i) + " ; note\n";
  return text;
}

std::string ManySections(int n) {
  std::string text;
  for (int i = 0; i < n; ++i) text += "[Section " + std::to_string(i) + "]\nkey=value\n";
  return text;
}

void Run(benchmark::State& state, const std::string& text) {
  for (auto _ : state) {
    CIniDocument doc;
    ParseIniText(text, doc);
    std::string out = FormatIniText(doc);
    benchmark::DoNotOptimize(out.data());
  }
  state.SetComplexityN(state.range(0));
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(text.size()));
}

void BM_IniKeys(benchmark::State& state) { Run(state, ManyKeys(static_cast<int>(state.range(0)))); }
void BM_IniSections(benchmark::State& state) { Run(state, ManySections(static_cast<int>(state.range(0)))); }

BENCHMARK(BM_IniKeys)->Arg(10000)->Arg(20000)->Arg(50000)->Arg(100000)->Unit(benchmark::kMillisecond)->Complexity();
BENCHMARK(BM_IniSections)->Arg(10000)->Arg(20000)->Arg(50000)->Arg(100000)->Unit(benchmark::kMillisecond)->Complexity();

}  // namespace

BENCHMARK_MAIN();
