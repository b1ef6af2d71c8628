#include "calibration_mgmt/CNQCalEquation.h"

#include <benchmark/benchmark.h>

#include <vector>

namespace {

// Time-to-mass of a 1,000,000-point time axis for each equation.
void BM_TimeToMass(benchmark::State& state) {
  const LONG id = static_cast<LONG>(state.range(0));
  const double coeffs[][5] = {{45.0, 1.1e-6, 2e-5},
                              {45.0, 1.1e-6, 2e-5, 1e-9},
                              {45.0, 1.1e-6, 3e-4, 2500.0},
                              {45.0, 1.1e-6, 3e-4, 2500.0, 0.02}};
  auto eq = nqcal::CreateCalEquation(id);
  eq->SetCoeffValues(coeffs[id - 10], coeffs[id - 10]);
  std::vector<double> times(1'000'000), masses(times.size());
  for (size_t i = 0; i < times.size(); ++i) times[i] = 1000.0 + 0.05 * static_cast<double>(i);
  for (auto _ : state) {
    for (size_t i = 0; i < times.size(); ++i) eq->TimeToMass(times[i], &masses[i]);
    benchmark::DoNotOptimize(masses.data());
  }
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(times.size()));
}
BENCHMARK(BM_TimeToMass)->DenseRange(10, 13)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
