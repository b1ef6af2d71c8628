// Single-list precursor picking on 20,000 monoisotopic peaks with 10 adduct differences, 500 inclusion and 500
// exclusion masses: the whole call through the peak-list server, and the indexed resolution test alone at two
// sizes (n log n). LC/MS picking: 100 fractions of 2,000 peaks added (40,000 LC/MS peaks), then the plain and the
// ICAT selection (two tag definitions, multiplier 3).
#include "NQSpl/CNQLCMSPrecursorPicker.h"
#include "NQSpl/CNQPrecursorPicker.h"
#include "NQSpl/PrecursorPick.h"
#include "bench/nqspl/ServerBenchSupport.h"
#include "peaklist/INQPeakList.h"
#include "platform/com/ComPtr.h"

#include <benchmark/benchmark.h>

#include <cmath>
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

// Fixed seeds make the lists the same in every run. The masses come out unsorted, so the code
// under test gets no help from input order.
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

// Needs at least 1,000 peaks, because the inclusion and exclusion masses are copied from the first
// 1,000 entries of the mass vector. The servers must already be registered, since both objects are
// created by ProgID.
Fixture Make(long peaks) {
  Fixture f;
  f.list = Create<INQPeakList>("NQPeakListLib.NQPeakList.1");
  Variant records = nqsplbench::PeakRecords(f.list.Get(), peaks);
  NQPeakListPeakStr* r = nullptr;
  // r points into the array's own storage, so the records are filled in place and the pointer is
  // given up before SetData receives the array.
  SafeArrayAccessData(records.parray, reinterpret_cast<void**>(&r));
  const auto masses = Masses(static_cast<size_t>(peaks), 3);
  std::mt19937 rng(5);
  std::uniform_real_distribution<double> area(100, 1e6), sn(2, 200);
  for (long i = 0; i < peaks; ++i) {
    // The peaks hold the masses as float while the inclusion and exclusion lists keep the doubles.
    // Near 4,000 neighbouring floats lie about 0.00024 apart, so rounding moves a mass by at most
    // about 0.00012, far less than the 0.05 given as tolerance.
    r[i].centroidCoordinate = r[i].apexCoordinate = static_cast<float>(masses[static_cast<size_t>(i)]);
    r[i].clusterArea = r[i].area = static_cast<float>(area(rng));
    r[i].signalToNoise = static_cast<float>(sn(rng));
    r[i].isotopicFlag = 1;
  }
  SafeArrayUnaccessData(records.parray);
  f.list->SetData(&records);

  // The two slices do not share an index, and each listed mass is also the mass of a peak in the
  // list, so both kinds of lookup find matches instead of running through empty windows.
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
  // One tolerance for each inclusion mass: the 500 here has to follow the length of the slice
  // taken above. The same holds for the exclusion list.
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
  // The picker is made directly from its class, while the list and the settings it works on come
  // from the registered servers. That is why registration is needed here at all.
  CNQPrecursorPicker::CreateInstance(&picker);
  for (auto _ : state) {
    // Declared inside the loop, so each call starts with an empty result and freeing the previous
    // one counts towards the measured time.
    Variant masses;
    if (FAILED(picker->SelectMasses(f.settings.Get(), f.list.Get(), nullptr, &masses)))
      state.SkipWithError("SelectMasses failed");
  }
}
BENCHMARK(BM_SelectMasses20000Peaks)->Unit(benchmark::kMillisecond);

void BM_UnresolvedFromStronger(benchmark::State& state) {
  // The range argument is the number of masses. They are drawn before the loop, so only the test
  // itself is timed, at the same resolution of 500 that Make puts into the settings.
  const auto masses = Masses(static_cast<size_t>(state.range(0)), 11);
  for (auto _ : state) benchmark::DoNotOptimize(nqspl::UnresolvedFromStronger(masses, 500));
  state.SetComplexityN(state.range(0));
}
// Two sizes a factor of ten apart tell the growth laws apart: n log n predicts about 12.3 times
// the time (10 x 17.6 / 14.3), a quadratic method 100 times.
BENCHMARK(BM_UnresolvedFromStronger)
    ->Arg(20000)
    ->Arg(200000)
    ->Complexity(benchmark::oNLogN)
    ->Unit(benchmark::kMillisecond);

