// Trace copies and the saved-trace store, each beside the floor of copying or writing the same bytes plainly.
#include "data/analysis/CSpecTrace.h"
#include "data/analysis/CTraceStorage.h"
#include "data/analysis/tests/TraceSeam.h"

#include <benchmark/benchmark.h>

#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

namespace {

SpecSeam MakeSpectrum(int n, const std::string& title = "", CTraceStorage* storage = nullptr) {
  std::vector<double> x(n), y(n);
  for (int i = 0; i < n; ++i) {
    x[i] = 500.0 + i * 0.01;
    y[i] = (i * 7919) % 1000;
  }
  SpecSeam t(title, storage);
  t.UpdateTraceData(x.data(), y.data(), n, nullptr, nullptr, 1.0, "", 0, 0, 0, nullptr);
  return t;
}

void BM_SpecTraceDeepCopy(benchmark::State& state) {
  const SpecSeam source = MakeSpectrum(2000000);
  state.counters["points"] = source.GetArraySize();
  for (auto _ : state) {
    SpecSeam copy(source);
    benchmark::DoNotOptimize(copy.GetYVal(0));
  }
}
BENCHMARK(BM_SpecTraceDeepCopy)->Unit(benchmark::kMillisecond);

// The least a deep copy of the same trace can cost: moving its two arrays' bytes into memory already in use
// (fresh allocations would add page faults that a copy of a warm trace does not pay).
void BM_SpecTraceCopyFloor(benchmark::State& state) {
  const std::vector<double> x(2000000, 1.0), y(2000000, 2.0);
  std::vector<double> a(x.size()), b(y.size());
  for (auto _ : state) {
    std::copy(x.begin(), x.end(), a.begin());
    std::copy(y.begin(), y.end(), b.begin());
    benchmark::DoNotOptimize(a.data());
    benchmark::DoNotOptimize(b.data());
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * 2 * 2000000 * 8);
}
BENCHMARK(BM_SpecTraceCopyFloor)->Unit(benchmark::kMillisecond);

std::string StorePath(const char* name) {
  return (std::filesystem::temp_directory_path() / (std::string(name) + std::to_string(getpid()) + ".dat")).string();
}

// 16 traces of 200,000 points saved and loaded back through the store. The traces exist before the timing, as
// the floor's arrays do.
void BM_TraceStoreSaveLoad(benchmark::State& state) {
  const std::string data = StorePath("korvane-tracebench-");
  std::vector<SpecSeam> traces;
  for (int i = 1; i <= 16; ++i) traces.push_back(MakeSpectrum(200000, "Trace" + std::to_string(i)));
  for (auto _ : state) {
    CSpecTraceStorage store;
    store.Open(data.c_str(), 0);
    for (SpecSeam& t : traces) {
      t.SetTraceStorage(&store);
      t.SaveToStorage();
    }
    for (int i = 1; i <= 16; ++i) {
      SpecSeam back("", &store);
      benchmark::DoNotOptimize(back.LoadFromStorage("Trace" + std::to_string(i), 0));
    }
  }
  std::filesystem::remove(std::filesystem::path(data).replace_extension(".sts"));
}
BENCHMARK(BM_TraceStoreSaveLoad)->Unit(benchmark::kMillisecond);

// The same, with the 16 loaded traces held at once as a saved-trace list holds them: the memory they need is
// fresh on every load, which the one-trace-at-a-time loop above never asks for.
void BM_TraceStoreSaveLoadHeld(benchmark::State& state) {
  const std::string data = StorePath("korvane-traceheld-");
  std::vector<SpecSeam> traces;
  for (int i = 1; i <= 16; ++i) traces.push_back(MakeSpectrum(200000, "Trace" + std::to_string(i)));
  for (auto _ : state) {
    CSpecTraceStorage store;
    store.Open(data.c_str(), 0);
    for (SpecSeam& t : traces) {
      t.SetTraceStorage(&store);
      t.SaveToStorage();
    }
    std::vector<SpecSeam> back(16, SpecSeam("", &store));
    for (int i = 1; i <= 16; ++i) benchmark::DoNotOptimize(back[i - 1].LoadFromStorage("Trace" + std::to_string(i), 0));
  }
  std::filesystem::remove(std::filesystem::path(data).replace_extension(".sts"));
}
BENCHMARK(BM_TraceStoreSaveLoadHeld)->Unit(benchmark::kMillisecond);

// The same bytes as plain streams of one storage.
void BM_TraceStoreFloor(benchmark::State& state) {
  const std::string data = StorePath("korvane-tracefloor-");
  const std::vector<double> values(200000, 3.0);
  std::vector<double> back(values.size());
  const DWORD bytes = static_cast<DWORD>(values.size() * sizeof(double));
  for (auto _ : state) {
    CSpecTraceStorage store;
    store.Open(data.c_str(), 0);
    for (int i = 1; i <= 16; ++i) {
      const std::string trace = "Trace" + std::to_string(i);
      store.Write(trace.c_str(), "SpecX", values.data(), bytes);
      store.Write(trace.c_str(), "SpecY", values.data(), bytes);
    }
    for (int i = 1; i <= 16; ++i) {
      const std::string trace = "Trace" + std::to_string(i);
      store.Read(trace.c_str(), "SpecX", back.data(), bytes, 0);
      store.Read(trace.c_str(), "SpecY", back.data(), bytes, 0);
    }
  }
  std::filesystem::remove(std::filesystem::path(data).replace_extension(".sts"));
}
BENCHMARK(BM_TraceStoreFloor)->Unit(benchmark::kMillisecond);

}  // namespace
