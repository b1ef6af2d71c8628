// Real FFTs through the plan cache, first call and repeated call, against FFTW's own measured plan on the same
// aligned arrays, and the circular convolution built on them. Goals, read from the counters of one run: a first
// call (planning included) at most 3x a repeated call of the same length (first_to_repeated; the same in thread
// CPU time, first_to_repeated_cpu, which a busy machine's preemption does not inflate), and a repeated
// power-of-two transform at most 1.2x FFTW's measured plan (repeated_to_measured).
#include <algorithm>
#include <chrono>
#include <complex>
#include <ctime>
#include <vector>

#include <benchmark/benchmark.h>
#include <fftw3.h>

#include "platform/spl/CircularConvolution.h"
#include "platform/spl/Fft.h"
#include "platform/spl/FftBuffer.h"
#include "platform/spl/FftPlanCache.h"

namespace {

using Clock = std::chrono::steady_clock;

spl::FftBuffer<double> Signal(std::size_t n) {
  spl::FftBuffer<double> in(n);
  for (std::size_t i = 0; i < n; ++i) in[i] = static_cast<double>((i * 7919) % 1013) * 0.001;
  return in;
}

// CPU seconds of the calling thread: on a shared machine a one-off call is often preempted, which its wall time
// counts and this does not.
double ThreadSeconds() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + 1e-9 * static_cast<double>(t.tv_nsec);
}

struct PerCall {
  double wall = 1e30, cpu = 1e30;
};

// Seconds per call of `call`, wall and CPU, each the best of five runs of enough calls to take about 20 ms each.
template <class Call>
PerCall TimePerCall(Call call) {
  const auto start = Clock::now();
  call();
  const double once = std::max(1e-7, std::chrono::duration<double>(Clock::now() - start).count());
  const int reps = std::clamp(static_cast<int>(0.02 / once), 1, 100000);
  PerCall best;
  for (int run = 0; run < 5; ++run) {
    const auto begin = Clock::now();
    const double cpuBegin = ThreadSeconds();
    for (int r = 0; r < reps; ++r) call();
    best.cpu = std::min(best.cpu, (ThreadSeconds() - cpuBegin) / reps);
    best.wall = std::min(best.wall, std::chrono::duration<double>(Clock::now() - begin).count() / reps);
  }
  return best;
}

template <class Call>
double SecondsPerCall(Call call) {
  return TimePerCall(call).wall;
}

// FFTW's own FFTW_MEASURE plan, executed on the arrays it was planned on. Made around the plan cache, so the
// cache is cleared after: its plans never borrow from this one and find the build's wisdom alone again.
class MeasuredPlan {
 public:
  explicit MeasuredPlan(std::size_t n) : in_(Signal(n)), out_(n / 2 + 1) {
    plan_ = fftw_plan_dft_r2c_1d(static_cast<int>(n), in_.data(), reinterpret_cast<fftw_complex*>(out_.data()),
                                 FFTW_MEASURE);
    spl::FftPlanCache::instance().clear();
    const auto keep = Signal(n);  // measuring overwrote the input
    std::copy(keep.begin(), keep.end(), in_.begin());
  }
  ~MeasuredPlan() { fftw_destroy_plan(plan_); }
  MeasuredPlan(const MeasuredPlan&) = delete;
  MeasuredPlan& operator=(const MeasuredPlan&) = delete;
  void run() {
    fftw_execute(plan_);
    benchmark::DoNotOptimize(out_.data());
  }

 private:
  spl::FftBuffer<double> in_;
  spl::FftBuffer<std::complex<double>> out_;
  fftw_plan plan_;
};

double MeasuredSeconds(std::size_t n) {
  MeasuredPlan plan(n);
  return SecondsPerCall([&] { plan.run(); });
}

void Lengths(benchmark::internal::Benchmark* b) {
  for (int64_t n = 1 << 12; n <= 1 << 20; n *= 2) b->Arg(n);
  b->Arg(1000000)->Arg(1000003);
}

