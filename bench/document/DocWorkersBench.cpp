// The document's worker and toolkit commands beside the toolkit work they wrap: a deconvolution run (posts drained
// by a UI loop that applies the curves) against KPX_PeakShape plus KPX_Deconvolve on the same floats; a composition
// run against the searches and cluster matches on a ready table, the table build apart; the noise filter and the
// advanced baseline against KPX_Clean and KPX_Base on the float copy.
#include "app/document/CKorvaneDoc.h"
#include "app/document/DocChemistry.h"
#include "app/document/DocWorkers.h"
#include "app/document/testing/FakeDocHost.h"
#include "app/document/testing/WorkerTesting.h"
#include "bench/document/DocBenchServers.h"
#include "deconvolution/KPXToolsLoader.h"
#include "peakutil/VXPeakTable.h"
#include "peakutil/VXPeakTableList.h"

#include <benchmark/benchmark.h>

#include <time.h>

#include <cmath>
#include <memory>
#include <random>
#include <vector>

namespace {

const kpx::KPXToolsLoader& Tools() {
  static kpx::KPXToolsLoader loader;
  return loader;
}

// n points 0.01 apart from 1000: Gaussians of sigma 4 samples every 150 on a noisy baseline.
void Signal(int n, std::vector<double>& x, std::vector<double>& y) {
  x.resize(n);
  y.resize(n);
  std::mt19937 gen(7);
  std::normal_distribution<double> noise(0.0, 5.0);
  for (int i = 0; i < n; ++i) {
    x[i] = 1000.0 + 0.01 * i;
    const double d = ((i + 75) % 150 - 75) / 4.0;
    y[i] = 100.0 + noise(gen) + 800.0 * std::exp(-0.5 * d * d);
  }
}

struct Doc {
  explicit Doc(int n) {
    host.kpxTools = &Tools();
    host.mainWindow = window.handle();
    doc = std::make_unique<CKorvaneDoc>(host, dialogs);
    doc->AddView(&view);
    Signal(n, x, y);
    window.onMessage = [this](const korvane::ui::Message& m) {
      if (m.id == WM_DECONV_STATUS && (m.wParam == kDeconvCompleted || m.wParam == kDeconvLiveCurve))
        doc->ApplyPeakDeconvolution(doc->DeconvolutionTrace(), static_cast<int>(m.wParam));
    };
  }
  ~Doc() { doc->StopWorkers(); }
  void Load(int trace) {
    doc->SpecTrace(trace).UpdateTraceData(x.data(), y.data(), static_cast<int>(x.size()), nullptr, nullptr, 1.0,
                                          "bench[BP = %.1f, %.0f]", 9, 0, 0, nullptr);
  }
  doctesting::FakeDocHost host;
  doctesting::FakeDocDialogs dialogs;
  doctesting::RecordingWindow window;
  doctesting::FakeSpecView view;
  std::unique_ptr<CKorvaneDoc> doc;
  std::vector<double> x, y;
};

CPeakModelParams Model(int n) {
  CPeakModelParams m;
  m.leftWidth = m.rightWidth = 4.7f;
  m.leftShape = m.rightShape = 2.0f;
  m.center = static_cast<float>(n / 2);
  m.height = 1.0f;
  m.degree = 1.0f;
  return m;
}

// The processor time of every thread of the process per iteration (counter process_cpu_ms): the worker's and the
// UI thread's together, which a busy machine stretches less than the wall-clock time.
class ProcessCpu {
 public:
  explicit ProcessCpu(benchmark::State& state) : state_(state), start_(Now()) {}
  ~ProcessCpu() {
    if (state_.iterations() > 0)
      state_.counters["process_cpu_ms"] = (Now() - start_) * 1e3 / static_cast<double>(state_.iterations());
  }
  ProcessCpu(const ProcessCpu&) = delete;
  ProcessCpu& operator=(const ProcessCpu&) = delete;

 private:
  static double Now() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + 1e-9 * static_cast<double>(t.tv_nsec);
  }
  benchmark::State& state_;
  double start_;
};

constexpr int kRegion = 16384;

