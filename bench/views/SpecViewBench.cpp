// A spectrum pick on a million-point trace with 50,000 peaks against the peak table's own search, iteration
// statuses posted by a worker thread and drained through the main frame's handler, and the composition macro block
// by its number of targets.
#include "app/document/CKorvaneDoc.h"
#include "app/document/DocWorkers.h"
#include "app/document/testing/FakeDocHost.h"
#include "app/shell/MainFrameWorkers.h"
#include "app/views/CSpecView.h"
#include "app/views/DocTraceSource.h"
#include "app/views/ViewEnvironment.h"
#include "app/views/logic/CalculatorMacros.h"
#include "graph/NQPlotGraph.h"
#include "peakutil/VXPeakTable.h"
#include "peakutil/VXPeakTableList.h"
#include "peakutil/tagVXPeakFilterStruct.h"
#include "platform/ui/core/Messages.h"

#include <benchmark/benchmark.h>

#include <thread>

namespace {

constexpr int kPoints = 1000000;
constexpr int kPeaks = 50000;

// A spectrum view over one trace of a million points with a peak every 20 points.
struct PeakedSpectrum {
  PeakedSpectrum() : doc(host, dialogs), source(doc, true), view(source, false) {
    std::vector<double> x(kPoints), y(kPoints);
    for (int i = 0; i < kPoints; ++i) {
      x[i] = 100.0 + i * 0.01;
      y[i] = 10.0 + (i % 20 == 10 ? 1000.0 + (i * 7919) % 500 : 0.0);
    }
    doc.SpecTrace(0).UpdateTraceData(x.data(), y.data(), kPoints, nullptr, nullptr, 1.0, "bench", 9, 0, 0, nullptr);
    VXPeakTableList list;
    list.AddPeakTableToList();
    VXPeakTable* table = list.GetPeakTableFromList(-1);
    for (int p = 0; p < kPeaks; ++p) {
      const uint32_t apex = static_cast<uint32_t>(p * 20 + 10);
      table->AddPeak(VXPeakTableElement(x[apex], y[apex], apex, x[apex - 5], 0, apex - 5, x[apex + 5], 0, apex + 5,
                                        x[apex], y[apex]));
    }
    doc.SpecTrace(0).SetPeakTableList(list);
    doc.AddView(&view);
    view.OnInitialUpdate();
    view.SetActiveTrace(0);
  }
  ~PeakedSpectrum() { doc.RemoveView(&view); }
  doctesting::FakeDocHost host;
  doctesting::FakeDocDialogs dialogs;
  CKorvaneDoc doc;
  DocTraceSource source;
  CSpecView view;
};

// The box moves over the trace; each pick clamps it, finds the labelled peak and asks the open tools (none).
void BM_SpectrumPick(benchmark::State& state) {
  PeakedSpectrum s;
  NQPlotGraph* graph = s.view.Graph(0);
  double x = 150.0;
  for (auto _ : state) {
    x = x > 9000.0 ? 150.0 : x + 13.7;
    s.view.OnGraphPick(*graph, x, 0.0, x + 2.0, 0.0);
  }
}
BENCHMARK(BM_SpectrumPick)->Unit(benchmark::kMicrosecond);

// The peak search alone, with the label filter the pick uses.
void BM_PeakInRangeAlone(benchmark::State& state) {
  PeakedSpectrum s;
  VXPeakTable* table = s.doc.SpecTrace(0).GetPeakTable(-1);
  const CGlobalPeakSettings& g = s.doc.m_SpecSettings.GlobalPeaks;
  tagVXPeakFilterStruct filter;
  filter.minIntensity = s.doc.GetSpecMaxY(0) * g.labelThresholdPercent * 0.01;
  filter.charge = g.labelChargeState;
  double x = 150.0;
  for (auto _ : state) {
    x = x > 9000.0 ? 150.0 : x + 13.7;
    benchmark::DoNotOptimize(table->GetPeakInRange(x, x + 2.0, g.labelFilterFlags, &filter, 0));
  }
}
BENCHMARK(BM_PeakInRangeAlone)->Unit(benchmark::kMicrosecond);

class BenchFrame : public korvane::shell::WorkerFrame {
 public:
  CKorvaneDoc* ActiveDocument() const override { return active; }
  std::vector<CKorvaneDoc*> Documents() const override { return {active}; }
  DocOutputBar* OutputBar() const override { return nullptr; }
  std::unique_ptr<QWidget> DeconvolutionWindow(CDeconvolutionDlg&) override { return nullptr; }
  CKorvaneDoc* active = nullptr;
};

// A worker thread posts the iteration statuses of a run while the UI thread drains them into the open dialog.
void BM_IterationStatuses(benchmark::State& state) {
  doctesting::FakeDocHost host;
  doctesting::FakeDocDialogs dialogs;
  CKorvaneDoc doc(host, dialogs);
  korvane::ui::MessageTarget owner;
  korvane::views::ToolHost tools(owner);
  BenchFrame frame;
  frame.active = &doc;
  korvane::shell::MainFrameWorkers workers(owner, tools, frame);
  workers.Register();
  workers.OnPeakDeconvolution();
  workers.SetDeconvolutionDocument(doc.handle());
  const int n = static_cast<int>(state.range(0));
  for (auto _ : state) {
    const LPARAM sender = korvane::ui::ToLParam(doc.handle());
    std::thread worker([&] {
      for (int i = 0; i < n; ++i) korvane::ui::post(owner.handle(), WM_DECONV_STATUS, kDeconvIteration, sender);
    });
    size_t drained = 0;
    while (drained < static_cast<size_t>(n)) drained += korvane::ui::drain();
    worker.join();
  }
  state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(BM_IterationStatuses)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

// The composition block's lines for n targets.
void BM_CompositionBlock(benchmark::State& state) {
  korvane::views::ElemCompMacroValues v;
  for (int i = 0; i < state.range(0); ++i) {
    v.masses.push_back(100.0 + i * 1.5);
    v.charges.push_back(1 + i % 3);
  }
  for (auto _ : state) benchmark::DoNotOptimize(korvane::views::ElemCompMacroLines(v));
  state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_CompositionBlock)->Arg(100)->Arg(1000)->Arg(10000)->Complexity()->Unit(benchmark::kMicrosecond);

}  // namespace
