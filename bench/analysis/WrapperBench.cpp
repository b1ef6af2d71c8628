// The facade beside its back-ends: reading every spectrum of the 10,000-spectrum compound analysis (against
// BM_CompoundReadAll, the back-end alone), and auto-zero against copying the intensities and selecting the
// first percentile with std::nth_element.
#include "bench/analysis/CompoundBenchFile.h"
#include "bench/analysis/WrapperBenchRead.h"
#include "data/analysis/VXAnalysisWrapper.h"
#include "data/calibration/VXAnalysisCalEngine.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <random>
#include <vector>

namespace {

void BM_WrapperReadAll(benchmark::State& state) {
  const std::string& path = CompoundBenchFile();
  std::vector<double> x(kCompoundBenchPoints), y(kCompoundBenchPoints);
  for (auto _ : state) {
    VXAnalysisWrapper w;
    w.OpenAnalysis(path.c_str(), 0);
    w.SetTDCSaturationCorrectionOn(0);
    ReadEverySpectrum(w, kCompoundBenchSpectra, x, y);
    benchmark::DoNotOptimize(y.data());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * kCompoundBenchSpectra * kCompoundBenchPoints * 8);
}
BENCHMARK(BM_WrapperReadAll)->Unit(benchmark::kMillisecond);

constexpr size_t kAutoZeroPoints = 500000;

const std::vector<double>& Intensities() {
  static const std::vector<double> y = [] {
    std::mt19937 rng(3);
    std::vector<double> out(kAutoZeroPoints);
    for (double& v : out) v = 100.0 + static_cast<double>(rng() % 5000);
    return out;
  }();
  return y;
}

void BM_WrapperAutoZero(benchmark::State& state) {
  std::vector<double> y = Intensities();
  VXAnalysisWrapper w;
  for (auto _ : state) benchmark::DoNotOptimize(w.AutoZero(y.data(), static_cast<unsigned long>(y.size())));
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * kAutoZeroPoints);
}
BENCHMARK(BM_WrapperAutoZero)->Unit(benchmark::kMillisecond);

// The floor: a copy of the values and the selection alone.
void BM_WrapperAutoZeroFloor(benchmark::State& state) {
  const std::vector<double>& y = Intensities();
  for (auto _ : state) {
    std::vector<double> copy(y);
    std::nth_element(copy.begin(), copy.begin() + static_cast<std::ptrdiff_t>(copy.size() / 100), copy.end());
    benchmark::DoNotOptimize(copy[copy.size() / 100]);
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * kAutoZeroPoints);
}
BENCHMARK(BM_WrapperAutoZeroFloor)->Unit(benchmark::kMillisecond);

}  // namespace
