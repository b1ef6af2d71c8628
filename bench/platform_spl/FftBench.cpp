#include <complex>
#include <vector>

#include <benchmark/benchmark.h>

#include "platform/spl/CircularConvolution.h"
#include "platform/spl/Fft.h"

namespace {

void BM_RealFft(benchmark::State& state) {
  const auto n = static_cast<std::size_t>(state.range(0));
  std::vector<double> in(n, 1.0);
  std::vector<std::complex<double>> out(n / 2 + 1);
  for (auto _ : state) {
    spl::Fft::forwardReal(in, out);
    benchmark::DoNotOptimize(out.data());
  }
  state.SetComplexityN(static_cast<int64_t>(n));
}
BENCHMARK(BM_RealFft)->RangeMultiplier(4)->Range(4096, 1 << 20)->Complexity(benchmark::oNLogN);

void BM_CircularConvolution(benchmark::State& state) {
  const auto n = static_cast<std::size_t>(state.range(0));
  std::vector<double> kernel(n, 0.0), in(n, 1.0), out(n);
  kernel[0] = 0.5;
  kernel[1] = 0.25;
  kernel[n - 1] = 0.25;
  spl::CircularConvolution conv(kernel);
  for (auto _ : state) {
    conv.convolve(in, out);
    benchmark::DoNotOptimize(out.data());
  }
  state.SetComplexityN(static_cast<int64_t>(n));
}
BENCHMARK(BM_CircularConvolution)->RangeMultiplier(4)->Range(4096, 1 << 20)->Complexity(benchmark::oNLogN);

}  // namespace

BENCHMARK_MAIN();
