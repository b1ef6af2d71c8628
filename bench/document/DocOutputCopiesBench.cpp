// The centroided copy of a compound file of 500 spectra of 50,000 points beside reading every spectrum through the
// facade and finding its peaks (writing nothing), and the dual trace arithmetic on 100,000 + 100,000 points beside
// the toolkit's addition on prebuilt spectra.
#include "app/document/CKorvaneDoc.h"
#include "app/document/DocOutputKernels.h"
#include "app/document/testing/FakeDocHost.h"
#include "bench/document/DocBenchServers.h"
#include "data/analysis/VXAnalysisStorage.h"
#include "data/analysis/VXAnalysisWrapper.h"
#include "data/calibration/VXAnalysisCalEngine.h"
#include "data/records/CAcquParameter.h"
#include "data/records/CInstrumentConfig.h"
#include "peakutil/VXPeakTableList.h"
#include "toolkit_client/CZTMSAdd.h"
#include "toolkit_client/CZTMassSpectrum.h"

#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

namespace {

constexpr int kSpectra = 500;
constexpr int kPoints = 50000;

const std::filesystem::path& BenchFolder() {
  static const std::filesystem::path dir = [] {
    std::filesystem::path d =
        std::filesystem::temp_directory_path() / ("korvane-bench-copies-" + std::to_string(getpid()));
    std::filesystem::create_directories(d);
    std::atexit([] { std::filesystem::remove_all(BenchFolder()); });
    return d;
  }();
  return dir;
}

// A recorded electrospray file: 500 spectra of 50,000 points from m/z 500 in steps of 0.03, 300 peaks each on a
// noisy baseline; made once.
const std::string& CompoundFile() {
  static const std::string path = [] {
    std::vector<float> x(kPoints);
    std::vector<uint32_t> base(kPoints), y(kPoints);
    std::mt19937 gen(11);
    std::normal_distribution<double> noise(0.0, 3.0);
    for (int i = 0; i < kPoints; ++i) {
      x[i] = static_cast<float>(500.0 + 0.03 * i);
      double v = 40.0 + noise(gen);
      for (int c = 80; c < kPoints; c += kPoints / 300) v += 2000.0 * std::exp(-0.5 * std::pow((i - c) / 3.0, 2));
      base[i] = static_cast<uint32_t>(std::max(0.0, v));
    }
    CAcquParameter acq;
    acq.qryAcquisitionPerFile() = 1;
    acq.qryComment() = "";
    std::string version = "4.2", folder = BenchFolder().string(), name = "run", fileName;
    CInstrumentConfig config;
    VXAnalysisStorage w;
    if (!w.CreateAnalysis(version, folder, name, &acq, fileName, &config)) return std::string();
    for (int s = 0; s < kSpectra; ++s) {
      uint64_t tic = 0;
      for (int i = 0; i < kPoints; ++i) tic += y[i] = base[i] + static_cast<uint32_t>((i * 31 + s * 17) % 7);
      SPECHEADER h;
      h.numPoints = kPoints;
      h.totalIonCount = static_cast<double>(tic);
      h.basePeakIntensity = 2000.0;
      h.basePeakMass = x[80];
      h.firstX = x.front();
      h.lastX = x.back();
      h.acqTimeMs = static_cast<uint32_t>(s * 100);
      h.calConsts = {2.5e-4, 0.125};
      SetFieldText(h.segmentName, "Seg-A");
      DATAPOINT p{x.data(), y.data()};
      if (!w.WriteSpec(&h, &p)) return std::string();
    }
    if (!w.TerminateAnalysis(0)) return std::string();
    return (BenchFolder() / "run001.dat").string();
  }();
  return path;
}

// The active spectrum trace of an open document set to detect: default settings over its range and a table to
// detect into (a trace the user never detected has none, and its copy is written without points).
int PrepareDetection(CKorvaneDoc& doc) {
  const int active = doc.GetActiveSpecTrace(FALSE);
  CSpecTrace& trace = doc.SpecTrace(active);
  trace.SetDefaultPkDetection();
  if (!trace.GetPeakTable(-1)) trace.GetPeakTableList()->AddPeakTableToList();
  return active;
}

// The detection settings the copy takes.
VXPeakTableList TraceSettings() {
  doctesting::FakeDocHost host;
  host.peakDetectType = 0;
  doctesting::FakeDocDialogs dialogs;
  doctesting::FakeSpecView view;
  CKorvaneDoc doc(host, dialogs);
  doc.AddView(&view);
  VXPeakTableList settings;
  if (doc.OnOpenDocument(CompoundFile())) doc.SpecTrace(PrepareDetection(doc)).GetPeakTableList(settings);
  doc.OnCloseDocument();
  return settings;
}

void BM_ReadAndFindPeaksOfEverySpectrum(benchmark::State& state) {
  // The detector is a server: without it every search finds nothing and this floor measures reading alone.
  if (!RegisterBenchServers()) return state.SkipWithError("servers not registered");
  if (CompoundFile().empty()) return state.SkipWithError("no file");
  // Taken before the file is opened here: the document opens it on its own.
  VXPeakTableList settings = TraceSettings();
  if (!settings.GetPeakTableFromList(-1)) return state.SkipWithError("no detection settings");
  VXAnalysisWrapper wrapper;
  if (!wrapper.OpenAnalysis(CompoundFile().c_str(), 0)) return state.SkipWithError("no file");
  std::vector<double> x, y;
  long peaks = 0;
  for (auto _ : state) {
    peaks = 0;
    for (long i = 0; i < kSpectra; ++i) {
      if (wrapper.SetCurSpectrum(WRAPPER_MS_DATA, i) < 0) break;
      unsigned long n = wrapper.GetSpectrumSize(WRAPPER_MS_DATA);
      if (x.size() < n) x.resize(n), y.resize(n);
      VXAnalysisCalEngine* engine = nullptr;
      wrapper.GetSpectrumData(WRAPPER_MS_DATA, x.data(), y.data(), &n, engine, nullptr);
      delete engine;
      peaks += dockernels::CentroidPoints(settings, x, y, n);
    }
    benchmark::DoNotOptimize(peaks);
  }
  state.counters["peaks"] = static_cast<double>(peaks);
}
BENCHMARK(BM_ReadAndFindPeaksOfEverySpectrum)->Unit(benchmark::kMillisecond);

void BM_CentroidedCopy(benchmark::State& state) {
  if (!RegisterBenchServers()) return state.SkipWithError("servers not registered");
  if (CompoundFile().empty()) return state.SkipWithError("no file");
  doctesting::FakeDocHost host;
  host.peakDetectType = 0;
  host.historyOptions.Set(0, 0, 0);
  doctesting::FakeDocDialogs dialogs;
  doctesting::FakeSpecView view;
  CKorvaneDoc doc(host, dialogs);
  doc.AddView(&view);
  if (!doc.OnOpenDocument(CompoundFile())) return state.SkipWithError("file not opened");
  PrepareDetection(doc);
  const std::string target = (BenchFolder() / "copy.dat").string();
  for (auto _ : state)
    if (!doc.ConvertDataToCentroid(target)) return state.SkipWithError("copy failed");
  std::error_code ec;
  state.counters["bytes"] = static_cast<double>(std::filesystem::file_size(target, ec));
  doc.OnCloseDocument();
}
BENCHMARK(BM_CentroidedCopy)->Unit(benchmark::kMillisecond);

// Two profile spectra of 100,000 points over the same range, the second half a step apart.
void TwoProfiles(std::vector<double>& x1, std::vector<double>& y1, std::vector<double>& x2, std::vector<double>& y2) {
  const int n = 100000;
  x1.resize(n), y1.resize(n), x2.resize(n), y2.resize(n);
  for (int i = 0; i < n; ++i) {
    x1[i] = 1000.0 + 0.01 * i;
    x2[i] = 1000.005 + 0.01 * i;
    y1[i] = 100.0 + 50.0 * std::sin(i * 0.01) + (i % 97 == 0 ? 5000.0 : 0.0);
    y2[i] = 80.0 + 40.0 * std::cos(i * 0.013) + (i % 89 == 0 ? 4000.0 : 0.0);
  }
}

void BM_DualTraceArithmetic(benchmark::State& state) {
  if (!RegisterBenchServers()) return state.SkipWithError("servers not registered");
  doctesting::FakeDocHost host;
  doctesting::FakeDocDialogs dialogs;
  CKorvaneDoc doc(host, dialogs);
  std::vector<double> x1, y1, x2, y2;
  TwoProfiles(x1, y1, x2, y2);
  doc.SpecTrace(0).UpdateTraceData(x1.data(), y1.data(), static_cast<int>(x1.size()), nullptr, nullptr, 1.0,
                                   "first[BP = %.1f, %.0f]", 9, 0, 0, nullptr);
  doc.SpecTrace(1).UpdateTraceData(x2.data(), y2.data(), static_cast<int>(x2.size()), nullptr, nullptr, 1.0,
                                   "second[BP = %.1f, %.0f]", 9, 0, 0, nullptr);
  for (auto _ : state) doc.DualTraceArithmetic(0, 1, 2, 0);
  state.counters["points"] = doc.SpecTrace(2).GetArraySize();
}
BENCHMARK(BM_DualTraceArithmetic)->Unit(benchmark::kMillisecond);

// The toolkit's addition alone: the second spectrum built once, the first refilled from prebuilt arrays.
void BM_ToolkitAddOnPrebuiltSpectra(benchmark::State& state) {
  if (!RegisterBenchServers()) return state.SkipWithError("servers not registered");
  std::vector<double> x1, y1, x2, y2;
  TwoProfiles(x1, y1, x2, y2);
  const std::vector<float> f1(y1.begin(), y1.end()), f2(y2.begin(), y2.end());
  CZTMassSpectrum second;
  second.SetCount(static_cast<LONG>(x2.size()));
  second.SetMassArray(x2.data());
  second.SetIntensityArray(f2.data());
  second.SetIsCentroid(false);
  LONG count = 0;
  for (auto _ : state) {
    CZTMassSpectrum first;
    first.SetCount(static_cast<LONG>(x1.size()));
    first.SetMassArray(x1.data());
    first.SetIntensityArray(f1.data());
    first.SetIsCentroid(false);
    benchmark::DoNotOptimize(count = CZTMSAdd::Add(false, 10.0, second, first));
  }
  state.counters["points"] = count;
}
BENCHMARK(BM_ToolkitAddOnPrebuiltSpectra)->Unit(benchmark::kMillisecond);

}  // namespace
