// The plot library's trace compression: up to 10,000,000 points reduced to 5120 display points, local maximum
// (mode 1) and average (mode 3); the time must grow linearly with the point count.
#include <benchmark/benchmark.h>

#include <cmath>
#include <random>
#include <vector>

#include "graph/NQDataSet.h"

namespace {

void BM_CompressData(benchmark::State& state) {
  const auto n = uint32_t(state.range(0));
  const auto mode = uint16_t(state.range(1));
  std::vector<double> x(n), y(n);
  std::mt19937 random(3);
  std::uniform_real_distribution<double> noise(0.0, 10.0);
  for (uint32_t i = 0; i < n; ++i) {
    x[i] = 100.0 + 3900.0 * i / n;
    y[i] = noise(random) + 500.0 * std::exp(-std::pow((x[i] - 1500.0) / 3.0, 2));
  }
  NQDataSet data;
  data.SetData(x.data(), y.data(), n, 1.7976931348623157e308, -1.7976931348623157e308);
  std::vector<double> outX(5120), outY(5120);
  for (auto _ : state) {
    uint32_t count = 0;
    double min = 0, max = 0;
    data.CompressData(100.0, 4000.0, 5120, outX.data(), outY.data(), &count, &min, &max, 1, mode);
    benchmark::DoNotOptimize(count);
  }
  state.SetComplexityN(n);
}
BENCHMARK(BM_CompressData)
    ->ArgsProduct({{1000000, 2500000, 5000000, 10000000}, {1}})
    ->Complexity(benchmark::oN)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CompressData)
    ->ArgsProduct({{1000000, 2500000, 5000000, 10000000}, {3}})
    ->Complexity(benchmark::oN)
    ->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
