// Flat analysis reading, the saturation correction, extracted-ion chromatograms, combination and the live
// acquisition writer, each beside the floor of reading the same bytes into one buffer and widening them.
#include "data/analysis/AnalysisKernels.h"
#include "data/analysis/VXAnalysisData.h"
#include "data/records/CAcquParameter.h"
#include "platform/core/File.h"

#include "bench/analysis/BenchFolder.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <filesystem>
#include <map>
#include <random>
#include <string>
#include <vector>

namespace {

// A ".spc" of `spectra` spectra of `points` points, with a ".cgm" of as many scans, written once per shape.
std::string MakeSpectrumFile(int spectra, int points, bool centroid) {
  // Keyed by shape, for example "10000x4000p", so benchmarks that ask for the same shape share one
  // file and only the first pays for writing it.
  static std::map<std::string, std::string> made;
  const std::string key = std::to_string(spectra) + "x" + std::to_string(points) + (centroid ? "c" : "p");
  if (auto it = made.find(key); it != made.end()) return it->second;
  const std::string path = BenchFolder() + "/s" + key + ".spc";
  VXAnalysisData w;
  w.OpenSpecFile(path.c_str(), 0, "", 0);
  w.SaveSpecAnalysisHeader(spectra, 100.0, 4000.0, "bench");
  // The fixed seed gives the same intensities on every run, which keeps timings comparable.
  std::mt19937 rng(1);
  std::vector<double> x(points), y(points);
  for (int s = 0; s < spectra; ++s) {
    for (int i = 0; i < points; ++i) {
      // Centroid masses get a small random shift but stay ascending: with 2000 points the step is
      // 1.95 and the shift stays below 0.0005. Profile masses are evenly spaced.
      x[i] = centroid ? 100.0 + (3900.0 * i + (rng() % 1000) * 1e-3) / points : 100.0 + 3900.0 * i / points;
      y[i] = static_cast<double>(rng() % 200);
    }
    w.SaveSpecData(x.data(), y.data(), points, s, centroid, 0, 0, nullptr, 0);
  }
  w.SaveLogData(1e-4, 0.0);
  std::vector<double> times(spectra), tic(spectra, 1.0);
  for (int s = 0; s < spectra; ++s) times[s] = s * 0.01;
  VXAnalysisData c;
  // The chromatogram shares the spectrum file's stem and has one time per spectrum, 0.01 apart,
  // with a constant intensity of 1.
  c.SaveChroDataFile((BenchFolder() + "/s" + key + ".cgm").c_str(), times.data(), tic.data(), spectra, "bench");
  // The path is remembered only after both files are written.
  return made[key] = path;
}

// Times opening the file, one read of its contents and the widening of each 32-bit word to a
// double. The buffers are allocated before the loop, so their cost is left out.
void Floor(benchmark::State& state, const std::string& path) {
  const auto bytes = std::filesystem::file_size(path);
  std::vector<uint32_t> buffer(bytes / 4);
  std::vector<double> wide(buffer.size());
  for (auto _ : state) {
    HANDLE h = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    DWORD got = 0;
    // ReadFile takes its length as a DWORD, so one call can serve only files below 4 GiB.
    ReadFile(h, buffer.data(), static_cast<DWORD>(buffer.size() * 4), &got, nullptr);
    CloseHandle(h);
    for (size_t i = 0; i < buffer.size(); ++i) wide[i] = buffer[i];
    benchmark::DoNotOptimize(wide.data());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes));
}

void BM_Floor(benchmark::State& state) { Floor(state, MakeSpectrumFile(10000, 4000, false)); }
BENCHMARK(BM_Floor)->Unit(benchmark::kMillisecond);

void BM_ReadEverySpectrum(benchmark::State& state) {
  const std::string path = MakeSpectrumFile(10000, 4000, false);
  VXAnalysisData a;
  // The benchmark's argument switches the correction off (0) or on (1), so the two results differ
  // by its cost. It is set before the analysis is opened.
  a.SetTDCSaturationCorrectionOn(static_cast<int>(state.range(0)));
  a.OpenAnalysis(path.c_str(), 0);
  // The buffers must hold the longest spectrum of the file, here 4000 points.
  std::vector<double> x(4000), y(4000);
  for (auto _ : state) {
    for (long s = 0; s < static_cast<long>(a.GetNumSpectra()); ++s) {
      a.SetCurSpectrum(s);
      unsigned long n = 0;
      // Starts as null for every spectrum, so the delete below is harmless when the call hands
      // back no engine and frees the one it does hand back.
      VXAnalysisCalEngine* engine = nullptr;
      a.GetSpectrumData(x.data(), y.data(), &n, engine);
      delete engine;
    }
    benchmark::DoNotOptimize(y.data());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * std::filesystem::file_size(path)));
}
BENCHMARK(BM_ReadEverySpectrum)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void BM_SaturationCorrection(benchmark::State& state) {
  const size_t n = static_cast<size_t>(state.range(0));
  std::vector<double> t(n), y(n);
  // Times rise in steps of 0.5 from 10000, and the intensities cycle through 0 to 49.
  for (size_t i = 0; i < n; ++i) t[i] = 10000.0 + i * 0.5, y[i] = static_cast<double>(i % 50);
  std::vector<double> work(n);
  for (auto _ : state) {
    // The correction overwrites its input, so each pass starts from a fresh copy; otherwise later
    // passes would correct data already corrected. The copy is part of the measured time.
    std::copy(y.begin(), y.end(), work.begin());
    CorrectSaturation(t.data(), work.data(), n, 9, 1, 2.5e5);
    benchmark::DoNotOptimize(work.data());
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * n));
}
BENCHMARK(BM_SaturationCorrection)->Arg(1600)->Arg(200000)->Arg(2000000)->Unit(benchmark::kMillisecond);

