// Producer-side cost of trace lines while the writer thread drains the ring to disk.
#include "NQParamLib/RTLog.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace {

std::unique_ptr<RTLog> g_log;
std::string g_dir;

void BM_RTLogFourProducers(benchmark::State& state) {
  if (state.thread_index() == 0) {
    char tmpl[] = "/tmp/rtlogbenchXXXXXX";
    g_dir = mkdtemp(tmpl);
    g_log = std::make_unique<RTLog>();
    g_log->Open("bench.log", false, g_dir, 1u << 30, true);
  }
  const std::string line = "producer line with a typical amount of trace text, value=12345\n";
  std::vector<int64_t> latency;
  latency.reserve(static_cast<size_t>(state.max_iterations));
  for (auto _ : state) {
    auto t0 = std::chrono::steady_clock::now();
    g_log->Message(line);
    latency.push_back((std::chrono::steady_clock::now() - t0).count());
  }
  // Flat latency: the median and the 99th percentile stay close while the writer drains to disk.
  std::sort(latency.begin(), latency.end());
  auto at = [&](double q) { return static_cast<double>(latency[static_cast<size_t>(q * (latency.size() - 1))]); };
  state.counters["p50_ns"] = benchmark::Counter(at(0.5), benchmark::Counter::kAvgThreads);
  state.counters["p99_ns"] = benchmark::Counter(at(0.99), benchmark::Counter::kAvgThreads);
}
BENCHMARK(BM_RTLogFourProducers)->Threads(4)->Iterations(250000)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  g_log.reset();
  if (!g_dir.empty()) std::filesystem::remove_all(g_dir);
  benchmark::Shutdown();
}
