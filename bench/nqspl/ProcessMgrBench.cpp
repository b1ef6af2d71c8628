// One spectrum's processing through the registered process manager: 500,000 float samples of a flight-time series,
// Savitzky-Golay smoothing over 21 points, median baseline of width 20 and peak detection with sliding-window
// noise. The counter compares with the anchors of open references on one reference machine: 24 ms for such
// smoothing plus 69 ms for peak picking at this size; the goal is at most their sum.
#include "NQParamLib/INQParameterSet.h"
#include "NQSpl/CNQProcessMgr.h"
#include "NQSpl/RawDataClient.h"
#include "bench/nqspl/ServerBenchSupport.h"
#include "calibration_mgmt/INQCalibration.h"
#include "platform/com/ComPtr.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <cstring>
#include <random>

namespace {

using korvane::com::ComPtr;
using korvane::com::Variant;
using nqsplbench::Create;
using nqsplbench::Put;

// The static result runs the setup once per process and also remembers a failure, so later calls
// do not try again.
bool Registered() {
  static const bool done = [] {
    if (!nqsplbench::RegisterServers(
            KORVANE_REGSVR, {KORVANE_PARAMLIB, KORVANE_PEAKLIST_SERVER, KORVANE_CALIBRATION_SERVER, KORVANE_SPL_SERVER,
                             KORVANE_RAWDATA_SERVER, KORVANE_TOOLKIT_SERVER}))
      return false;
    HKEY key = nullptr;
    // Must come after RegisterServers, which switches the process to its temporary registry store.
    // Written earlier, the key would not land in the store that the servers are registered in.
    if (RegCreateKeyExA(HKEY_LOCAL_MACHINE, "SOFTWARE\\Dunmere\\NQSPL", 0, nullptr, 0, KEY_WRITE, nullptr, &key,
                        nullptr) != ERROR_SUCCESS)
      return false;
    const char* ini = KORVANE_ELEMENTS_INI;
    // The length includes the terminating zero, as REG_SZ data requires.
    RegSetValueExA(key, "ElementalDictionary", 0, REG_SZ, reinterpret_cast<const BYTE*>(ini),
                   static_cast<DWORD>(std::strlen(ini) + 1));
    RegCloseKey(key);
    return true;
  }();
  return done;
}

ComPtr<INQParameterSet> Settings() {
  auto set = Create<INQParameterSet>("NQParamLib.NQParameterSet.1");
  Put(set.Get(), "SPLProcMgrSmoothData", Variant(true));
  Put(set.Get(), "SPLProcMgrBaselineCorrect", Variant(true));
  Put(set.Get(), "SPLProcMgrCalibOperation", Variant(int32_t{splProcMgrNoCalibrate}));
  Put(set.Get(), "SPLSmoothAlgorithm", Variant(int32_t{0}));
  // Ten points on each side plus the centre make the 21-point window. Polynomial order 2 with
  // derivative 0 smooths the signal itself and not its slope.
  Put(set.Get(), "SPLSGPointsLeft", Variant(int32_t{10}));
  Put(set.Get(), "SPLSGPointsRight", Variant(int32_t{10}));
  Put(set.Get(), "SPLSGPolyOrder", Variant(int32_t{2}));
  Put(set.Get(), "SPLSGDeriv", Variant(int32_t{0}));
  Put(set.Get(), "SPLCorrectBaselineAlgorithm", Variant(int32_t{0}));
  Put(set.Get(), "SPLBaselinePeakWidth", Variant(int32_t{20}));
  Put(set.Get(), "SPLPeakDetectAlgorithm", Variant(uint16_t{0}));
  Put(set.Get(), "SPLPeakCentroidMethod", Variant(uint16_t{0}));
  Put(set.Get(), "SPLPeakCentroidPercent", Variant(50.0));
  Put(set.Get(), "SPLPeakAreaIntegration", Variant(uint16_t{0}));
  Put(set.Get(), "SPLPeakWidthModel", Variant(uint16_t{1}));
  Put(set.Get(), "SPLPeakWidthModelBoundaries", nqsplbench::Vector({1000, 3000, 6000, 12000, 21000}));
  Put(set.Get(), "SPLPeakWidthModelBoundaryParams", nqsplbench::Vector({9000, 10000, 11000, 12000, 13000}));
  Put(set.Get(), "SPLPeakSNThresholdType", Variant(uint16_t{2}));
  Put(set.Get(), "SPLPeakNoiseRangeStart", Variant(0.0));
  Put(set.Get(), "SPLPeakNoiseRangeEnd", Variant(0.0));
  Put(set.Get(), "SPLPeakSNThreshold", Variant(10.0));
  Put(set.Get(), "SPLPeakNoiseWindowWidth", Variant(20.0));
  return set;
}

// n float samples 0.1 ns apart from 30,000 ns: a noisy baseline with a Gaussian every 166 samples at resolving
// power about 10,000.
ComPtr<INQSpectrum> Spectrum(nqspl::RawDataService& service, LONG n) {
  ComPtr<INQRawData> y;
  {
    // The inner block ends the access object's life before the samples are handed to
    // CreateSpectrum; s must not be used beyond it.
    nqspl::RawDataAccess access(service);
    if (FAILED(access.Create(NQRawDataFloat, n, 30000.0, 0.1, &y))) return nullptr;
    float* s = access.SamplesAs<float>();
    std::mt19937 gen(5);
    std::normal_distribution<double> noise(0.0, 2.0);
    for (LONG i = 0; i < n; ++i) s[i] = static_cast<float>(50.0 + noise(gen));
    for (LONG c = 83; c < n; c += 166) {
      // The extra 0.031 ns puts the peak top between two samples. Flight-time resolving power is t
      // / (2 x width), so a half-height width of t / 20000 gives 10,000, and 2.3548 turns that
      // width into sigma. At 30,000 ns the width is 1.5 ns and sigma about 0.64 ns.
      const double t = 30000.0 + 0.1 * c + 0.031, sigma = t / 20000 / 2.3548;
      const double height = 200.0 + 3000.0 * static_cast<double>((c * 7919) % 101) / 100.0;
      // Six sigma expressed in 0.1 ns samples: 39 on each side for the first peak, about 102 near
      // 80,000 ns. Beyond that the Gaussian is below 2e-8 of its height. Late windows overlap
      // their neighbours 166 samples away, so contributions are added and not assigned.
      const auto half = static_cast<LONG>(6 * sigma / 0.1) + 1;
      // The bounds keep the window inside the buffer. With 500,000 samples the last centre is
      // 499,909 and its window would otherwise run past the end.
      for (LONG i = std::max<LONG>(0, c - half); i < std::min(n, c + half); ++i)
        s[i] += static_cast<float>(height * std::exp(-0.5 * std::pow((30000.0 + 0.1 * i - t) / sigma, 2)));
    }
  }
  auto info = Create<INQParameterSet>("NQParamLib.NQParameterSet.1");
  Put(info.Get(), "SPCTotalShots", Variant(int32_t{400}));
  auto cal = nqsplbench::Calibration({45.0, 1.1e-6, 2e-5});
  ComPtr<INQSpectrum> spectrum;
  service.CreateSpectrum(info.Get(), y.Get(), cal.Get(), &spectrum);
  return spectrum;
}

void BM_SpectrumProcessing(benchmark::State& state) {
  nqspl::RawDataService service;
  // The order matters: Open is tried only once registration has succeeded.
  if (!Registered() || FAILED(service.Open())) {
    state.SkipWithError("servers not registered");
    return;
  }
  auto mgr = Create<INQProcessMgr>("NQSPL.NQProcessMgr.2");
  auto spectrum = Spectrum(service, static_cast<LONG>(state.range(0)));
  auto set = Settings();
  if (!mgr || !spectrum || !set) {
    state.SkipWithError("setup failed");
    return;
  }
  constexpr double kAnchorMs = 24.0 + 69.0;
  double totalMs = 0;
  LONG peaks = 0;
  for (auto _ : state) {
    // Timed separately because the counter needs the mean in milliseconds. This clock stops before
    // the peak count is read and the three results are released, both of which the framework's own
    // time includes.
    const auto begin = std::chrono::steady_clock::now();
    ComPtr<INQRawData> intensities;
    ComPtr<INQPeakList> list;
    ComPtr<INQCalibration> cal;
    if (FAILED(mgr->SpectrumProcessing(set.Get(), spectrum.Get(), &intensities, &list, &cal, nullptr))) {
      state.SkipWithError("processing failed");
      return;
    }
    totalMs += std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - begin).count();
    // Overwritten in each iteration, so the counter shows the count of the last run.
    list->GetPeakCount(&peaks);
  }
  state.counters["peaks"] = static_cast<double>(peaks);
  // Mean time per call divided by 93 ms: a mean of 46.5 ms gives 0.5, and anything up to 1 meets
  // the goal.
  state.counters["ratio_to_anchor"] = totalMs / static_cast<double>(state.iterations()) / kAnchorMs;
}
BENCHMARK(BM_SpectrumProcessing)->Arg(500000)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
