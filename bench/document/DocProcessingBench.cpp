// The document's smoothing, noise-reduction and stitching commands on 262,144-point traces, each beside the
// kernels they wrap plus the redetection, timed alone on a copy; the mass-difference pair sum and the wavelength
// axis of diode-array spectra at realistic sizes.
#include "app/document/CKorvaneDoc.h"
#include "app/document/DocKernels.h"
#include "app/document/testing/FakeDocHost.h"
#include "peakutil/VXKorvaneUtils.h"
#include "peakutil/VXPeakTable.h"
#include "peakutil/VXWaveletAnalysis.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <random>
#include <vector>

namespace {

constexpr int kPoints = 262144;

// A profile spectrum: a noisy baseline with a Gaussian peak every 100 points.
void Spectrum(int n, std::vector<double>& x, std::vector<double>& y) {
  x.resize(n);
  y.resize(n);
  std::mt19937 gen(11);
  std::normal_distribution<double> noise(0.0, 2.0);
  for (int i = 0; i < n; ++i) {
    x[i] = 1000.0 + 0.01 * i;
    // Runs from -50 to 49 in each block of 100, putting the top at point 50: the first is at x =
    // 1000.50, about 2050 high before noise. The standard deviation is three points.
    const double d = (i % 100) - 50;
    y[i] = 50.0 + noise(gen) + 2000.0 * std::exp(-d * d / 18.0);
  }
}

// Shared setup for the command benchmarks and their references. The document is built from the
// host and the dialogs, which are declared before it so that they exist first and are destroyed
// last. The arrays stay unmodified as the source for the working copies.
struct Doc {
  Doc() {
    doc = std::make_unique<CKorvaneDoc>(host, dialogs);
    Spectrum(kPoints, x, y);
  }
  // The commands load trace 0 and are given 0 and 1 as their traces; the references load trace 1,
  // because that is where they run the detection directly.
  void Load(int trace) {
    doc->SpecTrace(trace).UpdateTraceData(x.data(), y.data(), kPoints, nullptr, nullptr, 1.0, "bench[BP = %.1f, %.0f]",
                                          9, 0, 0, nullptr);
  }
  doctesting::FakeDocHost host;
  doctesting::FakeDocDialogs dialogs;
  std::unique_ptr<CKorvaneDoc> doc;
  std::vector<double> x, y;
};

void BM_SmoothSpectrumCommand(benchmark::State& state) {
  Doc d;
  d.Load(0);
  for (auto _ : state) benchmark::DoNotOptimize(d.doc->SmoothSpectrum(0, 1, 0, 2001));
}
BENCHMARK(BM_SmoothSpectrumCommand)->Unit(benchmark::kMillisecond);

void BM_SmoothDataAndRedetection(benchmark::State& state) {
  Doc d;
  d.Load(1);
  for (auto _ : state) {
    // Smoothing works in place, so a copy keeps the fixture's data raw for the next pass.
    std::vector<double> y = d.y;
    VXKorvaneUtils::SmoothData(y.data(), y.data(), kPoints, 1, 0, 2001);
    // Detection runs on the points loaded into trace 1; the smoothed copy is not put back into the
    // trace.
    benchmark::DoNotOptimize(d.doc->DetectSpecPeaks(1));
  }
}
BENCHMARK(BM_SmoothDataAndRedetection)->Unit(benchmark::kMillisecond);

void BM_ResolutionSmoothSpectrumCommand(benchmark::State& state) {
  Doc d;
  d.Load(0);
  for (auto _ : state) benchmark::DoNotOptimize(d.doc->ResolutionSmoothSpectrum(0, 1));
}
BENCHMARK(BM_ResolutionSmoothSpectrumCommand)->Unit(benchmark::kMillisecond);

void BM_ResolutionSmoothDataAndRedetection(benchmark::State& state) {
  Doc d;
  d.Load(1);
  for (auto _ : state) {
    // Both arrays are handed over as mutable pointers, so both are copied.
    std::vector<double> x = d.x, y = d.y;
    // The fourth argument comes to about 2885.4, which is 2000 divided by the natural logarithm of
    // 2.
    VXKorvaneUtils::ResolutionSmoothData(x.data(), y.data(), kPoints, 2000.0 / std::log(2.0), 2.0);
    benchmark::DoNotOptimize(d.doc->DetectSpecPeaks(1));
  }
}
BENCHMARK(BM_ResolutionSmoothDataAndRedetection)->Unit(benchmark::kMillisecond);

void BM_ReduceSpecNoiseCommand(benchmark::State& state) {
  Doc d;
  d.Load(0);
  for (auto _ : state) benchmark::DoNotOptimize(d.doc->ReduceSpecNoise(0, 1, 2.0));
}
BENCHMARK(BM_ReduceSpecNoiseCommand)->Unit(benchmark::kMillisecond);

void BM_NoiseKernelsAndRedetection(benchmark::State& state) {
  Doc d;
  d.Load(1);
  for (auto _ : state) {
    std::vector<double> y = d.y;
    VXWaveletAnalysis::SubtractNoise(y.data(), kPoints, 2.0);
    // Works on what the subtraction left in the same copy, so the order of the two kernels
    // matters.
    dockernels::ShrinkSpectrumNoise(y);
    benchmark::DoNotOptimize(d.doc->DetectSpecPeaks(1));
  }
}
BENCHMARK(BM_NoiseKernelsAndRedetection)->Unit(benchmark::kMillisecond);

// Ten segments of 100,000 points: the walk with its per-segment noise subtraction and baseline smoothing, against
// the two wavelet calls on each segment alone.
void BM_StitchTenSegments(benchmark::State& state) {
  std::vector<double> x, y;
  Spectrum(100000, x, y);
  for (auto _ : state) {
    std::vector<double> sx, sy;
    for (int k = 0; k < 10; ++k) {
      // Remembers where the new segment begins, so that the two wavelet calls touch only the
      // points just appended and leave earlier segments as they are.
      const size_t first = sy.size();
      const size_t added = dockernels::StitchSegment(x, y, 0.0, 1e9, sx, sy);
      // The address is taken after the append, which may have moved the storage. It also needs at
      // least one added point, since otherwise the index would be past the end.
      VXWaveletAnalysis::SubtractNoise(&sy[first], static_cast<uint32_t>(added), 1.0);
      VXWaveletAnalysis::SmoothBaseline(&sy[first], static_cast<uint32_t>(added), 2.0);
    }
    benchmark::DoNotOptimize(sy.data());
  }
}
BENCHMARK(BM_StitchTenSegments)->Unit(benchmark::kMillisecond);

void BM_WaveletCallsOnTenSegments(benchmark::State& state) {
  std::vector<double> x, y;
  Spectrum(100000, x, y);
  for (auto _ : state) {
    for (int k = 0; k < 10; ++k) {
      // A fresh copy per segment, because both calls overwrite their input; the factors 1.0 and
      // 2.0 match those in BM_StitchTenSegments.
      std::vector<double> s = y;
      VXWaveletAnalysis::SubtractNoise(s.data(), static_cast<uint32_t>(s.size()), 1.0);
      VXWaveletAnalysis::SmoothBaseline(s.data(), static_cast<uint32_t>(s.size()), 2.0);
      benchmark::DoNotOptimize(s.data());
    }
  }
}
BENCHMARK(BM_WaveletCallsOnTenSegments)->Unit(benchmark::kMillisecond);

// The pair sum of one spectrum's peak table: each partner search bisects, so the sum grows as n log n.
void BM_SumPairAreas(benchmark::State& state) {
  VXPeakTable table;
  std::mt19937 gen(3);
  std::uniform_real_distribution<double> mass(100.0, 2000.0);
  // More peaks share the same range of 1,900, so the table gets denser as well as longer: about
  // 0.5 peaks per unit of mass at 1,000 and 8.4 at 16,000.
  for (int i = 0; i < state.range(0); ++i) {
    VXPeakTableElement p;
    p.apexX = p.centroidX = mass(gen);
    p.apexY = p.area = 100.0;
    table.AddPeak(p);
  }
  for (auto _ : state) benchmark::DoNotOptimize(dockernels::SumPairAreas(table, 18.0, 0.2));
  state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_SumPairAreas)->Arg(1000)->Arg(4000)->Arg(16000)->Complexity(benchmark::oNLogN);

}  // namespace
