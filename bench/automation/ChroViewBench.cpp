// The ChroView object's array members beside the plain work they wrap: raw data of a long trace against copying
// its x and y, peak data against copying the table and its five values, and the multiple extraction against the
// document's extraction alone.
#include "app/automation/AutoArrays.h"
#include "app/automation/CAutoChro.h"
#include "app/automation/CAutoDoc.h"
#include "app/document/testing/FakeDocHost.h"
#include "bench/analysis/RecordedAcquisition.h"
#include "peakutil/VXPeakTable.h"
#include "peakutil/VXPeakTableList.h"
#include "platform/com/SafeArray.h"
#include "platform/com/Variant.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>
#include <random>
#include <vector>

using namespace korvane::automation;
using korvane::com::ComPtr;

namespace {

// A document with recording views, its Document object and ChroView object.
struct ChroBench {
  // The fake views are attached and the document is made active before anyone can ask for its
  // automation objects through View.
  ChroBench() {
    RegisterChroViewObjects();
    doc = std::make_unique<CKorvaneDoc>(docHost, dialogs);
    doc->AddView(&chroView);
    doc->AddView(&specView);
    docHost.activeDocument = doc.get();
  }
  bool Open(const std::string& path) { return doc->OnOpenDocument(path) != FALSE; }
  // Creates the Document object and its ChroView object on the first call and returns the same
  // pointer afterwards. The pointer is borrowed: the struct keeps the reference, so callers must
  // not release it.
  IDualAutoChro* View() {
    if (!docObject) {
      CAutoDoc::CreateInstance(docObject.GetAddressOf(), doc.get());
      docObject->get_ChroView(view.GetAddressOf());
    }
    return view.Get();
  }
  // Releases in the reverse order of creation: the view object, the Document object, then the
  // document they refer to. The fake views and hosts are members and outlast all three.
  ~ChroBench() {
    view.Reset();
    docObject.Reset();
    doc.reset();
    SetViewObjectMaker({});
  }
  doctesting::FakeDocHost docHost;
  doctesting::FakeDocDialogs dialogs;
  doctesting::FakeChroView chroView;
  doctesting::FakeSpecView specView;
  std::unique_ptr<CKorvaneDoc> doc;
  ComPtr<IDualAutoDoc> docObject;
  ComPtr<IDualAutoChro> view;
};

constexpr int kPoints = 1000000;

ChroBench& LongTrace() {
  // Built on first use and kept until the process ends, so its destructor never runs and the
  // million points are generated just once.
  static ChroBench* bench = [] {
    auto* b = new ChroBench;
    std::vector<double> x(kPoints), y(kPoints);
    std::mt19937 rng(3);
    // The comma joins two assignments in one loop body; x runs from 0 to 9999.99.
    for (int i = 0; i < kPoints; ++i) x[i] = i * 0.01, y[i] = static_cast<double>(rng() % 1000);
    b->doc->SetChroTraceData(x.data(), y.data(), kPoints);
    return b;
  }();
  return *bench;
}

void BM_GetRawData(benchmark::State& state) {
  IDualAutoChro* view = LongTrace().View();
  for (auto _ : state) {
    // A plain VARIANT does not clean up after itself, so it is initialised before the call and
    // cleared after it. Freeing the returned array is thus part of each round.
    VARIANT out;
    VariantInit(&out);
    LONG count = 0;
    view->GetRawData(0.0, 0.0, &out, &count);
    benchmark::DoNotOptimize(count);
    VariantClear(&out);
  }
}
BENCHMARK(BM_GetRawData)->Unit(benchmark::kMillisecond);

// The floor: the trace's x and y copied into a new two-column buffer.
void BM_GetRawDataFloor(benchmark::State& state) {
  const CChroTrace& trace = LongTrace().doc->ChroTrace(0);
  for (auto _ : state) {
    // new double[] leaves the values unset, so no time goes into zeroing two million numbers that
    // are overwritten anyway. All x come first, then all y: the y of point 3 is at 1,000,003.
    std::unique_ptr<double[]> both(new double[2 * static_cast<size_t>(kPoints)]);
    for (int i = 0; i < kPoints; ++i) both[i] = trace.GetXVal(i);
    for (int i = 0; i < kPoints; ++i) both[kPoints + i] = trace.GetYVal(i);
    benchmark::DoNotOptimize(both.get());
  }
}
BENCHMARK(BM_GetRawDataFloor)->Unit(benchmark::kMillisecond);

constexpr int kPeaks = 50000;

ChroBench& ManyPeaks() {
  static ChroBench* bench = [] {
    auto* b = new ChroBench;
    // The trace has only 16 points, which keeps the cost of the benchmark in the 50,000 peaks.
    std::vector<double> x(16), y(16, 1.0);
    for (int i = 0; i < 16; ++i) x[i] = i;
    b->doc->SetChroTraceData(x.data(), y.data(), 16);
    VXPeakTableList list;
    list.AddPeakTableToList();
    // The pointer leads into list, so the peaks added through it are part of what is handed to the
    // document below, and it is valid only as long as list is.
    VXPeakTable* table = list.GetPeakTableFromList(-1);
    std::mt19937 rng(5);
    for (int i = 0; i < kPeaks; ++i) {
      // Apexes are 0.5 apart with edges 0.2 to either side, so peaks do not overlap: one spans 0.8
      // to 1.2 and the next starts at 1.3.
      const double apex = i * 0.5;
      table->AddPeak(apex, static_cast<double>(rng() % 10000), 0, apex - 0.2, 0.0, 0, apex + 0.2, 0.0, 0, apex,
                     static_cast<double>(rng() % 50000), 0.0, 0.0, 0.0, 0.0, 0);
    }
    table->SortPeakTable(0);
    b->doc->SetChroPeakTableList(0, list);
    return b;
  }();
  return *bench;
}

void BM_GetPeakDataAll(benchmark::State& state) {
  IDualAutoChro* view = ManyPeaks().View();
  // The two registered values, 0 and 1, appear in the report under the name heightOrder.
  const SHORT order = static_cast<SHORT>(state.range(0));
  for (auto _ : state) {
    VARIANT out;
    VariantInit(&out);
    LONG count = 0;
    view->GetPeakData(5, order, 0.0, 0.0, &out, &count);
    benchmark::DoNotOptimize(count);
    VariantClear(&out);
  }
}
BENCHMARK(BM_GetPeakDataAll)->Arg(0)->Arg(1)->ArgName("heightOrder")->Unit(benchmark::kMillisecond);

// The floor: a copy of the peak table and its five values written into a plain buffer.
void BM_GetPeakDataFloor(benchmark::State& state) {
  CKorvaneDoc& doc = *ManyPeaks().doc;
  for (auto _ : state) {
    // Declared inside the loop so that each round pays for a full copy of the table.
    VXPeakTable table;
    doc.GetChroPeakTable(0, table);
    std::vector<double> values(5 * static_cast<size_t>(table.GetNumPeaks()));
    for (int32_t i = 0; i < table.GetNumPeaks(); ++i) {
      const VXPeakTableElement* p = table.GetPeak(i);
      const size_t n = static_cast<size_t>(table.GetNumPeaks());
      // The values are stored column by column: value c of peak i is at c * n + i, so with 50,000
      // peaks the area of peak 3 is at 100,003.
      values[i] = p->apexX, values[n + i] = p->apexY, values[2 * n + i] = p->area, values[3 * n + i] = p->leftX,
      values[4 * n + i] = p->rightX;
    }
    benchmark::DoNotOptimize(values.data());
  }
}
BENCHMARK(BM_GetPeakDataFloor)->Unit(benchmark::kMillisecond);

constexpr int kSpectra = 2000;

// A compound acquisition of kSpectra spectra of 64 points.
std::string RecordXicAcquisition() {
  // The axis has a point every 10 units from 100 to 730, which covers all the windows in kLow and
  // kHigh.
  std::vector<float> x(64);
  for (int i = 0; i < 64; ++i) x[i] = 100.0f + 10.0f * i;
  std::mt19937 rng(7);
  // The generator is captured by reference and carries on from spectrum to spectrum, so they
  // differ from each other but are the same in every run.
  return RecordAcquisition("xic", kSpectra, x, [&](int, std::vector<uint32_t>& y) {
    for (uint32_t& v : y) v = rng() % 500;
  });
}

ChroBench& Acquisition() {
  // The acquisition is recorded and opened once, and both extraction benchmarks work on this same
  // document.
  static ChroBench* bench = [] {
    auto* b = new ChroBench;
    if (!b->Open(RecordXicAcquisition())) std::fprintf(stderr, "acquisition not opened\n");
    return b;
  }();
  return *bench;
}

// Low and high limits pair up by index, giving five windows 50 wide with gaps of 50 between them.
// The count of 5 is written out at each use, so a new window means changing those places too.
const double kLow[] = {100.0, 200.0, 300.0, 400.0, 500.0};
const double kHigh[] = {150.0, 250.0, 350.0, 450.0, 550.0};

void BM_GetMultipleXIC(benchmark::State& state) {
  ChroBench& bench = Acquisition();
  IDualAutoChro* view = bench.View();
  korvane::com::SafeArray low = korvane::com::SafeArray::Vector(VT_R8, 5),
                          high = korvane::com::SafeArray::Vector(VT_R8, 5);
  for (LONG i = 0; i < 5; ++i) {
    double a = kLow[i], b = kHigh[i];
    low.Put({i}, &a);
    high.Put({i}, &b);
  }
  // Detach moves the arrays into the variants, which live through all the rounds, so preparing the
  // limits is not timed.
  korvane::com::Variant lows = korvane::com::Variant::FromArray(low.Detach());
  korvane::com::Variant highs = korvane::com::Variant::FromArray(high.Detach());
  for (auto _ : state) {
    VARIANT out;
    VariantInit(&out);
    LONG done = 0;
    view->GetMultipleXIC(0, &lows, &highs, 5, &out, &done);
    // A count of zero is reported as an error, so a run that extracted nothing does not pass for a
    // fast one.
    if (!done) state.SkipWithError("no extraction");
    VariantClear(&out);
  }
}
BENCHMARK(BM_GetMultipleXIC)->Unit(benchmark::kMillisecond);

// The floor: the document's extraction into buffers of one value per spectrum.
void BM_GetMultipleXICFloor(benchmark::State& state) {
  CKorvaneDoc& doc = *Acquisition().doc;
  for (auto _ : state) {
    // Allocated in every round, because the object's member also has to produce new output each
    // time. The pointers in y lead into these columns and hold only for this round.
    std::vector<std::vector<double>> columns(5, std::vector<double>(kSpectra));
    double* y[5];
    for (int j = 0; j < 5; ++j) y[j] = columns[j].data();
    if (!doc.GetMultipleXIC(TRUE, kLow, kHigh, 5, y, kSpectra)) state.SkipWithError("no extraction");
  }
}
BENCHMARK(BM_GetMultipleXICFloor)->Unit(benchmark::kMillisecond);

}  // namespace