// The first transform of a length in a process: planning and the transform, on fresh arrays, with the planner
// holding the build's wisdom (BM_FftWisdomLoad times loading it).
void BM_RealFftFirstCall(benchmark::State& state) {
  const auto n = static_cast<std::size_t>(state.range(0));
  const auto signal = Signal(n);
  double first = 0.0, firstCpu = 0.0;
  PerCall repeated;
  for (auto _ : state) {
    state.PauseTiming();
    spl::FftPlanCache::instance().clear();
    spl::FftBuffer<double> in(n, spl::Uninitialized{});
    std::copy(signal.begin(), signal.end(), in.begin());
    spl::FftBuffer<std::complex<double>> out(n / 2 + 1);
    state.ResumeTiming();
    const auto begin = Clock::now();
    const double cpuBegin = ThreadSeconds();
    spl::Fft::forwardReal({in.data(), n}, {out.data(), out.size()});
    firstCpu += ThreadSeconds() - cpuBegin;
    first += std::chrono::duration<double>(Clock::now() - begin).count();
    state.PauseTiming();
    benchmark::DoNotOptimize(out.data());
    const PerCall again =
        TimePerCall([&] { spl::Fft::forwardReal({in.data(), n}, {out.data(), out.size()}); });
    repeated.wall = std::min(repeated.wall, again.wall);
    repeated.cpu = std::min(repeated.cpu, again.cpu);
    state.ResumeTiming();
  }
  const auto iterations = static_cast<double>(state.iterations());
  const double firstPerCall = first / iterations;
  state.counters["first_ms"] = firstPerCall * 1e3;
  state.counters["repeated_ms"] = repeated.wall * 1e3;
  state.counters["first_to_repeated"] = firstPerCall / repeated.wall;
  state.counters["first_to_repeated_cpu"] = firstCpu / iterations / repeated.cpu;
}
BENCHMARK(BM_RealFftFirstCall)->Apply(Lengths)->Unit(benchmark::kMillisecond)->Iterations(5);

// Loading the build's wisdom into FFTW's planner, which the first call above does not pay: a process's first
// transform pays it (with reading the file), and so does the first measured plan after an estimated one, which
// is made from an empty planner.
void BM_FftWisdomLoad(benchmark::State& state) {
  auto& cache = spl::FftPlanCache::instance();
  for (auto _ : state) cache.clear();
}
BENCHMARK(BM_FftWisdomLoad)->Unit(benchmark::kMicrosecond);

// A repeated transform of a length whose plan the cache holds.
void BM_RealFftRepeated(benchmark::State& state) {
  const auto n = static_cast<std::size_t>(state.range(0));
  auto in = Signal(n);
  spl::FftBuffer<std::complex<double>> out(n / 2 + 1);
  spl::FftPlanCache::instance().clear();  // the cache's own plan, with nothing measured in the process
  spl::Fft::forwardReal({in.data(), n}, {out.data(), out.size()});
  for (auto _ : state) {
    spl::Fft::forwardReal({in.data(), n}, {out.data(), out.size()});
    benchmark::DoNotOptimize(out.data());
  }
  const double repeated = SecondsPerCall([&] { spl::Fft::forwardReal({in.data(), n}, {out.data(), out.size()}); });
  state.counters["repeated_to_measured"] = repeated / MeasuredSeconds(n);
  state.SetComplexityN(static_cast<int64_t>(n));
}
BENCHMARK(BM_RealFftRepeated)->Apply(Lengths)->Unit(benchmark::kMicrosecond);

// The floor: FFTW's own FFTW_MEASURE plan.
void BM_FftwMeasuredFloor(benchmark::State& state) {
  const auto n = static_cast<std::size_t>(state.range(0));
  MeasuredPlan plan(n);
  for (auto _ : state) plan.run();
  state.SetComplexityN(static_cast<int64_t>(n));
}
BENCHMARK(BM_FftwMeasuredFloor)->RangeMultiplier(2)->Range(1 << 12, 1 << 20)->Unit(benchmark::kMicrosecond);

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
