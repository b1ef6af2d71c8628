// The server's fitting, transform, calibration, baseline and correlation methods at realistic sizes. Linear
// methods run at two sizes (compare the times); methods with an anchor report method / anchor as "ratio".
#include <chrono>
#include <complex>
#include <random>
#include <vector>

#include <benchmark/benchmark.h>

#include "bench/nqspl/BenchSupport.h"
#include "NQSpl/CNQ2DTransform.h"
#include "NQSpl/CNQBaselineCorrection.h"
#include "NQSpl/CNQCorrelate.h"
#include "NQSpl/CNQFittingTools.h"
#include "platform/com/ComPtr.h"
#include "platform/com/Variant.h"
#include "platform/spl/Fft.h"
#include "platform/spl/FftBuffer.h"
#include "platform/spl/RunningMedian.h"
#include "platform/spl/Svd.h"

namespace {

using korvane::com::ComPtr;
using korvane::com::Variant;

using nqsplbench::Vector;

// Times numerical routines on random input drawn from fixed seeds, so repeated runs of one build
// work on the same numbers. The fitting, transform and correlation methods are called through COM
// interfaces on arrays packed into Variants before the timed loop, while the SVD and the baseline
// worker are called directly. Some benchmarks use the plain timing loop, with a linear complexity
// fit where two sizes are run. Others hand the method and an anchor as two callables to Compare,
// and these are registered with manual time.
std::vector<double> Uniform(size_t n, unsigned seed, double lo = -1, double hi = 1) {
  std::mt19937 rng(seed);
  std::uniform_real_distribution<double> dist(lo, hi);
  std::vector<double> v(n);
  for (auto& x : v) x = dist(rng);
  return v;
}

void BM_SVDecompose10000x10(benchmark::State& state) {
  const long m = 10000, n = 10;
  const auto values = Uniform(static_cast<size_t>(m * n), 1);
  // Rows and columns are indexed from 1 to m and 1 to n inclusive, not from 0.
  spl::IndexMatrix<double> a(1, m, 1, n), v(1, n, 1, n);
  spl::IndexVector<double> w(1, n);
  for (auto _ : state) {
    state.PauseTiming();
    // Refilling with the clock paused gives each run the same input, whatever the previous
    // decomposition left in a. The source is row by row from 0: element (2, 3) comes from values[1
    // * 10 + 2] = values[12].
    for (long i = 1; i <= m; ++i)
      for (long j = 1; j <= n; ++j) a(i, j) = values[static_cast<size_t>((i - 1) * n + j - 1)];
    state.ResumeTiming();
    benchmark::DoNotOptimize(spl::SvdDecompose(a, m, n, w, v));
  }
}
BENCHMARK(BM_SVDecompose10000x10)->Unit(benchmark::kMillisecond);

// Order 3 on 100,000 and 1,000,000 points: linear in the point count.
void BM_FitPolynomialOrder3(benchmark::State& state) {
  const size_t n = static_cast<size_t>(state.range(0));
  auto x = Uniform(n, 2, 0, 10), y = Uniform(n, 3);
  // The noise of -1 to 1 gets a cubic on top, which an order 3 fit can represent: at x = 10 it
  // adds 1 + 10 - 100 = -89.
  for (size_t i = 0; i < n; ++i) y[i] += 1 + x[i] - 0.1 * x[i] * x[i] * x[i];
  // Equal weights of 1 give no point preference over another.
  Variant vx = Vector(x), vy = Vector(y), vw = Vector(std::vector<double>(n, 1.0)), c, cov;
  ComPtr<INQFittingTools> tools;
  CNQFittingTools::CreateInstance(&tools);
  double chi = 0;
  for (auto _ : state) benchmark::DoNotOptimize(tools->FitPolynomial(3, &vx, &vy, &vw, &c, &cov, &chi));
  state.SetComplexityN(static_cast<int64_t>(n));
}
BENCHMARK(BM_FitPolynomialOrder3)->Arg(100000)->Arg(1000000)->Complexity(benchmark::oN)->Unit(benchmark::kMillisecond);

void BM_MatrixFit100000x20(benchmark::State& state) {
  const LONG m = 100000, k = 20;
  Variant matrix;
  SAFEARRAYBOUND b[2] = {{static_cast<ULONG>(m), 0}, {static_cast<ULONG>(k), 0}};
  matrix.parray = SafeArrayCreate(VT_R8, 2, b);
  matrix.vt = VT_ARRAY | VT_R8;
  const auto values = Uniform(static_cast<size_t>(m) * k, 4);
  void* data = nullptr;
  SafeArrayAccessData(matrix.parray, &data);
  // A SAFEARRAY stores its leftmost index fastest, so the first 100,000 values fill column 0 and
  // value 100,000 is element (0, 1).
  std::copy(values.begin(), values.end(), static_cast<double*>(data));
  // Ends the lock taken by SafeArrayAccessData; a locked array cannot be destroyed.
  SafeArrayUnaccessData(matrix.parray);
  Variant obs = Vector(Uniform(static_cast<size_t>(m), 5)), res, cov;
  ComPtr<INQFittingTools> tools;
  CNQFittingTools::CreateInstance(&tools);
  for (auto _ : state) benchmark::DoNotOptimize(tools->MatrixFit(&matrix, &obs, &res, &cov));
}
BENCHMARK(BM_MatrixFit100000x20)->Unit(benchmark::kMillisecond);

// 100,000 pairs (and 1,000,000 for the linearity).
void BM_FitTransform(benchmark::State& state) {
  const size_t n = static_cast<size_t>(state.range(0));
  // The noise is twice as long so that x takes the first half and y the second, which keeps the
  // two errors independent.
  auto px = Uniform(n, 6, 0, 100), py = Uniform(n, 7, 0, 100), noise = Uniform(2 * n, 8, -0.01, 0.01);
  std::vector<double> qx(n), qy(n);
  for (size_t i = 0; i < n; ++i) {
    // An affine map close to identity plus small noise: the pair (10, 50) goes to about (12.1,
    // 47.8).
    qx[i] = 1.01 * px[i] - 0.02 * py[i] + 3 + noise[i];
    qy[i] = 0.03 * px[i] + 0.99 * py[i] - 2 + noise[n + i];
  }
  Variant a = Vector(px), b = Vector(py), c = Vector(qx), d = Vector(qy), e;
  ComPtr<INQ2DTransform> t;
  CNQ2DTransform::CreateInstance(&t);
  double rms = 0;
  for (auto _ : state) benchmark::DoNotOptimize(t->FitTransform(&a, &b, &c, &d, &e, &rms));
  state.SetComplexityN(static_cast<int64_t>(n));
}
BENCHMARK(BM_FitTransform)->Arg(100000)->Arg(1000000)->Complexity(benchmark::oN)->Unit(benchmark::kMillisecond);

using nqsplbench::Compare;

// One real FFT of 2^21 points: the anchor of the correlations (goal: all-lag forms within 10x).
struct RealFft2e21 {
  // Twice the 2^20 points of the correlation inputs. A full linear correlation of n points has 2n
  // - 1 lags, so this is the power of two that holds it without wrap-around.
  static constexpr size_t kSize = size_t{1} << 21;
  spl::FftBuffer<double> in{kSize};
  // Real input has a conjugate-symmetric spectrum, so half the points plus one describe it fully.
  spl::FftBuffer<std::complex<double>> out{kSize / 2 + 1};
  RealFft2e21() {
    for (size_t i = 0; i < kSize; ++i) in[i] = static_cast<double>(i % 13);
  }
  void operator()() {
    spl::Fft::forwardReal(std::span<const double>(in.data(), kSize), std::span(out.data(), out.size()));
    benchmark::DoNotOptimize(out.data());
  }
};

// AutoCorrelate of 2^20 points with 1,000 lags and with every lag.
void BM_AutoCorrelateVsRealFft(benchmark::State& state) {
  const size_t n = size_t{1} << 20;
  // The larger argument, 2^20, equals the point count and so covers each lag from 0 to n - 1.
  const LONG lags = static_cast<LONG>(state.range(0));
  Variant x = Vector(Uniform(n, 9)), r;
  ComPtr<INQCorrelate> corr;
  CNQCorrelate::CreateInstance(&corr);
  // Built here, so its buffers are allocated and filled before Compare calls it.
  RealFft2e21 anchor;
  Compare(
      state, [&] { corr->AutoCorrelate(&x, lags, 0, &r); }, anchor);
}
BENCHMARK(BM_AutoCorrelateVsRealFft)->Arg(1000)->Arg(1 << 20)->UseManualTime()->Unit(benchmark::kMillisecond);

// CrossCorrelate of two 2^20 arrays over +-1,000 and +-2^19 lags.
void BM_CrossCorrelateVsRealFft(benchmark::State& state) {
  const size_t n = size_t{1} << 20;
  // The lags run from -half to half, so 1,000 gives 2,001 of them and 2^19 gives 1,048,577.
  const LONG half = static_cast<LONG>(state.range(0));
  Variant a = Vector(Uniform(n, 10)), b = Vector(Uniform(n, 11)), r;
  ComPtr<INQCorrelate> corr;
  CNQCorrelate::CreateInstance(&corr);
  RealFft2e21 anchor;
  Compare(
      state, [&] { corr->CrossCorrelate(&a, &b, -half, half, &r); }, anchor);
}
BENCHMARK(BM_CrossCorrelateVsRealFft)->Arg(1000)->Arg(1 << 19)->UseManualTime()->Unit(benchmark::kMillisecond);

// SparseCrossCorrelate of 5,000 x 5,000 points over 2,001 lags (goal: under 50 ms).
void BM_SparseCrossCorrelate(benchmark::State& state) {
  const size_t n = 5000;
  // The positions are passed in the random order they were drawn, not sorted.
  auto x1 = Uniform(n, 12, 0, 1000), x2 = Uniform(n, 13, 0, 1000);
  Variant a = Vector(x1), b = Vector(Uniform(n, 14)), c = Vector(x2), d = Vector(Uniform(n, 15)), r;
  ComPtr<INQCorrelate> corr;
  CNQCorrelate::CreateInstance(&corr);
  for (auto _ : state) benchmark::DoNotOptimize(corr->SparseCrossCorrelate(&a, &b, &c, &d, 0.1, -1000, 1000, &r));
}
BENCHMARK(BM_SparseCrossCorrelate)->Unit(benchmark::kMillisecond);

// The baseline worker on 1,000,000 doubles with peak width 100 (mask 2,000 on the half-rate signal) against a
// running median of window 21 over the same 1,000,000 points (goal: at most 0.5x).
void BM_MedianBaselineVsMedian21(benchmark::State& state) {
  const size_t n = 1000000;
  const auto signal = Uniform(n, 16, 0, 100);
  std::vector<double> x(n), y(n);
  Compare(
      state,
      [&] {
        // Each call starts from a fresh copy, since the data is handed over as writable. The other
        // callable makes the same copy, so both sides of the ratio carry that cost, and the
        // vectors already have full size, so no allocation is added.
        x = signal;
        nqspl::CMedianBaselineWorker().CorrectDouble(x.data(), static_cast<long>(n), 100);
      },
      [&] {
        y = signal;
        spl::runningMedian(std::span<double>(y), 21);
      });
}
BENCHMARK(BM_MedianBaselineVsMedian21)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
