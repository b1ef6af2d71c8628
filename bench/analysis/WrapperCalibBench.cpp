// The facade's reference matching over a large peak table, and the settings restore from a side file.
#include "bench/analysis/BenchFolder.h"
#include "data/analysis/VXAnalysisWrapper.h"
#include "data/calibration/CRefMassFile.h"
#include "peakutil/VXPeakTable.h"
#include "platform/core/Crt.h"
#include "platform/core/WholeFile.h"

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

namespace {

// 200 references x 20,000 peaks from 500 to 4,500 Da, 100 ppm windows (a few peaks each).
void BM_MatchAllPossible(benchmark::State& state) {
  const int peaks = static_cast<int>(state.range(0));
  VXPeakTable table;
  for (int i = 0; i < peaks; ++i) {
    // The peaks are evenly spaced and added in ascending order. With 20,000 of them the step is
    // 0.2 Da and the last lies at 4499.8; with 200,000 the step is 0.02 Da, so a window holds
    // about ten times as many.
    const double x = 500.0 + 4000.0 * i / peaks;
    VXPeakTableElement p(x, 100.0 + i % 37);
    p.centroidX = x;
    p.centroidLeftX = x - 0.1;
    p.centroidRightX = x + 0.1;
    table.AddPeak(p);
  }
  std::vector<CRefMassInfo> refs;
  // The references run from 600 to 4381 Da, so each one falls inside the range of the peaks. At
  // 1000 Da, 100 ppm is 0.1 Da.
  for (int i = 0; i < 200; ++i) refs.emplace_back(600.0 + 19.0 * i, 1, 0, "ref", "");
  VXAnalysisWrapper wrapper;
  std::vector<VXPeakTableElement> matchedPeaks;
  std::vector<CRefMassInfo> matchedRefs;
  for (auto _ : state) {
    wrapper.MatchAllPossible(refs, 100.0, 1, VX_FILTER_ALL, nullptr, &table, matchedPeaks, matchedRefs, 0);
    benchmark::DoNotOptimize(matchedPeaks.data());
  }
  state.counters["pairs"] = static_cast<double>(matchedPeaks.size());
}
BENCHMARK(BM_MatchAllPossible)->Arg(20000)->Arg(200000)->Unit(benchmark::kMicrosecond);

// A settings file of n lines restored into a key map; linear in n.
void BM_RestoreSettingsData(benchmark::State& state) {
  const int lines = static_cast<int>(state.range(0));
  std::string text = "Version\\Version=3.1\r\n";
  // Keys are spread over 50 views while their numbers stay unique: i = 51 gives
  // View1\Key51=51.250000.
  for (int i = 0; i < lines; ++i) text += StringPrintf("View%d\\Key%d=%d.250000\r\n", i % 50, i, i);
  const std::string path = BenchFolder() + "/settings-" + std::to_string(lines) + ".set";
  WriteFileAtomically(path, text);
  VXAnalysisWrapper wrapper;
  // The map is kept between rounds, so from the second round on the same keys are restored into a
  // map that has been through a restore before.
  VXStringMap map;
  for (auto _ : state) {
    wrapper.RestoreSettingsData(&map, path, 0);
    benchmark::DoNotOptimize(map.size());
  }
  state.SetItemsProcessed(state.iterations() * lines);
}
BENCHMARK(BM_RestoreSettingsData)->Arg(5000)->Arg(50000)->Unit(benchmark::kMicrosecond);

// The legacy form, upgraded before it is read.
void BM_RestoreLegacySettings(benchmark::State& state) {
  const int lines = static_cast<int>(state.range(0));
  std::string text;
  for (int i = 0; i < lines; ++i) {
    // A section header precedes each 100 keys, so 5000 keys make 50 sections. Keys are separated
    // from their values by a tab and do not name their view.
    if (i % 100 == 0) text += StringPrintf("[View%d]\r\n", i / 100);
    text += StringPrintf("Key%d\t%d\r\n", i, i);
  }
  const std::string path = BenchFolder() + "/legacy-" + std::to_string(lines) + ".set";
  WriteFileAtomically(path, text);
  VXAnalysisWrapper wrapper;
  VXStringMap map;
  for (auto _ : state) {
    wrapper.RestoreSettingsData(&map, path, 0);
    benchmark::DoNotOptimize(map.size());
  }
  // Only key lines count as items; the section headers are left out.
  state.SetItemsProcessed(state.iterations() * lines);
}
BENCHMARK(BM_RestoreLegacySettings)->Arg(5000)->Arg(50000)->Unit(benchmark::kMicrosecond);

}  // namespace

// Defines main, so a program can link only one file that has this line.
BENCHMARK_MAIN();
