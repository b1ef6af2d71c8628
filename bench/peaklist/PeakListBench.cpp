// Peak-list queries on a 100,000-peak list: sorting by each key, range queries and selection by flag.
#include "peaklist/CNQPeakList.h"
#include "platform/com/ComPtr.h"
#include "platform/com/Variant.h"

#include <benchmark/benchmark.h>

#include <random>

namespace {

using korvane::com::ComPtr;
using korvane::com::Variant;

constexpr ULONG kPeaks = 100000;

ComPtr<INQPeakList> MakeList() {
  ComPtr<IRecordInfo> info;
  GetPeakListRecordInfo(GUID_NQPeakListPeakStr, &info);
  SAFEARRAY* psa = SafeArrayCreateVectorEx(VT_RECORD, 0, kPeaks, info.Get());
  NQPeakListPeakStr* data = nullptr;
  SafeArrayAccessData(psa, reinterpret_cast<void**>(&data));
  std::mt19937 rng(7);
  std::uniform_real_distribution<float> mass(500.0f, 5000.0f), value(0.0f, 1000.0f);
  for (ULONG i = 0; i < kPeaks; ++i) {
    NQPeakListPeakStr& p = data[i];
    // Masses are drawn in random order, so sorting by them has real work to do.
    p.centroidCoordinate = mass(rng);
    p.apexCoordinate = p.centroidCoordinate + 0.01f;
    for (float* f : {&p.height, &p.baseline, &p.area, &p.signalToNoise, &p.resolution, &p.leftEdgeX, &p.leftEdgeY,
                     &p.rightEdgeX, &p.rightEdgeY, &p.clusterArea, &p.referenceMass})
      *f = value(rng);
    // About half the peaks are flagged, and the charge states 0 to 3 give some 25,000 peaks per
    // value, so sorts by these keys meet long runs of ties.
    p.isotopicFlag = static_cast<LONG>(rng() % 2);
    p.chargeState = static_cast<LONG>(rng() % 4);
  }
  SafeArrayUnaccessData(psa);
  Variant peaks;
  peaks.vt = VT_ARRAY | VT_RECORD;
  // From here the Variant holds the array, so it is not destroyed by hand.
  peaks.parray = psa;
  ComPtr<INQPeakList> list;
  CNQPeakList::CreateInstance(&list);
  list->SetData(&peaks);
  return list;
}

ComPtr<INQPeakList>& List() {
  // Built on the first call and shared. Each benchmark fetches it before its loop, so the building
  // is not timed.
  static ComPtr<INQPeakList> list = MakeList();
  return list;
}

void BM_PeakListSortByKey(benchmark::State& state) {
  auto& list = List();
  Variant out;
  for (auto _ : state)
    list->SortPeakIndices(static_cast<NQPeakListPeakEnum>(state.range(0)), plDescending, nullptr, out.Out());
}
// One run for each key number from 0 to 14, both ends included; the number is cast to the sort
// key.
BENCHMARK(BM_PeakListSortByKey)->DenseRange(0, 14)->Unit(benchmark::kMillisecond);

void BM_PeakListRangeQueries(benchmark::State& state) {
  auto& list = List();
  std::mt19937 rng(3);
  std::uniform_real_distribution<double> start(500.0, 4990.0);
  Variant out;
  LONG count = 0;
  for (auto _ : state) {
    // 100,000 peaks over 4,500 mass units are about 22 per unit, so a window of 0.5 holds some 11
    // peaks. Starts end at 4,990 to keep the window inside the filled range. Drawing the start is
    // part of the measured time.
    const double s = start(rng);
    list->GetPeaksInRange(s, s + 0.5, out.Out(), nullptr, &count);
  }
}
// A fixed count with a fixed seed makes every run ask the same million ranges.
BENCHMARK(BM_PeakListRangeQueries)->Iterations(1000000);

void BM_PeakListSelectByFlag(benchmark::State& state) {
  auto& list = List();
  Variant out;
  // Matches about 50,000 peaks, so the time covers building a large result as well as the scan.
  for (auto _ : state) list->SelectPeakIndices(plIsotopicFlag, Variant(int32_t{1}), plEqual, nullptr, out.Out());
}
BENCHMARK(BM_PeakListSelectByFlag)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
