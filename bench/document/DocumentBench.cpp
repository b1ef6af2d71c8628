// The document's detection, loading and history at realistic sizes, each beside the work it wraps: detection
// against the detector and the flagging called directly on the same arrays, loading against reading the spectrum
// and finding its peaks, a history entry against one deep copy of the trace.
#include "app/document/CKorvaneDoc.h"
#include "app/document/testing/FakeDocHost.h"
#include "bench/document/DocBenchServers.h"
#include "data/analysis/VXAnalysisData.h"
#include "data/analysis/VXAnalysisWrapper.h"
#include "NQSpl/INQPeakDetect.h"
#include "peaklist/INQPeakList.h"
#include "peakutil/VXPeakTable.h"
#include "platform/com/Bstr.h"
#include "platform/com/ComApi.h"
#include "platform/com/ComPtr.h"
#include "platform/com/Variant.h"
#include "platform/core/Registry.h"

#include <benchmark/benchmark.h>

#include <array>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <random>
#include <string>
#include <unistd.h>
#include <vector>

using korvane::com::Bstr;
using korvane::com::ComPtr;
using korvane::com::Variant;

namespace {

bool Registered() { return RegisterBenchServers(); }

template <class I>
ComPtr<I> Create(REFCLSID clsid) {
  ComPtr<I> object;
  ::CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER, I::iid, reinterpret_cast<void**>(&object));
  return object;
}

// n samples 0.01 apart from 1000 with one Gaussian every 500,000 / 3,000 samples at resolving power about 10,000,
// on a noisy baseline.
void Profile(size_t n, std::vector<double>& x, std::vector<double>& y) {
  x.resize(n);
  y.resize(n);
  std::mt19937 gen(5);
  std::normal_distribution<double> noise(0.0, 2.0);
  for (size_t i = 0; i < n; ++i) {
    x[i] = 1000.0 + 0.01 * static_cast<double>(i);
    y[i] = 50.0 + noise(gen);
  }
  const size_t spacing = 500000 / 3000;
  for (size_t c = spacing / 2; c < n; c += spacing) {
    const double centre = x[c] + 0.0031, sigma = centre / 10000 / 2.3548;
    const double height = 200.0 + 3000.0 * static_cast<double>((c * 7919) % 101) / 100.0;
    const auto half = static_cast<size_t>(6 * sigma / 0.01) + 1;
    for (size_t i = c > half ? c - half : 0; i < std::min(n, c + half); ++i)
      y[i] += height * std::exp(-0.5 * std::pow((x[i] - centre) / sigma, 2));
  }
}

// A document over the fakes with the servers' detector and a parameter set.
struct Fixture {
  Fixture() {
    set = Create<INQParameterSet>(CLSID_NQParameterSet);
    detector = Create<INQPeakDetect>(CLSID_NQPeakDetect);
    host.parameterSet = set.Get();
    host.peakDetector = detector.Get();
    doc = std::make_unique<CKorvaneDoc>(host, dialogs);
    CSPLPeakSettings& s = doc->m_SpecSettings.SPLPeaks;
    const double masses[] = {1000, 3000, 6000, 12000, 21000};
    const double resolutions[] = {9000, 10000, 11000, 12000, 13000};
    for (int i = 0; i < 5; ++i) s.resolutionPoints.Add(masses[i], resolutions[i]);
    s.snThreshold = 10.0;
    s.noiseWindowWidth = 20.0;
  }
  void Load(const std::vector<double>& x, const std::vector<double>& y) {
    doc->SpecTrace(0).UpdateTraceData(x.data(), y.data(), static_cast<int>(x.size()), nullptr, nullptr, 1.0,
                                      "bench[BP = %.1f, %.0f]", 9, 0, 0, nullptr);
  }
  doctesting::FakeDocHost host;
  doctesting::FakeDocDialogs dialogs;
  ComPtr<INQParameterSet> set;
  ComPtr<INQPeakDetect> detector;
  std::unique_ptr<CKorvaneDoc> doc;
};

