// The plot view: a zoom in and out on a graph of a million points, a page of 16 such graphs laid out and drawn
// 1024 wide, and an overlay of eight of them switched on and off.
#include <benchmark/benchmark.h>

#include <QImage>
#include <QPainter>
#include <cfloat>
#include <cmath>
#include <memory>
#include <random>
#include <vector>

#include "graph/NQPlotGraph.h"
#include "graph/NQPlotView.h"
#include "platform/chart/GraphWidget.h"

namespace {

struct Peaks {
  std::vector<double> x, y;
  explicit Peaks(size_t n) : x(n), y(n) {
    std::mt19937 random(11);
    std::normal_distribution<double> noise(0.0, 4.0);
    for (size_t i = 0; i < n; ++i) {
      x[i] = 100.0 + 3900.0 * double(i) / double(n - 1);
      y[i] = 30.0 + noise(random) + 800.0 * std::exp(-std::pow((x[i] - 1500.0) / 2.0, 2));
    }
  }
};

const Peaks& peaks() {
  static const Peaks p(1000000);
  return p;
}

std::unique_ptr<NQPlotGraph> MakeGraph(NQPlotView& view) {
  auto graph = std::make_unique<NQPlotGraph>(&view, 0.0, 0.995, 0.0, 0.99, 16, 100, 50, nullptr, 0);
  graph->SetGraphData(peaks().x.data(), peaks().y.data(), uint32_t(peaks().x.size()), DBL_MAX, -DBL_MAX, 0);
  graph->SetXRange(100.0, 4000.0, 0);
  graph->ShowPlotTrace(1, 0);
  return graph;
}

// A zoom in and back out on a graph of a million points: two compressions and two plot pictures.
void BM_ZoomInAndOut(benchmark::State& state) {
  NQPlotView view(5);
  view.resize(1024, 600);
  auto graph = MakeGraph(view);
  graph->Setup().RoundXAxis = 0;
  view.UpdatePage();
  for (auto _ : state) {
    graph->ZoomGraph(1400.0, 1700.0);
    benchmark::DoNotOptimize(graph->Kit()->picture());
    graph->UnZoomGraph(0);
    benchmark::DoNotOptimize(graph->Kit()->picture());
  }
}
BENCHMARK(BM_ZoomInAndOut)->Unit(benchmark::kMillisecond);

// Laying out and updating a page of 16 graphs of a million points each, then drawing the page 1024 wide.
void BM_UpdatePageOfSixteen(benchmark::State& state) {
  NQPlotView view(5);
  view.resize(1024, 1600);
  std::vector<std::unique_ptr<NQPlotGraph>> graphs;
  for (int i = 0; i < 16; ++i) graphs.push_back(MakeGraph(view));
  QImage image(1024, 1600, QImage::Format_ARGB32_Premultiplied);
  for (auto _ : state) {
    view.UpdatePage();
    QPainter painter(&image);
    view.render(painter, image.size());
  }
}
BENCHMARK(BM_UpdatePageOfSixteen)->Unit(benchmark::kMillisecond);

// Folding eight graphs of a million points into one and back.
void BM_OverlayOnAndOff(benchmark::State& state) {
  NQPlotView view(5);
  view.resize(1024, 800);
  std::vector<std::unique_ptr<NQPlotGraph>> graphs;
  for (int i = 0; i < 8; ++i) graphs.push_back(MakeGraph(view));
  graphs[0]->Setup().OverlayScaling = 1;
  view.selectGraph(graphs[0]->Kit());
  for (auto _ : state) {
    view.OverlayGraphs(1);
    benchmark::DoNotOptimize(graphs[0]->Kit()->picture());
    view.OverlayGraphs(0);
  }
}
BENCHMARK(BM_OverlayOnAndOff)->Unit(benchmark::kMillisecond);

}  // namespace
