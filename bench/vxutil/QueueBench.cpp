// Producer/consumer throughput of the locked queue between two threads.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <thread>

#include "VXUtil/src/SngLinkQue.h"
#include "VXUtil/src/VXConsole.h"

namespace {

struct Item : fw::CObject {};

void BM_QueueProducerConsumer(benchmark::State& state) {
  const int64_t items = state.range(0);
  FILE* discard = std::fopen("/dev/null", "w");
  VXConsole::SetStream(discard);  // the consumer's "Will Wait on DATA" lines
  for (auto _ : state) {
    SngLinkQue queue;
    std::thread consumer([&] {
      unsigned int remaining = 0;
      while (fw::CObject* object = queue.GetWait(remaining, 0)) delete object;
    });
    for (int64_t i = 0; i < items; ++i) queue.InsertBroadcast(new Item);
    queue.CloseBroadcast();
    consumer.join();
  }
  VXConsole::SetStream(nullptr);
  std::fclose(discard);
  state.SetItemsProcessed(state.iterations() * items);
}
BENCHMARK(BM_QueueProducerConsumer)->Arg(1000000)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
