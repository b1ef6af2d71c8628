// The MALDI back-end beside its floors: the chromatogram at open, spectrum reads, extracted-ion chromatograms,
// combining and the image; and the saved-trace lists beside plain streams.
#include "bench/analysis/BenchFolder.h"
#include "data/analysis/CTraceList.h"
#include "data/analysis/VXVantorAnalysis.h"
#include "data/calibration/MALDITofCalEngine.h"
#include "data/records/VXCodec.h"

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <map>
#include <memory>
#include <numeric>
#include <string>
#include <tuple>
#include <vector>

namespace {

// Times opening, reading, extracting, combining and imaging on synthetic spectrum files, next to
// loops that do only the decompression or only the axis conversion. Context turns fixed instrument
// parameters into a calibration text, with its offset added to the second constant so that
// different offsets give different calibrations. File writes a file with that text and hands back
// its path, which the benchmarks open through VXVantorAnalysis or, for the decompression floor,
// directly as storage. Files are made before the timed loop starts, so building one does not
// count. The last benchmark needs no such file and saves and reloads a trace list.
std::string Context(double offset = 0) {
  MALDITofCalEngine e;
  const std::pair<const char*, const char*> values[] = {
      {"SerialNumber", "SN-0042"},      {"InstrumentType", "3"},       {"InstrumentMode", "0"},
      {"AcceleratingVoltage", "20000"}, {"FieldFreeDistance", "1200"}, {"FlightLength", "1200"},
      {"ExtractDistance", "3"},         {"StageTwoDistance", "9"},     {"GridVoltage", "94"},
      {"InitialVelocity", "300"},       {"PulseEnable", "1"},          {"PulseDelay", "150"},
      {"PulseSwitchDelay", "50"},       {"DEPercent", "0.5"},          {"MirrorVoltageRatio", "1"}};
  for (const auto& [name, value] : values) e.SetParameter(name, value);
  e.ComputeDefaultCal();
  double c[5];
  e.GetCalConsts(c);
  c[1] += offset;
  e.SetCalConsts(c);
  std::string ctx;
  e.WriteCalContext(ctx);
  return ctx;
}

// A file of `spectra` spectra of `points` points over 1000..3000 Da, made once per shape. With `trusted` the
// headers record the totals; with `varied` every spectrum has its own calibration.
std::string File(int spectra, int points, bool trusted, bool varied = false) {
  // The map outlives the call, so benchmarks asking for the same four arguments share one file. A
  // filled entry means the file is already made.
  static std::map<std::tuple<int, int, bool, bool>, std::string> made;
  auto& path = made[{spectra, points, trusted, varied}];
  if (!path.empty()) return path;
  MALDITofCalEngine e;
  const std::string base = Context();
  e.ReadCalContext(base);
  // Dividing by points - 1 puts the last point on the time of 3000 Da: 50,000 points have 49,999
  // steps between them. A single point would divide by zero.
  const double t0 = e.MassToTime(1000), bin = (e.MassToTime(3000) - t0) / (points - 1);
  std::vector<double> y(points);
  // One Gaussian peak every 997 points on a baseline of 50. At k = 500 the value is 5050, at k =
  // 520 the exponent is -1 and it rounds to 1889, and at k = 0 it is 50.
  for (int k = 0; k < points; ++k) y[k] = std::round(50 + 5000 * std::exp(-std::pow((k % 997 - 500) / 20.0, 2)));
  const double total = std::accumulate(y.begin(), y.end(), 0.0);
  VXVantorAnalysis a;
  const std::string name =
      "S" + std::to_string(spectra) + "x" + std::to_string(points) + (trusted ? "t" : "u") + (varied ? "v" : "");
  // The address of the map entry goes in here, and this is the only place where the entry can get
  // its value.
  a.CreateAnalysis(VANTOR_MALDI_COMPOUND, "bench", BenchFolder(), name, 0, &path, "", "", "", "");
  for (int s = 0; s < spectra; ++s) {
    _RawSpectrumHeaderStruct h;
    // The start time is stored divided by 1000 while the bin size keeps the unit of MassToTime, so
    // the two header fields differ in scale.
    h.SetDouble(h.kStartTime, t0 / 1000);
    // Varied files also cycle through seven bin sizes: spectrum 6 has a factor of 1.006 and
    // spectrum 7 is back at 1.
    h.SetDouble(h.kBinSize, bin * (varied ? 1 + 0.001 * (s % 7) : 1));
    // The intensities are all 50 or more, so -1 can never be mistaken for a real sum.
    h.SetDouble(h.kTotalIntensity, trusted ? total : -1);
    // Spectra 0 and 7 of a varied file share a bin size but still differ in calibration, with
    // offsets of 0 and 0.07.
    a.WriteRawSpectrum(y.data(), points, &h, "", "", varied ? Context(0.01 * s) : base, "", "");
  }
  a.TerminateAnalysis();
  return path;
}

void Tic(benchmark::State& state, bool trusted) {
  const std::string path = File(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)), trusted);
  for (auto _ : state) {
    // A new object each round makes every open start afresh; its destruction is timed too.
    VXVantorAnalysis a;
    benchmark::DoNotOptimize(a.OpenAnalysis(path, 1));
  }
}
void BM_VantorTicTrusted(benchmark::State& state) { Tic(state, true); }
void BM_VantorTicUntrusted(benchmark::State& state) { Tic(state, false); }
BENCHMARK(BM_VantorTicTrusted)->Args({2000, 50000})->Unit(benchmark::kMillisecond);
BENCHMARK(BM_VantorTicUntrusted)->Args({2000, 50000})->Unit(benchmark::kMillisecond);

