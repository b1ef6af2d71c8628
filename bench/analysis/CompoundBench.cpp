// Compound analysis files: recording, reading every spectrum, extracted-ion and extracted-absorbance
// chromatograms, each beside the floor of moving the same bytes through one stream (and the raw file read).
#include "bench/analysis/BenchFolder.h"
#include "bench/analysis/CompoundBenchFile.h"
#include "data/analysis/AnalysisLayouts.h"
#include "data/records/DADChromatogram.h"
#include "data/records/DADSpectrum.h"
#include "data/analysis/VXAnalysisStorage.h"
#include "data/records/AcqSampleTable.h"
#include "data/records/CAcquParameter.h"
#include "data/records/VXStorage.h"
#include "data/records/VXStream.h"
#include "data/records/VXSubStorage.h"

#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <string>
#include <vector>

namespace {

// Taken from the shared header, so other benchmarks that read the recorded file size their buffers
// from the same numbers.
constexpr int kSpectra = kCompoundBenchSpectra;
constexpr int kPoints = kCompoundBenchPoints;
constexpr int kDadSpectra = 6000;
constexpr int kDadPoints = 1024;

// The acquisition prints a line per write; benchmarks measure the writer, not the terminal.
struct QuietStdout {
  // Flushes first, so text already buffered still reaches the real output, then keeps a duplicate
  // of descriptor 1 before stdout is pointed at /dev/null.
  QuietStdout() { std::fflush(stdout), saved = dup(1), std::freopen("/dev/null", "w", stdout); }
  ~QuietStdout() {
    // The flush must come before dup2: lines still buffered then go to /dev/null and not to the
    // restored output.
    std::fflush(stdout);
    dup2(saved, 1);
    close(saved);
  }
  int saved;
};

// One spectrum in the form the writer takes: masses as floats and intensities as 32-bit integers,
// index by index.
struct Points {
  std::vector<float> x;
  std::vector<uint32_t> y;
};

// Built once from a fixed seed, so the recorder and its floor write identical bytes.
const Points& SpectrumPoints() {
  static const Points p = [] {
    Points out;
    std::mt19937 rng(1);
    for (int i = 0; i < kPoints; ++i) {
      // Masses run from 100 in steps of 0.975 and end at 3999.025, just short of 4000.
      out.x.push_back(100.0f + 3900.0f * i / kPoints);
      out.y.push_back(rng() % 200);
    }
    return out;
  }();
  return p;
}

// Records `spectra` spectra (and `dad` DAD scans when not 0) into a new numbered file; its path.
std::string Record(int spectra, int dad) {
  // Declared first and so destroyed last, which keeps stdout silent through the destructors of the
  // writer and the other locals too.
  QuietStdout quiet;
  CAcquParameter acq;
  acq.qryAcquisitionPerFile() = 1;
  std::string version = "4.2", folder = BenchFolder(), name = dad ? "dad" : "run", fileName;
  VXAnalysisStorage w;
  AcqSampleTable table;
  AcqSampleInfo entry;
  entry.qryLcModulesInUse() = 0x10;
  table.Add(entry);
  // A run with DAD scans is created with the sample table, a run without them through the overload
  // that takes an instrument configuration, here null. The cast picks that overload.
  if (dad)
    w.CreateAnalysis(version, folder, name, &acq, fileName, &table, nullptr);
  else
    w.CreateAnalysis(version, folder, name, &acq, fileName, static_cast<CInstrumentConfig*>(nullptr));
  const Points& p = SpectrumPoints();
  _tagDADSpectrum s;
  s.leading[9] = 190000;
  s.leading[10] = 1000;
  // The count has to agree with the length of `values`.
  s.count = kDadPoints;
  s.values.resize(kDadPoints);
  for (int i = 0; i < kDadPoints; ++i) s.values[i] = static_cast<uint32_t>(i % 97);
  for (int k = 0; k < spectra; ++k) {
    SPECHEADER h;
    // The header repeats the point count and the first and last mass of the arrays passed beside
    // it.
    h.numPoints = kPoints;
    h.firstX = p.x.front();
    h.lastX = p.x.back();
    h.acqTimeMs = static_cast<uint32_t>(k * 100);
    h.calConsts = {2.5e-4, 0.125};
    SetFieldText(h.segmentName, "Seg-1");
    h.segmentDadFlags = dad ? 0x10 : 0;
    DATAPOINT d{p.x.data(), p.y.data()};
    w.WriteSpec(&h, &d);
  }
  for (int k = 0; k < dad; ++k) {
    // All DAD scans share the same values; only the time differs, in steps of 50.
    _tagDADChromatogram c{};
    c.time = k * 50.0;
    w.WriteSpec(&c, &s);
  }
  // The acquisition is ended before the path is handed out, so readers open a finished file.
  // CreateAnalysis has filled in fileName by then.
  w.TerminateAnalysis(1);
  return folder + "/" + fileName;
}

// Recorded on the first call and reused afterwards. The reading benchmarks call it before their
// loops, which keeps the recording out of their timing.
const std::string& RecordedFile() {
  static const std::string path = Record(kSpectra, 0);
  return path;
}

// One mass spectrum is enough here, because this file serves the absorbance benchmarks.
const std::string& DadFile() {
  static const std::string path = Record(1, kDadSpectra);
  return path;
}

void BM_CompoundRecord(benchmark::State& state) {
  for (auto _ : state) {
    const std::string path = Record(kSpectra, 0);
    // Deleting the file is not part of recording, so the clock stops for it.
    state.PauseTiming();
    std::filesystem::remove(path);
    state.ResumeTiming();
  }
  // Each pass counts 10000 * 4000 * 8 bytes, which is 320 MB, the same as the floor below.
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * kSpectra * kPoints * 8);
}
BENCHMARK(BM_CompoundRecord)->Unit(benchmark::kMillisecond)->Iterations(2);

