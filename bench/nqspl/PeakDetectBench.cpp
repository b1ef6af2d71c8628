// The peak detector on profile spectra at the document's settings (sliding-window noise, a five-point resolution
// model) and on a calibrated raw series. The ratio counters compare with the anchor times of an open
// high-resolution peak picker on the same signal (one reference machine): the goal is at most 0.5.
#include "NQParamLib/INQParameterSet.h"
#include "NQSpl/CNQFlagPeaks.h"
#include "NQSpl/CNQLabelPeak.h"
#include "NQSpl/CNQPeakDetect.h"
#include "NQSpl/SplRecords.h"
#include "NQSpl/RawDataClient.h"
#include "calibration_mgmt/INQCalibration.h"
#include "platform/com/Bstr.h"
#include "platform/com/ComApi.h"
#include "platform/com/ComPtr.h"
#include "platform/com/Variant.h"
#include "platform/core/Registry.h"
#include "platform/spl/FftPlanCache.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <vector>

using korvane::com::Bstr;
using korvane::com::ComPtr;
using korvane::com::Variant;

namespace {

// A private registry with the servers the detector creates.
bool Registered() {
  // The lambda runs on the first call only, and its result is kept for the process. A failure is
  // kept too, so later benchmarks skip at once without trying the servers again.
  static const bool done = [] {
    // A writable array, since mkdtemp replaces the X characters in place.
    char folder[] = "/tmp/korvane-bench-XXXXXX";
    if (mkdtemp(folder) == nullptr) return false;
    // Set before the loop because the commands run by std::system inherit the environment: this is
    // how the registration tool learns of the new folder.
    setenv("KORVANE_REGISTRY_DIR", folder, 1);
    for (const char* server : {KORVANE_PARAMLIB, KORVANE_PEAKLIST_SERVER, KORVANE_CALIBRATION_SERVER,
                               KORVANE_RAWDATA_SERVER, KORVANE_TOOLKIT_SERVER}) {
      // The single quotes keep a path with spaces in one piece for the shell.
      const std::string command = std::string("'") + KORVANE_REGSVR + "' '" + server + "' >/dev/null 2>&1";
      if (std::system(command.c_str()) != 0) return false;
    }
    HKEY key = nullptr;
    if (RegCreateKeyExA(HKEY_LOCAL_MACHINE, "SOFTWARE\\Dunmere\\NQSPL", 0, nullptr, 0, KEY_WRITE, nullptr, &key,
                        nullptr) != ERROR_SUCCESS)
      return false;
    const char* ini = KORVANE_ELEMENTS_INI;
    // The size of a REG_SZ value includes its terminating null, hence the + 1.
    RegSetValueExA(key, "ElementalDictionary", 0, REG_SZ, reinterpret_cast<const BYTE*>(ini),
                   static_cast<DWORD>(std::strlen(ini) + 1));
    RegCloseKey(key);
    return true;
  }();
  return done;
}

// The returned Variant carries the array. The lock taken to fill it is released before the return,
// since SafeArrayDestroy refuses an array that is still locked.
Variant Doubles(const std::vector<double>& values) {
  Variant v;
  v.parray = SafeArrayCreateVector(VT_R8, 0, static_cast<ULONG>(values.size()));
  v.vt = VT_ARRAY | VT_R8;
  double* d = nullptr;
  SafeArrayAccessData(v.parray, reinterpret_cast<void**>(&d));
  std::copy(values.begin(), values.end(), d);
  SafeArrayUnaccessData(v.parray);
  return v;
}

// Takes the value by copy so that callers can pass temporaries while InsertParameter still gets an
// address.
void Put(INQParameterSet* set, const char* name, Variant value) {
  Bstr n(name);
  set->InsertParameter(&n, &value);
}

// Returns an empty pointer when the parameter set cannot be created. Otherwise each call builds a
// new set, so benchmarks do not share one.
ComPtr<INQParameterSet> DocumentSet() {
  ComPtr<INQParameterSet> set;
  korvane::com::CoCreateInstance("NQParamLib.NQParameterSet.1", INQParameterSet::iid,
                                 reinterpret_cast<void**>(set.GetAddressOf()));
  if (!set) return set;
  Put(set.Get(), "SPLPeakDetectAlgorithm", Variant(uint16_t{0}));
  Put(set.Get(), "SPLPeakCentroidMethod", Variant(uint16_t{0}));
  Put(set.Get(), "SPLPeakCentroidPercent", Variant(50.0));
  Put(set.Get(), "SPLPeakAreaIntegration", Variant(uint16_t{0}));
  Put(set.Get(), "SPLPeakWidthModel", Variant(uint16_t{1}));
  // The boundaries pair by position with the parameters on the next line: 3000 goes with 10000,
  // 21000 with 13000. They span the X range of the largest Profile, whose 2,000,000 samples run
  // from 1000 to 20,999.99.
  Put(set.Get(), "SPLPeakWidthModelBoundaries", Doubles({1000, 3000, 6000, 12000, 21000}));
  Put(set.Get(), "SPLPeakWidthModelBoundaryParams", Doubles({9000, 10000, 11000, 12000, 13000}));
  Put(set.Get(), "SPLPeakSNThresholdType", Variant(uint16_t{2}));
  Put(set.Get(), "SPLPeakNoiseRangeStart", Variant(0.0));
  Put(set.Get(), "SPLPeakNoiseRangeEnd", Variant(0.0));
  Put(set.Get(), "SPLPeakSNThreshold", Variant(10.0));
  Put(set.Get(), "SPLPeakNoiseWindowWidth", Variant(20.0));
  return set;
}

// n samples 0.01 apart from X = 1000 with one Gaussian every 500,000 / 3,000 samples at resolving power
// about 10,000, on a noisy baseline.
void Profile(size_t n, std::vector<double>& x, std::vector<double>& y) {
  x.resize(n);
  y.resize(n);
  // The fixed seed gives the same spectrum in every run, which the ratios need to be comparable.
  std::mt19937 gen(5);
  std::normal_distribution<double> noise(0.0, 2.0);
  for (size_t i = 0; i < n; ++i) {
    x[i] = 1000.0 + 0.01 * static_cast<double>(i);
    y[i] = 50.0 + noise(gen);
  }
  // Integer division gives 166 samples, or 1.66 in X, whatever n is. With the first centre at
  // sample 83, 500,000 samples hold 3,012 peaks.
  const size_t spacing = 500000 / 3000;
  for (size_t c = spacing / 2; c < n; c += spacing) {
    // The full width at half maximum is centre / 10000, and 2.3548 converts it to sigma: about
    // 0.0425 at X = 1000. The width grows with X, to about 2.1 near 21,000, so peaks there overlap
    // their neighbours. The 0.0031 puts the apex between two samples.
    const double centre = x[c] + 0.0031, sigma = centre / 10000 / 2.3548;
    // The remainder runs from 0 to 100, so heights vary repeatably between 200 and 3200 without
    // using the noise generator.
    const double height = 200.0 + 3000.0 * static_cast<double>((c * 7919) % 101) / 100.0;
    // Six sigma in samples, rounded up: 26 at the first peak. Beyond that the Gaussian has fallen
    // below 2e-8 of its height, so leaving out the rest changes nothing visible.
    const auto half = static_cast<size_t>(6 * sigma / 0.01) + 1;
    // The indices are unsigned, so c - half would wrap to a huge value near the start; the test
    // begins at 0 instead.
    for (size_t i = c > half ? c - half : 0; i < std::min(n, c + half); ++i)
      y[i] += height * std::exp(-0.5 * std::pow((x[i] - centre) / sigma, 2));
  }
}

void BM_DetectPeaksSA(benchmark::State& state) {
  if (!Registered()) {
    state.SkipWithError("servers not registered");
    return;
  }
  const auto n = static_cast<size_t>(state.range(0));
  // Milliseconds for one detection at each of the two registered sizes. A size other than 500,000
  // gets the second figure, so a new Arg needs an anchor of its own.
  const double anchorMs = n == 500000 ? 69.0 : 222.0;
  std::vector<double> x, y;
  Profile(n, x, y);
  Variant vx = Doubles(x), vy = Doubles(y);
  auto set = DocumentSet();
  ComPtr<INQPeakDetect> detector;
  CNQPeakDetect::CreateInstance(&detector);
  LONG peaks = 0;
  double totalMs = 0;
  for (auto _ : state) {
    // The ratio uses this clock rather than the benchmark's timer, so reading the peak count and
    // releasing the list stay out of totalMs.
    const auto begin = std::chrono::steady_clock::now();
    // A new pointer per iteration, so the previous list is released before the next detection.
    ComPtr<INQPeakList> list;
    if (FAILED(detector->DetectPeaksSA(set.Get(), &vx, &vy, &list))) {
      state.SkipWithError("detection failed");
      return;
    }
    totalMs += std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - begin).count();
    list->GetPeakCount(&peaks);
  }
  state.counters["peaks"] = static_cast<double>(peaks);
  // Mean time per detection over the anchor: 34.5 ms at 500,000 samples would give 34.5 / 69 =
  // 0.5, just at the goal.
  state.counters["ratio_to_anchor"] = totalMs / static_cast<double>(state.iterations()) / anchorMs;
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(n));
}
BENCHMARK(BM_DetectPeaksSA)->Arg(500000)->Arg(2000000)->Unit(benchmark::kMillisecond);