void BM_DetectSpecPeaksSignalProcessing(benchmark::State& state) {
  if (!Registered()) return state.SkipWithError("servers not registered");
  Fixture f;
  f.host.peakDetectType = 1;
  std::vector<double> x, y;
  Profile(static_cast<size_t>(state.range(0)), x, y);
  f.Load(x, y);
  int peaks = 0;
  for (auto _ : state) benchmark::DoNotOptimize(peaks = f.doc->DetectSpecPeaks(0));
  state.counters["peaks"] = peaks;
}
BENCHMARK(BM_DetectSpecPeaksSignalProcessing)->Arg(500000)->Unit(benchmark::kMillisecond);

// The same detection and flagging called directly, with the parameters the document inserts.
void BM_DetectPeaksSAAndCharacterize(benchmark::State& state) {
  if (!Registered()) return state.SkipWithError("servers not registered");
  Fixture f;
  std::vector<double> x, y;
  Profile(static_cast<size_t>(state.range(0)), x, y);
  f.Load(x, y);
  auto flagger = Create<INQFlagPeaks>(CLSID_NQFlagPeaks);
  if (!flagger) return state.SkipWithError("no flagging object");
  LONG peaks = 0;
  for (auto _ : state) {
    f.set->Clear();
    ComPtr<INQPeakList> list;
    f.doc->SetSPLPeakParameters(0, 0, list.GetAddressOf());
    CKorvaneDoc::InsertShortParameter(f.set.Get(), "SPLFlagPeaksChargeStateAlgorithm", 2);
    CKorvaneDoc::InsertShortParameter(f.set.Get(), "SPLFlagPeaksMaxChargeState", 0);
    CKorvaneDoc::InsertDoubleParameter(f.set.Get(), "SPLFlagPeaksIsotopeSpacingTolerance", 0.1);
    CKorvaneDoc::InsertShortParameter(f.set.Get(), "SPLFlagPeaksMonoIsotopicAlgorithm", 1);
    CKorvaneDoc::InsertStringParameter(f.set.Get(), "SPLFlagPeaksAverageMolecularFormula", "C6H5NO");
    CKorvaneDoc::InsertStringParameter(f.set.Get(), "SPLFlagPeaksAverageMolecularAdduct", "H");
    flagger->CharacterizePeaks(f.set.Get(), list.Get());
    list->GetPeakCount(&peaks);
  }
  state.counters["peaks"] = peaks;
}
BENCHMARK(BM_DetectPeaksSAAndCharacterize)->Arg(500000)->Unit(benchmark::kMillisecond);

// Converting n records into the peak table: one nearest-point search per position.
void BM_ConvertPeakListToPeakTable(benchmark::State& state) {
  if (!Registered()) return state.SkipWithError("servers not registered");
  Fixture f;
  std::vector<double> x, y;
  Profile(500000, x, y);
  f.Load(x, y);
  auto list = Create<INQPeakList>(CLSID_NQPeakList);
  ComPtr<IRecordInfo> info;
  GetRecordInfoFromGuids(LIBID_NQPEAKLISTLIBLib, 1, 0, 0, GUID_NQPeakListPeakStr, &info);
  const auto n = static_cast<int>(state.range(0));
  std::vector<NQPeakListPeakStr> records(n);
  for (int i = 0; i < n; ++i) {
    NQPeakListPeakStr& r = records[i];
    r = NQPeakListPeakStr{};
    r.centroidCoordinate = r.apexCoordinate = static_cast<FLOAT>(1000.0 + 4999.0 * i / n);
    r.leftEdgeX = r.centroidCoordinate - 0.05f;
    r.rightEdgeX = r.centroidCoordinate + 0.05f;
    r.height = 100.0f;
    r.resolution = 10000.0f;
  }
  Variant data;
  data.vt = VT_ARRAY | VT_RECORD;
  data.parray =
      SafeArrayCreateEx(VT_RECORD, 1, std::array<SAFEARRAYBOUND, 1>{{{static_cast<ULONG>(n), 0}}}.data(), info.Get());
  void* raw = nullptr;
  SafeArrayAccessData(data.parray, &raw);
  std::memcpy(raw, records.data(), sizeof(NQPeakListPeakStr) * records.size());
  SafeArrayUnaccessData(data.parray);
  list->SetData(&data);
  for (auto _ : state) benchmark::DoNotOptimize(f.doc->ConvertPeakListToPeakTable(0, 1, list.Get()));
  state.SetComplexityN(n);
}
BENCHMARK(BM_ConvertPeakListToPeakTable)->Arg(5000)->Arg(10000)->Arg(20000)->Complexity(benchmark::oNLogN);

