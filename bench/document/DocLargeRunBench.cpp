// A document over an LC/MS run of realistic length (the sample run at 10,000 spectra, about 130 MB, written when
// the program starts), each measure beside its floor: opening to the first spectrum and the chromatogram against
// reading the bytes the open needs, stepping, an extracted-ion chromatogram against reading every spectrum's bytes
// once, and the heap the open keeps against the data the views show.
#include "app/document/CKorvaneDoc.h"
#include "app/document/testing/FakeDocHost.h"
#include "app/session/SampleData.h"
#include "bench/analysis/BenchFolder.h"
#include "bench/document/BenchDocument.h"
#include "bench/document/DocBenchServers.h"
#include "data/analysis/AnalysisLayouts.h"
#include "data/analysis/VXAnalysisWrapper.h"
#include "data/records/VXStorage.h"
#include "data/records/VXStream.h"
#include "data/records/VXSubStorage.h"

#include <benchmark/benchmark.h>
#include <malloc.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr int kSpectra = 10000;

const std::string& Run() {
  static const std::string path = [] {
    korvane::session::SampleFiles files;
    std::string error;
    if (!korvane::session::WriteSamples(BenchFolder() + "/run", &files, &error, kSpectra)) {
      std::fprintf(stderr, "cannot write the run: %s\n", error.c_str());
      return std::string();
    }
    // The recorder writes sector by sector, which leaves the run's cached pages small and each later read of them
    // about three times as slow as that of a file read in from disk. The benchmarks open a copy of it instead,
    // cached as a person's run (and the floors' copy) is.
    const std::string copy = BenchFolder() + "/run.dat";
    std::error_code ec;
    if (!std::filesystem::copy_file(files.run, copy, ec)) return std::string();
    std::filesystem::remove(files.run, ec);
    return copy;
  }();
  return path;
}

// A copy of the run for the floors: an open document keeps its file to itself.
const std::string& RunCopy() {
  static const std::string path = [] {
    const std::string copy = BenchFolder() + "/floor.dat";
    std::error_code ec;
    if (Run().empty() || !std::filesystem::copy_file(Run(), copy, ec)) return std::string();
    return copy;
  }();
  return path;
}

BenchDocument& Document() {
  static BenchDocument* d = new BenchDocument(Run());
  return *d;
}

// The program's own folder, as the program has one: the instrument's default settings are looked for there, not
// in whatever folder the benchmark runs from. An installed program's folder has not changed in the last seconds,
// which a folder made just now has: its listing would not be kept.
const std::string& ProgramFolder() {
  static const std::string path = [] {
    const std::string folder = BenchFolder() + "/program";
    std::error_code ec;
    std::filesystem::create_directories(folder, ec);
    std::filesystem::last_write_time(folder, std::filesystem::file_time_type::clock::now() - std::chrono::hours(1),
                                     ec);
    return folder;
  }();
  return path;
}

double Seconds(std::chrono::steady_clock::time_point since) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

// Reads a whole stream of the run's raw data in large pieces; the bytes read.
uint64_t ReadStream(VXStorageBase& raw, const char* name, std::vector<uint8_t>& buffer) {
  VXStream* s = raw.OpenStream(name, 1);
  if (!s || !s->Seek64(0)) return 0;
  const uint64_t size = s->GetSize64();
  uint64_t done = 0;
  while (done < size) {
    const uint64_t n = std::min<uint64_t>(size - done, buffer.size());
    if (!s->Read(buffer.data(), static_cast<DWORD>(n))) break;
    done += n;
  }
  benchmark::DoNotOptimize(buffer.data());
  return done;
}

// What any open must read once, through the same storage: the file's header, the spectrum index, the chromatogram
// and the first spectrum's points (the spectra stream's start).
uint64_t ReadOpenFloor(std::vector<uint8_t>& buffer) {
  VXStorage storage;
  if (!storage.Open(RunCopy(), 1)) return 0;
  uint64_t bytes = 0;
  if (VXStream* header = storage.OpenStream("header", 1)) {
    bytes += header->GetSize64();
    header->Seek64(0);
    header->Read(buffer.data(), static_cast<DWORD>(std::min<uint64_t>(header->GetSize64(), buffer.size())));
  }
  VXSubStorage* raw = storage.OpenSubStorage("RawData", 1);
  if (!raw) return 0;
  bytes += ReadStream(*raw, "anheader", buffer) + ReadStream(*raw, "index", buffer) + ReadStream(*raw, "cgm", buffer);
  if (VXStream* spc = raw->OpenStream("spc", 1)) {
    const DWORD first = 2500 * 8;
    if (spc->Seek64(0) && spc->Read(buffer.data(), first)) bytes += first;
  }
  storage.Close();
  return bytes;
}

