// Reading zlib-compressed R4 records through the file layer against the floor of inflating the same stored bytes
// in memory and running zlib's own crc32 over them: the reader's CRC-16 should cost no more than that.
#include "spectrum_reader/T2dFile.h"
#include "spectrum_reader/tests/T2dFixture.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <random>
#include <unistd.h>

namespace {

constexpr int kRecords = 1000;
constexpr int kSamples = 100000;

// A spectrum-like trace: noise on a baseline with a few hundred peaks.
std::vector<float> Trace() {
  std::mt19937 rng(7);
  std::normal_distribution<float> noise(0.0f, 2.0f);
  std::vector<float> y(kSamples);
  for (int i = 0; i < kSamples; ++i) y[i] = 10.0f + std::round(noise(rng) * 4.0f) / 4.0f;
  std::uniform_int_distribution<int> where(50, kSamples - 50);
  for (int p = 0; p < 300; ++p) {
    const int c = where(rng);
    for (int k = -20; k <= 20; ++k) y[c + k] += 1000.0f * std::exp(-k * k / 40.0f);
  }
  return y;
}

struct Fixture {
  std::string path;
  std::vector<uint8_t> stored;  // one record's zlib stream
  uint64_t decodedBytes = 0;

  Fixture() {
    const auto samples = t2dfixture::Bytes(Trace());
    decodedBytes = samples.size();
    // One record built by the fixture writer, its file cut apart so all records share the compressed bytes.
    t2dfixture::File one;
    t2dfixture::Record r;
    r.compression = 2;
    r.samples = samples;
    one.records.push_back(r);
    const auto single = t2dfixture::Build(one);
    const size_t recordStart = 164, indexStart = single.size() - 20 - 8;
    const std::vector<uint8_t> record(single.begin() + recordStart, single.begin() + indexStart);
    stored.assign(record.begin() + 320, record.end());

    std::vector<uint8_t> file(single.begin(), single.begin() + recordStart);
    std::vector<uint8_t> index(8 * kRecords);
    for (int i = 0; i < kRecords; ++i) {
      t2dfixture::Put(index, 8 * i, file.size(), 8);
      file.insert(file.end(), record.begin(), record.end());
    }
    const uint64_t indexOffset = file.size();
    file.insert(file.end(), index.begin(), index.end());
    std::vector<uint8_t> trailer(20, 0);
    t2dfixture::Put(trailer, 2, 0x5AA54321u, 4);
    t2dfixture::Put(trailer, 6, t2dfixture::Crc16Umts(index.data(), index.size()), 2);
    t2dfixture::Put(trailer, 8, kRecords, 4);
    t2dfixture::Put(trailer, 12, indexOffset, 8);
    t2dfixture::Seal(trailer);
    file.insert(file.end(), trailer.begin(), trailer.end());
    path = "/tmp/korvane-bench-" + std::to_string(getpid()) + ".t2d";
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(file.data()), file.size());
  }
  ~Fixture() { std::remove(path.c_str()); }
};

Fixture& Data() {
  static Fixture f;
  return f;
}

void BM_ReadCompressedRecords(benchmark::State& state) {
  Fixture& f = Data();
  t2d::T2dFile file;
  if (FAILED(file.Open(f.path))) {
    state.SkipWithError("open failed");
    return;
  }
  std::vector<uint8_t> out(f.decodedBytes);
  for (auto _ : state) {
    for (uint32_t i = 0; i < kRecords; ++i) {
      t2d::RecordHeader h;
      if (FAILED(file.ReadRecordHeader(i, &h)) || FAILED(file.ReadSamples(i, h, out.data()))) {
        state.SkipWithError("read failed");
        return;
      }
    }
    benchmark::DoNotOptimize(out.data());
  }
  state.SetBytesProcessed(state.iterations() * kRecords * static_cast<int64_t>(f.decodedBytes));
}
BENCHMARK(BM_ReadCompressedRecords)->Unit(benchmark::kMillisecond);

// The floor: the same stored bytes inflated in memory and summed by zlib's crc32, without file access or parsing.
void BM_InflateAndCrcFloor(benchmark::State& state) {
  Fixture& f = Data();
  std::vector<uint8_t> out(f.decodedBytes);
  for (auto _ : state) {
    for (int i = 0; i < kRecords; ++i) {
      uLongf len = static_cast<uLongf>(out.size());
      if (uncompress(out.data(), &len, f.stored.data(), static_cast<uLong>(f.stored.size())) != Z_OK ||
          len != f.decodedBytes) {
        state.SkipWithError("inflate failed");
        return;
      }
      benchmark::DoNotOptimize(crc32(0L, out.data(), static_cast<uInt>(len)));
    }
    benchmark::DoNotOptimize(out.data());
  }
  state.SetBytesProcessed(state.iterations() * kRecords * static_cast<int64_t>(f.decodedBytes));
}
BENCHMARK(BM_InflateAndCrcFloor)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