// The first detection of a process against a repeated one: each iteration starts with no FFT plan made and a new
// detector, times one detection, then one more on the same detector. Goal: first_to_repeated at most 3.
void BM_DetectPeaksSAFirstCall(benchmark::State& state) {
  if (!Registered()) {
    state.SkipWithError("servers not registered");
    return;
  }
  const auto n = static_cast<size_t>(state.range(0));
  std::vector<double> x, y;
  Profile(n, x, y);
  Variant vx = Doubles(x), vy = Doubles(y);
  auto set = DocumentSet();
  double firstMs = 0, repeatedMs = 0;
  using Clock = std::chrono::steady_clock;
  for (auto _ : state) {
    state.PauseTiming();
    // Done while timing is paused, together with making the detector, so neither counts towards
    // the first detection.
    spl::FftPlanCache::instance().clear();
    ComPtr<INQPeakDetect> detector;
    CNQPeakDetect::CreateInstance(&detector);
    state.ResumeTiming();
    // The first pass adds to firstMs and the second to repeatedMs. Both use the same detector and
    // input, so the difference between them is what the first call had to prepare.
    for (double* total : {&firstMs, &repeatedMs}) {
      const auto begin = Clock::now();
      ComPtr<INQPeakList> list;
      if (FAILED(detector->DetectPeaksSA(set.Get(), &vx, &vy, &list))) {
        state.SkipWithError("detection failed");
        return;
      }
      *total += std::chrono::duration<double, std::milli>(Clock::now() - begin).count();
      // Stops the benchmark's own timer after the first detection, so the time it reports is for
      // first calls alone. The repeated call is still measured, because begin comes from a
      // separate clock.
      if (total == &firstMs) state.PauseTiming();
    }
    // Restarts the timer stopped after the first pass; the next iteration opens with PauseTiming,
    // which expects it to be running.
    state.ResumeTiming();
  }
  const double iterations = static_cast<double>(state.iterations());
  state.counters["first_ms"] = firstMs / iterations;
  state.counters["repeated_ms"] = repeatedMs / iterations;
  // Both totals cover the same iterations, so their quotient equals that of the means.
  state.counters["first_to_repeated"] = firstMs / repeatedMs;
}
// The count is fixed, so the plans are rebuilt five times however long a detection takes.
BENCHMARK(BM_DetectPeaksSAFirstCall)->Arg(500000)->Unit(benchmark::kMillisecond)->Iterations(5);