// The floor: every raw block read and decompressed, one after the other.
void BM_VantorDecompressFloor(benchmark::State& state) {
  const std::string path = File(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)), false);
  VXStorage file;
  file.Open(path, 1);
  VXSubStorage* raw = file.OpenSubStorage("RawSpectra", 1);
  VXStream* index = raw->OpenStream("index", 1);
  VXStream* spc = raw->OpenStream("spc", 1);
  // An index entry takes 64 bytes, read below as 16 words of 32 bits, so an index of 128,000 bytes
  // describes 2000 spectra.
  const DWORD count = index->GetSize() / 64;
  std::vector<uint32_t> entries(count * 16);
  index->SetFilePointer(0, 0);
  index->Read(entries.data(), count * 64);
  std::vector<unsigned char> packed;
  for (auto _ : state) {
    for (DWORD i = 0; i < count; ++i) {
      // A block's length is not read from its entry: it runs from its own offset in word 1 to the
      // next entry's offset, and the last block runs to the end of the stream. Offsets 0 and 900
      // give a first block of 900 bytes.
      const uint32_t from = entries[16 * i + 1], to = i + 1 < count ? entries[16 * (i + 1) + 1] : spc->GetSize();
      // The vector keeps its capacity between blocks, so it stops allocating once it has held the
      // largest one.
      packed.resize(to - from);
      spc->SetFilePointer(static_cast<LONG>(from), 0);
      spc->Read(packed.data(), to - from);
      // The decompressed buffer comes back through this pointer and is freed below for each block,
      // so its allocation is part of the floor.
      unsigned char* out = nullptr;
      VXCodec codec;
      benchmark::DoNotOptimize(codec.DeCompress(&out, packed.data(), to - from, entries[16 * i + 2]));
      delete[] out;
    }
  }
}
BENCHMARK(BM_VantorDecompressFloor)->Args({2000, 50000})->Unit(benchmark::kMillisecond);

// Every spectrum on its mass axis; its floors are the decompression above and the axis conversion below.
void BM_VantorGetSpectrumData(benchmark::State& state) {
  const std::string path = File(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)), false);
  VXVantorAnalysis a;
  a.OpenAnalysis(path, 1);
  // No capacity is passed to GetSpectrumData, so these must hold the largest spectrum; File gives
  // every spectrum exactly this many points.
  std::vector<double> x(state.range(1)), y(state.range(1));
  for (auto _ : state) {
    // Spectrum numbers start at 1, so the count itself is the last valid number.
    for (unsigned long i = 1; i <= a.GetRawSpectraCount(); ++i) {
      unsigned long n = 0;
      double first = 0, last = 0;
      // The caller owns the engine it gets back. Without the delete below, each spectrum read
      // would leak one.
      VXAnalysisCalEngine* engine = nullptr;
      benchmark::DoNotOptimize(a.GetSpectrumData(i, x.data(), y.data(), n, first, last, engine, nullptr));
      delete engine;
    }
  }
}
BENCHMARK(BM_VantorGetSpectrumData)->Args({2000, 50000})->Unit(benchmark::kMillisecond);

