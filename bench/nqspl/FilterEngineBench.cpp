// The filter engine on a million samples. Each benchmark reports its time as a ratio to the anchor time of an
// open reference implementation on the same input (measured on one reference machine; compare the ratios). The
// ratios use the thread's CPU time, which matches the wall time of these single-threaded runs on an idle machine
// and is not inflated when other work shares it.
#include "NQParamLib/CNQParameterSet.h"
#include "NQSpl/CNQNoiseTools.h"
#include "NQSpl/CNoiseFilterEngine.h"
#include "bench/nqspl/BenchSupport.h"
#include "platform/com/Bstr.h"
#include "platform/com/ComPtr.h"
#include "platform/com/Variant.h"

#include <benchmark/benchmark.h>

#include <ctime>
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

double ThreadCpuMs() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) * 1e-6;
}

// Runs body once per iteration on a fresh copy of the input (the copy is not timed) and sets the ratio counter.
// One untimed run comes first: the FFT plans are measured once per process and length, and a slow kernel would
// otherwise be timed by that single first iteration.
template <class T, class F>
void Measure(benchmark::State& state, const std::vector<T>& input, double anchorMs, F&& body) {
  std::vector<T> work = input;
  body(work);
  double totalMs = 0;
  for (auto _ : state) {
    state.PauseTiming();
    work = input;
    state.ResumeTiming();
    const double start = ThreadCpuMs();
    benchmark::DoNotOptimize(body(work));
    totalMs += ThreadCpuMs() - start;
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

void BM_WaveletDenoiseAutoFloat(benchmark::State& state) {
  const auto d = NoisyPeaks(static_cast<std::size_t>(state.range(0)));
  const std::vector<float> input(d.begin(), d.end());
  Measure(state, input, 0, [&](std::vector<float>& v) {
    CNoiseFilterEngine engine;
    return engine.WaveletDenoiseAutoFloat(v.data(), static_cast<unsigned long>(v.size()), 3, false);
  });
}
// Linear in n: the time per item stays level from 250,000 to 1,000,000 samples.
BENCHMARK(BM_WaveletDenoiseAutoFloat)->Arg(250000)->Arg(1000000)->Unit(benchmark::kMillisecond);

// FilterSA against the engine alone on the same million doubles (Savitzky-Golay 21, order 2): the COM surface
// should cost no more than a tenth on top (no extra copies of the samples). The counter "ratio" is FilterSA over
// the engine.
void BM_FilterSA(benchmark::State& state) {
  static const auto input = NoisyPeaks(1000000);
  korvane::com::ComPtr<INQParameterSet> params;
  CNQParameterSet::CreateInstance(&params);
  auto put = [&](const char* name, int32_t value) {
    korvane::com::Bstr key(name);
    korvane::com::Variant v(value);
    params->InsertParameter(&key, &v);
  };
  put("SPLSmoothAlgorithm", 0);
  put("SPLSGPointsLeft", 10);
  put("SPLSGPointsRight", 10);
  put("SPLSGPolyOrder", 2);
  put("SPLSGDeriv", 0);
  korvane::com::ComPtr<INQNoiseTools> tools;
  CNQNoiseTools::CreateInstance(&tools);
  korvane::com::Variant array = nqsplbench::Vector(input);
  std::vector<double> work = input;
  // Smoothing smoothed data costs the same: the inputs need no refresh between iterations.
  nqsplbench::Compare(
      state, [&] { benchmark::DoNotOptimize(tools->FilterSA(params.Get(), &array)); },
      [&] {
        CNoiseFilterEngine engine;
        benchmark::DoNotOptimize(
            engine.SmoothSGDouble(work.data(), static_cast<unsigned long>(work.size()), 10, 10, 0, 2));
      });
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(input.size()));
}
BENCHMARK(BM_FilterSA)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
