// Posted messages at the volume a busy acquisition produces: 100,000 posted, from one thread or four, then drained.
#include "platform/ui/core/Messages.h"

#include <benchmark/benchmark.h>

#include <thread>
#include <vector>

namespace {

using namespace korvane::ui;

constexpr int kMessages = 100000;

struct Counter : MessageTarget {
  int64_t sum = 0;
  LRESULT handleMessage(const Message& m) override {
    sum += m.lParam;
    return 0;
  }
};

void BM_PostAndDrain(benchmark::State& state) {
  const int threads = static_cast<int>(state.range(0));
  Counter target;
  for (auto _ : state) {
    std::vector<std::thread> workers;
    for (int t = 0; t < threads; ++t)
      workers.emplace_back([&] {
        for (int i = 0; i < kMessages / threads; ++i) post(target.handle(), WM_USER + 14, 0, 1);
      });
    for (auto& w : workers) w.join();
    benchmark::DoNotOptimize(drain());
  }
  state.SetItemsProcessed(state.iterations() * kMessages);
  state.counters["delivered"] = static_cast<double>(target.sum);
}
BENCHMARK(BM_PostAndDrain)->Arg(1)->Arg(4)->Unit(benchmark::kMillisecond)->UseRealTime();

// Sends, for comparison: the handler runs at once.
void BM_Send(benchmark::State& state) {
  Counter target;
  for (auto _ : state)
    for (int i = 0; i < kMessages; ++i) send(target.handle(), WM_USER + 14, 0, 1);
  state.SetItemsProcessed(state.iterations() * kMessages);
}
BENCHMARK(BM_Send)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