// Opening the run to its chromatogram and first spectrum, in a document of its own each time.
void BM_OpenLargeRun(benchmark::State& state) {
  if (RunCopy().empty()) return state.SkipWithError("no run");
  RegisterBenchServers();
  std::vector<uint8_t> buffer(1 << 20);
  double open = 0.0, floor = 0.0;
  for (auto _ : state) {
    auto start = std::chrono::steady_clock::now();
    benchmark::DoNotOptimize(ReadOpenFloor(buffer));
    floor += Seconds(start);
    doctesting::FakeDocHost host;
    host.programFolder = ProgramFolder();
    doctesting::FakeDocDialogs dialogs;
    start = std::chrono::steady_clock::now();
    auto doc = std::make_unique<CKorvaneDoc>(host, dialogs);
    if (!doc->OnOpenDocument(Run())) return state.SkipWithError("not opened");
    const double t = Seconds(start);
    state.SetIterationTime(t);
    open += t;
    state.PauseTiming();
    doc.reset();
    state.ResumeTiming();
  }
  state.counters["floor_ms"] = floor * 1000.0 / static_cast<double>(state.iterations());
  state.counters["ratio_to_floor"] = open / floor;
}
BENCHMARK(BM_OpenLargeRun)->UseManualTime()->Unit(benchmark::kMillisecond);

// Heap in use (the allocator's own totals) after opening, against what the views draw: the chromatogram's and the
// spectrum's x and y as doubles.
void BM_OpenLargeRunHeap(benchmark::State& state) {
  if (Run().empty()) return state.SkipWithError("no run");
  RegisterBenchServers();
  double kept = 0.0, shown = 0.0;
  for (auto _ : state) {
    doctesting::FakeDocHost host;
    host.programFolder = ProgramFolder();
    doctesting::FakeDocDialogs dialogs;
    const struct mallinfo2 before = mallinfo2();
    auto doc = std::make_unique<CKorvaneDoc>(host, dialogs);
    if (!doc->OnOpenDocument(Run())) return state.SkipWithError("not opened");
    const struct mallinfo2 after = mallinfo2();
    kept = static_cast<double>(after.uordblks + after.hblkhd) - static_cast<double>(before.uordblks + before.hblkhd);
    shown = 16.0 * (doc->ChroTrace(0).GetArraySize() + doc->SpecTrace(0).GetArraySize());
    state.PauseTiming();
    doc.reset();
    state.ResumeTiming();
  }
  state.counters["heap_bytes"] = kept;
  state.counters["shown_bytes"] = shown;
  state.counters["ratio_to_shown"] = shown > 0 ? kept / shown : 0.0;
}
BENCHMARK(BM_OpenLargeRunHeap)->Unit(benchmark::kMillisecond)->Iterations(3);

// The next spectrum, from the first to the last and round again (the command of a document without views).
void BM_StepNextSpectrum(benchmark::State& state) {
  BenchDocument& d = Document();
  if (!d.opened) return state.SkipWithError("not opened");
  for (auto _ : state) {
    if (d.doc->GetSpectrumIndex(1) >= kSpectra - 1) {
      state.PauseTiming();
      d.doc->LoadSpectrum(1, 0, 0);
      state.ResumeTiming();
    }
    const long before = d.doc->GetSpectrumIndex(1);
    d.doc->OnNextSpectrum();
    if (d.doc->GetSpectrumIndex(1) != before + 1) return state.SkipWithError("not stepped");
  }
}
BENCHMARK(BM_StepNextSpectrum)->Unit(benchmark::kMillisecond);

// Spectrum 5,000 from the first.
void BM_StepToSpectrum5000(benchmark::State& state) {
  BenchDocument& d = Document();
  if (!d.opened) return state.SkipWithError("not opened");
  for (auto _ : state) {
    state.PauseTiming();
    d.doc->LoadSpectrum(1, 0, 0);
    state.ResumeTiming();
    if (!d.doc->LoadSpectrum(1, 0, 5000)) return state.SkipWithError("not shown");
  }
}
BENCHMARK(BM_StepToSpectrum5000)->Unit(benchmark::kMillisecond);

// An extracted-ion chromatogram of one compound across the whole run into slot 1, as the command makes it.
void BM_LargeRunXic(benchmark::State& state) {
  BenchDocument& d = Document();
  if (!d.opened) return state.SkipWithError("not opened");
  VXStorage storage;
  if (RunCopy().empty() || !storage.Open(RunCopy(), 1)) return state.SkipWithError("no storage");
  VXSubStorage* raw = storage.OpenSubStorage("RawData", 1);
  if (!raw) return state.SkipWithError("no raw data");
  std::vector<uint8_t> buffer(1 << 20);
  const double low[] = {859.0}, high[] = {859.2};
  double xic = 0.0, floor = 0.0;
  for (auto _ : state) {
    auto start = std::chrono::steady_clock::now();
    benchmark::DoNotOptimize(ReadStream(*raw, "spc", buffer));
    floor += Seconds(start);
    start = std::chrono::steady_clock::now();
    if (!d.doc->SetExtractedIonChro(1, 0, 1, low, high, 1, FALSE)) return state.SkipWithError("no chromatogram");
    const double t = Seconds(start);
    state.SetIterationTime(t);
    xic += t;
  }
  state.counters["floor_ms"] = floor * 1000.0 / static_cast<double>(state.iterations());
  state.counters["ratio_to_floor"] = xic / floor;
}
BENCHMARK(BM_LargeRunXic)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace
