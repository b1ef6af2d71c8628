// The data plot control on the chart kit's 1,000,000-point profile (peaks on noise) with a 1000 x 400 plot:
// SetData plus the first paint, a repaint from the cached picture, mouse moves with traversal and during a rubber
// band, SetData of ten million points and the Dot value labels. Compare with bench_platform_chart.
#include "platform/com/SafeArray.h"
#include "toolkit/ui/ZTDataPlot.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QImage>
#include <QMouseEvent>
#include <QPainter>
#include <algorithm>
#include <cmath>
#include <random>
#include <vector>

using korvane::com::ComPtr;
using korvane::com::SafeArray;
using korvane::com::SafeArrayData;
using korvane::com::Variant;
using namespace zt::ui;

namespace {

Variant Doubles(const std::vector<double>& values) {
  SafeArray a = SafeArray::Vector(VT_R8, static_cast<ULONG>(values.size()), 1);
  {
    SafeArrayData<double> d(a);
    std::copy(values.begin(), values.end(), d.begin());
  }
  return Variant::FromArray(a.Detach());
}

struct Profile {
  Variant x, y;
  explicit Profile(size_t n) {
    std::vector<double> xs(n), ys(n);
    std::mt19937 random(11);
    std::normal_distribution<double> noise(0.0, 4.0);
    for (size_t i = 0; i < n; ++i) {
      xs[i] = 100.0 + 3900.0 * double(i) / double(n - 1);
      ys[i] = 30.0 + noise(random);
    }
    // Each peak only where it rises above the double's resolution of the noise: ten widths either side.
    const double step = 3900.0 / double(n - 1);
    for (int p = 1; p <= 40; ++p) {
      const double centre = 100.0 + 97.5 * p, width = 0.8 + 0.05 * p;
      const double lo = std::max(0.0, (centre - 10 * width - 100.0) / step);
      const double hi = std::min(double(n - 1), (centre + 10 * width - 100.0) / step);
      for (size_t i = static_cast<size_t>(lo); i <= static_cast<size_t>(hi); ++i)
        ys[i] += (1000.0 / p) * std::exp(-std::pow((xs[i] - centre) / width, 2));
    }
    x = Doubles(xs);
    y = Doubles(ys);
  }
};

Profile& profile() {
  static Profile p(1000000);
  return p;
}

// A control whose plot rectangle is 1000 x 400 pixels.
ComPtr<IZTDataPlot> Plot(LONG style) {
  ComPtr<IZTDataPlot> plot;
  CZTDataPlot::CreateInstance(plot.GetAddressOf());
  plot->put_PlotStyle(style);
  plot->put_AnnotateData(VARIANT_TRUE);
  return plot;
}

CZTDataPlot* Object(const ComPtr<IZTDataPlot>& p) { return static_cast<CZTDataPlot*>(p.Get()); }

QImage Canvas(CZTDataPlot* plot) {
  // Size the control so that its plot rectangle comes out at 1000 x 400.
  QImage probe(1100, 500, QImage::Format_RGB32);
  {
    QPainter p(&probe);
    plot->Draw(p, QRect(0, 0, 1100, 500));
  }
  const zt::ui::PixelRect r = plot->plotRect();
  return QImage(1100 - (r.width() - 1000), 500 - (r.height() - 400), QImage::Format_RGB32);
}

void SetDataFirstPaint(benchmark::State& state, LONG style) {
  ComPtr<IZTDataPlot> plot = Plot(style);
  QImage image = Canvas(Object(plot));
  const Profile& data = profile();  // built outside the timed loop
  for (auto _ : state) {
    plot->SetData(data.x, data.y);
    QPainter p(&image);
    Object(plot)->Draw(p, image.rect());
    benchmark::DoNotOptimize(image.bits());
  }
}
void BM_DataPlotSetDataFirstPaintContinuous(benchmark::State& state) { SetDataFirstPaint(state, Continuous); }
void BM_DataPlotSetDataFirstPaintStick(benchmark::State& state) { SetDataFirstPaint(state, Stick); }
BENCHMARK(BM_DataPlotSetDataFirstPaintContinuous)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DataPlotSetDataFirstPaintStick)->Unit(benchmark::kMillisecond);

