// The filter engine on a million samples. Each benchmark reports its time as a ratio to the anchor time of an
// open reference implementation on the same input (measured on one reference machine; compare the ratios).
#include "NQSpl/CNoiseFilterEngine.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <random>
#include <vector>

namespace {

std::vector<double> NoisyPeaks(std::size_t n) {
  std::mt19937 rng(11);
  std::normal_distribution<double> noise(0, 1);
  std::vector<double> v(n);
  for (std::size_t i = 0; i < n; ++i) {
    const double x = std::fmod(static_cast<double>(i), 5000.0) - 2500.0;
    v[i] = 100 * std::exp(-x * x / 200.0) + noise(rng);
  }
  return v;
}

// Runs body once per iteration on a fresh copy of the input (the copy is not timed) and sets the ratio counter.
template <class T, class F>
void Measure(benchmark::State& state, const std::vector<T>& input, double anchorMs, F&& body) {
  std::vector<T> work;
  double totalMs = 0;
  for (auto _ : state) {
    state.PauseTiming();
    work = input;
    state.ResumeTiming();
    const auto start = std::chrono::steady_clock::now();
    benchmark::DoNotOptimize(body(work));
    totalMs += std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
  }
  if (anchorMs > 0) state.counters["ratio_to_anchor"] = totalMs / static_cast<double>(state.iterations()) / anchorMs;
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(input.size()));
}

void BM_SmoothSGDouble(benchmark::State& state) {
  static const auto input = NoisyPeaks(1000000);
  const long half = static_cast<long>(state.range(0)) / 2, order = static_cast<long>(state.range(1));
  const double anchor = state.range(0) == 21 ? 47.0 : 325.0;
  Measure(state, input, anchor, [&](std::vector<double>& v) {
    CNoiseFilterEngine engine;
    return engine.SmoothSGDouble(v.data(), static_cast<unsigned long>(v.size()), half, half, 0, order);
  });
}
BENCHMARK(BM_SmoothSGDouble)->Args({21, 2})->Args({501, 4})->Unit(benchmark::kMillisecond);

void BM_MedianFilterDouble(benchmark::State& state) {
  static const auto input = NoisyPeaks(1000000);
  const short mask = static_cast<short>(state.range(0));
  // The goal for mask 2001 is three times mask 21's anchor.
  Measure(state, input, mask == 21 ? 342.0 : 3 * 342.0, [&](std::vector<double>& v) {
    CNoiseFilterEngine engine;
    return engine.MedianFilterDouble(v.data(), static_cast<unsigned long>(v.size()), mask);
  });
}
BENCHMARK(BM_MedianFilterDouble)->Arg(21)->Arg(2001)->Unit(benchmark::kMillisecond);

void BM_WaveletNoiseFloat(benchmark::State& state) {
  const auto d = NoisyPeaks(static_cast<std::size_t>(state.range(0)));
  const std::vector<float> input(d.begin(), d.end());
  double noise = 0;
  Measure(state, input, 0, [&](std::vector<float>& v) {
    CNoiseFilterEngine engine;
    return engine.CalcWaveletNoiseFloat(v.data(), static_cast<unsigned long>(v.size()), &noise);
  });
  state.counters["noise"] = noise;
}
// Linear in n: the time per item stays level from 2^18 to 2^20.
BENCHMARK(BM_WaveletNoiseFloat)->Arg(1 << 18)->Arg(1 << 20)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
