// Sequential transfer of a 200 MB stream against the same transfer on a plain file.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/storage/StructuredStorage.h"

namespace {
constexpr size_t kTotal = 200u << 20;
constexpr size_t kChunk = 1u << 20;
constexpr DWORD kCreate = STGM_CREATE | STGM_READWRITE | STGM_SHARE_EXCLUSIVE;

std::string tempPath(const char* name) {
  return (std::filesystem::temp_directory_path() / (std::string("korvane-bench-") + name)).string();
}

const std::vector<char>& chunk() {
  static std::vector<char> c = [] {
    std::vector<char> v(kChunk);
    for (size_t i = 0; i < v.size(); ++i) v[i] = static_cast<char>(i * 31 + 7);
    return v;
  }();
  return c;
}

void writeCompound(const std::string& path) {
  std::unique_ptr<Storage> root;
  StgCreateDocfile(path, kCreate, root);
  std::unique_ptr<Stream> s;
  root->CreateStream(u"data", kCreate, s);
  for (size_t done = 0; done < kTotal; done += kChunk) s->Write(chunk().data(), kChunk, nullptr);
  s->Commit(STGC_DEFAULT);
}

void writePlain(const std::string& path) {
  int fd = ::open(path.c_str(), O_CREAT | O_TRUNC | O_WRONLY, 0644);
  for (size_t done = 0; done < kTotal; done += kChunk)
    if (::write(fd, chunk().data(), kChunk) != static_cast<ssize_t>(kChunk)) break;
  ::close(fd);
}

void BM_WriteStream(benchmark::State& state) {
  std::string path = tempPath("write.cfb");
  for (auto _ : state) writeCompound(path);
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kTotal));
  std::remove(path.c_str());
}

void BM_WritePlainFile(benchmark::State& state) {
  std::string path = tempPath("write.bin");
  for (auto _ : state) writePlain(path);
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kTotal));
  std::remove(path.c_str());
}

// The files the read benchmarks share, written once: the compound file, and the same 200 MB as a plain file.
struct ReadFiles {
  std::string compound = tempPath("read.cfb"), plain = tempPath("read.bin");
  ReadFiles() {
    writeCompound(compound);
    writePlain(plain);
  }
  ~ReadFiles() {
    std::remove(compound.c_str());
    std::remove(plain.c_str());
  }
};

const ReadFiles& readFiles() {
  static ReadFiles files;
  return files;
}

void plainRead(benchmark::State& state, const std::string& path) {
  std::vector<char> buf(kChunk);
  for (auto _ : state) {
    int fd = ::open(path.c_str(), O_RDONLY);
    while (::read(fd, buf.data(), kChunk) > 0) benchmark::DoNotOptimize(buf.data());
    ::close(fd);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kTotal));
}

// Open the file, open the stream, read it through: validation included.
void BM_ReadStream(benchmark::State& state) {
  const std::string& path = readFiles().compound;
  std::vector<char> buf(kChunk);
  for (auto _ : state) {
    std::unique_ptr<Storage> root;
    StgOpenStorage(path, STGM_READ | STGM_SHARE_EXCLUSIVE, root);
    std::unique_ptr<Stream> s;
    root->OpenStream(u"data", STGM_READ | STGM_SHARE_EXCLUSIVE, s);
    ULONG got = 0;
    do s->Read(buf.data(), kChunk, &got);
    while (got == kChunk);
    benchmark::DoNotOptimize(buf.data());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kTotal));
}

// The floor: the same 200 MB read from a plain file.
void BM_ReadPlainFile(benchmark::State& state) { plainRead(state, readFiles().plain); }

// The compound file's own bytes read plainly: the same pages of the page cache the stream read goes through.
void BM_ReadCompoundFileAsPlain(benchmark::State& state) { plainRead(state, readFiles().compound); }
}  // namespace

BENCHMARK(BM_WriteStream)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WritePlainFile)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadStream)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadPlainFile)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadCompoundFileAsPlain)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