void BM_XIC(benchmark::State& state) {
  const std::string path = MakeSpectrumFile(10000, 4000, false);
  VXAnalysisData a;
  a.SetTDCSaturationCorrectionOn(FALSE);
  a.OpenAnalysis(path.c_str(), 0);
  // Five windows, paired by index and 10 to 100 wide: 200 to 210, 500 to 520, and so on up to 3000
  // to 3100.
  const double low[] = {200, 500, 900, 1500, 3000}, high[] = {210, 520, 950, 1600, 3100};
  // Sized from the opened analysis, one buffer for each window, so the file has to be open first.
  std::vector<std::vector<double>> out(5, std::vector<double>(a.GetChroChSize(0)));
  double* outs[] = {out[0].data(), out[1].data(), out[2].data(), out[3].data(), out[4].data()};
  double max[5];
  for (auto _ : state) benchmark::DoNotOptimize(a.GetXIC(low, high, 5, outs, max, static_cast<int>(state.range(0))));
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * std::filesystem::file_size(path)));
}
BENCHMARK(BM_XIC)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// Measures summing the first state.range(0) spectra into one. The registered arguments must not
// exceed `spectra`, the number the file holds.
void Combine(benchmark::State& state, int spectra, int points, bool centroid, double tolerance) {
  const std::string path = MakeSpectrumFile(spectra, points, centroid);
  VXAnalysisData a;
  a.SetTDCSaturationCorrectionOn(FALSE);
  a.OpenAnalysis(path.c_str(), 0);
  a.SetCurSpectrum(0);
  // The range includes both ends, so an argument of 100 gives spectra 0 to 99.
  const RangeInt add[] = {{0, static_cast<int>(state.range(0)) - 1}};
  for (auto _ : state) {
    // CombineSpectra supplies both arrays and the engine, and the caller owns them. They are freed
    // inside the loop, so every pass also pays for allocation.
    double *x = nullptr, *y = nullptr;
    unsigned long n = 0;
    VXAnalysisCalEngine* engine = nullptr;
    a.CombineSpectra(&x, &y, &n, engine, add, 1, nullptr, 0, FALSE, 0, tolerance);
    delete engine;
    delete[] x;
    delete[] y;
  }
  // An item is one input point: 100 profile spectra of 50000 points count as 5 million items a
  // pass.
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * state.range(0) * points));
}

void BM_CombineProfile(benchmark::State& state) { Combine(state, 500, 50000, false, 0.05); }
BENCHMARK(BM_CombineProfile)->Arg(100)->Arg(250)->Arg(500)->Unit(benchmark::kMillisecond);

void BM_CombineCentroid(benchmark::State& state) { Combine(state, 200, 2000, true, 0.05); }
BENCHMARK(BM_CombineCentroid)->Arg(50)->Arg(100)->Arg(200)->Unit(benchmark::kMillisecond);

void BM_WriteSpec(benchmark::State& state) {
  const int spectra = static_cast<int>(state.range(0));
  std::vector<float> x(4000);
  std::vector<uint32_t> y(4000);
  for (int i = 0; i < 4000; ++i) x[i] = 100.0f + i, y[i] = static_cast<uint32_t>(i % 97);
  int run = 0;
  for (auto _ : state) {
    CAcquParameter acq;
    acq.qryFlag() = 0x08;
    // The running number gives every pass its own file name.
    std::string version = "bench", folder = BenchFolder(), name = "w" + std::to_string(run++), fileName;
    VXAnalysisData w;
    w.CreateAnalysis(version, folder, name, &acq, fileName, static_cast<CInstrumentConfig*>(nullptr));
    SPECHEADER h;
    h.numPoints = 4000;
    h.calConsts = {1e-4, 0.0};
    DATAPOINT p{x.data(), y.data()};
    for (int s = 0; s < spectra; ++s) {
      // Spectra are 100 ms apart; the header is reused and only its time changes.
      h.acqTimeMs = static_cast<uint32_t>(s * 100);
      w.WriteSpec(&h, &p);
    }
    // Ends the acquisition before its three files are removed. The removal is inside the timed
    // loop.
    w.TerminateAnalysis(1);
    for (const char* ext : {".spc", ".cgm", ".bic"}) std::filesystem::remove(folder + "/" + name + ext);
  }
  // Counts 32 + 4000 * 8 = 32032 bytes a spectrum; a point is a 4-byte mass and a 4-byte
  // intensity.
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * spectra * (32 + 4000 * 8)));
  // Recording is linear in the run's length when this stays flat across the sizes.
  state.counters["per_spectrum"] = benchmark::Counter(static_cast<double>(state.iterations()) * spectra,
                                                      benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
// One iteration is enough, as the largest size alone writes about 320 MB.
BENCHMARK(BM_WriteSpec)->Arg(1000)->Arg(5000)->Arg(10000)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace

BENCHMARK_MAIN();