// A million float samples of a flight-time series with an equation-10 calibration.
void BM_DetectPeaksRaw(benchmark::State& state) {
  if (!Registered()) {
    state.SkipWithError("servers not registered");
    return;
  }
  ComPtr<INQCalibration> cal;
  korvane::com::CoCreateInstance("NQCalibrationMgmt.NQCalibration.1", INQCalibration::iid,
                                 reinterpret_cast<void**>(cal.GetAddressOf()));
  ComPtr<INQParameterSet> calSet;
  korvane::com::CoCreateInstance("NQParamLib.NQParameterSet.1", INQParameterSet::iid,
                                 reinterpret_cast<void**>(calSet.GetAddressOf()));
  if (!cal || !calSet) {
    state.SkipWithError("no calibration");
    return;
  }
  // The calibration gets its equation number and coefficients through this set, apart from the
  // detection settings made further down.
  Put(calSet.Get(), "IRCInstrumentSerialNumber", Variant("SN-1"));
  Put(calSet.Get(), "IRCCalibrationEquationId", Variant(int32_t{10}));
  Put(calSet.Get(), "IRCIonAnalysisMode", Variant(int32_t{2}));
  Put(calSet.Get(), "IRCDefaultCalibrationCoefficients", Doubles({45.0, 1.1e-6, 2e-5}));
  cal->SetParams(calSet.Get(), nullptr);
  const LONG n = static_cast<LONG>(state.range(0));
  const double start = 30000, increment = 0.02;
  // Declared before data so that it outlives it: locals are destroyed in reverse order.
  nqspl::RawDataService service;
  ComPtr<INQRawData> data;
  if (FAILED(service.Open())) {
    state.SkipWithError("no raw-data service");
    return;
  }
  {
    // The inner block limits the life of access: it is destroyed once the samples are written,
    // before the detector reads data.
    nqspl::RawDataAccess access(service);
    if (FAILED(access.Create(NQRawDataFloat, n, start, increment, &data))) {
      state.SkipWithError("no raw data");
      return;
    }
    std::mt19937 gen(3);
    std::normal_distribution<float> noise(0.0f, 2.0f);
    float* s = access.SamplesAs<float>();
    // The baseline has to be written first, as the peaks are added on top with +=.
    for (LONG i = 0; i < n; ++i) s[i] = 50.0f + noise(gen);
    for (LONG c = 200; c < n; c += 330) {
      // Here sigma is in samples, not in time: the division by increment converts it. At c = 200,
      // t is 30,004, the width 1.5 and sigma about 31.9 samples.
      const double t = start + c * increment, sigma = t / 20000 / 2.3548 / increment;
      // The limits keep the window inside the series, which matters for a centre close to the end.
      // The 0.3 places the apex between samples.
      for (LONG i = std::max<LONG>(0, c - 60); i < std::min(n, c + 60); ++i)
        s[i] += static_cast<float>(1000 * std::exp(-0.5 * std::pow((i - c - 0.3) / sigma, 2)));
    }
  }
  auto set = DocumentSet();
  ComPtr<INQPeakDetect> detector;
  CNQPeakDetect::CreateInstance(&detector);
  LONG peaks = 0;
  for (auto _ : state) {
    ComPtr<INQPeakList> list;
    if (FAILED(detector->DetectPeaks(set.Get(), data.Get(), cal.Get(), &list))) {
      state.SkipWithError("detection failed");
      return;
    }
    list->GetPeakCount(&peaks);
  }
  state.counters["peaks"] = static_cast<double>(peaks);
  state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(BM_DetectPeaksRaw)->Arg(250000)->Arg(1000000)->Unit(benchmark::kMillisecond);

// Peaks in isotope series of charges 1 to 4 (four peaks each, falling heights); the charge step alone, and both
// steps, at zMax 4.
void BM_CharacterizePeaks(benchmark::State& state) {
  if (!Registered()) {
    state.SkipWithError("servers not registered");
    return;
  }
  ComPtr<INQFlagPeaks> flagger;
  if (FAILED(CNQFlagPeaks::CreateInstance(&flagger))) {
    state.SkipWithError("no element table");
    return;
  }
  const auto count = static_cast<int>(state.range(0));
  std::vector<NQPeakListPeakStr> peaks;
  // Each s is one isotope series, and its charge cycles 1, 2, 3, 4. Both loops test the size, so
  // exactly count peaks are made even when count is not a multiple of four.
  for (int s = 0; static_cast<int>(peaks.size()) < count; ++s) {
    const int z = 1 + s % 4;
    for (int i = 0; i < 4 && static_cast<int>(peaks.size()) < count; ++i) {
      NQPeakListPeakStr p{};
      // Isotopes lie 1.007825 / z apart, about 0.504 at charge 2. The longest series spans 3.02
      // and series start 6.1 apart, so they never interleave. At 20,000 peaks the masses reach
      // about 31,300, where neighbouring floats are 0.002 apart, still finer than the 0.01
      // tolerance.
      p.centroidCoordinate = static_cast<float>(800 + 6.1 * s + i * 1.007825 / z);
      p.height = p.area = static_cast<float>(1000.0 / (i + 1));
      p.signalToNoise = 20;
      peaks.push_back(p);
    }
  }
  ComPtr<INQParameterSet> set;
  korvane::com::CoCreateInstance("NQParamLib.NQParameterSet.1", INQParameterSet::iid,
                                 reinterpret_cast<void**>(set.GetAddressOf()));
  Put(set.Get(), "SPLFlagPeaksChargeStateAlgorithm", Variant(uint16_t{2}));
  Put(set.Get(), "SPLFlagPeaksMaxChargeState", Variant(uint16_t{4}));
  Put(set.Get(), "SPLFlagPeaksIsotopeSpacingTolerance", Variant(0.01));
  // The second benchmark argument: 0 runs the charge step alone, 1 runs both.
  Put(set.Get(), "SPLFlagPeaksMonoIsotopicAlgorithm", Variant(static_cast<uint16_t>(state.range(1))));
  Put(set.Get(), "SPLFlagPeaksAverageMolecularFormula", Variant("C6H5NO"));
  Put(set.Get(), "SPLFlagPeaksAverageMolecularAdduct", Variant("H"));
  ComPtr<IRecordInfo> info;
  for (auto _ : state) {
    // Each iteration gets a new list, filled while timing is paused, so a call never starts from
    // peaks that an earlier one has characterised.
    state.PauseTiming();
    ComPtr<INQPeakList> list;
    ::CoCreateInstance(CLSID_NQPeakList, nullptr, CLSCTX_ALL, IID_INQPeakList,
                       reinterpret_cast<void**>(list.GetAddressOf()));
    // Fetched in the first iteration only and then shared by every record.
    if (!info) GetRecordInfoFromGuids(LIBID_NQPEAKLISTLIBLib, 1, 0, 0, GUID_NQPeakListPeakStr, info.GetAddressOf());
    for (auto& p : peaks) {
      // A plain VARIANT that must not be cleared: it only borrows, with pvRecord pointing into
      // peaks and pRecInfo held by info. VariantClear would release both although neither belongs
      // to it.
      VARIANT v;
      VariantInit(&v);
      v.vt = VT_RECORD;
      v.pvRecord = &p;
      v.pRecInfo = info.Get();
      list->AddPeak(&v);
    }
    state.ResumeTiming();
    if (FAILED(flagger->CharacterizePeaks(set.Get(), list.Get()))) {
      state.SkipWithError("characterisation failed");
      return;
    }
  }
  state.SetItemsProcessed(state.iterations() * count);
}
BENCHMARK(BM_CharacterizePeaks)->Args({5000, 0})->Args({20000, 0})->Args({5000, 1})->Unit(benchmark::kMillisecond);

// The values come out unsorted, and the seed makes them repeatable; each caller uses a different
// seed per array so that they are not copies of one sequence.
Variant Spread(size_t n, double from, double to, unsigned seed) {
  std::mt19937 gen(seed);
  std::uniform_real_distribution<double> d(from, to);
  std::vector<double> v(n);
  for (double& x : v) x = d(gen);
  return Doubles(v);
}

void BM_MatchAbsoluteMasses(benchmark::State& state) {
  if (!Registered()) {
    state.SkipWithError("servers not registered");
    return;
  }
  // The tolerances pair with the labels, so both arrays need the same length, here 1000.
  Variant peaks = Spread(100000, 500, 4000, 1), labels = Spread(1000, 500, 4000, 2),
          tols = Spread(1000, 0.001, 0.05, 3);
  ComPtr<INQLabelPeak> labeller;
  CNQLabelPeak::CreateInstance(&labeller);
  for (auto _ : state) {
    // Starts empty in each iteration; its destruction at the end of the body is part of the time.
    Variant out;
    labeller->MatchAbsoluteMasses(&peaks, &labels, &tols, &out);
  }
}
BENCHMARK(BM_MatchAbsoluteMasses)->Unit(benchmark::kMillisecond);

void BM_MatchRelativeMasses(benchmark::State& state) {
  if (!Registered()) {
    state.SkipWithError("servers not registered");
    return;
  }
  // The labels lie between 50 and 200, below the lowest peak mass of 500, so they can match only
  // as differences between peaks. 2000 peaks form 1,999,000 pairs, which is why the input is much
  // smaller than for absolute masses.
  Variant peaks = Spread(2000, 500, 4000, 4), labels = Spread(50, 50, 200, 5), tols = Spread(50, 0.001, 0.02, 6);
  ComPtr<INQLabelPeak> labeller;
  CNQLabelPeak::CreateInstance(&labeller);
  for (auto _ : state) {
    Variant out;
    labeller->MatchRelativeMasses(&peaks, &labels, &tols, &out);
  }
}
BENCHMARK(BM_MatchRelativeMasses)->Unit(benchmark::kMillisecond);

void BM_BuildRecordArray(benchmark::State& state) {
  if (!Registered()) {
    state.SkipWithError("servers not registered");
    return;
  }
  // Filled once before the loop, so only building and destroying the array is timed.
  std::vector<NQPeakLabelMassDiffStr> records(1000000);
  for (size_t i = 0; i < records.size(); ++i)
    records[i] = {static_cast<LONG>(i), static_cast<LONG>(i + 1), static_cast<LONG>(i % 7)};
  for (auto _ : state) {
    SAFEARRAY* sa = nullptr;
    if (FAILED(nqspl::BuildRecordArray(LIBID_NQPEAKLISTLIBLib, GUID_NQPeakLabelMassDiffStr, records, &sa))) {
      state.SkipWithError("no array");
      return;
    }
    // The array belongs to the caller. Without this, each iteration would leave a million records
    // allocated.
    SafeArrayDestroy(sa);
  }
}
BENCHMARK(BM_BuildRecordArray)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
