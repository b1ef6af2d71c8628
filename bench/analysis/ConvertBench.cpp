// Converting a flat acquisition of 10,000 spectra into a compound analysis, beside the floor of reading the
// flat file in one pass and writing the same bytes into one stream of a compound file.
#include "data/analysis/VXAnalysisData.h"
#include "data/records/VXStorage.h"
#include "data/records/VXStream.h"
#include "platform/core/File.h"

#include "bench/analysis/BenchFolder.h"

#include <benchmark/benchmark.h>

#include <filesystem>
#include <random>
#include <string>
#include <vector>

namespace {

constexpr int kSpectra = 10000;
constexpr int kPoints = 1000;

// The flat ".spc" with its ".cgm", written once.
const std::string& FlatAcquisition() {
  // The lambda runs once, on the first call, so both benchmarks work from the same flat file.
  static const std::string path = [] {
    const std::string spc = BenchFolder() + "/flat.spc";
    VXAnalysisData w;
    w.OpenSpecFile(spc.c_str(), 0, "", 0);
    w.SaveSpecAnalysisHeader(kSpectra, 100.0, 4000.0, "bench");
    std::mt19937 rng(1);
    std::vector<double> x(kPoints), y(kPoints);
    for (int s = 0; s < kSpectra; ++s) {
      for (int i = 0; i < kPoints; ++i) {
        // Masses start at 100 and rise by 3.9, the last being 3996.1.
        x[i] = 100.0 + 3900.0 * i / kPoints;
        y[i] = static_cast<double>(rng() % 200);
      }
      w.SaveSpecData(x.data(), y.data(), kPoints, s, 0, 0, 0, nullptr, 0);
    }
    w.SaveLogData(1e-4, 0.0);
    std::vector<double> times(kSpectra), tic(kSpectra, 1.0);
    for (int s = 0; s < kSpectra; ++s) times[s] = s * 0.01;
    VXAnalysisData c;
    // Written beside the spectra under the same stem, with one time for each spectrum.
    c.SaveChroDataFile((BenchFolder() + "/flat.cgm").c_str(), times.data(), tic.data(), kSpectra, "bench");
    return spc;
  }();
  return path;
}

void BM_ConvertFlatAcquisition(benchmark::State& state) {
  const std::string& spc = FlatAcquisition();
  // Removed before each pass with the clock stopped, so no conversion meets the file of an earlier
  // one.
  const std::string dat = BenchFolder() + "/flat.dat";
  for (auto _ : state) {
    state.PauseTiming();
    std::filesystem::remove(dat);
    state.ResumeTiming();
    // A new object for each pass, so nothing kept from the previous conversion can shorten the
    // next.
    VXAnalysisData a;
    if (!a.Convert(spc, 0, 0)) state.SkipWithError("conversion failed");
  }
  // The rate is based on the ".spc" size alone; the ".cgm" is not counted.
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * std::filesystem::file_size(spc)));
}
BENCHMARK(BM_ConvertFlatAcquisition)->Unit(benchmark::kMillisecond);

void BM_ConvertFloor(benchmark::State& state) {
  const std::string& spc = FlatAcquisition();
  const std::string dat = BenchFolder() + "/floor.dat";
  const auto bytes = std::filesystem::file_size(spc);
  // Allocated once for the whole file, so the loop times only moving the bytes.
  std::vector<uint8_t> buffer(bytes);
  for (auto _ : state) {
    HANDLE h = CreateFileA(spc.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    DWORD got = 0;
    ReadFile(h, buffer.data(), static_cast<DWORD>(buffer.size()), &got, nullptr);
    CloseHandle(h);
    // The clock stops only for deleting the old output; the read above and the write below are
    // both measured.
    state.PauseTiming();
    std::filesystem::remove(dat);
    state.ResumeTiming();
    VXStorage storage;
    storage.Create(dat);
    VXStream* stream = storage.CreateStream("spc");
    // Writes the number of bytes actually read, and a missing stream or failed write marks the
    // benchmark as failed instead of reporting a time.
    if (!stream || !stream->Write(buffer.data(), got)) state.SkipWithError("stream write failed");
    // Closed explicitly while the clock runs, so finishing the file belongs to the floor.
    storage.Close();
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes));
}
BENCHMARK(BM_ConvertFloor)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
