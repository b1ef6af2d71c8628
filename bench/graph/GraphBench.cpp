// The plot library: trace compression of up to 10,000,000 points to 5120 display points, local maximum (mode 1)
// and average (mode 3), linear in the point count; and a graph given 1,000,000 points, updated at full range
// (compression and drawing) and repainted.
#include <benchmark/benchmark.h>

#include <cfloat>
#include <cmath>
#include <memory>
#include <random>
#include <vector>

#include "graph/NQDataSet.h"
#include "graph/NQPlotGraph.h"
#include "platform/chart/GraphWidget.h"

namespace {

void BM_CompressData(benchmark::State& state) {
  const auto n = uint32_t(state.range(0));
  const auto mode = uint16_t(state.range(1));
  std::vector<double> x(n), y(n);
  std::mt19937 random(3);
  std::uniform_real_distribution<double> noise(0.0, 10.0);
  for (uint32_t i = 0; i < n; ++i) {
    x[i] = 100.0 + 3900.0 * i / n;
    y[i] = noise(random) + 500.0 * std::exp(-std::pow((x[i] - 1500.0) / 3.0, 2));
  }
  NQDataSet data;
  data.SetData(x.data(), y.data(), n, 1.7976931348623157e308, -1.7976931348623157e308);
  std::vector<double> outX(5120), outY(5120);
  for (auto _ : state) {
    uint32_t count = 0;
    double min = 0, max = 0;
    data.CompressData(100.0, 4000.0, 5120, outX.data(), outY.data(), &count, &min, &max, 1, mode);
    benchmark::DoNotOptimize(count);
  }
  state.SetComplexityN(n);
}
BENCHMARK(BM_CompressData)
    ->ArgsProduct({{1000000, 2500000, 5000000, 10000000}, {1}})
    ->Complexity(benchmark::oN)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CompressData)
    ->ArgsProduct({{1000000, 2500000, 5000000, 10000000}, {3}})
    ->Complexity(benchmark::oN)
    ->Unit(benchmark::kMillisecond);

struct Profile {
  std::vector<double> x, y;
  Profile() : x(1000000), y(1000000) {
    std::mt19937 random(9);
    std::normal_distribution<double> noise(0.0, 4.0);
    for (size_t i = 0; i < x.size(); ++i) {
      x[i] = 100.0 + 3900.0 * double(i) / double(x.size() - 1);
      y[i] = 30.0 + noise(random) + 800.0 * std::exp(-std::pow((x[i] - 1500.0) / 2.0, 2));
    }
  }
};

Profile& profile() {
  static Profile p;
  return p;
}

// A graph of 1000 x 400 plot pixels showing trace 0 over the whole X range.
std::unique_ptr<NQPlotGraph> MakeGraph() {
  auto graph = std::make_unique<NQPlotGraph>(0, 1, 0, 1, 1, 0, 0, nullptr, 0);
  graph->Kit()->resize(1250, 500);
  graph->SetPlotPos(0.1, 0.9, 0.1, 0.9);
  graph->ShowPlotTrace(1, 0);
  graph->ShowXRange(100.0, 4000.0);
  return graph;
}

void SetProfile(NQPlotGraph& graph) {
  graph.SetGraphData(profile().x.data(), profile().y.data(), uint32_t(profile().x.size()), DBL_MAX, -DBL_MAX, 0);
}

// SetGraphData, then UpdateGraph at full range and the paint of the changed plot.
void BM_GraphDataUpdateAndDraw(benchmark::State& state) {
  auto graph = MakeGraph();
  for (auto _ : state) {
    SetProfile(*graph);
    graph->UpdateGraph();
    benchmark::DoNotOptimize(graph->Kit()->picture());
  }
}
BENCHMARK(BM_GraphDataUpdateAndDraw)->Unit(benchmark::kMillisecond);

// UpdateGraph alone (compression and drawing of data already set).
void BM_GraphUpdateAndDraw(benchmark::State& state) {
  auto graph = MakeGraph();
  SetProfile(*graph);
  for (auto _ : state) {
    graph->UpdateGraph();
    benchmark::DoNotOptimize(graph->Kit()->picture());
  }
}
BENCHMARK(BM_GraphUpdateAndDraw)->Unit(benchmark::kMillisecond);

void BM_GraphRepaint(benchmark::State& state) {
  auto graph = MakeGraph();
  SetProfile(*graph);
  graph->UpdateGraph();
  graph->Kit()->picture();
  for (auto _ : state) benchmark::DoNotOptimize(graph->Kit()->picture());
}
BENCHMARK(BM_GraphRepaint)->Unit(benchmark::kMillisecond);

}  // namespace
