#include "bench/peakutil/SpectrumFixture.h"
#include "peakutil/VXNonLinFit.h"
#include "peakutil/VXPeakTableList.h"
#include "platform/core/Profile.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <string>

// Four segments over the trace, then the driver: the maximum-area pass and the detection proper.
static void BM_DetectFourSegments(benchmark::State& state) {
  const SyntheticSpectrum s(static_cast<size_t>(state.range(0)));
  const uint32_t n = static_cast<uint32_t>(s.x.size());
  VXPeakTableList list;
  list.AddPeakTableToList();
  for (int i = 0; i < 4; ++i) {
    list.AddDetectionSetting(-1);
    const double x1 = s.x[n * i / 4], x2 = s.x[std::min<uint32_t>(n - 1, n * (i + 1) / 4)];
    list.SetDetectionSetting(i, x1, x2, 1.0, 0, 0, 7 + 2 * i, 1, 0, 0.1, 3, 10000, 1, 0, 1, 50, 6, 40, 0.05, 0.99);
  }
  int32_t peaks = 0;
  for (auto _ : state) {
    peaks = list.FindPeaks(s.x.data(), s.y.data(), n, s.base, 1.0, 0);
    benchmark::DoNotOptimize(peaks);
  }
  state.counters["peaks"] = peaks;
  state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(BM_DetectFourSegments)->Arg(500000)->Arg(2000000)->Unit(benchmark::kMillisecond);

// Many segments without ranges: every segment scans the whole trace and finds the same peaks again, which
// replace their earlier copies. Argument 2 = 1 alternates two thresholds so that no segment repeats the one
// before (every one scans); 0 gives identical segments, as a settings text asking for many segments gives.
static void BM_DetectWholeTraceSegments(benchmark::State& state) {
  const SyntheticSpectrum s(20000);
  const uint32_t n = static_cast<uint32_t>(s.x.size());
  VXPeakTableList list;
  list.AddPeakTableToList();
  for (int64_t i = 0; i < state.range(0); ++i) {
    list.AddDetectionSetting(-1);
    const double relThreshold = state.range(1) && i % 2 ? 1.5 : 1.0;
    list.SetDetectionSetting(static_cast<int32_t>(i), 0, 0, relThreshold, 0, 0, 7, 1, 0, 0.1, 3, 10000, 1, 0, 1, 50, 6,
                             40, 0.05, 0.99);
  }
  int32_t peaks = 0;
  for (auto _ : state) {
    peaks = list.FindPeaks(s.x.data(), s.y.data(), n, s.base, 1.0, 0);
    benchmark::DoNotOptimize(peaks);
  }
  state.counters["peaks"] = peaks;
}
BENCHMARK(BM_DetectWholeTraceSegments)->ArgsProduct({{256, 1024, 4096}, {0, 1}})->Unit(benchmark::kMillisecond);

// Reading back the settings text of the most segments a text may ask for (some 80,000 keys).
static void BM_RestoreManySegments(benchmark::State& state) {
  char folder[] = "/tmp/korvane-bench-XXXXXX";
  if (mkdtemp(folder) == nullptr) {
    state.SkipWithError("no temporary folder");
    return;
  }
  setenv("KORVANE_REGISTRY_DIR", folder, 1);
  AppProfile profile("KorvaneBench", "PeakUtil");
  SetCurrentAppProfile(&profile);
  VXPeakTableList list;
  list.SetMassProcessing(1);
  for (int32_t i = 0; i < VXPeakTableList::kMaxStoredSegments; ++i) {
    list.AddDetectionSetting(-1);
    list.SetDetectionRange(i, 100.0 * i, 100.0 * i + 120.0);
  }
  VXStringList lines;
  list.PersistSettings("SpecView", 0, &lines, 0);
  std::string text;
  VXPersistUtils::FormStringFromList(text, lines);
  for (auto _ : state) {
    VXPeakTableList read;
    read.RestoreSettings("SpecView", 0, text.c_str(), PERSIST_FROM_TEXT);
    benchmark::DoNotOptimize(read.GetNumDetectionSettings());
  }
  state.counters["bytes"] = static_cast<double>(text.size());
  SetCurrentAppProfile(nullptr);
  std::filesystem::remove_all(folder);
}
BENCHMARK(BM_RestoreManySegments)->Unit(benchmark::kMillisecond);

static void BM_GaussFitPeakList(benchmark::State& state) {
  const SyntheticSpectrum s(500000);
  const uint32_t n = static_cast<uint32_t>(s.x.size());
  VXPeakTableList list;
  list.AddPeakTableToList();
  list.AddDetectionSetting(-1);
  list.SetDetectionSetting(0, 0, 0, 1.0, 0, 0, 7, 1, 0, 0.1, 3, 10000, 1, 0, 1, 50, 6, 40, 0.05, 0.99);
  list.SetMassProcessing(1);
  list.FindPeaks(s.x.data(), s.y.data(), n, s.base, 1.0, 0);
  const VXPeakTable detected = *list.GetPeakTableFromList(0);
  for (auto _ : state) {
    state.PauseTiming();
    VXPeakTable table = detected;
    state.ResumeTiming();
    VXNonLinFit::GaussFitPeakList(&table, s.x.data(), s.y.data(), static_cast<int>(n));
    benchmark::DoNotOptimize(table.GetPeak(0));
  }
  state.counters["peaks"] = detected.GetNumPeaks();
}
BENCHMARK(BM_GaussFitPeakList)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
