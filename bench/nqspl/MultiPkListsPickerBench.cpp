// Multi-list precursor picking on a 384-spot plate of 500 peaks each: the lists added, then the label-pair
// selection (two pair definitions, multiplier 3, optimisation level 3); and the single-peak selection alone over
// 48,000 and 192,000 peaks, for its growth with the candidates.
#include "NQSpl/CNQPrecursorPickerMultiPkLists.h"
#include "bench/nqspl/ServerBenchSupport.h"
#include "peaklist/INQPeakList.h"
#include "platform/com/Bstr.h"
#include "platform/com/ComPtr.h"

#include <benchmark/benchmark.h>

#include <random>
#include <string>
#include <vector>

namespace {

using korvane::com::Bstr;
using korvane::com::ComPtr;
using korvane::com::Variant;
using nqsplbench::Create;
using nqsplbench::Put;
using nqsplbench::Vector;

// Spot writes records i and i + 1 in each step, so this must stay even: an odd count would end
// with a write at index kPeaksPerSpot, one past the last record. It is also the factor that turns
// a number of spots into the N of the complexity fit.
constexpr long kPeaksPerSpot = 500;

// Has to succeed before the first Create, since the parameter sets and peak lists are made from
// their ProgIDs.
bool RegisterServers() {
  return nqsplbench::RegisterServers(KORVANE_REGSVR, {KORVANE_PARAMLIB, KORVANE_PEAKLIST_SERVER});
}

// One spot of a fractionated digest: peptides that elute over about three spots, every third one also in its
// heavy-labelled form 9.0301 Da (or twice that) up, the rest scattered over 800 to 4000 Da.
ComPtr<INQPeakList> Spot(long spot) {
  // The list is needed before its records, because PeakRecords takes it to make the array that
  // SetData later receives.
  auto list = Create<INQPeakList>("NQPeakListLib.NQPeakList.1");
  Variant records = nqsplbench::PeakRecords(list.Get(), kPeaksPerSpot);
  NQPeakListPeakStr* r = nullptr;
  SafeArrayAccessData(records.parray, reinterpret_cast<void**>(&r));
  std::mt19937 rng(static_cast<unsigned>(spot / 3));  // neighbouring spots share their peptides
  // Seeded by the spot itself, so spots that share peptides still differ in jitter, signal to
  // noise and pair ratio: spots 3, 4 and 5 all seed rng with 1, but noise with 1003, 1004 and
  // 1005.
  std::mt19937 noise(static_cast<unsigned>(1000 + spot));
  std::uniform_real_distribution<double> mass(800, 4000), area(200, 2e5), jitter(-0.003, 0.003), sn(3, 120);
  for (long i = 0; i < kPeaksPerSpot; i += 2) {
    const double m = mass(rng), a = area(rng);
    // Depends on i alone, so the spots of one group take the same number of draws from rng and
    // stay in step.
    const bool labelled = (i / 2) % 3 == 0;
    // The pair number i / 2 picks the shift: pair 0 gets 9.0301, pair 3 gets 18.0602, pair 6 gets
    // 9.0301 again. Unlabelled pairs get a second random mass.
    const double partner = labelled ? m + ((i / 2) % 2 ? 18.0602 : 9.0301) : mass(rng);
    // A labelled partner has 0.6 to 1.4 times the area of its light form, drawn anew in each spot.
    const double pa = labelled ? a * (0.6 + 0.8 * std::uniform_real_distribution<double>(0, 1)(noise)) : area(rng);
    const double peak[2][2] = {{m, a}, {partner, pa}};
    for (int k = 0; k < 2; ++k) {
      NQPeakListPeakStr& p = r[i + k];
      // Two jitters of at most 0.003 move a pair's mass difference by no more than 0.006 before
      // rounding to float, which stays inside the 0.01 pair tolerance of AddSettings.
      p.centroidCoordinate = p.apexCoordinate = static_cast<float>(peak[k][0] + jitter(noise));
      p.clusterArea = p.area = static_cast<float>(peak[k][1]);
      p.signalToNoise = static_cast<float>(sn(noise));
      p.isotopicFlag = 1;
    }
  }
  // Ends the use of r: the pointer is valid only while the array is locked.
  SafeArrayUnaccessData(records.parray);
  list->SetData(&records);
  return list;
}

// The benchmarks pass 1 for single peaks and 2 for label pairs, and give SelectSettings the same
// number.
ComPtr<INQParameterSet> AddSettings(int32_t algorithm) {
  auto set = Create<INQParameterSet>("NQParamLib.NQParameterSet.1");
  INQParameterSet* s = set.Get();
  Put(s, "SPLPrecPickMultiPkListsAlgorithm", Variant(algorithm));
  Put(s, "SPLPrecPickMinSigToNoise", Variant(5.0));
  Put(s, "SPLPrecPickAdductMassDiffs", Vector({21.98, 15.995}));
  Put(s, "SPLPrecPickAdductMassTol", Variant(0.02));
  Put(s, "SPLPrecPickExclusionMasses", Vector({842.51, 1045.56, 2211.10}));
  Put(s, "SPLPrecPickExclusionMassTolerances", Vector({0.05, 0.05, 0.05}));
  // The two zeros are starting values; AddSpots overwrites both entries before each AddData.
  Put(s, "SPLSpotIDIndex", Variant(int32_t{0}));
  Put(s, "SPLFractionNum", Variant(int32_t{0}));
  // Delta, tolerance and multiplier are parallel arrays with one element per pair definition, so a
  // new definition needs an element in all three. The first delta is the shift that Spot builds
  // in; Spot makes no pairs on purpose at the second.
  Put(s, "SPLICATPairMassDelta", Vector({9.0301, 8.0142}));
  Put(s, "SPLICATPairMassDeltaTol", Vector({0.01, 0.01}));
  // Built by hand because Vector only makes VT_R8 arrays and this entry is VT_I4.
  Variant multipliers;
  multipliers.parray = SafeArrayCreateVector(VT_I4, 0, 2);
  multipliers.vt = VT_ARRAY | VT_I4;
  for (LONG k = 0; k < 2; ++k) {
    LONG three = 3;
    SafeArrayPutElement(multipliers.parray, &k, &three);
  }
  Put(s, "SPLICATPairMassDeltaMultiplier", multipliers);
  return set;
}

ComPtr<INQParameterSet> SelectSettings(int32_t algorithm) {
  auto set = Create<INQParameterSet>("NQParamLib.NQParameterSet.1");
  INQParameterSet* s = set.Get();
  Put(s, "SPLPrecPickMultiPkListsAlgorithm", Variant(algorithm));
  Put(s, "SPLOptimPrecPickNumPksPerSpot", Variant(int32_t{8}));
  Put(s, "SPLOptimPrecPickMaxFractionGap", Variant(int32_t{2}));
  Put(s, "SPLOptimPrecPickPrecursorGap", Variant(20.0));
  Put(s, "SPLOptimPrecPickOptimLevel", Variant(int32_t{3}));
  Put(s, "SPLOptimPrecPickFinalSNR", Variant(8.0));
  Put(s, "SPLPrecPickAcquireLargestFirst", Variant(true));
  // Only the label-pair selection gets these entries.
  if (algorithm == 2) {
    Put(s, "SPLICATPkType", Variant(int32_t{4}));
    Put(s, "SPLICATIsExprDependent", Variant(false));
    Put(s, "SPLICATExprDiff", Variant(0.5));
  }
  return set;
}

// Adds the spots with the algorithm's settings; false when a list is refused.
bool AddSpots(INQPrecursorPickerMultiPkLists* picker, INQParameterSet* add,
              const std::vector<ComPtr<INQPeakList>>& spots) {
  // The same picker serves every iteration, so the lists of the last one have to go before the
  // plate is added again.
  picker->ClearData();
  for (size_t k = 0; k < spots.size(); ++k) {
    Bstr spot("SPLSpotIDIndex"), fraction("SPLFractionNum");
    // The list's position is both its spot index and its fraction number, so each spot counts as a
    // fraction of its own.
    Variant index(static_cast<int32_t>(k));
    add->put_Value(&spot, &index);
    add->put_Value(&fraction, &index);
    if (FAILED(picker->AddData(add, spots[k].Get(), nullptr))) return false;
  }
  return true;
}

HRESULT Select(INQPrecursorPickerMultiPkLists* picker, INQParameterSet* settings) {
  Variant records;
  INQParameterSet* stats = nullptr;
  const HRESULT hr = picker->SelectPrecursorMassData(settings, &records, &stats);
  // The raw pointer carries a reference that belongs to this function; the test covers a call that
  // returned no statistics.
  if (stats) stats->Release();
  return hr;
}

std::vector<ComPtr<INQPeakList>> Plate(long spots) {
  std::vector<ComPtr<INQPeakList>> plate;
  for (long k = 0; k < spots; ++k) plate.push_back(Spot(k));
  return plate;
}

void BM_MultiListAddAndSelect384Spots(benchmark::State& state) {
  if (!RegisterServers()) {
    state.SkipWithError("servers could not be registered");
    return;
  }
  // Made outside the loop, so generating the peaks is not part of the time.
  const auto plate = Plate(384);
  ComPtr<INQPrecursorPickerMultiPkLists> picker;
  CNQPrecursorPickerMultiPkLists::CreateInstance(&picker);
  auto add = AddSettings(2);
  auto select = SelectSettings(2);
  for (auto _ : state) {
    if (!AddSpots(picker.Get(), add.Get(), plate)) state.SkipWithError("AddData failed");
    if (const HRESULT hr = Select(picker.Get(), select.Get()); FAILED(hr))
      state.SkipWithError(("selection failed: " + std::to_string(hr)).c_str());
  }
}
BENCHMARK(BM_MultiListAddAndSelect384Spots)->Unit(benchmark::kMillisecond);

void BM_MultiListSinglePeakSelection(benchmark::State& state) {
  if (!RegisterServers()) {
    state.SkipWithError("servers could not be registered");
    return;
  }
  const auto plate = Plate(state.range(0));
  ComPtr<INQPrecursorPickerMultiPkLists> picker;
  CNQPrecursorPickerMultiPkLists::CreateInstance(&picker);
  auto add = AddSettings(1);
  auto select = SelectSettings(1);
  // The lists go in once, before timing; each iteration then repeats the selection on the same
  // data.
  if (!AddSpots(picker.Get(), add.Get(), plate)) {
    state.SkipWithError("AddData failed");
    return;
  }
  for (auto _ : state)
    if (const HRESULT hr = Select(picker.Get(), select.Get()); FAILED(hr))
      state.SkipWithError(("selection failed: " + std::to_string(hr)).c_str());
  // N counts peaks, not spots: 96 spots give 96 * 500 = 48,000.
  state.SetComplexityN(state.range(0) * kPeaksPerSpot);
}
BENCHMARK(BM_MultiListSinglePeakSelection)
    ->Arg(96)
    ->Arg(384)
    ->Complexity(benchmark::oNLogN)
    ->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
