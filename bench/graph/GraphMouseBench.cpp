// The graph's mouse side: a linked zoom across 16 visible graphs of a million points each (one compression per
// graph), and 1,000 mouse moves during a rubber band, each followed by a frame.
#include <benchmark/benchmark.h>

#include <QMouseEvent>
#include <QTest>
#include <cfloat>
#include <cmath>
#include <memory>
#include <vector>

#include "graph/NQDataSet.h"
#include "graph/NQPlotGraph.h"
#include "graph/NQPlotView.h"
#include "graph/tests/CountingDataSet.h"
#include "platform/chart/GraphWidget.h"
#include "platform/chart/PlotRenderer.h"

namespace {

// Times pointer-driven work on graphs that all show one sine-like trace of a million points.
// LinkedPage builds a view full of graphs, puts a counting data set behind each and lays the page
// out, so a benchmark has its whole fixture after one constructor call. Both benchmarks then read
// compression counts as differences around the work, which keeps the setup's own compressions out
// of the reported figures.
struct Trace {
  std::vector<double> x, y;
  Trace() : x(1000000), y(1000000) {
    for (size_t i = 0; i < x.size(); ++i) {
      // The last point lies at 100 + 0.0039 * 999,999 = 3999.9961, just inside the 100 to 4000
      // range the graphs are given.
      x[i] = 100.0 + 0.0039 * double(i);
      y[i] = 40.0 + 30.0 * std::sin(x[i] * 0.01) + double(i % 13);
    }
  }
};

const Trace& trace() {
  static const Trace t;
  return t;
}

struct LinkedPage {
  // Declared before graphs, so it is destroyed after them; each graph is constructed with a
  // pointer to this view.
  NQPlotView view{5};
  std::vector<std::unique_ptr<NQPlotGraph>> graphs;
  std::vector<CountingDataSet*> data;
  explicit LinkedPage(int count) {
    view.resize(1024, 1600);
    NQPlotSetup setup;
    setup.RoundXAxis = 0;
    setup.LinkMode = 1;
    for (int i = 0; i < count; ++i) {
      graphs.push_back(std::make_unique<NQPlotGraph>(&view, 0.0, 0.995, 0.0, 0.99, 1, 10, 10, &setup, i));
      // Connected at index 0 before SetGraphData fills index 0, so the counter is in place from
      // the first data on. The page keeps only a raw pointer for Compressions() and never deletes
      // it.
      auto* d = new CountingDataSet;
      graphs.back()->ConnectDataSet(d, 0);
      graphs.back()->SetGraphData(trace().x.data(), trace().y.data(), uint32_t(trace().x.size()), DBL_MAX, -DBL_MAX, 0);
      graphs.back()->SetXRange(100.0, 4000.0, 0);
      graphs.back()->ShowPlotTrace(1, 0);
      data.push_back(d);
    }
    view.UpdatePage();
  }
  long Compressions() const {
    long n = 0;
    for (const CountingDataSet* d : data) n += d->compressions;
    return n;
  }
};

// A zoom of the active graph that its linked graphs follow, then the zoom back out.
void BM_ZoomAllLinked(benchmark::State& state) {
  LinkedPage page(int(state.range(0)));
  NQPlotGraph& active = *page.graphs.front();
  long compressions = 0;
  for (auto _ : state) {
    // Taken anew in each iteration, so whatever the untimed UnZoomAll adds stays out of the
    // difference. The counter reports the last iteration only.
    const long before = page.Compressions();
    active.ZoomAll(1400.0, 1700.0);
    compressions = page.Compressions() - before;
    // The zoom back is not timed; it lets the next ZoomAll start from the wide range again.
    state.PauseTiming();
    active.UnZoomAll(0);
    state.ResumeTiming();
  }
  state.counters["compressions per graph"] = double(compressions) / double(page.graphs.size());
}
BENCHMARK(BM_ZoomAllLinked)->Arg(4)->Arg(16)->Unit(benchmark::kMillisecond);

// 1,000 moves of the rubber band over a graph of a million points, each drawn as a frame.
void BM_RubberBandMoves(benchmark::State& state) {
  LinkedPage page(1);
  NQPlotGraph& graph = *page.graphs.front();
  chart::GraphWidget& kit = *graph.Kit();
  page.view.show();
  graph.UpdateGraph();
  kit.picture();
  const QRect plot = kit.plotRect();
  // Both baselines are read after the first update and picture, so the counters show only what the
  // mouse moves cause, summed over all iterations.
  const long compressions = page.Compressions();
  const uint64_t builds = chart::PlotRenderer::envelopeBuilds();
  for (auto _ : state) {
    QTest::mousePress(&kit, Qt::LeftButton, {}, plot.topLeft() + QPoint(5, 5));
    for (int i = 0; i < 1000; ++i) {
      // The modulo keeps the pointer at least 10 pixels inside the plot on each side. With a plot
      // 400 high, move 60 has the vertical offset 10 + 420 % 380 = 50.
      QTest::mouseMove(&kit,
                       plot.topLeft() + QPoint(10 + i % (plot.width() - 20), 10 + (i * 7) % (plot.height() - 20)));
      benchmark::DoNotOptimize(kit.picture());
    }
    graph.EnableZoom(0);
    QTest::mouseRelease(&kit, Qt::LeftButton, {}, plot.center());
    graph.EnableZoom(1);
  }
  state.counters["compressions"] = double(page.Compressions() - compressions);
  state.counters["envelope builds"] = double(chart::PlotRenderer::envelopeBuilds() - builds);
  // The rate is 1000 frames times the iterations over the time, and kInvert turns it into time per
  // frame: an iteration of 2 s shows as 0.002.
  state.counters["s per frame"] =
      benchmark::Counter(1000.0, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_RubberBandMoves)->Unit(benchmark::kMillisecond);

}  // namespace