void Repaint(benchmark::State& state, LONG style) {
  ComPtr<IZTDataPlot> plot = Plot(style);
  QImage image = Canvas(Object(plot));
  plot->SetData(profile().x, profile().y);
  {
    QPainter p(&image);
    Object(plot)->Draw(p, image.rect());
  }
  for (auto _ : state) {
    QPainter p(&image);
    Object(plot)->Draw(p, image.rect());
    benchmark::DoNotOptimize(image.bits());
  }
}
void BM_DataPlotRepaintFromCacheContinuous(benchmark::State& state) { Repaint(state, Continuous); }
void BM_DataPlotRepaintFromCacheStick(benchmark::State& state) { Repaint(state, Stick); }
BENCHMARK(BM_DataPlotRepaintFromCacheContinuous)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DataPlotRepaintFromCacheStick)->Unit(benchmark::kMillisecond);

// 1,000 mouse moves over the data with traversal on, then 1,000 during a band; the picture is never rebuilt.
void BM_DataPlotMouseMoves(benchmark::State& state) {
  ComPtr<IZTDataPlot> plot = Plot(Continuous);
  ComPtr<IWidgetControl> control;
  plot->QueryInterface(control.GetAddressOf());
  QImage image = Canvas(Object(plot));
  QWidget* window = nullptr;
  control->CreateControlWindow(nullptr, image.rect(), &window);
  plot->SetData(profile().x, profile().y);
  window->show();  // a shown window: painting it must not send it resize events again
  window->grab();
  const int builds = Object(plot)->layerBuilds();
  for (auto _ : state) {
    for (int i = 0; i < 1000; ++i) {
      QMouseEvent move(QEvent::MouseMove, QPointF(60 + i, 200), QPointF(60 + i, 200), Qt::NoButton, Qt::NoButton,
                       Qt::NoModifier);
      QApplication::sendEvent(window, &move);
    }
    plot->RubberBandStart(100, 100, BandBox, VARIANT_TRUE);
    for (int i = 0; i < 1000; ++i) {
      QMouseEvent move(QEvent::MouseMove, QPointF(100 + i % 900, 300), QPointF(100 + i % 900, 300), Qt::NoButton,
                       Qt::LeftButton, Qt::NoModifier);
      QApplication::sendEvent(window, &move);
    }
    plot->RubberBandEnd();
    window->grab();
  }
  state.counters["picture_rebuilds"] = Object(plot)->layerBuilds() - builds;
  control->DestroyControlWindow();
}
BENCHMARK(BM_DataPlotMouseMoves)->Unit(benchmark::kMillisecond);

// SetData alone, 1 and 10 million points: linear.
void BM_DataPlotSetData(benchmark::State& state) {
  static Profile tenMillion(10000000);
  const bool large = state.range(0) == 10;
  Profile& p = large ? tenMillion : profile();
  ComPtr<IZTDataPlot> plot = Plot(Continuous);
  for (auto _ : state) plot->SetData(p.x, p.y);
  state.SetItemsProcessed(state.iterations() * (large ? 10000000 : 1000000));
}
BENCHMARK(BM_DataPlotSetData)->Arg(1)->Arg(10)->Unit(benchmark::kMillisecond);

// Dot value labels on 1 and 10 million points: one pass over the points, labels only where they can fit.
void BM_DataPlotDotAnnotation(benchmark::State& state) {
  static Profile tenMillion(10000000);
  const bool large = state.range(0) == 10;
  Profile& p = large ? tenMillion : profile();
  ComPtr<IZTDataPlot> plot = Plot(Dot);
  plot->SetData(p.x, p.y);
  QImage image = Canvas(Object(plot));
  for (auto _ : state) {
    plot->put_AnnotationDecimals(3);
    QPainter painter(&image);
    Object(plot)->Draw(painter, image.rect());
    plot->put_AnnotationDecimals(2);
  }
  state.SetItemsProcessed(state.iterations() * (large ? 10000000 : 1000000));
}
BENCHMARK(BM_DataPlotDotAnnotation)->Arg(1)->Arg(10)->Unit(benchmark::kMillisecond);

}  // namespace
