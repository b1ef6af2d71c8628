// The collection's walks over many live Document objects, macro-name arrays and late-bound calls.
#include "app/automation/CAutoApp.h"
#include "app/automation/CAutoColl.h"
#include "app/automation/CAutoDoc.h"
#include "app/automation/testing/FakeAutomationHost.h"
#include "app/document/testing/FakeDocHost.h"
#include "platform/com/DispatchDriver.h"

#include <benchmark/benchmark.h>

#include <memory>

using namespace korvane::automation;
using korvane::com::ComPtr;
using korvane::com::Variant;

namespace {

// Times calls on the automation objects: finding and enumerating tracked documents, fetching macro
// names, and late-bound reads and writes. LiveDocuments creates documents on fake hosts and tracks
// them in the collection that AutoDocuments returns, which the benchmarks then call through its
// interfaces. That collection is shared, so each benchmark has to end with ShutdownAutomation. The
// destructor here does so while the documents and hosts still exist, because its body runs before
// the members are destroyed.
struct LiveDocuments {
  explicit LiveDocuments(int count) {
    for (int i = 0; i < count; ++i) {
      docs.push_back(std::make_unique<CKorvaneDoc>(docHost, dialogs));
      AutoDocuments().TrackDocument(docs.back().get(), true);
    }
  }
  ~LiveDocuments() { ShutdownAutomation(); }
  autotesting::FakeAutomationHost host;
  doctesting::FakeDocHost docHost;
  doctesting::FakeDocDialogs dialogs;
  // Declared last so that the documents are destroyed first, before the docHost and dialogs they
  // were built with.
  std::vector<std::unique_ptr<CKorvaneDoc>> docs;
};

void BM_ItemOfEveryDocument(benchmark::State& state) {
  LiveDocuments live(static_cast<int>(state.range(0)));
  IDualAutoColl* coll = &AutoDocuments();
  for (auto _ : state) {
    // Indices start at 0. One round makes as many lookups as there are documents, so linear growth
    // in the complexity report means that a single lookup does not slow down as the collection
    // grows.
    for (int32_t i = 0; i < state.range(0); ++i) {
      IDualAutoDoc* doc = nullptr;
      coll->Item(Variant(i), &doc);
      // Item hands over a reference, which must be released or the object would stay alive after
      // the benchmark.
      doc->Release();
    }
  }
  state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_ItemOfEveryDocument)->Arg(250)->Arg(1000)->Complexity();

void BM_EnumerateEveryDocument(benchmark::State& state) {
  LiveDocuments live(static_cast<int>(state.range(0)));
  IDualAutoColl* coll = &AutoDocuments();
  for (auto _ : state) {
    IUnknown* unknown = nullptr;
    coll->get__NewEnum(&unknown);
    ComPtr<IEnumVARIANT> e;
    unknown->QueryInterface(IID_IEnumVARIANT, reinterpret_cast<void**>(e.GetAddressOf()));
    // QueryInterface gave e a reference of its own, so the first one can go at once.
    unknown->Release();
    // Reused for all elements; it is cleared after each Next because the element it received may
    // hold a reference.
    Variant item;
    while (e->Next(1, &item, nullptr) == S_OK) VariantClear(&item);
  }
  state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_EnumerateEveryDocument)->Arg(250)->Arg(1000)->Complexity();

std::vector<std::string> Names(size_t n) {
  std::vector<std::string> names;
  // The names fall into 50 modules and stay unique through the macro number: i = 51 gives
  // Module1.Macro51.
  for (size_t i = 0; i < n; ++i) names.push_back("Module" + std::to_string(i % 50) + ".Macro" + std::to_string(i));
  return names;
}

void BM_GetAllMacroNames(benchmark::State& state) {
  autotesting::FakeAutomationHost host;
  host.macroNames = Names(10000);
  ComPtr<IDualAutoApp> app;
  CAutoApp::CreateInstance(app.GetAddressOf());
  for (auto _ : state) {
    Variant names;
    LONG count = 0;
    app->GetAllMacroNames(&names, &count);
    benchmark::DoNotOptimize(count);
  }
  // The application object is released before the shutdown, and both happen while the fake host
  // still exists.
  app.Reset();
  ShutdownAutomation();
}
BENCHMARK(BM_GetAllMacroNames);

// The floor: the same names straight into a SAFEARRAY of BSTR.
void BM_FillNamesDirectly(benchmark::State& state) {
  const std::vector<std::string> names = Names(10000);
  for (auto _ : state) {
    SAFEARRAY* array = SafeArrayCreateVector(VT_BSTR, 0, static_cast<ULONG>(names.size()));
    BSTR* data = nullptr;
    SafeArrayAccessData(array, reinterpret_cast<void**>(&data));
    // Detach passes ownership of the string to the array, and SafeArrayDestroy then frees the
    // strings along with it.
    for (size_t i = 0; i < names.size(); ++i) data[i] = korvane::com::Bstr(names[i]).Detach();
    SafeArrayUnaccessData(array);
    SafeArrayDestroy(array);
  }
}
BENCHMARK(BM_FillNamesDirectly);

void BM_LateBoundCountReads(benchmark::State& state) {
  LiveDocuments live(3);
  korvane::com::DispatchDriver documents(&AutoDocuments());
  // The name is resolved once, so the loop times the call by its number and not the lookup.
  const DISPID count = documents.IdOf("Count");
  for (auto _ : state) benchmark::DoNotOptimize(documents.Get(count).lVal);
}
BENCHMARK(BM_LateBoundCountReads)->Iterations(1000000);

void BM_LateBoundSmoothFilterWidthWrites(benchmark::State& state) {
  // No documents are wanted from it, only the fake hosts; the one document is made below because
  // it needs a view.
  LiveDocuments live(0);
  doctesting::FakeSpecView view;
  CKorvaneDoc document(live.docHost, live.dialogs);
  document.AddView(&view);
  AutoDocuments().TrackDocument(&document, true);
  korvane::com::DispatchDriver setup(
      korvane::com::DispatchDriver(AutoDocuments().Find(&document)).Get("SpecSetup").pdispVal);
  const DISPID width = setup.IdOf("SmoothFilterWidth");
  const Variant seven(int16_t(7));
  for (auto _ : state) setup.Put(width, seven);
  // The late-bound reference is dropped first. The shutdown must then run here, because document
  // is a later local than live and would be gone by the time the destructor of live runs.
  setup = korvane::com::DispatchDriver();
  ShutdownAutomation();
  document.RemoveView(&view);
}
BENCHMARK(BM_LateBoundSmoothFilterWidthWrites)->Iterations(1000000);

}  // namespace

BENCHMARK_MAIN();
