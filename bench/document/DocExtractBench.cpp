// Extracted-ion and mass-difference chromatograms over a recorded file of 2,000 spectra of 20,000 points, each
// beside the work it cannot avoid: the data layer's extraction alone, and reading and detecting every spectrum.
#include "app/document/CKorvaneDoc.h"
#include "app/document/testing/FakeDocHost.h"
#include "bench/analysis/RecordedAcquisition.h"
#include "bench/document/BenchDocument.h"
#include "bench/document/DocBenchServers.h"
#include "data/analysis/VXAnalysisWrapper.h"
#include "data/calibration/VXAnalysisCalEngine.h"
#include "peakutil/VXPeakTableList.h"

#include <benchmark/benchmark.h>

#include <cfloat>
#include <cmath>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace {

constexpr int kSpectra = 2000;
constexpr int kPoints = 20000;

// Peaks every 5 m/z over noise.
const std::string& Acquisition() {
  static const std::string path = [] {
    std::vector<float> x(kPoints);
    for (int i = 0; i < kPoints; ++i) x[i] = 100.0f + 0.05f * i;
    std::mt19937 rng(7);
    return RecordAcquisition("xic", kSpectra, x, [&](int k, std::vector<uint32_t>& y) {
      for (int i = 0; i < kPoints; ++i) {
        const double d = std::fmod(x[i] - 100.0, 5.0) - 2.5;
        y[i] = 20u + rng() % 10u + static_cast<uint32_t>((1000.0 + k % 97) * std::exp(-d * d / 0.02));
      }
    });
  }();
  return path;
}

BenchDocument& Document() {
  static BenchDocument* d = new BenchDocument(Acquisition());
  return *d;
}

const double kLow[] = {150.0, 400.0, 650.0, 900.0, 1050.0};
const double kHigh[] = {151.0, 401.0, 651.0, 901.0, 1051.0};

// The command: five individual chromatograms into slots 1-5, detected, with history and macro line.
void BM_ExtractedIonChroCommand(benchmark::State& state) {
  BenchDocument& d = Document();
  if (!d.opened) return state.SkipWithError("not opened");
  for (auto _ : state)
    if (!d.doc->SetExtractedIonChro(1, 0, 1, kLow, kHigh, 5, TRUE)) state.SkipWithError("no chromatogram");
}
BENCHMARK(BM_ExtractedIonChroCommand)->Unit(benchmark::kMillisecond);

// The floor: the document's data layer extracting the same ranges into buffers of one value per spectrum.
void BM_GetXICAlone(benchmark::State& state) {
  BenchDocument& d = Document();
  if (!d.opened) return state.SkipWithError("not opened");
  VXAnalysisWrapper& wrapper = *d.doc->GetAnalysis();
  std::vector<std::vector<double>> columns(5, std::vector<double>(kSpectra));
  double* out[5];
  for (int j = 0; j < 5; ++j) out[j] = columns[j].data();
  for (auto _ : state) {
    std::vector<double> maxima(5, -DBL_MAX);
    benchmark::DoNotOptimize(wrapper.GetXIC(kLow, kHigh, 5, out, maxima.data(), 1));
  }
}
BENCHMARK(BM_GetXICAlone)->Unit(benchmark::kMillisecond);

const double kDelta[] = {18.0, 17.0, 44.0, 46.0, 28.0};
const double kTolerance[] = {0.1, 0.1, 0.1, 0.1, 0.1};

// The mass-difference command: every spectrum read and detected, its pairs summed for five differences.
void BM_MassDifferenceChroCommand(benchmark::State& state) {
  BenchDocument& d = Document();
  if (!d.opened) return state.SkipWithError("not opened");
  for (auto _ : state)
    if (!d.doc->SetExtractedIonChro(2, 0, 1, kDelta, kTolerance, 5, TRUE)) state.SkipWithError("no chromatogram");
}
BENCHMARK(BM_MassDifferenceChroCommand)->Unit(benchmark::kMillisecond);

// The floor: reading and detecting every spectrum with the document's detection settings.
void BM_ReadAndDetectEverySpectrum(benchmark::State& state) {
  BenchDocument& d = Document();
  if (!d.opened) return state.SkipWithError("not opened");
  VXAnalysisWrapper& wrapper = *d.doc->GetAnalysis();
  std::vector<double> x(kPoints), y(kPoints);
  for (auto _ : state) {
    VXPeakTableList list;
    d.doc->SpecTrace(0).GetPeakTableList(list);
    for (long i = 0; i < kSpectra; ++i) {
      if (wrapper.SetCurSpectrum(WRAPPER_MS_DATA, i) < 0) continue;
      unsigned long size = wrapper.GetSpectrumSize(WRAPPER_MS_DATA);
      VXAnalysisCalEngine* engine = nullptr;
      wrapper.GetSpectrumData(WRAPPER_MS_DATA, x.data(), y.data(), &size, engine, nullptr);
      delete engine;
      double baseX = 0.0, baseY = 0.0;
      wrapper.GetSpectrumBasePeak(WRAPPER_MS_DATA, &baseX, &baseY);
      benchmark::DoNotOptimize(list.FindPeaks(x.data(), y.data(), static_cast<uint32_t>(size), baseY, 1.0, -1));
    }
  }
}
BENCHMARK(BM_ReadAndDetectEverySpectrum)->Unit(benchmark::kMillisecond);

}  // namespace
