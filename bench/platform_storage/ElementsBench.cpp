// Creating 2,000 streams of 64 KB in one compound file, and enumerating them.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/storage/StructuredStorage.h"

namespace {
constexpr int kStreams = 2000;
constexpr size_t kSize = 64u << 10;
constexpr DWORD kCreate = STGM_CREATE | STGM_READWRITE | STGM_SHARE_EXCLUSIVE;

std::string path() { return (std::filesystem::temp_directory_path() / "korvane-bench-elements.cfb").string(); }

void create() {
  // Filled once and reused, so later calls spend their time on storage work alone.
  static const std::vector<char> data(kSize, 'x');
  // root lives outside the loop and s inside it, so each stream object is gone before the next is
  // created, and the root goes last.
  std::unique_ptr<Storage> root;
  StgCreateDocfile(path(), kCreate, root);
  for (int i = 0; i < kStreams; ++i) {
    std::unique_ptr<Stream> s;
    std::string name = "Spectrum" + std::to_string(i);
    // Widening character by character is enough because the names are plain ASCII.
    root->CreateStream(std::u16string(name.begin(), name.end()), kCreate, s);
    s->Write(data.data(), kSize, nullptr);
    s->Commit(STGC_DEFAULT);  // each stream closed as the storage classes do
  }
}

void BM_Create2000Streams(benchmark::State& state) {
  // One pass writes 2000 * 64 KB, or 125 MB, over the file of the pass before.
  for (auto _ : state) create();
  state.SetItemsProcessed(state.iterations() * kStreams);
}

void BM_Enumerate2000Streams(benchmark::State& state) {
  // The file is written once, untimed; each timed pass opens it again, so opening counts towards
  // the enumeration.
  create();
  for (auto _ : state) {
    std::unique_ptr<Storage> root;
    StgOpenStorage(path(), STGM_READ | STGM_SHARE_EXCLUSIVE, root);
    // Declared after root, so the enumerator is destroyed before the storage it came from.
    std::unique_ptr<ElementEnumerator> e;
    root->EnumElements(e);
    STATSTG st;
    int n = 0;
    while (e->Next(st) == STG_OK) ++n;
    benchmark::DoNotOptimize(n);
  }
  state.SetItemsProcessed(state.iterations() * kStreams);
  std::remove(path().c_str());
}
}  // namespace

BENCHMARK(BM_Create2000Streams)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Enumerate2000Streams)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
