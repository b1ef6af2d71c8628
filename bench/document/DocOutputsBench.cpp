// The extracted-absorbance builder over a recorded file of 2,000 diode-array spectra of 1,024 points beside reading
// the spectra alone, combining diode-array spectra, and the zero-charge deconvolution of a 50,000-point spectrum into 262,144 points beside the
// bare interpolation loop over the same charges.
#include "app/document/CExtractedAbsorbanceChroBuilder.h"
#include "app/document/CKorvaneDoc.h"
#include "app/document/DocOutputKernels.h"
#include "app/document/testing/FakeDocHost.h"
#include "data/analysis/AnalysisRecords.h"
#include "data/analysis/VXAnalysisStorage.h"
#include "data/analysis/VXAnalysisWrapper.h"
#include "data/calibration/VXAnalysisCalEngine.h"
#include "data/records/AcqSampleTable.h"
#include "data/records/CAcquParameter.h"
#include "data/records/DADChromatogram.h"
#include "data/records/DADSpectrum.h"

#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr int kDadSpectra = 2000;
// Sets both the values written per spectrum and the size of the read buffers. BM_ReadDadSpectra
// passes the size reported by the file without checking it against those buffers, so the two must
// change together.
constexpr int kDadPoints = 1024;

// A compound file with one mass spectrum and one diode-array spectrum of 1,024 wavelengths per scan; made once.
const std::string& DadFile() {
  // The result is cached even on failure: one failed write leaves an empty path for the whole run,
  // and the benchmarks test for that and skip.
  static const std::string path = [] {
    // Static, so the exit handler can name it without a capture. The handler is registered after
    // the path is built and therefore runs before the path is destroyed. The process id keeps
    // parallel runs apart.
    static const std::filesystem::path dir =
        std::filesystem::temp_directory_path() / ("korvane-bench-outputs-" + std::to_string(getpid()));
    std::filesystem::create_directories(dir);
    std::atexit([] { std::filesystem::remove_all(dir); });
    CAcquParameter acq;
    acq.qryAcquisitionPerFile() = 1;
    AcqSampleTable table;
    AcqSampleInfo info;
    info.qryLcModulesInUse() = 0x10;
    table.Add(info);
    std::string version = "4.2", folder = dir.string(), name = "dad", fileName;
    VXAnalysisStorage w;
    if (!w.CreateAnalysis(version, folder, name, &acq, fileName, &table, nullptr)) return std::string();
    for (int i = 0; i < kDadSpectra; ++i) {
      float x[2] = {100.0f, 200.0f};
      uint32_t y[2] = {10u, 20u};
      SPECHEADER h;
      h.numPoints = 2;
      h.firstX = x[0];
      h.lastX = x[1];
      h.acqTimeMs = static_cast<uint32_t>(i * 100);
      h.calConsts = {2.5e-4, 0.125};
      SetFieldText(h.segmentName, "Seg-A");
      h.segmentFlags = 0x81;
      h.segmentDadFlags = 0x10;
      DATAPOINT p{x, y};
      if (!w.WriteSpec(&h, &p)) return std::string();
      _tagDADChromatogram c{};
      c.time = (i + 1) * 1000.0;
      c.tac = 1000.0 + i;
      _tagDADSpectrum s;
      s.leading[9] = 190000;
      s.leading[10] = 500;
      s.count = kDadPoints;
      // Values lie between 1000 and 5999 and the pattern shifts by one from spectrum to spectrum:
      // at v = 200, spectrum 0 holds 1000 + 7400 % 5000 = 3400 and spectrum 1 holds 3401.
      for (uint32_t v = 0; v < kDadPoints; ++v) s.values.push_back(1000u + (v * 37u + i) % 5000u);
      if (!w.WriteSpec(&c, &s)) return std::string();
    }
    if (!w.TerminateAnalysis(0)) return std::string();
    return (dir / "dad001.dat").string();
  }();
  return path;
}

// The floor for BM_ExtractedAbsorbanceBuilder: the same file, read one spectrum at a time with no
// windows summed.
void BM_ReadDadSpectra(benchmark::State& state) {
  VXAnalysisWrapper wrapper;
  if (DadFile().empty() || !wrapper.OpenAnalysis(DadFile().c_str(), 0)) return state.SkipWithError("no file");
  std::vector<double> x(kDadPoints), y(kDadPoints);
  for (auto _ : state) {
    double sum = 0.0;
    for (long i = 0; i < kDadSpectra; ++i) {
      if (wrapper.SetCurSpectrum(WRAPPER_DAD_DATA, i) < 0) break;
      unsigned long n = wrapper.GetSpectrumSize(WRAPPER_DAD_DATA);
      // The engine comes back through a reference and is the caller's to delete. It starts as
      // null, so the delete is harmless when none is handed out.
      VXAnalysisCalEngine* engine = nullptr;
      wrapper.GetSpectrumData(WRAPPER_DAD_DATA, x.data(), y.data(), &n, engine, nullptr);
      delete engine;
      sum += y[0];
    }
    benchmark::DoNotOptimize(sum);
  }
}
BENCHMARK(BM_ReadDadSpectra)->Unit(benchmark::kMillisecond);