// The floor of recording: the same bytes written into one stream of a new compound file.
void BM_CompoundRecordFloor(benchmark::State& state) {
  const Points& p = SpectrumPoints();
  for (auto _ : state) {
    const std::string path = BenchFolder() + "/floor.dat";
    {
      // The inner scope destroys the storage while the clock still runs and before the file is
      // removed, so closing it counts as part of the writing.
      VXStorage storage;
      storage.Create(path);
      VXStream* s = storage.CreateStream("spc");
      for (int k = 0; k < kSpectra; ++k) {
        s->Write(p.x.data(), kPoints * 4);
        s->Write(p.y.data(), kPoints * 4);
      }
    }
    state.PauseTiming();
    std::filesystem::remove(path);
    state.ResumeTiming();
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * kSpectra * kPoints * 8);
}
BENCHMARK(BM_CompoundRecordFloor)->Unit(benchmark::kMillisecond)->Iterations(2);

void BM_CompoundReadAll(benchmark::State& state) {
  const std::string& path = RecordedFile();
  std::vector<double> x(kPoints), y(kPoints);
  for (auto _ : state) {
    // A new object for each pass, so opening the analysis is measured along with reading it.
    VXAnalysisStorage a;
    a.SetTDCSaturationCorrectionOn(FALSE);
    a.OpenAnalysis(path.c_str(), 0);
    unsigned long n = 0;
    for (long k = 0; k < kSpectra; ++k) {
      a.SetCurSpectrum(k);
      // Null for each spectrum, so the delete is valid whether or not an engine comes back.
      VXAnalysisCalEngine* engine = nullptr;
      a.ReadSpectrum(x.data(), y.data(), &n, engine);
      delete engine;
    }
    benchmark::DoNotOptimize(y.data());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * kSpectra * kPoints * 8);
}
BENCHMARK(BM_CompoundReadAll)->Unit(benchmark::kMillisecond);

// The floor of reading: the "spc" bytes in one pass through the stream, and the whole file read plainly.
void BM_CompoundReadFloor(benchmark::State& state) {
  const std::string& path = RecordedFile();
  std::vector<uint8_t> buffer(size_t{kPoints} * 8);
  for (auto _ : state) {
    VXStorage storage;
    storage.Open(path, 1);
    VXStream* spc = storage.OpenSubStorage("RawData", 1)->OpenStream("spc", 1);
    // Each read takes the bytes of one spectrum, 4000 * 8 = 32000, and 10000 reads cover the
    // recorded points.
    for (int k = 0; k < kSpectra; ++k) spc->Read(buffer.data(), static_cast<DWORD>(buffer.size()));
    benchmark::DoNotOptimize(buffer.data());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * kSpectra * kPoints * 8);
}
BENCHMARK(BM_CompoundReadFloor)->Unit(benchmark::kMillisecond);

