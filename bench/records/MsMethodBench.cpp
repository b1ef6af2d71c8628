// The MS method at a realistic size: 20 segments of 10 events, each event with a 300-parameter configuration
// (about 7 MB as an ".msm"), written and read back; the events-per-segment argument shows the cost stays
// linear in the events. Also the print text of the 200-event method.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "data/records/VXMsMethod.h"

namespace {

// Builds an MS method in memory and times writing it to a temporary file, reading it back and
// turning it into print text. BigMethod works from the inside out: FillConfig gives an event its
// parameters, the event moves into its segment, and the segment moves into the method. The write
// and read cases share one path within the process, so each removes the file when its loop ends.
void FillConfig(CInstrumentConfig& c, int params) {
  for (int i = 0; i < params; ++i) {
    auto p = std::make_unique<CEsiExprParam>(static_cast<uint32_t>(10000 + i), OSPREY_DATA_TYPE_FLOAT_64);
    p->GetName() = "Parameter " + std::to_string(i);
    p->GetUnits() = "V";
    p->SetFlags(CEsiExprParam::kHasValue | CEsiExprParam::kCanBeSet | CEsiExprParam::kGetValid);
    // Values rise by a half per parameter: the last of 300 has id 10299 and value 149.5.
    p->StoreFloat(OSPREY_PARAM_CLASS_GET, i * 0.5);
    c.AddParameter(std::move(p));
  }
}

std::unique_ptr<VXMsMethod> BigMethod(int segments, int events, int params) {
  auto m = std::make_unique<VXMsMethod>("bench.msm", 0);
  for (int s = 1; s <= segments; ++s) {
    auto seg = std::make_unique<VXMsSegment>(static_cast<float>(s), 1.0f, static_cast<UINT>(s));
    for (int e = 1; e <= events; ++e) {
      auto ev = std::make_unique<VXMsEvent>(e);
      // Event 3 gets 103.0 and 203.0 in the first list; the other two lists are the same for every
      // event.
      ev->SetMassTable({{100.0 + e, 200.0 + e}, {5, 5}, {0.5, 0.5}});
      ev->EnableInstrSettings(TRUE);
      ev->SetConfigFile("event.bic");
      FillConfig(*ev, params);
      seg->AddEvent(std::move(ev));
    }
    m->AddSegment(std::move(seg));
  }
  return m;
}

std::string TempPath() {
  return (std::filesystem::temp_directory_path() / ("korvane-msm-bench-" + std::to_string(::getpid()) + ".msm"))
      .string();
}

void BM_WriteMethod(benchmark::State& state) {
  // With 10 events per segment this makes 200 events and 60,000 parameters; with 100 it makes ten
  // times as many.
  auto m = BigMethod(20, static_cast<int>(state.range(0)), 300);
  const std::string path = TempPath();
  for (auto _ : state) m->WriteMethod(path);
  // The product is formed in 64 bits, since a few hundred passes over a 7 MB method already exceed
  // the signed 32-bit range.
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * m->getSize());
  std::filesystem::remove(path);
}
BENCHMARK(BM_WriteMethod)->Arg(10)->Arg(100)->Unit(benchmark::kMillisecond);

void BM_ReadMethod(benchmark::State& state) {
  auto m = BigMethod(20, static_cast<int>(state.range(0)), 300);
  const std::string path = TempPath();
  // The file is written once before the loop, so only reading is timed.
  m->WriteMethod(path);
  for (auto _ : state) {
    // A new method is read into on every pass, so nothing carries over from the last one; its
    // construction and destruction count in the time.
    VXMsMethod back;
    back.ReadMethod(path);
    benchmark::DoNotOptimize(back.GetNumSegments());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * m->getSize());
  std::filesystem::remove(path);
}
BENCHMARK(BM_ReadMethod)->Arg(10)->Arg(100)->Unit(benchmark::kMillisecond);

void BM_PrintText(benchmark::State& state) {
  auto m = BigMethod(20, 10, 300);
  for (auto _ : state) {
    std::string text;
    m->BuildParmsIntoString(text);
    benchmark::DoNotOptimize(text.data());
  }
}
BENCHMARK(BM_PrintText)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
