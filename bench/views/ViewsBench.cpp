// The chromatogram view's linked peak-detection threshold over eight graphs of a million points each (counting the
// graphs' recompressions, which a cursor move must not cause), against placing one graph's cursor, and the
// spectrum-number pick range against the box alone.
#include "app/document/CKorvaneDoc.h"
#include "app/document/testing/FakeDocHost.h"
#include "app/views/CChroView.h"
#include "app/views/DocTraceSource.h"
#include "app/views/ViewEnvironment.h"
#include "app/views/logic/PickRouting.h"
#include "graph/NQBaseData.h"
#include "graph/NQPlotGraph.h"
#include "graph/NQPlotTrace.h"
#include "peakutil/ui/logic/CChroPkDetectSetupDlg.h"
#include "platform/ui/core/Messages.h"

#include <benchmark/benchmark.h>
#include <array>
#include <cstdlib>

namespace {

constexpr int kPoints = 1000000;

// A graph's data, counting how often the graph compresses it for display.
class CountingData : public NQBaseData {
 public:
  CountingData(NQBaseData* inner, bool owned, uint64_t& compressions)
      : inner_(inner), owned_(owned), compressions_(compressions) {}
  ~CountingData() override {
    if (owned_) delete inner_;
  }
  int CompressData(double xFrom, double xTo, uint32_t maxPoints, double* outX, double* outY, uint32_t* outCount,
                   double* outMin, double* outMax, uint16_t rangeMode, uint16_t mode) override {
    ++compressions_;
    return inner_->CompressData(xFrom, xTo, maxPoints, outX, outY, outCount, outMin, outMax, rangeMode, mode);
  }
  void GetDataMinMax(double* min, double* max) override { inner_->GetDataMinMax(min, max); }
  uint32_t GetDataSize() override { return inner_->GetDataSize(); }
  void SetData(const double* x, const double* y, uint32_t count, double yMin, double yMax) override {
    inner_->SetData(x, y, count, yMin, yMax);
  }
  void GetRangeMinMax(double xFrom, double xTo, double& min, double& max) override {
    inner_->GetRangeMinMax(xFrom, xTo, min, max);
  }
  void ZeroData() override { inner_->ZeroData(); }

 private:
  NQBaseData* inner_;
  bool owned_;
  uint64_t& compressions_;
};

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
    for (int i = 0; i < 8; ++i) {
      NQPlotTrace* trace = view.Graph(i)->GetTrace(0);
      const bool owned = trace->OwnsDataSet();
      counted[i] = new CountingData(trace->DetachDataSet(), owned, compressions);
      trace->AttachDataSet(counted[i], true);
    }
  }
  // False when a graph's data was replaced since (a reload, which the counts would miss).
  bool StillCounted() const {
    for (int i = 0; i < 8; ++i)
      if (view.Graph(i)->GetTrace(0)->GetDataSet() != counted[i]) return false;
    return true;
  }
  ~LinkedGraphs() { doc.RemoveView(&view); }
  doctesting::FakeDocHost host;
  doctesting::FakeDocDialogs dialogs;
  CKorvaneDoc doc;
  DocTraceSource source;
  CChroView view;
  uint64_t compressions = 0;
  std::array<NQBaseData*, 8> counted{};
};

// The dialog's threshold moved once: every linked graph's cursor is placed at its own height.
void BM_LinkedThresholdEightGraphs(benchmark::State& state) {
  LinkedGraphs g;
  for (int i = 0; i < 8; ++i) g.view.Graph(i)->SetDataCursorLocation(4, -1.0);
  double percent = 10.0;
  for (auto _ : state) {
    percent = percent >= 90.0 ? 10.0 : percent + 1.0;
    korvane::ui::send(g.view.handle(), CChroPkDetectSetupDlg::WM_SHOW_BPI, 0, percent);
  }
  state.counters["recompressions"] = static_cast<double>(g.compressions);
  if (g.compressions != 0 || !g.StillCounted()) state.SkipWithError("moving the cursor recompressed a graph");
  for (int i = 0; i < 8; ++i) {
    double y = -1.0;
    g.view.Graph(i)->GetDataCursorLocation(4, y);
    if (y < 0.0) state.SkipWithError("a linked graph's threshold cursor did not move");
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
    long first = 0, last = 0;
    benchmark::DoNotOptimize(korvane::views::SpectrumIndexRange(x + 40.0, x, kPoints, first, last));
    benchmark::DoNotOptimize(first + last);
  }
}
BENCHMARK(BM_SpectrumNumberPickRange);

}  // namespace
