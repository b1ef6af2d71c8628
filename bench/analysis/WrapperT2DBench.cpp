// A 1,000-spectrum ".t2d" file read through the facade, beside its two floors timed alone: the reader's
// GetSpectrum over every spectrum, and the calibration's TimeToMassArray over arrays of the same size. The
// parameter-set, calibration and reader servers are registered in a private registry of the program's own.
#include "bench/analysis/BenchFolder.h"
#include "NQParamLib/INQParameterSet.h"
#include "calibration_mgmt/INQCalibration.h"
#include "data/analysis/AnalysisComponents.h"
#include "bench/analysis/WrapperBenchRead.h"
#include "data/analysis/VXAnalysisWrapper.h"
#include "data/calibration/VXAnalysisCalEngine.h"
#include "platform/com/Bstr.h"
#include "platform/com/OleAuto.h"
#include "platform/com/Variant.h"
#include "platform/core/Registry.h"
#include "spectrum_reader/INQSpectrumFileReader.h"
#include "spectrum_reader/tests/T2dFixture.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

namespace {

// Reads a synthetic file of equal records through VXAnalysisWrapper, then times the reader
// component and the calibration component separately over as many spectra and points. T2DFile
// registers the servers and writes the file on its first call, so each benchmark calls it before
// creating a component or opening the file. All three report spectra times points as items, 10
// million a round, so their rates can be compared directly.
constexpr int kSpectra = 1000;
constexpr int kPoints = 10000;

// Registers the servers once and writes the file; its path.
const std::string& T2DFile() {
  // The lambda runs once, on the first call; later calls return the stored path without
  // registering or writing again.
  static const std::string path = [] {
    const std::string registry = BenchFolder() + "/registry";
    std::filesystem::create_directories(registry);
    // The variable must be set before the servers are registered, because the registration
    // commands below are child processes that inherit it. The cache is reset after the change so
    // that this process does not keep using entries from before it.
    setenv("KORVANE_REGISTRY_DIR", registry.c_str(), 1);
    RegistryResetCache();
    // A registration that fails ends the whole program, since the benchmarks depend on these
    // servers.
    for (const char* server : {KORVANE_PARAMLIB, KORVANE_CALIBRATION_SERVER, KORVANE_READER_SERVER})
      if (std::system((std::string("'") + KORVANE_REGSVR + "' '" + server + "' >/dev/null 2>&1").c_str()) != 0)
        std::abort();
    t2dfixture::File file;
    std::vector<uint16_t> samples(kPoints);
    // The samples range from 100 to 4099 and so fit 16 bits; i = 1 gives 100 + 3919 = 4019.
    for (int i = 0; i < kPoints; ++i) samples[i] = static_cast<uint16_t>(100 + (i * 7919) % 4000);
    t2dfixture::Record record;
    record.samples = t2dfixture::Bytes(samples);
    record.sampleType = 1;
    file.records.assign(kSpectra, record);
    const std::vector<uint8_t> bytes = t2dfixture::Build(file);
    const std::string out = BenchFolder() + "/run.t2d";
    // The stream is a temporary, so it is flushed and closed at the end of this statement, before
    // anyone gets the path.
    std::ofstream(out, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    return out;
  }();
  return path;
}

void BM_WrapperT2DReadAll(benchmark::State& state) {
  const std::string& path = T2DFile();
  std::vector<double> x(kPoints), y(kPoints);
  for (auto _ : state) {
    // Made and opened in every round, so the open is timed here, whereas the reader floor opens
    // its file once before its loop.
    VXAnalysisWrapper w;
    if (!w.OpenAnalysis(path.c_str(), 0)) state.SkipWithError("the file does not open");
    ReadEverySpectrum(w, kSpectra, x, y);
    benchmark::DoNotOptimize(x.data());
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * kSpectra * kPoints);
}
BENCHMARK(BM_WrapperT2DReadAll)->Unit(benchmark::kMillisecond);

void BM_WrapperT2DReaderFloor(benchmark::State& state) {
  korvane::com::Bstr path(T2DFile());
  auto reader = analysiscom::CreateRunningComponent<INQSpectrumFileReader>(CLSID_NQSpectrumFileReader);
  if (!reader || FAILED(reader->Open(&path))) return state.SkipWithError("no reader");
  for (auto _ : state) {
    for (long i = 0; i < kSpectra; ++i) {
      // Declared inside the loop, so the data and parameters of one spectrum are released before
      // the next is read, and that release is timed.
      korvane::com::Variant data;
      korvane::com::ComPtr<INQParameterSet> params;
      reader->GetSpectrum(i, &data, &params);
    }
  }
  reader->Close();
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * kSpectra * kPoints);
}
BENCHMARK(BM_WrapperT2DReaderFloor)->Unit(benchmark::kMillisecond);

void BM_WrapperT2DCalibrationFloor(benchmark::State& state) {
  korvane::com::Bstr path(T2DFile());
  auto reader = analysiscom::CreateRunningComponent<INQSpectrumFileReader>(CLSID_NQSpectrumFileReader);
  korvane::com::ComPtr<INQCalibration> cal;
  // The order matters: each test relies on the one before it having succeeded. The calibration of
  // spectrum 0 can stand for all of them because the records are identical.
  if (!reader || FAILED(reader->Open(&path)) || FAILED(reader->GetSpectrumCal(0, &cal)) || !cal)
    return state.SkipWithError("no calibration");
  for (auto _ : state) {
    for (long i = 0; i < kSpectra; ++i) {
      korvane::com::Variant times;
      // A new array is built for each spectrum because the call takes the variant by address.
      // Filling it, with times from 1000 to 5999.5, is therefore part of the measured time.
      SAFEARRAY* sa = SafeArrayCreateVector(VT_R8, 0, kPoints);
      double* t = nullptr;
      SafeArrayAccessData(sa, reinterpret_cast<void**>(&t));
      for (int k = 0; k < kPoints; ++k) t[k] = 1000.0 + 0.5 * k;
      // The access lock has to be given back before the array goes into the variant, as a locked
      // SAFEARRAY cannot be destroyed.
      SafeArrayUnaccessData(sa);
      times.vt = VT_ARRAY | VT_R8;
      times.parray = sa;
      cal->TimeToMassArray(&times, kPoints);
    }
  }
  reader->Close();
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * kSpectra * kPoints);
}
BENCHMARK(BM_WrapperT2DCalibrationFloor)->Unit(benchmark::kMillisecond);

}  // namespace
BENCHMARK_MAIN();