void BM_ExtractedAbsorbanceBuilder(benchmark::State& state) {
  VXAnalysisWrapper wrapper;
  if (DadFile().empty() || !wrapper.OpenAnalysis(DadFile().c_str(), 0)) return state.SkipWithError("no file");
  std::vector<double> starts, ends;
  // Ten windows 10 wide, starting 25 apart: 200 to 210, 225 to 235, up to 425 to 435. They never
  // overlap. The count passed to Build must match these arrays.
  for (int k = 0; k < 10; ++k) starts.push_back(200.0 + 25.0 * k), ends.push_back(210.0 + 25.0 * k);
  for (auto _ : state) {
    // A new builder per pass keeps its construction inside the timing, while the opened wrapper is
    // shared by the passes.
    CExtractedAbsorbanceChroBuilder builder(&wrapper);
    benchmark::DoNotOptimize(builder.Build(starts.data(), ends.data(), 10, true));
  }
}
BENCHMARK(BM_ExtractedAbsorbanceBuilder)->Unit(benchmark::kMillisecond);

// Combining the first 250, 500 and 1,000 diode-array spectra into one: linear in the count.
void BM_CombineDadSpectra(benchmark::State& state) {
  doctesting::FakeDocHost host;
  doctesting::FakeDocDialogs dialogs;
  CKorvaneDoc doc(host, dialogs);
  if (DadFile().empty() || !doc.OnOpenDocument(DadFile())) return state.SkipWithError("no file");
  // Both ends are inclusive and zero-based, so 250 spectra are the range 0 to 249.
  const RangeInt sum{0, static_cast<int>(state.range(0)) - 1};
  for (auto _ : state)
    if (!doc.CombineSpectra(1, &sum, 1, nullptr, 0, 0, 0, 0.0, TRUE)) state.SkipWithError("not combined");
  // Counts spectra rather than calls, so linear growth shows as the same item rate for the three
  // sizes.
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_CombineDadSpectra)->Arg(250)->Arg(500)->Arg(1000)->Unit(benchmark::kMillisecond);

// A 50,000-point charge series of a 15,000 Da protein over m/z 800..1800.
void Series(std::vector<double>& x, std::vector<double>& y) {
  const int n = 50000;
  x.resize(n);
  y.resize(n);
  for (int i = 0; i < n; ++i) {
    x[i] = 800.0 + 0.02 * i;
    y[i] = 10.0;
    // Exactly the charges whose peaks fall inside the axis: charge 9 lies at m/z 1667.67 and
    // charge 18 at 834.34, while 8 (1876.01) and 19 (790.48) would fall outside.
    for (int z = 9; z <= 18; ++z) {
      // Distance from the peak in standard deviations; 0.05 is two and a half points of the 0.02
      // axis.
      const double d = (x[i] - (15000.0 + z * 1.007276) / z) / 0.05;
      y[i] += 1000.0 * std::exp(-0.5 * d * d);
    }
  }
}

constexpr float kInLow = 800.0f, kInHigh = 1800.0f, kOutLow = 14000.0f, kOutStep = 0.01f;
// 262,144 steps of 0.01 span 2,621.44, so this is 16,622.44. The extra 1 puts the end about a
// hundred steps past the last point, clear of float rounding.
constexpr float kOutHigh = kOutLow + 262144 * kOutStep + 1.0f;

void BM_DeconvoluteSpectrum(benchmark::State& state) {
  doctesting::FakeDocHost host;
  doctesting::FakeDocDialogs dialogs;
  CKorvaneDoc doc(host, dialogs);
  std::vector<double> x, y;
  Series(x, y);
  doc.SpecTrace(0).UpdateTraceData(x.data(), y.data(), static_cast<int>(x.size()), nullptr, nullptr, 1.0,
                                   "bench[BP = %.1f, %.0f]", 9, 0, 0, nullptr);
  for (auto _ : state)
    benchmark::DoNotOptimize(doc.DeconvoluteSpectrum(0, 1, kInLow, kInHigh, kOutLow, kOutHigh, kOutStep, 1.007276f));
}
BENCHMARK(BM_DeconvoluteSpectrum)->Unit(benchmark::kMillisecond);

// The same charges and interpolations, writing only the output arrays.
void BM_BareInterpolationLoop(benchmark::State& state) {
  std::vector<double> x, y;
  Series(x, y);
  // Allocated before the timed loop, so a pass pays only for arithmetic and writes.
  std::vector<double> outX(262144), outY(262144);
  for (auto _ : state) {
    double mass = kOutLow;
    for (int i = 0; i < 262144; ++i, mass += kOutStep) {
      const dockernels::ChargeBounds b = dockernels::ChargeRange(mass, kInLow, kInHigh, 1.007276f);
      double sum = 0.0;
      // The upper bound is exclusive. For mass 15,000 and charge 10 the lookup is at 1501.007276,
      // just where Series puts that peak, so the charges add up there and elsewhere give mainly
      // baseline.
      for (double z = b.low; z < b.high; z += 1.0) sum += dockernels::InterpolateY(mass / z + 1.007276f, x, y);
      outX[i] = mass;
      outY[i] = sum;
    }
    benchmark::DoNotOptimize(outY.data());
  }
}
BENCHMARK(BM_BareInterpolationLoop)->Unit(benchmark::kMillisecond);

}  // namespace
