// The chromatogram view's linked peak-detection threshold over eight graphs of a million points each, against
// placing one graph's cursor, and the spectrum-number pick range against the box alone.
#include "app/document/CKorvaneDoc.h"
#include "app/document/testing/FakeDocHost.h"
#include "app/views/CChroView.h"
#include "app/views/DocTraceSource.h"
#include "app/views/ViewEnvironment.h"
#include "app/views/logic/ViewCommandRules.h"
#include "graph/NQPlotGraph.h"
#include "peakutil/ui/logic/CChroPkDetectSetupDlg.h"
#include "platform/ui/core/Messages.h"

#include <benchmark/benchmark.h>
#include <cstdlib>

namespace {

constexpr int kPoints = 1000000;

// A document whose eight chromatogram traces hold a million points each, shown in a chromatogram view.
struct LinkedGraphs {
  LinkedGraphs() : doc(host, dialogs), source(doc, false), view(source, false) {
    std::vector<double> time(kPoints), scan(kPoints), y(kPoints);
    std::vector<DWORD> events(kPoints, 0);
    for (int i = 0; i < kPoints; ++i) {
      time[i] = i * 0.001;
      scan[i] = i + 1.0;
      y[i] = static_cast<double>((static_cast<int64_t>(i) * 7919) % 1000);
    }
    for (int t = 0; t < 8; ++t)
      doc.ChroTrace(t).UpdateTraceData(time.data(), scan.data(), y.data(), events.data(), kPoints, 0.0, 999.0, nullptr,
                                       "TIC", 10, 1, 1, 0.0, 0);
    doc.AddView(&view);
    for (int i = 0; i < 8; ++i) view.ShowTrace(i, TRUE);
    view.UpdateSlot(view.GetGraphCount());
    korvane::views::Environment().toolWindows = false;
    doc.m_ChroSettings.LinkPeakSettings = TRUE;
    view.OnCmdMsg(CChroView::kPeakDetection, nullptr);
  }
  ~LinkedGraphs() { doc.RemoveView(&view); }
  doctesting::FakeDocHost host;
  doctesting::FakeDocDialogs dialogs;
  CKorvaneDoc doc;
  DocTraceSource source;
  CChroView view;
};

// The dialog's threshold moved once: every linked graph's cursor is placed at its own height.
void BM_LinkedThresholdEightGraphs(benchmark::State& state) {
  LinkedGraphs g;
  double percent = 10.0;
  for (auto _ : state) {
    percent = percent >= 90.0 ? 10.0 : percent + 1.0;
    korvane::ui::send(g.view.handle(), CChroPkDetectSetupDlg::WM_SHOW_BPI, 0, percent);
  }
}
BENCHMARK(BM_LinkedThresholdEightGraphs)->Unit(benchmark::kMicrosecond);

// One graph's cursor placed directly, the floor of the above per graph.
void BM_OneCursorPlacement(benchmark::State& state) {
  LinkedGraphs g;
  NQPlotGraph* graph = g.view.Graph(0);
  double y = 100.0;
  for (auto _ : state) {
    y = y >= 900.0 ? 100.0 : y + 1.0;
    graph->SetDataCursorLocation(4, y);
  }
}
BENCHMARK(BM_OneCursorPlacement)->Unit(benchmark::kMicrosecond);

// The index range of a pick box on a spectrum-number axis of a million spectra.
void BM_SpectrumNumberPickRange(benchmark::State& state) {
  double x = 1.0;
  for (auto _ : state) {
    x = x > 900000.0 ? 1.0 : x + 17.3;
    benchmark::DoNotOptimize(korvane::views::SpectrumIndexRange(x + 40.0, x, kPoints));
  }
}
BENCHMARK(BM_SpectrumNumberPickRange);

}  // namespace
