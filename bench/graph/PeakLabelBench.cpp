// Peak-label layout of up to 10,000 records: thinning through a per-trace ordered set of x (n log n) against the
// plain rule that compares every pair, and the whole layout of a graph (thinning, placing the 100 pool labels).
#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "graph/NQPlotGraph.h"
#include "graph/PeakLabels.h"
#include "platform/chart/GraphWidget.h"

namespace {

// n labels of three traces over X 0..4000 (on a 0.01 grid, so that many share a pixel), sorted by height.
void FillLabels(VXPeakLabelList& list, int n) {
  std::mt19937 random(21);
  std::uniform_real_distribution<double> x(0, 4000), y(0, 1000);
  for (int i = 0; i < n; ++i) {
    const double at = std::round(x(random) * 100) / 100;
    const std::string text = std::to_string(at).substr(0, 7);
    list.AddLabel(uint16_t(i % 3), at, y(random), text.c_str(), nullptr, 14, at - 1, 0, at + 1, 0, 0);
  }
  list.SortBy(1);
}

void BM_PeakLabelThin(benchmark::State& state) {
  VXPeakLabelList list;
  FillLabels(list, int(state.range(0)));
  for (auto _ : state) {
    list.ShowAll();
    benchmark::DoNotOptimize(list.Thin(0, 4000, 4000.0 / 1000.0));
  }
  state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_PeakLabelThin)
    ->RangeMultiplier(10)
    ->Range(100, 100000)
    ->Complexity(benchmark::oNLogN)
    ->Unit(benchmark::kMicrosecond);

// The rule as stated: each record that stays hides every earlier record of its trace within dx.
void BM_PeakLabelThinPlain(benchmark::State& state) {
  VXPeakLabelList list;
  FillLabels(list, int(state.range(0)));
  const double dx = 4.0;
  for (auto _ : state) {
    list.ShowAll();
    for (int32_t i = list.GetCount() - 1; i >= 0; --i) {
      VXPeakLabelElement& r = *list.GetAt(i);
      if (!r.m_bVisible) continue;
      if (!(0 <= r.m_rX && r.m_rX <= 4000)) {
        r.m_bVisible = 0;
        continue;
      }
      for (int32_t j = 0; j < i; ++j) {
        VXPeakLabelElement& e = *list.GetAt(j);
        if (e.m_bVisible && e.m_nTrace == r.m_nTrace && std::abs(e.m_rX - r.m_rX) <= dx) e.m_bVisible = 0;
      }
    }
    benchmark::DoNotOptimize(list.GetAt(0)->m_bVisible);
  }
}
BENCHMARK(BM_PeakLabelThinPlain)->Arg(10000)->Unit(benchmark::kMillisecond);

class LabelGraph : public NQPlotGraph {
 public:
  LabelGraph() : NQPlotGraph(0, 1, 0, 1, 3, 0, 0, nullptr, 0) {
    Kit()->resize(1250, 500);
    SetPlotPos(0.1, 0.9, 0.1, 0.9);
    Setup().PlotAreaX1 = 0.1, Setup().PlotAreaX2 = 0.9, Setup().PlotAreaY1 = 0.1, Setup().PlotAreaY2 = 0.9;
    Setup().PeakBoundsOn = 1;
    ShowXRange(0, 4000);
    Kit()->setAxisRange(chart::Axis::RightY, 0, 1000);
  }
  using NQPlotGraph::UpdatePeakLabels;
};

// A layout at every update: thinning 10,000 records, then placing labels until the pool is full.
void BM_PeakLabelLayout(benchmark::State& state) {
  LabelGraph graph;
  FillLabels(*graph.PeakLabels(), int(state.range(0)));
  for (auto _ : state) {
    graph.PeakLabels()->ShowAll();
    graph.UpdatePeakLabels();
    benchmark::DoNotOptimize(graph.PeakLabelPool()->GetCurrent());
  }
}
BENCHMARK(BM_PeakLabelLayout)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

}  // namespace