void BM_CompoundRawFileRead(benchmark::State& state) {
  const std::string& path = RecordedFile();
  std::vector<char> buffer(1 << 20);
  for (auto _ : state) {
    // Reads in blocks of 1 MiB. A shorter last block is still read, but it ends the loop without
    // running the body.
    std::ifstream in(path, std::ios::binary);
    while (in.read(buffer.data(), static_cast<std::streamsize>(buffer.size()))) benchmark::DoNotOptimize(buffer[0]);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * std::filesystem::file_size(path)));
}
BENCHMARK(BM_CompoundRawFileRead)->Unit(benchmark::kMillisecond);

void BM_CompoundXIC(benchmark::State& state) {
  VXAnalysisStorage a;
  a.SetTDCSaturationCorrectionOn(FALSE);
  a.OpenAnalysis(RecordedFile().c_str(), 0);
  const double low[] = {200, 500, 900, 1500, 3000}, high[] = {210, 520, 950, 1600, 3100};
  // One value per spectrum for each of the five windows.
  std::vector<std::vector<double>> out(5, std::vector<double>(kSpectra));
  double* outs[] = {out[0].data(), out[1].data(), out[2].data(), out[3].data(), out[4].data()};
  double max[5];
  // The argument, 0 or 1, goes through as GetXIC's last parameter, so both settings are timed on
  // the same windows.
  for (auto _ : state) benchmark::DoNotOptimize(a.GetXIC(low, high, 5, outs, max, static_cast<int>(state.range(0))));
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * kSpectra * kPoints * 8);
}
BENCHMARK(BM_CompoundXIC)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void BM_CompoundXAC(benchmark::State& state) {
  VXAnalysisStorage a;
  // The first call records the DAD file, which happens here, ahead of the timed loop.
  a.OpenAnalysis(DadFile().c_str(), 0);
  const double low[] = {200, 250, 300, 400, 500}, high[] = {210, 260, 320, 450, 600};
  // One value per DAD scan, not per mass spectrum: 6000 for each window.
  std::vector<std::vector<double>> out(5, std::vector<double>(kDadSpectra));
  double* outs[] = {out[0].data(), out[1].data(), out[2].data(), out[3].data(), out[4].data()};
  double max[5];
  for (auto _ : state) benchmark::DoNotOptimize(a.GetXAC(low, high, 5, outs, max, static_cast<int>(state.range(0))));
  // DAD points count 4 bytes each, as only values are stored per point: 6000 * 1024 * 4 is about
  // 24.6 MB a pass.
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * kDadSpectra * kDadPoints * 4);
}
BENCHMARK(BM_CompoundXAC)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// The floor of XAC: the DAD "Spectrum" stream read in one pass.
void BM_CompoundXACFloor(benchmark::State& state) {
  std::vector<uint8_t> buffer(size_t{kDadPoints} * 4);
  for (auto _ : state) {
    VXStorage storage;
    storage.Open(DadFile(), 1);
    VXStream* s = storage.OpenSubStorage("RawData", 1)->OpenSubStorage("DADRawData", 1)->OpenStream("Spectrum", 1);
    // One scan at a time, 1024 * 4 = 4096 bytes.
    for (int k = 0; k < kDadSpectra; ++k) s->Read(buffer.data(), static_cast<DWORD>(buffer.size()));
    benchmark::DoNotOptimize(buffer.data());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * kDadSpectra * kDadPoints * 4);
}
BENCHMARK(BM_CompoundXACFloor)->Unit(benchmark::kMillisecond);

}  // namespace

// Sits outside the unnamed namespace so that other source files can link to it. The reference is
// to a static string, and the first caller triggers the recording.
const std::string& CompoundBenchFile() { return RecordedFile(); }