void BM_DeconvolutionRun(benchmark::State& state) {
  if (!Tools().isLoaded()) return state.SkipWithError("KPX_TOOLS not found");
  Doc d(kRegion);
  const ProcessCpu cpu(state);
  for (auto _ : state) {
    state.PauseTiming();
    d.Load(0);
    state.ResumeTiming();
    if (!d.doc->StartPeakDeconvolution(0, Model(kRegion), FALSE, 3, 0, 0, 0, FALSE))
      return state.SkipWithError("the run was refused");
    doctesting::DeliverWhile([&] { return d.doc->m_bDeconvRunning.load() != FALSE; });
    if (d.doc->GetDeconvState() != kDeconvStateCompleted) return state.SkipWithError("the run did not complete");
  }
}
BENCHMARK(BM_DeconvolutionRun)->Unit(benchmark::kMillisecond)->UseRealTime();

int NeverCancel() { return 0; }

void BM_DeconvolutionKernels(benchmark::State& state) {
  if (!Tools().isLoaded()) return state.SkipWithError("KPX_TOOLS not found");
  std::vector<double> x, y;
  Signal(kRegion, x, y);
  const std::vector<float> data(y.begin(), y.end());
  const CPeakModelParams p = Model(kRegion);
  const PeakShapeModel m{p.leftWidth, p.leftShape, p.rightWidth, p.rightShape, p.center, p.height};
  auto peakShape = Tools().function<KPX_PeakShapeFn>("KPX_PeakShape");
  auto deconvolve = Tools().function<KPX_DeconvolveFn>("KPX_Deconvolve");
  std::vector<float> samples(kRegion), result(kRegion), fit(kRegion), residuals(kRegion);
  const ProcessCpu cpu(state);
  for (auto _ : state) {
    peakShape(&m, samples.data(), kRegion);
    deconvolve(data.data(), samples.data(), kRegion, result.data(), fit.data(), residuals.data(), p.degree, 0,
               m.leftWidth, m.leftShape, m.rightWidth, m.rightShape, m.centre, m.height, nullptr, nullptr, NeverCancel,
               nullptr, nullptr);
    benchmark::DoNotOptimize(result.data());
  }
}
BENCHMARK(BM_DeconvolutionKernels)->Unit(benchmark::kMillisecond)->UseRealTime();

constexpr int kFilterPoints = 262144;

void BM_NoiseFilterCommand(benchmark::State& state) {
  if (!Tools().isLoaded()) return state.SkipWithError("KPX_TOOLS not found");
  Doc d(kFilterPoints);
  d.Load(0);
  for (auto _ : state) benchmark::DoNotOptimize(d.doc->NoiseFilterSpectrum(0, 1, 1, 0.7f));
}
BENCHMARK(BM_NoiseFilterCommand)->Unit(benchmark::kMillisecond);

// The commands' toolkit part alone: the float copy of the trace and the call.
void BM_CleanOnFloatCopy(benchmark::State& state) {
  if (!Tools().isLoaded()) return state.SkipWithError("KPX_TOOLS not found");
  std::vector<double> x, y;
  Signal(kFilterPoints, x, y);
  auto clean = Tools().function<KPX_CleanFn>("KPX_Clean");
  for (auto _ : state) {
    std::vector<float> values(y.begin(), y.end());
    clean(values.data(), kFilterPoints, 1, 0.7f);
    benchmark::DoNotOptimize(values.data());
  }
}
BENCHMARK(BM_CleanOnFloatCopy)->Unit(benchmark::kMillisecond);

void BM_AdvancedBaselineCommand(benchmark::State& state) {
  if (!Tools().isLoaded()) return state.SkipWithError("KPX_TOOLS not found");
  Doc d(kFilterPoints);
  d.Load(0);
  for (auto _ : state) benchmark::DoNotOptimize(d.doc->AdvancedCorrectSpecBaseline(0, 1));
}
BENCHMARK(BM_AdvancedBaselineCommand)->Unit(benchmark::kMillisecond);

void BM_BaseOnFloatCopy(benchmark::State& state) {
  if (!Tools().isLoaded()) return state.SkipWithError("KPX_TOOLS not found");
  std::vector<double> x, y;
  Signal(kFilterPoints, x, y);
  auto base = Tools().function<KPX_BaseFn>("KPX_Base");
  for (auto _ : state) {
    std::vector<float> values(y.begin(), y.end()), baseline(kFilterPoints);
    base(values.data(), kFilterPoints, 32.0f, 0.5f, baseline.data(), 0, NeverCancel, 30, 0.1f);
    benchmark::DoNotOptimize(baseline.data());
  }
}
BENCHMARK(BM_BaseOnFloatCopy)->Unit(benchmark::kMillisecond);

