// The client library's spectrum window on a 1,000,000-point profile: SetSpectrum plus the first paint beside the
// data plot's own SetData plus first paint on the same points and size, and ZoomTo over eight linked windows
// (each window's data layer rebuilt once, counted).
#include "platform/com/ComApi.h"
#include "platform/com/SafeArray.h"
#include "toolkit/ZTControlsIds.h"
#include "toolkit/ui/ZTDataPlot.h"
#include "toolkit_client/CZTMassSpectrum.h"
#include "toolkit_client/ui/CZTMSSpectrumWnd.h"

#include <benchmark/benchmark.h>

#include <dlfcn.h>

#include <QImage>
#include <QPainter>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>
#include <random>
#include <vector>

using korvane::com::ComPtr;

namespace {

constexpr int kPoints = 1000000;
const QRect kRect(0, 0, 1100, 500);

// The toolkit server's classes, taken from the built server library as the runtime would load it.
bool RegisterServer() {
  static const bool done = [] {
    void* lib = dlopen(ZT_SERVER_LIBRARY, RTLD_NOW);
    if (!lib) return false;
    using GetClassObject = HRESULT (*)(REFCLSID, REFIID, void**);
    auto get = reinterpret_cast<GetClassObject>(dlsym(lib, "DllGetClassObject"));
    if (!get) return false;
    for (const CLSID& clsid : {CLSID_ZTMassSpectrum, CLSID_ZTDataPlot}) {
      ComPtr<IUnknown> factory;
      DWORD cookie = 0;
      if (FAILED(get(clsid, IID_IClassFactory, reinterpret_cast<void**>(factory.GetAddressOf()))) ||
          FAILED(CoRegisterClassObject(clsid, factory.Get(), CLSCTX_INPROC_SERVER, REGCLS_MULTIPLEUSE, &cookie)))
        return false;
    }
    return true;
  }();
  return done;
}

// Peaks on noise over m/z 100..4000, as the data plot's benchmark uses.
struct Profile {
  std::vector<double> x;
  std::vector<float> y;
  Profile() : x(kPoints), y(kPoints) {
    std::mt19937 random(11);
    std::normal_distribution<double> noise(0.0, 4.0);
    for (int i = 0; i < kPoints; ++i) {
      x[i] = 100.0 + 3900.0 * double(i) / double(kPoints - 1);
      double v = 30.0 + noise(random);
      for (int p = 1; p <= 40; ++p) {
        const double d = (x[i] - (100.0 + 97.5 * p)) / (0.8 + 0.05 * p);
        if (std::fabs(d) < 10) v += (1000.0 / p) * std::exp(-d * d);
      }
      y[i] = static_cast<float>(v);
    }
  }
};

const Profile& profile() {
  static const Profile p;
  return p;
}

CZTMassSpectrum& Spectrum() {
  static CZTMassSpectrum* s = [] {
    auto* spectrum = new CZTMassSpectrum;
    spectrum->SetCount(kPoints);
    for (int i = 0; i < kPoints; ++i) {
      spectrum->SetMass(i, profile().x[i]);
      spectrum->SetIntensity(i, profile().y[i]);
    }
    spectrum->SetIsCentroid(false);
    return spectrum;
  }();
  return *s;
}

zt::ui::CZTDataPlot* ServerPlot(CZTMSSpectrumWnd& wnd) {
  ComPtr<IZTDataPlot> plot;
  if (IUnknown* unknown = wnd.plot().ControlUnknown()) unknown->QueryInterface(plot.GetAddressOf());
  return static_cast<zt::ui::CZTDataPlot*>(plot.Get());
}

void BM_SpectrumWndSetSpectrumFirstPaint(benchmark::State& state) {
  if (!RegisterServer()) return state.SkipWithError("no server");
  CZTMassSpectrum& spectrum = Spectrum();
  CZTMSSpectrumWnd wnd;
  if (!wnd.Create(nullptr, kRect)) return state.SkipWithError("no window");
  QImage image(kRect.size(), QImage::Format_RGB32);
  for (auto _ : state) {
    wnd.SetSpectrum(&spectrum, -1, -1);
    QPainter p(&image);
    wnd.DrawTo(&p, image.rect());
    benchmark::DoNotOptimize(image.bits());
  }
}
BENCHMARK(BM_SpectrumWndSetSpectrumFirstPaint)->Unit(benchmark::kMillisecond);

// The floor: the data plot's SetData of the same points in the same rectangle, then its first paint.
void BM_DataPlotSetDataFirstPaintSamePoints(benchmark::State& state) {
  ComPtr<IZTDataPlot> plot;
  zt::ui::CZTDataPlot::CreateInstance(plot.GetAddressOf());
  plot->put_PlotStyle(Continuous);
  korvane::com::SafeArray xs = korvane::com::SafeArray::Vector(VT_R8, kPoints),
                          ys = korvane::com::SafeArray::Vector(VT_R4, kPoints);
  {
    korvane::com::SafeArrayData<double> d(xs);
    std::copy(profile().x.begin(), profile().x.end(), d.begin());
    korvane::com::SafeArrayData<float> e(ys);
    std::copy(profile().y.begin(), profile().y.end(), e.begin());
  }
  korvane::com::Variant x = korvane::com::Variant::FromArray(xs.Detach());
  korvane::com::Variant y = korvane::com::Variant::FromArray(ys.Detach());
  QImage image(kRect.size(), QImage::Format_RGB32);
  auto* object = static_cast<zt::ui::CZTDataPlot*>(plot.Get());
  for (auto _ : state) {
    plot->SetData(x, y);
    QPainter p(&image);
    object->Draw(p, image.rect());
    benchmark::DoNotOptimize(image.bits());
  }
}
BENCHMARK(BM_DataPlotSetDataFirstPaintSamePoints)->Unit(benchmark::kMillisecond);

// A zoom of the first of eight linked windows reaches the other seven; painting all eight then rebuilds each
// window's data layer once.
void BM_ZoomToEightLinkedWindows(benchmark::State& state) {
  if (!RegisterServer()) return state.SkipWithError("no server");
  CZTMassSpectrum& spectrum = Spectrum();
  std::vector<std::unique_ptr<CZTMSSpectrumWnd>> windows;
  QImage image(600, 300, QImage::Format_RGB32);
  for (int i = 0; i < 8; ++i) {
    windows.push_back(std::make_unique<CZTMSSpectrumWnd>());
    if (!windows.back()->Create(nullptr, QRect(0, 0, 600, 300))) return state.SkipWithError("no window");
    windows.back()->SetSpectrum(&spectrum, -1, -1);
    QPainter p(&image);
    windows.back()->DrawTo(&p, image.rect());
  }
  for (int i = 1; i < 8; ++i) windows[0]->Link(windows[i].get());
  long builds = 0;
  int zoom = 0;
  for (auto _ : state) {
    const double low = 500.0 + (zoom++ % 10) * 50.0;
    windows[0]->ZoomTo(low, low + 400.0, true);
    for (auto& w : windows) {
      const int before = ServerPlot(*w)->layerBuilds();
      QPainter p(&image);
      w->DrawTo(&p, image.rect());
      builds += ServerPlot(*w)->layerBuilds() - before;
    }
  }
  state.counters["layer_builds_per_window_per_zoom"] = double(builds) / (8.0 * double(state.iterations()));
}
BENCHMARK(BM_ZoomToEightLinkedWindows)->Unit(benchmark::kMillisecond);

}  // namespace
