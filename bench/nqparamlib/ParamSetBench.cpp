// Parameter-set throughput on a realistic 300-parameter set: named access, merging and dumping.
#include "NQParamLib/CNQParameterSet.h"
#include "NQParamLib/RTLog.h"
#include "NQParamLib/RTLogTrace.h"
#include "platform/com/Bstr.h"
#include "platform/com/ComPtr.h"
#include "platform/com/Variant.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

namespace {

using korvane::com::Bstr;
using korvane::com::ComPtr;
using korvane::com::Variant;

// Measures a parameter set through its COM interface: paired reads and writes by name, a merge of
// two sets, a dump to a log and an export to a file. Each benchmark builds its own names and sets
// before the timed loop. The names are raw BSTRs held in a vector, so each benchmark frees them by
// hand at its end. The dump and the export write into a temporary directory that is removed
// afterwards.
constexpr int kParameters = 300;

std::vector<BSTR> MakeNames() {
  std::vector<BSTR> names;
  for (int i = 0; i < kParameters; ++i) {
    char name[32];
    // 7919 and 300 share no factor, so the numbers are a permutation of 0 to 299: all names differ
    // but come unsorted, starting 000, 119, 238, 057.
    std::snprintf(name, sizeof name, "IRCParameter%03dMM", (i * 7919) % kParameters);
    // Detach passes ownership to the vector, which does not free BSTRs itself; the caller must
    // call SysFreeString on each.
    names.push_back(Bstr(name).Detach());
  }
  return names;
}

ComPtr<INQParameterSet> MakeSet(std::vector<BSTR>& names) {
  ComPtr<INQParameterSet> set;
  CNQParameterSet::CreateInstance(&set);
  for (int i = 0; i < kParameters; ++i) {
    // One in three values is an integer and the rest are doubles: parameter 3 holds the integer 3,
    // parameter 4 the double 2.0.
    Variant v = i % 3 == 0 ? Variant(int32_t{i}) : Variant(i * 0.5);
    set->InsertParameter(&names[i], &v);
    // The range covers all the inserted values as well as the 2.0 that the get/put benchmark
    // writes later.
    Variant lo(0.0), hi(1e6);
    set->put_Limits(&names[i], &lo, &hi, nullptr, nullptr);
  }
  return set;
}

void BM_ParamSetGetPut(benchmark::State& state) {
  auto names = MakeNames();
  auto set = MakeSet(names);
  Variant value, next(2.0);
  size_t i = 0;
  for (auto _ : state) {
    BSTR* name = &names[i++ % names.size()];
    set->get_Value(name, value.Out());
    set->put_Value(name, &next);
  }
  // One read and one write per iteration count as two items.
  state.SetItemsProcessed(state.iterations() * 2);
  for (BSTR b : names) SysFreeString(b);
}
BENCHMARK(BM_ParamSetGetPut)->Iterations(500000);

void BM_ParamSetMerge(benchmark::State& state) {
  auto names = MakeNames();
  // Both sets have the same names, so each merge meets parameters the destination already holds.
  auto source = MakeSet(names), dest = MakeSet(names);
  for (auto _ : state) benchmark::DoNotOptimize(dest->MergeParameters(source));
  for (BSTR b : names) SysFreeString(b);
}
BENCHMARK(BM_ParamSetMerge)->Iterations(1000)->Unit(benchmark::kMicrosecond);

void BM_ParamSetDump(benchmark::State& state) {
  auto names = MakeNames();
  auto set = MakeSet(names);
  // mkdtemp overwrites the X characters in place, so this must be a writable array and not a
  // pointer to a literal.
  char tmpl[] = "/tmp/paramdumpXXXXXX";
  const std::string dir = mkdtemp(tmpl);
  RTLog log;
  log.Open("dump.log", false, dir, 1u << 30, false);
  RTLogSetModuleLog(&log);
  Bstr label("bench");
  BSTR raw = label.Get();
  for (auto _ : state) {
    set->DumpParameters(&raw);
    // Waiting inside the loop makes the log's draining part of the measured time and keeps one
    // dump's backlog from running into the next.
    log.WaitDrained();
  }
  // The module log points at the local object, so it must be reset before log goes out of scope.
  RTLogSetModuleLog(nullptr);
  for (BSTR b : names) SysFreeString(b);
  std::filesystem::remove_all(dir);
}
BENCHMARK(BM_ParamSetDump)->Iterations(100)->Unit(benchmark::kMicrosecond);

void BM_ParamSetFileExport(benchmark::State& state) {
  auto names = MakeNames();
  auto set = MakeSet(names);
  char tmpl[] = "/tmp/paramexportXXXXXX";
  const std::string dir = mkdtemp(tmpl);
  Bstr path(dir + "/params.txt");
  BSTR raw = path.Get();
  for (auto _ : state) benchmark::DoNotOptimize(set->FileExportParameters(&raw));
  for (BSTR b : names) SysFreeString(b);
  std::filesystem::remove_all(dir);
}
BENCHMARK(BM_ParamSetFileExport)->Iterations(100)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
