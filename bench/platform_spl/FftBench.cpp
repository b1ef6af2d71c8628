// Real FFTs through the plan cache against FFTW's own measured plan on the same aligned arrays, and the circular
// convolution built on them. The cache measures each layout when it is first asked for: the goal is within 1.05x.
#include <complex>
#include <vector>

#include <benchmark/benchmark.h>
#include <fftw3.h>

#include "platform/spl/CircularConvolution.h"
#include "platform/spl/Fft.h"
#include "platform/spl/FftBuffer.h"

namespace {

spl::FftBuffer<double> Signal(std::size_t n) {
  spl::FftBuffer<double> in(n);
  for (std::size_t i = 0; i < n; ++i) in[i] = static_cast<double>((i * 7919) % 1013) * 0.001;
  return in;
}

void BM_RealFft(benchmark::State& state) {
  const auto n = static_cast<std::size_t>(state.range(0));
  auto in = Signal(n);
  spl::FftBuffer<std::complex<double>> out(n / 2 + 1);
  // The first call measures the plan: time the steady state, as the floor does.
  spl::Fft::forwardReal({in.data(), n}, {out.data(), out.size()});
  for (auto _ : state) {
    spl::Fft::forwardReal({in.data(), n}, {out.data(), out.size()});
    benchmark::DoNotOptimize(out.data());
  }
  state.SetComplexityN(static_cast<int64_t>(n));
}
BENCHMARK(BM_RealFft)->RangeMultiplier(4)->Range(4096, 1 << 20)->Complexity(benchmark::oNLogN);

// The floor: FFTW's own FFTW_MEASURE plan, executed on the arrays it was planned on.
void BM_FftwMeasuredFloor(benchmark::State& state) {
  const auto n = static_cast<std::size_t>(state.range(0));
  auto in = Signal(n);
  spl::FftBuffer<std::complex<double>> out(n / 2 + 1);
  auto keep = Signal(n);
  fftw_plan p =
      fftw_plan_dft_r2c_1d(static_cast<int>(n), in.data(), reinterpret_cast<fftw_complex*>(out.data()), FFTW_MEASURE);
  std::copy(keep.begin(), keep.end(), in.begin());  // measuring overwrote the input
  for (auto _ : state) {
    fftw_execute(p);
    benchmark::DoNotOptimize(out.data());
  }
  fftw_destroy_plan(p);
  state.SetComplexityN(static_cast<int64_t>(n));
}
BENCHMARK(BM_FftwMeasuredFloor)->RangeMultiplier(4)->Range(4096, 1 << 20)->Complexity(benchmark::oNLogN);

// Callers' plain vectors: their own alignment decides the plan.
void BM_RealFftVector(benchmark::State& state) {
  const auto n = static_cast<std::size_t>(state.range(0));
  auto signal = Signal(n);
  std::vector<double> in(signal.begin(), signal.end());
  std::vector<std::complex<double>> out(n / 2 + 1);
  spl::Fft::forwardReal(in, out);
  for (auto _ : state) {
    spl::Fft::forwardReal(in, out);
    benchmark::DoNotOptimize(out.data());
  }
  state.SetComplexityN(static_cast<int64_t>(n));
}
BENCHMARK(BM_RealFftVector)->Arg(1 << 20);

void BM_CircularConvolution(benchmark::State& state) {
  const auto n = static_cast<std::size_t>(state.range(0));
  spl::FftBuffer<double> kernel(n), in(n), out(n);
  kernel[0] = 0.5;
  kernel[1] = 0.25;
  kernel[n - 1] = 0.25;
  for (auto& v : in) v = 1.0;
  spl::CircularConvolution conv({kernel.data(), n});
  for (auto _ : state) {
    conv.convolve({in.data(), n}, {out.data(), n});
    benchmark::DoNotOptimize(out.data());
  }
  state.SetComplexityN(static_cast<int64_t>(n));
}
BENCHMARK(BM_CircularConvolution)->RangeMultiplier(4)->Range(4096, 1 << 20)->Complexity(benchmark::oNLogN);

}  // namespace

BENCHMARK_MAIN();
