// An object-directory file of 200 entries, each a set holding one electrospray trace of 20,000 points (about
// 32 MB): writing, reading the directory, and loading every entry's set; the entry-count argument shows the
// cost stays linear in the entries.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <filesystem>
#include <string>

#include "data/records/COxelFile.h"

namespace {

// Builds object-directory files from generated traces and times writing them, then reading the
// directory and every set it lists. TraceSet wraps one trace in a set and passes on ownership, and
// Build adds one such set per entry. Both benchmarks use the same path within a process and remove
// the file after their loop.
constexpr uint32_t kPoints = 20000;

std::unique_ptr<COxelObjSet> TraceSet(int index) {
  auto trace = std::make_unique<CEsiTrace>();
  CEsiTrace::SpecHeader h{};
  // The point count is stored low byte first: 20,000 is 0x4E20, so h[0] is 0x20 and h[1] is 0x4E.
  // Two bytes hold at most 65,535, so a larger kPoints would lose its upper bits here.
  h[0] = static_cast<uint8_t>(kPoints), h[1] = static_cast<uint8_t>(kPoints >> 8);
  trace->setSpecHeader(h);
  CEsiTrace::Data data;
  for (uint32_t i = 0; i < kPoints; ++i) {
    data.x.push_back(100.0f + 0.05f * static_cast<float>(i));
    // The index shifts the pattern so that entries differ: point 200 of trace 3 is 1403 % 1000 =
    // 403.
    data.y.push_back(static_cast<int32_t>((i * 7 + static_cast<uint32_t>(index)) % 1000));
  }
  trace->setData(std::move(data));
  auto set = std::make_unique<COxelObjSet>();
  set->qryDescription() = "trace " + std::to_string(index);
  set->addObject(std::move(trace));
  return set;
}

std::string TempPath() {
  return (std::filesystem::temp_directory_path() / ("korvane-oxel-bench-" + std::to_string(::getpid()) + ".oxl"))
      .string();
}

void Build(COxelFile& file, int entries) {
  for (int i = 0; i < entries; ++i) file.addFileObject(TraceSet(i));
}

void BM_WriteFile(benchmark::State& state) {
  COxelFile file;
  Build(file, static_cast<int>(state.range(0)));
  const std::string path = TempPath();
  for (auto _ : state) benchmark::DoNotOptimize(file.writeFile(path));
  std::filesystem::remove(path);
}
BENCHMARK(BM_WriteFile)->Arg(20)->Arg(200)->Unit(benchmark::kMillisecond);

void BM_ReadFileAndEveryEntry(benchmark::State& state) {
  const std::string path = TempPath();
  {
    // The block destroys the writing object before timing starts, so the loop works from the file
    // alone.
    COxelFile file;
    Build(file, static_cast<int>(state.range(0)));
    file.writeFile(path);
  }
  for (auto _ : state) {
    COxelFile file;
    file.readFile(path);
    // The file object keeps the position of the walk, since getNextDirEntry takes no argument; a
    // null entry ends it.
    for (auto* e = file.getFirstDirEntry(); e; e = file.getNextDirEntry()) {
      COxelObjSet set;
      benchmark::DoNotOptimize(file.getFileObj(e, set));
    }
  }
  std::filesystem::remove(path);
}
BENCHMARK(BM_ReadFileAndEveryEntry)->Arg(20)->Arg(200)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
