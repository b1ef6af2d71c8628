// The server's transforms and resampling against their floors, on the same input in the same run: each
// benchmark times the method and its anchor in every iteration and reports method / anchor as "ratio".
#include <chrono>
#include <complex>
#include <random>
#include <vector>

#include <benchmark/benchmark.h>

#include "bench/nqspl/BenchSupport.h"
#include "NQSpl/CNQFourierTransform.h"
#include "NQSpl/CNQSplineFit.h"
#include "platform/com/ComPtr.h"
#include "platform/com/Variant.h"
#include "platform/spl/Fft.h"
#include "platform/spl/FftBuffer.h"

namespace {

using korvane::com::ComPtr;
using korvane::com::Variant;

using nqsplbench::Vector;

std::vector<double> Noise(size_t n, unsigned seed) {
  std::mt19937 rng(seed);
  std::normal_distribution<double> dist;
  std::vector<double> v(n);
  for (auto& x : v) x = dist(rng);
  return v;
}

using nqsplbench::Compare;

// DiscreteTransform of 2^20 complex doubles against spl::Fft::forward alone (goal: within 2x).
void BM_DiscreteTransformVsFft(benchmark::State& state) {
  const size_t n = size_t{1} << 20;
  ComPtr<INQFourierTransform> ft;
  CNQFourierTransform::CreateInstance(&ft);
  Variant re = Vector(Noise(n, 1)), im = Vector(Noise(n, 2));
  spl::FftBuffer<std::complex<double>> in(n), out(n);
  for (size_t i = 0; i < n; ++i) in[i] = {static_cast<double>(i % 7), 0.5};
  LONG direction = 0;
  Compare(
      state,
      [&] {
        ft->DiscreteTransform(&re, &im, direction);
        direction ^= 1;  // forward and inverse in turn keep the values bounded
      },
      [&] {
        spl::Fft::forward(std::span(in.data(), n), std::span(out.data(), n));
        benchmark::DoNotOptimize(out.data());
      });
}
BENCHMARK(BM_DiscreteTransformVsFft)->UseManualTime()->Unit(benchmark::kMillisecond);

// ConvolveFFT of two inputs against one real FFT of 2^20 (goal: within 4x for 2^20, 3x of that for 1,000,000).
void BM_ConvolveVsRealFft(benchmark::State& state) {
  const size_t n = static_cast<size_t>(state.range(0));
  const size_t fftSize = size_t{1} << 20;
  ComPtr<INQFourierTransform> ft;
  CNQFourierTransform::CreateInstance(&ft);
  Variant a = Vector(Noise(n, 3)), b = Vector(Noise(n, 4)), result;
  spl::FftBuffer<double> in(fftSize);
  spl::FftBuffer<std::complex<double>> out(fftSize / 2 + 1);
  for (size_t i = 0; i < fftSize; ++i) in[i] = static_cast<double>(i % 11);
  Compare(
      state, [&] { ft->ConvolveFFT(&a, &b, &result); },
      [&] {
        spl::Fft::forwardReal(std::span<const double>(in.data(), fftSize), std::span(out.data(), out.size()));
        benchmark::DoNotOptimize(out.data());
      });
}
BENCHMARK(BM_ConvolveVsRealFft)->Arg(1 << 20)->Arg(1000000)->UseManualTime()->Unit(benchmark::kMillisecond);

// Interpolate of 10 new abscissae per knot: linear in the number of points (compare the two sizes).
void BM_SplineInterpolate(benchmark::State& state) {
  const size_t knots = static_cast<size_t>(state.range(0)), points = knots * 10;
  std::vector<double> x(knots), y = Noise(knots, 5), t(points);
  for (size_t i = 0; i < knots; ++i) x[i] = static_cast<double>(i);
  for (size_t j = 0; j < points; ++j) t[j] = static_cast<double>(j) * (static_cast<double>(knots - 1) / points);
  ComPtr<INQSplineFit> spline;
  CNQSplineFit::CreateInstance(&spline);
  Variant vx = Vector(x), vy = Vector(y), vt = Vector(t), result;
  for (auto _ : state) {
    spline->Interpolate(&vx, &vy, &vt, &result);
    benchmark::DoNotOptimize(result.parray);
  }
  state.SetComplexityN(static_cast<int64_t>(points));
}
BENCHMARK(BM_SplineInterpolate)->Arg(10000)->Arg(100000)->Complexity(benchmark::oN)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