// One fraction of an LC run: 2,000 peaks of the compounds that elute around it (each over five fractions, centred
// on its own), 0.08 Da apart; every second compound is the heavy-tagged form of the one before, 9.0401 Da up.
ComPtr<INQPeakList> Fraction(long fraction) {
  auto list = Create<INQPeakList>("NQPeakListLib.NQPeakList.1");
  const long n = 2000;
  Variant records = nqsplbench::PeakRecords(list.Get(), n);
  NQPeakListPeakStr* r = nullptr;
  SafeArrayAccessData(records.parray, reinterpret_cast<void**>(&r));
  // Seeding with the fraction number gives each fraction its own jitter, repeatable between runs.
  // One compound's mass differs by at most about 0.004 between fractions, well below the 0.08
  // spacing.
  std::mt19937 rng(static_cast<unsigned>(fraction));
  std::uniform_real_distribution<double> jitter(-0.002, 0.002);
  for (long i = 0; i < n; ++i) {
    // Fraction 7, i = 13: offset 1, slot 2, centre 6, light 206, mass 816.48 before jitter. Its
    // partner i = 18 has slot 3 and the same light, so it lies at 825.5201. Adding 100 before the
    // remainder keeps centre from going negative: fraction 0 with offset 2 gives 98, so elution
    // wraps round the ends of the run.
    const long offset = i % 5 - 2, slot = i / 5, centre = (fraction - offset + 100) % 100;
    const long light = centre + 100 * (slot - slot % 2);
    const double mass = 800 + 0.08 * static_cast<double>(light) + (slot % 2 ? 9.0401 : 0.0) + jitter(rng);
    // The profile is 1, 1/2 and 1/3 at distances 0, 1 and 2 from the centre. Signal to noise
    // therefore runs 30, 15, 10, and the outermost fractions sit right at the final threshold of
    // 10 used for the selection.
    const double shape = 1.0 / (1 + std::abs(static_cast<double>(offset)));
    r[i].centroidCoordinate = r[i].apexCoordinate = static_cast<float>(mass);
    // The last factor depends on the compound alone, so the elution shape survives across
    // fractions. Partners differ by one in slot and so get different areas: light 206 gives
    // factors 6 and 7.
    r[i].clusterArea = r[i].area = static_cast<float>(5000 * shape * (1 + ((light + slot) % 7)));
    r[i].signalToNoise = static_cast<float>(30 * shape);
    r[i].isotopicFlag = 1;
  }
  SafeArrayUnaccessData(records.parray);
  list->SetData(&records);
  return list;
}

void BM_LCMSAddAndSelect100Fractions(benchmark::State& state) {
  if (!RegisterServers()) {
    state.SkipWithError("servers could not be registered");
    return;
  }
  std::vector<ComPtr<INQPeakList>> fractions;
  // Built once outside the timed loop. Together they hold 200,000 records, which are 40,000
  // compounds seen in five fractions each.
  for (long f = 0; f < 100; ++f) fractions.push_back(Fraction(f));
  auto add = Create<INQParameterSet>("NQParamLib.NQParameterSet.1");
  Put(add.Get(), "SPLOptimPrecPickPrecursorGap", Variant(5.0));
  // Only a starting value; the loop overwrites it with the number of the fraction being added.
  Put(add.Get(), "SPLFractionNum", Variant(int32_t{0}));
  auto select = Create<INQParameterSet>("NQParamLib.NQParameterSet.1");
  INQParameterSet* s = select.Get();
  Put(s, "SPLPrecPickMultiPkListsAlgorithm", Variant(int32_t{1}));
  Put(s, "SPLOptimPrecPickNumPksPerSpot", Variant(int32_t{10}));
  Put(s, "SPLOptimPrecPickMaxFractionGap", Variant(int32_t{2}));
  Put(s, "SPLOptimPrecPickPrecursorGap", Variant(5.0));
  Put(s, "SPLOptimPrecPickFinalSNR", Variant(10.0));
  Put(s, "SPLPrecPickAcquireLargestFirst", Variant(true));
  Put(s, "SPLPrecPickAdductMassDiffs", Vector({21.98, 15.995}));
  Put(s, "SPLPrecPickAdductMassTol", Variant(0.02));
  Put(s, "SPLICATPkType", Variant(int32_t{4}));
  Put(s, "SPLICATPairMassDelta", Vector({9.0401, 8.0}));
  Put(s, "SPLICATPairMassDeltaTol", Vector({0.01, 0.01}));
  // Built by hand as an array of 32-bit integers, with one element for each of the two tag
  // definitions, in step with the mass differences and tolerances above.
  Variant multipliers;
  multipliers.parray = SafeArrayCreateVector(VT_I4, 0, 2);
  multipliers.vt = VT_ARRAY | VT_I4;
  for (LONG k = 0; k < 2; ++k) {
    LONG three = 3;
    SafeArrayPutElement(multipliers.parray, &k, &three);
  }
  Put(s, "SPLICATPairMassDeltaMultiplier", multipliers);
  Put(s, "SPLICATExprDiff", Variant(50.0));
  ComPtr<INQLCMSPrecursorPicker> picker;
  CNQLCMSPrecursorPicker::CreateInstance(&picker);
  for (auto _ : state) {
    // The same 100 fractions are added again in each iteration, so the picker has to be emptied
    // first.
    picker->ClearData();
    for (long f = 0; f < 100; ++f) {
      korvane::com::Bstr name("SPLFractionNum");
      Variant number(static_cast<int32_t>(f));
      add->put_Value(&name, &number);
      if (FAILED(picker->AddData(add.Get(), fractions[static_cast<size_t>(f)].Get(), nullptr)))
        state.SkipWithError("AddData failed");
    }
    // Both selections run on the data added once above. The tag parameters stay in the set for
    // both; only the algorithm number changes.
    for (int32_t algorithm : {1, 2}) {
      korvane::com::Bstr name("SPLPrecPickMultiPkListsAlgorithm");
      Variant value(algorithm);
      s->put_Value(&name, &value);
      Variant records;
      // A plain pointer that the caller has to release, unlike the records, which their Variant
      // frees. It starts as null so that the check below holds when no statistics come back.
      INQParameterSet* stats = nullptr;
      if (const HRESULT hr = picker->SelectPrecursorMassData(s, &records, &stats); FAILED(hr)) {
        state.SkipWithError(("selection " + std::to_string(algorithm) + " failed: " + std::to_string(hr)).c_str());
      }
      if (stats) stats->Release();
    }
  }
}
BENCHMARK(BM_LCMSAddAndSelect100Fractions)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
