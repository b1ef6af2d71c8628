// Single-list precursor picking on 20,000 monoisotopic peaks with 10 adduct differences, 500 inclusion and 500
// exclusion masses: the whole call through the peak-list server, and the indexed resolution test alone at two
// sizes (n log n).
#include "NQSpl/CNQPrecursorPicker.h"
#include "NQSpl/PrecursorPick.h"
#include "bench/nqspl/ServerBenchSupport.h"
#include "peaklist/INQPeakList.h"
#include "platform/com/ComPtr.h"

#include <benchmark/benchmark.h>

#include <random>
#include <vector>

namespace {

using korvane::com::ComPtr;
using korvane::com::Variant;
using nqsplbench::Create;
using nqsplbench::Put;
using nqsplbench::Vector;

bool RegisterServers() {
  return nqsplbench::RegisterServers(KORVANE_REGSVR, {KORVANE_PARAMLIB, KORVANE_PEAKLIST_SERVER});
}

std::vector<double> Masses(size_t n, unsigned seed) {
  std::mt19937 rng(seed);
  std::uniform_real_distribution<double> mass(800, 4000);
  std::vector<double> m(n);
  for (double& x : m) x = mass(rng);
  return m;
}

struct Fixture {
  ComPtr<INQPeakList> list;
  ComPtr<INQParameterSet> settings;
};

Fixture Make(long peaks) {
  Fixture f;
  f.list = Create<INQPeakList>("NQPeakListLib.NQPeakList.1");
  Variant records = nqsplbench::PeakRecords(f.list.Get(), peaks);
  NQPeakListPeakStr* r = nullptr;
  SafeArrayAccessData(records.parray, reinterpret_cast<void**>(&r));
  const auto masses = Masses(static_cast<size_t>(peaks), 3);
  std::mt19937 rng(5);
  std::uniform_real_distribution<double> area(100, 1e6), sn(2, 200);
  for (long i = 0; i < peaks; ++i) {
    r[i].centroidCoordinate = r[i].apexCoordinate = static_cast<float>(masses[static_cast<size_t>(i)]);
    r[i].clusterArea = r[i].area = static_cast<float>(area(rng));
    r[i].signalToNoise = static_cast<float>(sn(rng));
    r[i].isotopicFlag = 1;
  }
  SafeArrayUnaccessData(records.parray);
  f.list->SetData(&records);

  std::vector<double> incl(masses.begin(), masses.begin() + 500), excl(masses.begin() + 500, masses.begin() + 1000);
  f.settings = Create<INQParameterSet>("NQParamLib.NQParameterSet.1");
  INQParameterSet* s = f.settings.Get();
  Put(s, "SPLPrecPickAlgorithm", Variant(int32_t{0}));
  Put(s, "SPLPrecPickMinSigToNoise", Variant(10.0));
  Put(s, "SPLPrecPickResolutionExclusion", Variant(500.0));
  Put(s, "SPLPrecPickAdductMassDiffs",
      Vector({21.98, 15.995, 17.003, 18.011, 38.964, 1.003, 2.007, 44.026, 56.063, 79.966}));
  Put(s, "SPLPrecPickAdductMassTol", Variant(0.03));
  Put(s, "SPLPrecPickInclusionMasses", Vector(incl));
  Put(s, "SPLPrecPickInclusionMassTolerances", Vector(std::vector<double>(500, 0.05)));
  Put(s, "SPLPrecPickExclusionMasses", Vector(excl));
  Put(s, "SPLPrecPickExclusionMassTolerances", Vector(std::vector<double>(500, 0.05)));
  Put(s, "SPLPrecPickHowManyPeaksToPick", Variant(int32_t{50}));
  Put(s, "SPLPrecPickAcquireLargestFirst", Variant(true));
  return f;
}

void BM_SelectMasses20000Peaks(benchmark::State& state) {
  if (!RegisterServers()) {
    state.SkipWithError("servers could not be registered");
    return;
  }
  Fixture f = Make(20000);
  ComPtr<INQPrecursorPicker> picker;
  CNQPrecursorPicker::CreateInstance(&picker);
  for (auto _ : state) {
    Variant masses;
    if (FAILED(picker->SelectMasses(f.settings.Get(), f.list.Get(), nullptr, &masses)))
      state.SkipWithError("SelectMasses failed");
  }
}
BENCHMARK(BM_SelectMasses20000Peaks)->Unit(benchmark::kMillisecond);

void BM_UnresolvedFromStronger(benchmark::State& state) {
  const auto masses = Masses(static_cast<size_t>(state.range(0)), 11);
  for (auto _ : state) benchmark::DoNotOptimize(nqspl::UnresolvedFromStronger(masses, 500));
  state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_UnresolvedFromStronger)
    ->Arg(20000)
    ->Arg(200000)
    ->Complexity(benchmark::oNLogN)
    ->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
