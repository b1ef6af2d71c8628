// The chart kit's plot drawing: a 1,000,000-point profile on a 1000 x 400 plot at full zoom-out, drawn through
// the per-column envelope, as a plain polyline of every point, and repainted from the cache.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <random>
#include <vector>

#include "platform/chart/DataSet.h"
#include "platform/chart/GraphWidget.h"
#include "platform/chart/PlotRenderer.h"

namespace {

struct Profile {
  std::vector<double> x, y;
  std::shared_ptr<chart::DataSet> data;
  // Dividing by size - 1 puts the first point at exactly 100 and the last at 4000, the x range of
  // kGeometry. Of the 40 peaks, the first has centre 197.5, width 0.85 and height 1000; the last
  // has centre 4000, width 2.8 and height 25, so the right edge of the plot cuts it in half.
  Profile() : x(1000000), y(1000000) {
    std::mt19937 random(11);
    std::normal_distribution<double> noise(0.0, 4.0);
    for (size_t i = 0; i < x.size(); ++i) {
      x[i] = 100.0 + 3900.0 * double(i) / double(x.size() - 1);
      double v = 30.0 + noise(random);
      for (int p = 1; p <= 40; ++p) {
        const double centre = 100.0 + 97.5 * p, width = 0.8 + 0.05 * p;
        v += (1000.0 / p) * std::exp(-std::pow((x[i] - centre) / width, 2));
      }
      y[i] = v;
    }
    data = std::make_shared<chart::DataSet>(x.data(), y.data(), x.size());
  }
};

// Built on the first call and shared from then on. checkPicture makes that first call from main,
// so building the million points falls into no benchmark's time.
Profile& profile() {
  static Profile p;
  return p;
}

// A million points over 1000 columns is about 1000 points per column. The top of 1100 leaves room
// above the highest peak, 1000 on a baseline of 30 plus noise.
const chart::PlotGeometry kGeometry{QRect(0, 0, 1000, 400), 100.0, 4000.0, 0.0, 1100.0};

QImage canvas() {
  QImage image(1000, 400, QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::white);
  return image;
}

chart::PlotStyle style() {
  chart::PlotStyle s;
  s.line = QColor(0, 0, 128);
  return s;
}

// The envelope must give the picture every point gives before its speed means anything.
void checkPicture() {
  // Both images start from the same white canvas, and the inner blocks end each painter before the
  // images are compared.
  QImage every = canvas(), envelope = canvas();
  {
    QPainter p(&every);
    chart::PlotRenderer::drawEveryPoint(p, *profile().data, kGeometry, style());
  }
  {
    QPainter p(&envelope);
    chart::PlotRenderer::draw(p, *profile().data, kGeometry, style());
  }
  // The comparison is exact: a single differing pixel ends the program with status 1 before a
  // benchmark has run.
  if (every != envelope) {
    std::fprintf(stderr, "envelope picture differs from the every-point picture\n");
    std::exit(1);
  }
}

void BM_EnvelopeFirstPaint(benchmark::State& state) {
  QImage image = canvas();
  for (auto _ : state) {
    // Setting up and ending the painter is part of the measured time here and in the other drawing
    // loops. The image is not cleared between passes, so each one draws over the same picture.
    QPainter p(&image);
    chart::PlotRenderer::draw(p, *profile().data, kGeometry, style());
    benchmark::DoNotOptimize(image.bits());
  }
}
BENCHMARK(BM_EnvelopeFirstPaint)->Unit(benchmark::kMillisecond);

void BM_PlainPolyline(benchmark::State& state) {
  QImage image = canvas();
  std::vector<QPoint> points(profile().x.size());
  // Points are mapped to pixels before the loop, so this measures Qt's polyline alone, without the
  // coordinate conversion.
  for (size_t i = 0; i < points.size(); ++i)
    points[i] = QPoint(kGeometry.column(profile().x[i]), kGeometry.row(profile().y[i]));
  for (auto _ : state) {
    QPainter p(&image);
    p.setPen(QPen(style().line, 0));
    p.drawPolyline(points.data(), int(points.size()));
    benchmark::DoNotOptimize(image.bits());
  }
}
BENCHMARK(BM_PlainPolyline)->Unit(benchmark::kMillisecond);

void BM_EveryPointSegments(benchmark::State& state) {
  QImage image = canvas();
  for (auto _ : state) {
    QPainter p(&image);
    chart::PlotRenderer::drawEveryPoint(p, *profile().data, kGeometry, style());
    benchmark::DoNotOptimize(image.bits());
  }
}
BENCHMARK(BM_EveryPointSegments)->Unit(benchmark::kMillisecond);

// A graph window of 1000 x 400 plot pixels repainted with nothing changed: frame and plot come from the caches.
void BM_GraphRepaintFromCache(benchmark::State& state) {
  chart::GraphWidget graph;
  // With the plot area at 0.8 of each side, 1250 x 500 gives the 1000 x 400 plot: 1250 * 0.8 =
  // 1000 and 500 * 0.8 = 400.
  graph.resize(1250, 500);
  graph.setPlotArea(QRectF(0.1, 0.1, 0.8, 0.8));
  graph.setAxisRange(chart::Axis::X, 100.0, 4000.0);
  graph.setAxisRange(chart::Axis::RightY, 0.0, 1100.0);
  graph.tidyRange(chart::Axis::RightY, true);
  graph.addPlot(profile().data, chart::PlotType::Lines);
  // The first call draws the picture outside the timing, so the loop starts with filled caches.
  graph.picture();
  for (auto _ : state) benchmark::DoNotOptimize(graph.picture());
}
BENCHMARK(BM_GraphRepaintFromCache)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  // Qt chooses its platform plugin when the application object is constructed, so this must come
  // first; offscreen lets the benchmark run without a display.
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  checkPicture();
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
