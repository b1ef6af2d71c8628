// The spectrum codec on realistic sizes: 500,000 doubles in the raw-spectrum chain, Huffman over 4 MB.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstring>
#include <random>
#include <vector>

#include "data/records/VXCodec.h"

namespace {
std::vector<unsigned char> spectrumBytes(size_t n) {
  std::mt19937 rng(1);
  std::normal_distribution<double> noise(0, 4);
  std::vector<double> v(n);
  for (size_t i = 0; i < n; ++i)
    v[i] = 100 + noise(rng) + 20000 * std::exp(-std::pow((static_cast<double>(i % 5000) - 2500) / 6, 2));
  std::vector<unsigned char> b(n * 8);
  std::memcpy(b.data(), v.data(), b.size());
  return b;
}

void BM_Compress30401(benchmark::State& state) {
  auto in = spectrumBytes(500000);
  DWORD size = 0;
  for (auto _ : state) {
    unsigned char* out = nullptr;
    size = VXCodec().Compress(&out, in.data(), static_cast<DWORD>(in.size()), 0x00030401);
    delete[] out;
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * in.size()));
  state.counters["ratio"] = static_cast<double>(in.size()) / size;
}

void BM_Expand30401(benchmark::State& state) {
  auto in = spectrumBytes(500000);
  unsigned char* packed = nullptr;
  DWORD packedSize = VXCodec().Compress(&packed, in.data(), static_cast<DWORD>(in.size()), 0x00030401);
  for (auto _ : state) {
    unsigned char* out = nullptr;
    benchmark::DoNotOptimize(VXCodec().DeCompress(&out, packed, packedSize, 0x00030401));
    delete[] out;
  }
  delete[] packed;
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * in.size()));
}

void BM_Huffman4MB(benchmark::State& state) {
  auto in = spectrumBytes(512 << 10);  // 4 MB of doubles
  for (auto _ : state) {
    unsigned char* out = nullptr;
    DWORD n = VXCodec().Compress(&out, in.data(), static_cast<DWORD>(in.size()), 3);
    unsigned char* back = nullptr;
    benchmark::DoNotOptimize(VXCodec().DeCompress(&back, out, n, 3));
    delete[] out;
    delete[] back;
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * in.size()));
}
}  // namespace

BENCHMARK(BM_Compress30401)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Expand30401)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Huffman4MB)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