// A result spectrum file of n points.
std::string WriteSpectrum(size_t n) {
  static const std::string path =
      (std::filesystem::temp_directory_path() / ("korvane-bench-document-" + std::to_string(getpid()) + ".rs1"))
          .string();
  static const bool written = [n] {
    std::vector<double> x, y;
    Profile(n, x, y);
    VXAnalysisData writer;
    const double constants[2] = {0.0, 0.0};
    std::atexit([] { std::filesystem::remove(path); });
    return writer.SaveSpecDataFile(path.c_str(), x.data(), y.data(), static_cast<int>(n), "bench", x.front(), x.back(),
                                   constants, 0, 0) != 0;
  }();
  return written ? path : std::string();
}

void BM_LoadSpectrum(benchmark::State& state) {
  if (!Registered()) return state.SkipWithError("servers not registered");
  const std::string path = WriteSpectrum(static_cast<size_t>(state.range(0)));
  Fixture f;
  f.host.peakDetectType = 0;
  f.host.historyOptions.Set(0, 0, 0);
  if (path.empty() || !f.doc->OnOpenDocument(path)) return state.SkipWithError("spectrum not written");
  for (auto _ : state) benchmark::DoNotOptimize(f.doc->LoadSpectrum(1, 0, 0));
  state.counters["points"] = f.doc->GetSpecTraceSize(0);
}
BENCHMARK(BM_LoadSpectrum)->Arg(500000)->Unit(benchmark::kMillisecond);

// Reading the same spectrum and finding its peaks with the trace's detection settings.
void BM_GetSpectrumDataAndFindPeaks(benchmark::State& state) {
  Registered();
  const std::string path = WriteSpectrum(static_cast<size_t>(state.range(0)));
  VXAnalysisWrapper wrapper;
  if (path.empty() || !wrapper.OpenAnalysis(path.c_str(), 0)) return state.SkipWithError("spectrum not written");
  CSpecTrace settings;
  settings.RestorePeakTableSettings("SpecView", 0, std::string(), 256, nullptr, 1.0);
  for (auto _ : state) {
    wrapper.SetCurSpectrum(WRAPPER_MS_DATA, 0);
    unsigned long n = wrapper.GetSpectrumSize(WRAPPER_MS_DATA);
    std::vector<double> x(n), y(n);
    VXAnalysisCalEngine* engine = nullptr;
    std::string log;
    wrapper.GetSpectrumData(WRAPPER_MS_DATA, x.data(), y.data(), &n, engine, &log);
    delete engine;
    VXPeakTableList list = settings.m_peakResults;
    benchmark::DoNotOptimize(list.FindPeaks(x.data(), y.data(), static_cast<uint32_t>(n), 0.0, 1.0, 0));
  }
}
BENCHMARK(BM_GetSpectrumDataAndFindPeaks)->Arg(500000)->Unit(benchmark::kMillisecond);

void BM_AddSpecTraceToHistory(benchmark::State& state) {
  Registered();  // the private settings store
  Fixture f;
  std::vector<double> x, y;
  Profile(static_cast<size_t>(state.range(0)), x, y);
  f.Load(x, y);
  for (auto _ : state) benchmark::DoNotOptimize(f.doc->AddSpecTraceToHistory(0));
}
BENCHMARK(BM_AddSpecTraceToHistory)->Arg(2000000)->Unit(benchmark::kMillisecond);

void BM_DeepCopyOfATrace(benchmark::State& state) {
  Registered();
  Fixture f;
  std::vector<double> x, y;
  Profile(static_cast<size_t>(state.range(0)), x, y);
  f.Load(x, y);
  for (auto _ : state) {
    CSpecTrace copy(f.doc->SpecTrace(0));
    benchmark::DoNotOptimize(copy.GetArraySize());
  }
}
BENCHMARK(BM_DeepCopyOfATrace)->Arg(2000000)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
