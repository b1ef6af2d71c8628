// The SpecView object's array members beside the plain work they wrap: raw data of a long spectrum against copying
// its x and y, and every peak column against copying the table and writing its eleven values.
#include "app/automation/CAutoDoc.h"
#include "app/automation/CAutoSpec.h"
#include "app/document/testing/FakeDocHost.h"
#include "peakutil/VXPeakTable.h"
#include "peakutil/VXPeakTableList.h"
#include "platform/com/Variant.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <random>
#include <vector>

using namespace korvane::automation;
using korvane::com::ComPtr;

namespace {

// A document with recording views, its Document object and SpecView object.
struct SpecBench {
  // The document needs its host and dialogs at construction and both views before it becomes the
  // host's active document. RegisterViewObjects comes first, and the destructor ends by clearing
  // the view object maker again.
  SpecBench() {
    RegisterViewObjects();
    doc = std::make_unique<CKorvaneDoc>(docHost, dialogs);
    doc->AddView(&chroView);
    doc->AddView(&specView);
    docHost.activeDocument = doc.get();
  }
  // Creates the Document object on the first call and gets the SpecView object from it; later
  // calls return the same pointer. The struct keeps the reference, so the caller must not release
  // what it gets.
  IDualAutoSpec* View() {
    if (!docObject) {
      CAutoDoc::CreateInstance(docObject.GetAddressOf(), doc.get());
      docObject->get_SpecView(view.GetAddressOf());
    }
    return view.Get();
  }
  // Releases in the reverse order of creation: the SpecView object came from the Document object,
  // which was created on the document, so the document goes last of the three.
  ~SpecBench() {
    view.Reset();
    docObject.Reset();
    doc.reset();
    SetViewObjectMaker({});
  }
  // The host and the dialogs are declared ahead of the document that is constructed with them, so
  // they also outlive it when the members are destroyed.
  doctesting::FakeDocHost docHost;
  doctesting::FakeDocDialogs dialogs;
  doctesting::FakeChroView chroView;
  doctesting::FakeSpecView specView;
  std::unique_ptr<CKorvaneDoc> doc;
  ComPtr<IDualAutoDoc> docObject;
  ComPtr<IDualAutoSpec> view;
};

constexpr int kPoints = 1000000;

// Built on the first call and never deleted, so both raw data benchmarks read one spectrum and the
// set-up is paid once. x runs from 100.0 to 1099.999 in steps of 0.001, y holds whole numbers from
// 0 to 999, and the fixed seed repeats them in each run.
SpecBench& LongSpectrum() {
  static SpecBench* bench = [] {
    auto* b = new SpecBench;
    std::vector<double> x(kPoints), y(kPoints);
    std::mt19937 rng(3);
    for (int i = 0; i < kPoints; ++i) x[i] = 100.0 + i * 0.001, y[i] = static_cast<double>(rng() % 1000);
    b->doc->SetSpecTraceData(x.data(), y.data(), kPoints);
    return b;
  }();
  return *bench;
}

void BM_SpecGetRawData(benchmark::State& state) {
  IDualAutoSpec* view = LongSpectrum().View();
  for (auto _ : state) {
    VARIANT out;
    VariantInit(&out);
    LONG count = 0;
    view->GetRawData(0.0, 0.0, &out, &count);
    benchmark::DoNotOptimize(count);
    // The returned array is freed inside the timed loop, so the result covers its allocation and
    // its release, as the floor's does with its buffer.
    VariantClear(&out);
  }
}
BENCHMARK(BM_SpecGetRawData)->Unit(benchmark::kMillisecond);

// The floor: the spectrum's x and y copied into a new two-column buffer.
void BM_SpecGetRawDataFloor(benchmark::State& state) {
  const CSpecTrace& trace = LongSpectrum().doc->SpecTrace(0);
  for (auto _ : state) {
    // new double[] without an initializer leaves the memory unset, so no time goes into zeroing
    // 2,000,000 values that are overwritten at once. The first half takes x and the second half y:
    // point i has its y at kPoints + i.
    std::unique_ptr<double[]> both(new double[2 * static_cast<size_t>(kPoints)]);
    for (int i = 0; i < kPoints; ++i) both[i] = trace.GetXVal(i);
    for (int i = 0; i < kPoints; ++i) both[kPoints + i] = trace.GetYVal(i);
    benchmark::DoNotOptimize(both.get());
  }
}
BENCHMARK(BM_SpecGetRawDataFloor)->Unit(benchmark::kMillisecond);

constexpr int kPeaks = 50000;

// Like the long spectrum, made once and kept until the process ends. The spectrum itself has just
// 16 points, since the weight lies in the 50,000 peaks, whose apexes run from 100.0 to 25099.5 in
// steps of 0.5.
SpecBench& ManyPeaks() {
  static SpecBench* bench = [] {
    auto* b = new SpecBench;
    std::vector<double> x(16), y(16, 1.0);
    for (int i = 0; i < 16; ++i) x[i] = 100.0 + i;
    b->doc->SetSpecTraceData(x.data(), y.data(), 16);
    VXPeakTableList list;
    list.AddPeakTableToList();
    // The peaks are added through this pointer into the list, so the table has to be filled and
    // sorted before the list is handed to the document.
    VXPeakTable* table = list.GetPeakTableFromList(-1);
    std::mt19937 rng(5);
    for (int i = 0; i < kPeaks; ++i) {
      const double apex = 100.0 + i * 0.5;
      VXPeakTableElement e(apex, static_cast<double>(rng() % 10000), 0, apex - 0.2, 0.0, 0, apex + 0.2, 0.0, 0,
                           apex + 0.01, static_cast<double>(rng() % 50000), 0.0, 0.0, 0.0, 0.0,
                           static_cast<int32_t>(1 + rng() % 3), 5.0, 0.5, 1000.0, 10.0);
      table->AddPeak(e);
    }
    table->SortPeakTable(0);
    b->doc->SetSpecPeakTableList(0, list);
    return b;
  }();
  return *bench;
}

// Every column; the arguments: sort order (0 mass, 1 intensity) and the charge filter (0 none, 2 charge 2).
void BM_SpecGetPeakData2All(benchmark::State& state) {
  SpecBench& bench = ManyPeaks();
  IDualAutoSpec* view = bench.View();
  const SHORT order = static_cast<SHORT>(state.range(0));
  // A non-zero second argument selects filter type 16 and is itself the charge: Args({0, 2}) gives
  // type 16 with charge state 2, and Args({1, 0}) gives type 1. Both settings are written before
  // the loop because the document is shared between the runs.
  bench.doc->m_SpecSettings.PeakFilterType = state.range(1) ? 16 : 1;
  bench.doc->m_SpecSettings.PeakFilterChargeState = static_cast<int32_t>(state.range(1));
  for (auto _ : state) {
    VARIANT out;
    VariantInit(&out);
    LONG count = 0;
    view->GetPeakData2(-1, order, 0.0, 0.0, &out, &count);
    benchmark::DoNotOptimize(count);
    VariantClear(&out);
  }
  // The document outlives this benchmark, so the filter type is put back to 1 and does not carry
  // over to later users.
  bench.doc->m_SpecSettings.PeakFilterType = 1;
}
BENCHMARK(BM_SpecGetPeakData2All)
    ->Args({0, 0})
    ->Args({1, 0})
    ->Args({0, 2})
    ->ArgNames({"intensityOrder", "charge"})
    ->Unit(benchmark::kMillisecond);

// The floor: a copy of the peak table and its eleven values written into a plain buffer.
void BM_SpecGetPeakData2Floor(benchmark::State& state) {
  CKorvaneDoc& doc = *ManyPeaks().doc;
  for (auto _ : state) {
    // Declared inside the loop so that each iteration copies into a new table and pays for the
    // whole copy.
    VXPeakTable table;
    doc.GetSpecPeakTable(0, table);
    const size_t n = static_cast<size_t>(table.GetNumPeaks());
    std::vector<double> values(11 * n);
    for (size_t i = 0; i < n; ++i) {
      const VXPeakTableElement* p = table.GetPeak(static_cast<int32_t>(i));
      const double row[11] = {p->apexX,  p->apexY,         p->centroidX,  p->area,       double(p->charge),    p->leftX,
                              p->rightX, p->signalToNoise, p->confidence, p->resolution, p->isotopeClusterArea};
      // Stored column by column: value c of peak i lands at c * n + i. With 50,000 peaks, the
      // charge (column 4) of peak 10 is at 200010.
      for (size_t c = 0; c < 11; ++c) values[c * n + i] = row[c];
    }
    benchmark::DoNotOptimize(values.data());
  }
}
BENCHMARK(BM_SpecGetPeakData2Floor)->Unit(benchmark::kMillisecond);

}  // namespace