// Ten CHNOS targets at m/z 1000 over 500 peaks.
void CompositionRequest(CKorvaneDoc& doc) {
  auto& s = doc.m_SpecSettings.ElemComp;
  s.resultType = 0;
  s.elementLimit = {{"C", 0, 80}, {"H", 0, 150}, {"N", 0, 20}, {"O", 0, 30}, {"S", 0, 4}};
  s.resolution = 5000.0;
  s.resDalton = 0.005;
  s.maxResult = 100;
  s.targetMasses.clear();
  s.targetCharges.clear();
  for (int i = 0; i < 10; ++i) {
    s.targetMasses.push_back(1000.0 + 0.1 * i);
    s.targetCharges.push_back(1);
  }
  VXPeakTableList list;
  list.AddPeakTableToList();
  for (int i = 0; i < 500; ++i) {
    const double m = 500.0 + 1.7 * i;
    list.GetPeakTableFromList(-1)->AddPeak(VXPeakTableElement(m, 100, 0, m - 0.1, 0, 0, m + 0.1, 0, 0, m, 100.0 + i));
  }
  doc.SpecTrace(0).SetPeakTableList(list);
}

void BM_ElemCompRun(benchmark::State& state) {
  if (!RegisterBenchServers()) return state.SkipWithError("servers not registered");
  Doc d(16);
  d.host.elementFile = KORVANE_ELEMENTS_INI;
  CompositionRequest(*d.doc);
  const ProcessCpu cpu(state);
  for (auto _ : state) {
    d.doc->StartElementalComposition(0);
    doctesting::DeliverWhile([&] { return d.doc->m_bElemCompRunning.load() != FALSE; });
  }
  state.counters["lines"] = static_cast<double>(d.doc->GetElemCompResults().size());
}
BENCHMARK(BM_ElemCompRun)->Unit(benchmark::kMillisecond)->UseRealTime();

// The run's searches and matches on a table built once, as the worker makes them.
void BM_ElemCompSearchesAndMatches(benchmark::State& state) {
  if (!RegisterBenchServers()) return state.SkipWithError("servers not registered");
  Doc d(16);
  CompositionRequest(*d.doc);
  const auto& s = d.doc->m_SpecSettings.ElemComp;
  std::string failure;
  auto session = DocChemistry::Toolkit().OpenElementFile(KORVANE_ELEMENTS_INI, 0, failure);
  if (!session) return state.SkipWithError("no element table");
  std::vector<double> masses;
  std::vector<float> intensities;
  for (int i = 0; i < 500; ++i) masses.push_back(500.0 + 1.7 * i), intensities.push_back(100.0f + i);
  session->SetPeaks(masses, intensities);
  ElemCompSearch search;
  search.limits = s.elementLimit;
  search.dbeMinimum = s.dbeMin;
  search.dbeMaximum = s.dbeMax;
  search.maxResults = s.maxResult;
  search.electronMode = 2;
  search.toleranceDa = s.resDalton;
  std::vector<ElemCompHit> hits;
  size_t lines = 0;
  const ProcessCpu cpu(state);
  for (auto _ : state) {
    lines = 0;
    for (double m : s.targetMasses) {
      search.mass = m + 0.000548584;
      session->Search(search, hits, nullptr, nullptr);
      lines += hits.size();
      for (const ElemCompHit& hit : hits) {
        float score = 0, intensity = 0;
        session->ClusterTarget(hit.formula, 1, 200.0, true, 2 * search.toleranceDa, score, intensity);
        benchmark::DoNotOptimize(score);
      }
    }
  }
  state.counters["lines"] = static_cast<double>(lines);  // the run's line count when both do the same work
}
BENCHMARK(BM_ElemCompSearchesAndMatches)->Unit(benchmark::kMillisecond)->UseRealTime();

// Reported apart: each run reads its own table from the element file.
void BM_ElementTableBuild(benchmark::State& state) {
  if (!RegisterBenchServers()) return state.SkipWithError("servers not registered");
  std::string failure;
  const ProcessCpu cpu(state);
  for (auto _ : state)
    benchmark::DoNotOptimize(DocChemistry::Toolkit().OpenElementFile(KORVANE_ELEMENTS_INI, 0, failure));
}
BENCHMARK(BM_ElementTableBuild)->Unit(benchmark::kMillisecond);

}  // namespace
