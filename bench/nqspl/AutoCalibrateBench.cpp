// The automatic calibration on 20,000 peaks with 200 reference masses, ten of them planted 50 ppm off: the whole
// call, and the final recalibration of every peak alone at two list sizes (linear in the peak count). The
// calibration and peak-list servers are registered in a private registry store for the run.
#include "NQSpl/CNQAutoCalibrate.h"
#include "NQParamLib/INQParameterSet.h"
#include "bench/nqspl/ServerBenchSupport.h"
#include "calibration_mgmt/INQCalibration.h"
#include "peaklist/INQPeakList.h"
#include "platform/com/Bstr.h"
#include "platform/com/ComApi.h"
#include "platform/com/ComPtr.h"
#include "platform/core/Registry.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

using korvane::com::Bstr;
using korvane::com::ComPtr;
using korvane::com::Variant;
using nqsplbench::Vector;

using nqsplbench::Calibration;
using nqsplbench::Create;
using nqsplbench::Put;

bool RegisterServers() {
  return nqsplbench::RegisterServers(KORVANE_REGSVR,
                                     {KORVANE_PARAMLIB, KORVANE_CALIBRATION_SERVER, KORVANE_PEAKLIST_SERVER});
}

struct Fixture {
  ComPtr<INQCalibration> source;
  ComPtr<INQPeakList> list;
  ComPtr<INQParameterSet> settings;
};

// Peaks made with one calibration and seen through a slightly different one.
Fixture Make(long peaks, long references) {
  Fixture f;
  auto truth = Calibration({45.0, 1.1e-6, 2e-5});
  f.source = Calibration({45.05, 1.10005e-6, 2e-5});
  f.list = Create<INQPeakList>("NQPeakListLib.NQPeakList.1");
  Variant records = nqsplbench::PeakRecords(f.list.Get(), peaks);
  NQPeakListPeakStr* r = nullptr;
  SafeArrayAccessData(records.parray, reinterpret_cast<void**>(&r));
  std::vector<double> masses(static_cast<size_t>(peaks)), refs;
  for (long i = 0; i < peaks; ++i) {
    const double m = 1000 + 3000.0 * i / peaks;
    double t = 0, o = 0;
    truth->MassToTime(m, &t);
    f.source->TimeToMass(t, &o);
    masses[static_cast<size_t>(i)] = m;
    r[i].centroidCoordinate = r[i].apexCoordinate = static_cast<float>(o);
    r[i].leftEdgeX = static_cast<float>(o - 0.02);
    r[i].rightEdgeX = static_cast<float>(o + 0.02);
    r[i].signalToNoise = 20;
    r[i].isotopicFlag = 1;
  }
  SafeArrayUnaccessData(records.parray);
  f.list->SetData(&records);
  for (long k = 0; k < references; ++k) {
    const double m = masses[static_cast<size_t>(k * (peaks / references) + peaks / (2 * references))];
    refs.push_back(k % (references / 10) == 0 ? m * (1 + 50e-6) : m);  // ten outliers
  }
  f.settings = Create<INQParameterSet>("NQParamLib.NQParameterSet.1");
  INQParameterSet* s = f.settings.Get();
  Put(s, "SPLAutoCalMatchingAlgorithm", Variant(int32_t{0}));
  Put(s, "SPLAutoCalFitAlgorithm", Variant(int32_t{0}));
  Put(s, "SPLAutoCalMinSN", Variant(5.0));
  Put(s, "SPLAutoCalSelectMono", Variant(false));
  Put(s, "SPLAutoCalRefMasses", Vector(refs));
  Put(s, "SPLAutoCalMatchTolUnits", Variant(int32_t{1}));
  Put(s, "SPLAutoCalMatchTolerance", Variant(20.0));  // narrower than the peak spacing
  Put(s, "SPLAutoCalMinPeaks", Variant(int32_t{10}));
  Put(s, "SPLAutoCalWeightsMethod", Variant(int32_t{0}));
  Put(s, "SPLAutoCalOutlierToleranceUnits", Variant(int32_t{1}));
  Put(s, "SPLAutoCalOutlierTolerance", Variant(10.0));
  return f;
}

// The whole call: matching, eleven passes (ten removals and the last fit) and the recalibration of every peak.
void BM_AutoCalibrate20000Peaks(benchmark::State& state) {
  if (!RegisterServers()) {
    state.SkipWithError("servers could not be registered");
    return;
  }
  Fixture f = Make(20000, 200);
  ComPtr<INQAutoCalibrate> autoCal;
  CNQAutoCalibrate::CreateInstance(&autoCal);
  for (auto _ : state) {
    ComPtr<INQCalibration> cal;
    ComPtr<INQPeakList> list;
    if (FAILED(autoCal->AutoCalibrate(f.settings.Get(), f.source.Get(), f.list.Get(), cal.GetAddressOf(),
                                      list.GetAddressOf())))
      state.SkipWithError("AutoCalibrate failed");
  }
}
BENCHMARK(BM_AutoCalibrate20000Peaks)->Unit(benchmark::kMillisecond);

// The final recalibration alone: every peak's four positions through both calibrations (linear in the count).
void BM_RecalibratePeaks(benchmark::State& state) {
  if (!RegisterServers()) {
    state.SkipWithError("servers could not be registered");
    return;
  }
  const size_t n = static_cast<size_t>(state.range(0)) * 4;
  auto a = Calibration({45.0, 1.1e-6, 2e-5}), b = Calibration({45.05, 1.10005e-6, 2e-5});
  std::vector<double> masses(n);
  for (size_t i = 0; i < n; ++i) masses[i] = 1000 + 3000.0 * static_cast<double>(i) / static_cast<double>(n);
  for (auto _ : state) {
    Variant v = Vector(masses);
    a->MassToTimeArray(&v, 0);
    b->TimeToMassArray(&v, 0);
  }
  state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_RecalibratePeaks)->Arg(20000)->Arg(200000)->Complexity(benchmark::oN)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
