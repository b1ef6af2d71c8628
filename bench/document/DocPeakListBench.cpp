// The document's peak kernels beside the work they wrap: the signal-to-noise scan against its smoothing and noise
// estimate, the peak text against the same rows printed into one buffer, the event filter against copying its four
// arrays; and the pane fill and the label conversion through a document.
#include "app/document/CKorvaneDoc.h"
#include "app/document/DocChroEvents.h"
#include "app/document/DocPeakKernels.h"
#include "app/document/testing/FakeDocHost.h"
#include "app/processing/settings/CGlobalPeakSettings.h"
#include "peakutil/VXKorvaneUtils.h"
#include "peakutil/VXPeakTable.h"
#include "peakutil/VXUserPkLabels.h"
#include "peakutil/VXWaveletAnalysis.h"

#include <benchmark/benchmark.h>

#include <cfloat>
#include <cmath>
#include <cstdio>
#include <random>
#include <vector>

namespace {

// A profile spectrum: Gaussian peaks every 40 points on noise.
void Spectrum(size_t n, std::vector<double>& x, std::vector<double>& y) {
  // The fixed seed gives the scan and its reference identical arrays, so their times can be
  // compared.
  std::mt19937 rng(7);
  std::normal_distribution<double> noise(0.0, 3.0);
  x.resize(n);
  y.resize(n);
  for (size_t i = 0; i < n; ++i) {
    x[i] = 500.0 + 0.01 * static_cast<double>(i);
    // Runs from -20 to 19 within each block of 40, so the top is at the block's point 20: the
    // first peak stands at x = 500.20, about 420 high before noise. The standard deviation is two
    // points.
    const double d = static_cast<double>(i % 40) - 20.0;
    y[i] = 20.0 + 400.0 * std::exp(-d * d / 8.0) + noise(rng);
  }
}

void BM_SignalToNoiseScan(benchmark::State& state) {
  std::vector<double> x, y;
  Spectrum(static_cast<size_t>(state.range(0)), x, y);
  for (auto _ : state) benchmark::DoNotOptimize(FindSignalToNoisePeaks(x, y, 1.0, 3.0));
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_SignalToNoiseScan)->Arg(262144)->Unit(benchmark::kMillisecond);

// The reference: the smoothing and noise estimate of the same arrays.
void BM_SmoothAndNoiseLevel(benchmark::State& state) {
  std::vector<double> x, y;
  Spectrum(static_cast<size_t>(state.range(0)), x, y);
  std::vector<double> ys(y.size());
  for (auto _ : state) {
    // Smoothing overwrites its input, so the raw values are restored before each pass; otherwise
    // later passes would smooth data already smoothed. The copy is part of the measured time.
    ys = y;
    VXKorvaneUtils::SmoothData(ys.data(), ys.data(), static_cast<uint32_t>(ys.size()), 1, 0, 3);
    // Taken from the smoothed values, so it has to follow the smoothing.
    benchmark::DoNotOptimize(VXWaveletAnalysis::CalcNoiseLevel(ys.data(), static_cast<uint32_t>(ys.size())));
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_SmoothAndNoiseLevel)->Arg(262144)->Unit(benchmark::kMillisecond);

// Peaks are added in ascending x, 0.37 apart with limits 0.1 to either side, so neighbours never
// overlap. Heights cycle from 100 to 999, below the base of 1000 that the text benchmarks use.
VXPeakTable Peaks(int n) {
  VXPeakTable table;
  for (int i = 0; i < n; ++i) {
    const double x = 500.0 + 0.37 * i;
    table.AddPeak(VXPeakTableElement(x, 100.0 + i % 900, i, x - 0.1, 0, i, x + 0.1, 0, i, x + 0.01, 55.5, 0, 0, 0, 0,
                                     i % 3, 12.5, 0.5, 2000.0, 77.0));
  }
  return table;
}

void BM_SpecPeakText(benchmark::State& state) {
  const VXPeakTable table = Peaks(static_cast<int>(state.range(0)));
  CGlobalPeakSettings settings;
  // The base of 1000 matches the divisor in the percentage column of BM_SnprintfRows; change both
  // together or the two texts differ.
  const SpecPeakFilter filter(settings, 1000.0);
  // The widest possible x limits, so the range itself rejects no row.
  for (auto _ : state) benchmark::DoNotOptimize(SpecPeakListText(table, filter, 1, -DBL_MAX, DBL_MAX));
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_SpecPeakText)->Arg(100000)->Unit(benchmark::kMillisecond);

// The reference: the same rows by snprintf into one buffer.
void BM_SnprintfRows(benchmark::State& state) {
  const VXPeakTable table = Peaks(static_cast<int>(state.range(0)));
  // Room for 160 characters per row and one row to spare. When output is cut short, snprintf still
  // returns the full length, so the offset stays inside the buffer only while the rows fit this
  // allowance.
  std::vector<char> buffer(static_cast<size_t>(table.GetNumPeaks()) * 160 + 160);
  for (auto _ : state) {
    size_t at = 0;
    for (int k = 0; k < table.GetNumPeaks(); ++k) {
      const VXPeakTableElement& p = *table.GetPeak(k);
      // The returned length leaves out the terminating zero, so the next row starts on top of it
      // and the rows form one continuous text.
      at += static_cast<size_t>(std::snprintf(buffer.data() + at, buffer.size() - at,
                                              "%u\t%lf\t%.2lf\t%.2lf\t%d\t%.0lf\t%.2lf\t%.2lf\t%.2lf\t%.2lf\t%.2lf\n",
                                              k + 1, p.centroidX, p.leftX, p.rightX, p.charge, p.apexY,
                                              100.0 * p.apexY / 1000.0, p.area, p.signalToNoise, p.resolution,
                                              p.isotopeClusterArea));
    }
    benchmark::DoNotOptimize(buffer.data());
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_SnprintfRows)->Arg(100000)->Unit(benchmark::kMillisecond);

// An output bar that only counts.
class CountingBar : public doctesting::FakeOutputBar {
 public:
  void AddSpecPeak(double, double, double, double, int, double, double, double, double, double, double,
                   double) override {
    ++rows;
  }
  void SetPeakListItemCount(BOOL, int) override { ++presizes; }
  // Totals over all passes of the benchmark, never reset; BM_PaneFill divides them by the
  // iteration count.
  long rows = 0, presizes = 0;
};

void BM_PaneFill(benchmark::State& state) {
  doctesting::FakeDocHost host;
  doctesting::FakeDocDialogs dialogs;
  CountingBar bar;
  // The bar, the host and the view are declared before the document and so outlive it.
  host.outputBar = &bar;
  doctesting::FakeSpecView view;
  CKorvaneDoc doc(host, dialogs);
  doc.AddView(&view);
  *doc.SpecTrace(0).GetPeakTable(-1) = Peaks(static_cast<int>(state.range(0)));
  for (auto _ : state) doc.UpdatePeakListPane(0, 0);
  // The fill reports rows, presizes and progress steps per pass, so a change in how often it calls
  // the bar or the host shows up beside the time.
  state.counters["rows/fill"] = static_cast<double>(bar.rows) / static_cast<double>(state.iterations());
  state.counters["presizes/fill"] = static_cast<double>(bar.presizes) / static_cast<double>(state.iterations());
  state.counters["steps/fill"] = static_cast<double>(host.progressSteps) / static_cast<double>(state.iterations());
  doc.RemoveView(&view);
}
BENCHMARK(BM_PaneFill)->Arg(10000)->Unit(benchmark::kMillisecond);

// Builds parallel arrays: index i is the same point in scan, time, y and events, so they must keep
// equal lengths.
ChroPoints Chromatogram(size_t n) {
  ChroPoints p;
  p.scan.resize(n);
  p.time.resize(n);
  p.y.resize(n);
  p.events.resize(n);
  for (size_t i = 0; i < n; ++i) {
    p.scan[i] = static_cast<double>(i + 1);
    p.time[i] = 0.001 * static_cast<double>(i);
    p.y[i] = static_cast<double>(i % 977);
    // The flags repeat every six points: tag only, low bit, none, both, none, low bit. The filter
    // thus meets changing flags instead of long uniform runs.
    p.events[i] = (i % 2) | ((i % 3 == 0) ? kEventTag1 : 0);
  }
  return p;
}

void BM_EventFilter(benchmark::State& state) {
  const ChroPoints points = Chromatogram(static_cast<size_t>(state.range(0)));
  size_t kept = 0;
  for (auto _ : state) benchmark::DoNotOptimize(FilterChroPoints(points, kEventNegative, std::nullopt, kept));
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_EventFilter)->Arg(1000000)->Unit(benchmark::kMillisecond);

// The reference: a copy of the four arrays.
void BM_CopyFourArrays(benchmark::State& state) {
  const ChroPoints points = Chromatogram(static_cast<size_t>(state.range(0)));
  for (auto _ : state) {
    // The copy's allocation and release fall inside the timing, along with the copying itself.
    ChroPoints copy = points;
    benchmark::DoNotOptimize(copy.y.data());
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_CopyFourArrays)->Arg(1000000)->Unit(benchmark::kMillisecond);

void BM_ConvertChroLabels(benchmark::State& state) {
  doctesting::FakeDocHost host;
  doctesting::FakeDocDialogs dialogs;
  CKorvaneDoc doc(host, dialogs);
  const int points = 100000;
  std::vector<double> time(points), scan(points), y(points, 1.0);
  std::vector<DWORD> events(points, 0);
  for (int i = 0; i < points; ++i) {
    time[i] = 0.001 * i;
    scan[i] = i + 1;
  }
  // The trace stays at 100,000 points, times 0 to 99.999, for both label counts, so the fitted
  // growth comes from the labels alone.
  doc.ChroTrace(0).UpdateTraceData(time.data(), scan.data(), y.data(), events.data(), points, 1.0, 1.0, nullptr, "TIC",
                                   10, 1, 1, 0.0, 0);
  VXUserPkLabels labels;
  for (int64_t i = 0; i < state.range(0); ++i) {
    VXUserPeakLabelItem item;
    // Labels sit 9.5 points apart, so odd ones fall midway between two times: label 1 at 0.0095
    // lies between 0.009 and 0.010. The last of 10,000 is at 94.9905, still inside the trace.
    item.SetUserLabel(0.0095 * static_cast<double>(i), 0.01, "L", 0);
    labels.AddUserLabel(item, -1);
  }
  for (auto _ : state) {
    // The conversion takes a mutable pointer, so it gets a fresh copy and each pass starts from
    // the same labels. The copying is timed too.
    VXUserPkLabels copy(labels);
    doc.ConvertChroUserLabels(FALSE, &copy);
    benchmark::DoNotOptimize(copy.GetNumUserLabels());
  }
  state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_ConvertChroLabels)->Arg(1000)->Arg(10000)->Complexity(benchmark::oNLogN)->Unit(benchmark::kMillisecond);

}  // namespace