void BM_VantorAxisConversionFloor(benchmark::State& state) {
  MALDITofCalEngine e;
  e.ReadCalContext(Context());
  std::vector<double> x(state.range(1));
  for (auto _ : state) {
    for (int s = 0; s < state.range(0); ++s) {
      // The times advance by 1.0 and not by the file's bin size. Only the number of conversions
      // has to match the spectrum reads: 2000 x 50,000 is 100 million a round.
      double t = e.MassToTime(1000);
      for (double& v : x) v = e.TimeToMass(t += 1.0);
      benchmark::DoNotOptimize(x.data());
    }
  }
}
BENCHMARK(BM_VantorAxisConversionFloor)->Args({2000, 50000})->Unit(benchmark::kMillisecond);

void BM_VantorXic10(benchmark::State& state) {
  const std::string path = File(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)), false);
  VXVantorAnalysis a;
  a.OpenAnalysis(path, 1);
  double low[10], high[10];
  for (int w = 0; w < 10; ++w) {
    // The windows are 5 Da wide and start at 1100, 1250 and so on up to 2450, all inside the 1000
    // to 3000 Da that the file covers.
    low[w] = 1100 + 150 * w;
    high[w] = low[w] + 5;
  }
  std::vector<std::vector<double>> out(10, std::vector<double>(a.GetRawSpectraCount()));
  double* outs[10];
  // These pointers lead into the vectors of out, which must not be resized while they are in use.
  // Each row has room for one value per spectrum.
  for (int w = 0; w < 10; ++w) outs[w] = out[w].data();
  for (auto _ : state) benchmark::DoNotOptimize(a.GetXIC(low, high, 10, outs, nullptr, 1));
}
BENCHMARK(BM_VantorXic10)->Args({2000, 50000})->Unit(benchmark::kMillisecond);

// Resampling 100 spectra of 100,000 points, each with its own calibration.
void BM_VantorCombineResampled(benchmark::State& state) {
  const std::string path = File(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)), true, true);
  VXVantorAnalysis a;
  a.OpenAnalysis(path, 1);
  for (auto _ : state) {
    // Both arrays and the engine are handed over to the caller, so they start as null and are
    // freed in every round.
    double *x = nullptr, *y = nullptr;
    unsigned long n = 0;
    VXAnalysisCalEngine* engine = nullptr;
    int first = 1, last = static_cast<int>(state.range(0));
    benchmark::DoNotOptimize(a.CombineSpectra(&x, &y, &n, engine, nullptr, first, last));
    delete[] x;
    delete[] y;
    delete engine;
  }
  state.SetComplexityN(state.range(0) * state.range(1));
}
BENCHMARK(BM_VantorCombineResampled)->Args({25, 100000})->Args({100, 100000})->Unit(benchmark::kMillisecond);

void BM_VantorImage(benchmark::State& state) {
  const std::string path = File(static_cast<int>(state.range(0)), 20000, true);
  VXVantorAnalysis a;
  a.OpenAnalysis(path, 1);
  for (auto _ : state) {
    // Set anew in each round, so a change made by the call cannot carry over; 6000 lies above the
    // highest point of 5050.
    double maxY = 6000;
    // The returned array belongs to the caller and is freed at once, inside the timed round.
    delete[] a.GetCombineSpectraBitmap(1, static_cast<int>(state.range(0)), 1000, 3000,
                                       static_cast<int>(state.range(1)), 255, 0, 1000, maxY);
  }
}
BENCHMARK(BM_VantorImage)->Args({125, 1024})->Args({500, 1024})->Unit(benchmark::kMillisecond);

// 16 spectra of 200,000 points saved and loaded back through a list; the floor is BM_TraceStoreFloor.
void BM_TraceListSaveLoad(benchmark::State& state) {
  const std::string data = BenchFolder() + "/list.dat";
  std::vector<double> x(200000), y(200000);
  for (size_t i = 0; i < x.size(); ++i) {
    x[i] = 500.0 + i * 0.01;
    // The multiplier scatters neighbouring values over 0 to 999: the first three are 0, 919 and
    // 838.
    y[i] = (i * 7919) % 1000;
  }
  CSpecTraceList list;
  // Gives the list its file. SaveToStorage takes no path, so this has to come before the loop.
  list.LoadFromStorage(data, 0);
  for (int k = 0; k < 16; ++k) {
    CSpecTrace t;
    t.UpdateTraceData(x.data(), y.data(), 200000, nullptr, nullptr, 1.0, "", 0, 0, 0, nullptr);
    t.SetTraceTitle("T" + std::to_string(k));
    list.Add(&t);
  }
  for (auto _ : state) {
    list.SaveToStorage();
    benchmark::DoNotOptimize(list.LoadFromStorage("", 0));
  }
}
BENCHMARK(BM_TraceListSaveLoad)->Unit(benchmark::kMillisecond);

}  // namespace
