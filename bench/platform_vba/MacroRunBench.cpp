// A generated 10,000-line recorded macro over no-op objects, compiled and run, against the same calls made
// directly through DispatchDriver with the names looked up on every line; and the compile of a large module.
#include <benchmark/benchmark.h>

#include <string>

#include "platform/com/DispatchDriver.h"
#include "platform/vba/MacroRuntime.h"
#include "platform/vba/testing/FakeDispatch.h"

namespace {

using korvane::com::DispatchDriver;
using korvane::com::Variant;
using korvane::vba::MacroRuntime;
using korvane::vba::testing::FakeDispatch;

constexpr int kLines = 10000;

struct Objects {
  Objects() {
    for (auto* f : {global.Get(), doc.Get(), spec.Get(), chro.Get(), setup.Get()}) f->SetQuiet(true);
    global->SetChild("ActiveDocument", doc.Get());
    doc->SetChild("SpecView", spec.Get());
    doc->SetChild("ChroView", chro.Get());
    doc->SetChild("SpecSetup", setup.Get());
  }
  korvane::com::ComPtr<FakeDispatch> global = FakeDispatch::Create(), doc = FakeDispatch::Create(),
                                     spec = FakeDispatch::Create(), chro = FakeDispatch::Create(),
                                     setup = FakeDispatch::Create();
};

std::string Macro() {
  std::string text = "Sub Recorded()\n";
  for (int i = 0; i < kLines / 4; ++i) {
    text += "\t' Smooth spectrum trace\n";
    text += "\tActiveDocument.SpecSetup.SmoothFilterWidth = 7\n";
    text += "\tActiveDocument.SpecView.SmoothTrace\n";
    text += "\tActiveDocument.ChroView.SetChromatogram(kvChroTraceBPI)\n";
  }
  return text + "End Sub\n";
}

void BM_RecordedMacroParseAndRun(benchmark::State& state) {
  Objects o;
  MacroRuntime rt;
  rt.SetGlobalObject(o.global.Get());
  rt.SetConstants([](std::string_view name, Variant& v) {
    if (name != "kvChroTraceBPI") return false;
    v = Variant(int32_t{1});
    return true;
  });
  rt.AddModule("Macros");
  const std::string text = Macro();
  for (auto _ : state) {
    rt.SetModuleText(0, text);  // a new text version: compiled again
    if (rt.Run("Macros", "Recorded") != S_OK) state.SkipWithError("run failed");
  }
  state.SetItemsProcessed(state.iterations() * kLines);
}
BENCHMARK(BM_RecordedMacroParseAndRun)->Unit(benchmark::kMillisecond);

// The same macro run again from its cached compiled form.
void BM_RecordedMacroRunOnly(benchmark::State& state) {
  Objects o;
  MacroRuntime rt;
  rt.SetGlobalObject(o.global.Get());
  rt.SetConstants([](std::string_view name, Variant& v) {
    if (name != "kvChroTraceBPI") return false;
    v = Variant(int32_t{1});
    return true;
  });
  rt.AddModule("Macros", Macro());
  for (auto _ : state)
    if (rt.Run("Macros", "Recorded") != S_OK) state.SkipWithError("run failed");
  state.SetItemsProcessed(state.iterations() * kLines);
}
BENCHMARK(BM_RecordedMacroRunOnly)->Unit(benchmark::kMillisecond);

void BM_SameCallsThroughDispatchDriver(benchmark::State& state) {
  Objects o;
  const DispatchDriver global(o.global.Get());
  for (auto _ : state) {
    for (int i = 0; i < kLines / 4; ++i) {
      DispatchDriver(DispatchDriver(global.Get("ActiveDocument").pdispVal).Get("SpecSetup").pdispVal)
          .Put("SmoothFilterWidth", Variant(int32_t{7}));
      DispatchDriver(DispatchDriver(global.Get("ActiveDocument").pdispVal).Get("SpecView").pdispVal)
          .Call("SmoothTrace");
      DispatchDriver(DispatchDriver(global.Get("ActiveDocument").pdispVal).Get("ChroView").pdispVal)
          .Call("SetChromatogram", {Variant(int32_t{1})});
    }
  }
  state.SetItemsProcessed(state.iterations() * kLines);
}
BENCHMARK(BM_SameCallsThroughDispatchDriver)->Unit(benchmark::kMillisecond);

// A module of state.range(0) small procedures, each calling the next, compiled anew for every run of its empty Main.
void BM_ChainedProceduresCompile(benchmark::State& state) {
  const int count = static_cast<int>(state.range(0));
  std::string text = "Option Explicit\nPrivate total As Long\nSub Main()\nEnd Sub\n";
  for (int i = 0; i < count; ++i)
    text += "Sub P" + std::to_string(i) + "(n As Long)\n  total = total + n\n  If n > 0 Then P" +
            std::to_string(i + 1 < count ? i + 1 : 0) + " n - 1\nEnd Sub\n\n";
  MacroRuntime rt;
  rt.AddModule("Big");
  for (auto _ : state) {
    rt.SetModuleText(0, text);
    if (rt.Run("Big", "Main") != S_OK) state.SkipWithError("run failed");
  }
  state.SetItemsProcessed(state.iterations() * count);
}
BENCHMARK(BM_ChainedProceduresCompile)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
