/*
 * Runs the detector end to end on synthetic spectra whose true centres and widths are known.
 * PeakDetect builds parameter sets and array arguments, passes them through DetectPeaksSA and
 * reads the peak list back; RawDetect adds a calibration and raw time series for DetectPeaks. A
 * few tests call nqspl functions directly where a peak list would not show the value in question,
 * such as noise levels or width runs. Failure tests start from a set that works and change one
 * parameter, so the result code can be tied to it. RawDetect resets the raw-data test service
 * before a test and checks afterwards that no access is still open.
 */
#include "NQSpl/CNQPeakDetect.h"
#include "NQSpl/INQPeakDetect.h"
#include "NQSpl/PeakDetectOps.h"
#include "NQSpl/RawDataClient.h"
#include "NQSpl/tests/PeakServerFixture.h"
#include "NQSpl/tests/SplTestArrays.h"
#include "NQSpl/tests/rawdata/TestRawData.h"
#include "calibration_mgmt/INQCalibration.h"

#include <cfloat>
#include <cmath>
#include <random>

using korvane::com::Bstr;
using korvane::com::ComPtr;
using korvane::com::Variant;
using nqspltest::Vec;

namespace {

// Samples in x and y, and the truth in centres and fwhms: entry i of both describes the same peak,
// in rising X, so tests can compare them with the reported peaks by index.
struct Spectrum {
  std::vector<double> x, y, centres, fwhms;
};

// Gaussians at resolving power r on X from x0 in steps of dx, one every spacing, centres off the sample grid.
Spectrum Gaussians(double x0, double x1, double dx, double spacing, double r, double height, double sigmaNoise = 0,
                   unsigned seed = 1) {
  Spectrum s;
  // Rounding before adding 1 keeps the end sample when the division falls just short: 1000 to 1400
  // in steps of 0.01 gives 40001 samples.
  const auto n = static_cast<size_t>(std::lround((x1 - x0) / dx)) + 1;
  s.x.resize(n);
  s.y.assign(n, 0.0);
  for (size_t i = 0; i < n; ++i) s.x[i] = x0 + dx * static_cast<double>(i);
  // Half a spacing stays free at both ends so that peaks are not cut off. From 1000 to 1400 with
  // spacing 2 the centres run from 1001.0037 to 1397.0037, 199 in all. A spacing larger than the
  // range gives no peak.
  for (double c = x0 + spacing / 2 + 0.0037; c < x1 - spacing / 2; c += spacing) {
    // The width grows with X at constant resolving power: c / r is 0.1 at X = 1001 and power
    // 10000, about ten samples of 0.01. Dividing by 2 * sqrt(2 * ln 2) turns it into sigma.
    const double fwhm = c / r, sigma = fwhm / 2.3548200450309493;
    s.centres.push_back(c);
    s.fwhms.push_back(fwhm);
    // The lower limit is held at 0 while still a double, since converting a negative double to
    // size_t is undefined. Beyond 8 sigma a Gaussian adds practically nothing, so only nearby
    // samples are touched.
    const auto lo = static_cast<size_t>(std::max(0.0, (c - x0 - 8 * sigma) / dx));
    const auto hi = std::min(n - 1, static_cast<size_t>((c - x0 + 8 * sigma) / dx));
    for (size_t i = lo; i <= hi; ++i) s.y[i] += height * std::exp(-0.5 * std::pow((s.x[i] - c) / sigma, 2));
  }
  if (sigmaNoise > 0) {
    // A noisy spectrum also gets a baseline of 100, which a noise-free one lacks. The fixed seed
    // repeats the same noise on every run.
    std::mt19937 gen(seed);
    std::normal_distribution<double> noise(0.0, sigmaNoise);
    for (double& v : s.y) v += 100.0 + noise(gen);
  }
  return s;
}

// Helpers shared by the detection tests. The sets they build are complete, so a test can detect
// with them directly or spoil one parameter first.
class PeakDetect : public PeakServerFixture {
 protected:
  static ComPtr<INQPeakDetect> Detector() { return Create<INQPeakDetect>("NQSPL.NQPeakDetect.2"); }

  // The document's set: VT_UI2 codes, a resolution model, sliding-window noise, no minimum noise limit.
  static ComPtr<INQParameterSet> DocumentSet(double snThreshold, double windowWidth,
                                             const std::vector<double>& boundaries,
                                             const std::vector<double>& resolutions, double percent = 50.0) {
    auto set = NewSet();
    Put(set.Get(), "SPLPeakDetectAlgorithm", Variant(uint16_t{0}));
    Put(set.Get(), "SPLPeakCentroidMethod", Variant(uint16_t{0}));
    Put(set.Get(), "SPLPeakCentroidPercent", Variant(percent));
    Put(set.Get(), "SPLPeakAreaIntegration", Variant(uint16_t{0}));
    Put(set.Get(), "SPLPeakWidthModel", Variant(uint16_t{1}));
    Put(set.Get(), "SPLPeakWidthModelBoundaries", Vec(boundaries));
    Put(set.Get(), "SPLPeakWidthModelBoundaryParams", Vec(resolutions));
    Put(set.Get(), "SPLPeakSNThresholdType", Variant(uint16_t{2}));
    Put(set.Get(), "SPLPeakNoiseRangeStart", Variant(0.0));
    Put(set.Get(), "SPLPeakNoiseRangeEnd", Variant(0.0));
    Put(set.Get(), "SPLPeakSNThreshold", Variant(snThreshold));
    Put(set.Get(), "SPLPeakNoiseWindowWidth", Variant(windowWidth));
    Put(set.Get(), "SPLFlagPeaksCalcSNFromClusterArea", Variant(false));
    Put(set.Get(), "SPLFlagPeaksSNFromClusterAreaThreshold", Variant(0.0));
    return set;
  }
  // The same with a manual noise level.
  static ComPtr<INQParameterSet> ManualSet(double level, double snThreshold, const std::vector<double>& boundaries,
                                           const std::vector<double>& resolutions) {
    auto set = DocumentSet(snThreshold, 1.0, boundaries, resolutions);
    // DocumentSet has already stored the threshold type, so it is replaced through put_Value;
    // SPLPeakThreshold is new to the set and goes in through Put.
    Bstr type("SPLPeakSNThresholdType");
    Variant manual(int32_t{1});
    EXPECT_EQ(set->put_Value(&type, &manual), S_OK);
    Put(set.Get(), "SPLPeakThreshold", Variant(level));
    return set;
  }

  static HRESULT Detect(INQParameterSet* set, const std::vector<double>& x, const std::vector<double>& y,
                        std::vector<NQPeakListPeakStr>* peaks, VARTYPE xt = VT_R8, VARTYPE yt = VT_R8) {
    // The samples are handed over in the requested variant types. A list must come back exactly
    // when the call succeeds; on failure *peaks keeps what it held, so callers check the result
    // before reading it.
    Variant vx = Vec(x, xt), vy = yt == VT_I2 ? Shorts(y) : Vec(y, yt);
    ComPtr<INQPeakList> list;
    const HRESULT hr = Detector()->DetectPeaksSA(set, &vx, &vy, &list);
    if (SUCCEEDED(hr)) {
      EXPECT_TRUE(list);
      *peaks = ReadPeaks(list.Get());
    } else {
      EXPECT_FALSE(list);
    }
    return hr;
  }

  static Variant Shorts(const std::vector<double>& y) {
    Variant v;
    v.parray = SafeArrayCreateVector(VT_I2, 0, static_cast<ULONG>(y.size()));
    v.vt = VT_ARRAY | VT_I2;
    int16_t* d = nullptr;
    SafeArrayAccessData(v.parray, reinterpret_cast<void**>(&d));
    // Values are rounded to the nearest integer and must lie within the 16-bit signed range. The
    // spectra passed here stay near or below 1010.
    for (size_t i = 0; i < y.size(); ++i) d[i] = static_cast<int16_t>(std::lround(y[i]));
    SafeArrayUnaccessData(v.parray);
    return v;
  }

  // The peak nearest to c, or null.
  static const NQPeakListPeakStr* Nearest(const std::vector<NQPeakListPeakStr>& peaks, double c) {
    // The result points into the caller's vector and holds only while that vector is unchanged. On
    // a tie the earlier peak is kept.
    const NQPeakListPeakStr* best = nullptr;
    for (const auto& p : peaks)
      if (!best || std::fabs(p.centroidCoordinate - c) < std::fabs(best->centroidCoordinate - c)) best = &p;
    return best;
  }
};

}  // namespace

// Sliding-window noise levels are smoothed by a running median of three windows: a loud middle window between two
// quiet ones (noise ten times as large) is outvoted by its neighbours.
TEST_F(PeakDetect, SlidingWindowLevelsAreARunningMedianOfThreeWindows) {
  const LONG n = 3300;
  std::vector<double> x(n), y(n);
  for (LONG i = 0; i < n; ++i) {
    x[static_cast<size_t>(i)] = static_cast<double>(i);
    // Alternating samples swing by 1 around 100 in the outer thirds and by 10 in the middle third.
    const double swing = i >= 1100 && i < 2200 ? 10.0 : 1.0;
    y[static_cast<size_t>(i)] = 100.0 + (i % 2 ? swing : -swing);
  }
  // With X in steps of 1, a width of 1100 lies above the minimum window length and splits 3300
  // samples into three windows.
  auto set = DocumentSet(3, 1100, {0}, {1000});
  nqspl::NoiseSource source;
  source.x = x.data();
  nqspl::NoiseWindows windows;
  nqspl::NoiseLevels levels;
  // The minimum noise is 0 here, so no floor can hide the levels taken from the data.
  ASSERT_EQ(nqspl::NoiseLevelsFor(set.Get(), y.data(), n, source, 0.0, splSlidingWindow, windows, levels), S_OK);
  ASSERT_EQ(windows.size(), 3u);
  ASSERT_EQ(levels.size(), 3u);
  ASSERT_GT(levels[0], 0.0);
  // Left unsmoothed, the middle level would be about ten times its neighbours. The median of
  // quiet, loud, quiet is a quiet one, so it has to stay below twice either side.
  EXPECT_LT(levels[1], 2 * levels[0]) << "the loud window kept its own level";
  EXPECT_LT(levels[1], 2 * levels[2]);
}

TEST_F(PeakDetect, ArrayTypesAndShapes) {
  // The range holds four peaks, at 1001.0037, 1003.0037, 1005.0037 and 1007.0037; every accepted
  // pair of types must find them all.
  const Spectrum s = Gaussians(1000, 1010, 0.01, 2.0, 10000, 1000);
  auto set = ManualSet(1.0, 10, {1000}, {10000});
  std::vector<NQPeakListPeakStr> peaks;
  const struct {
    VARTYPE xt, yt;
    HRESULT hr;
  } cases[] = {{VT_R8, VT_R8, S_OK},        {VT_R4, VT_R8, S_OK},          {VT_R8, VT_I2, S_OK},
               {VT_R4, VT_R4, S_OK},        {VT_R8, VT_UI2, E_INVALIDARG}, {VT_R8, VT_I4, E_INVALIDARG},
               {VT_I2, VT_R8, E_INVALIDARG}};
  for (const auto& c : cases) {
    Variant vx = c.xt == VT_I2 ? Shorts(s.x) : Vec(s.x, c.xt == VT_R4 ? VT_R4 : VT_R8);
    Variant vy = c.yt == VT_I2 ? Shorts(s.y) : Vec(s.y, c.yt == VT_R4 ? VT_R4 : VT_R8);
    if (c.yt == VT_UI2 || c.yt == VT_I4) {
      // The variant is emptied before a new array is put in, since writing over the old pointer
      // would lose the first array. The new one has the right length but no samples: its element
      // type alone is what gets refused.
      vy = Variant();
      vy.parray = SafeArrayCreateVector(c.yt, 0, static_cast<ULONG>(s.y.size()));
      vy.vt = VT_ARRAY | c.yt;
    }
    ComPtr<INQPeakList> list;
    EXPECT_EQ(Detector()->DetectPeaksSA(set.Get(), &vx, &vy, &list), c.hr) << c.xt << " " << c.yt;
    if (c.hr == S_OK) {
      ASSERT_TRUE(list);
      EXPECT_EQ(ReadPeaks(list.Get()).size(), s.centres.size()) << c.xt << " " << c.yt;
    }
  }
  Variant matrix = nqspltest::Matrix2(), vx = Vec({1, 2, 3, 4});
  ComPtr<INQPeakList> list;
  // The result codes keep two mistakes apart: an argument of the wrong shape is E_INVALIDARG, a
  // null pointer is E_POINTER.
  EXPECT_EQ(Detector()->DetectPeaksSA(set.Get(), &vx, &matrix, &list), E_INVALIDARG);
  EXPECT_EQ(Detector()->DetectPeaksSA(set.Get(), &vx, &vx, nullptr), E_POINTER);
  EXPECT_EQ(Detector()->DetectPeaksSA(nullptr, &vx, &vx, &list), E_POINTER);
  EXPECT_EQ(Detector()->DetectPeaksSA(set.Get(), nullptr, &vx, &list), E_POINTER);
}

TEST_F(PeakDetect, ShapeAndBadValuesAreRefusedBeforeAnyParameterButTheTofFlag) {
  // The empty set acts as a probe: E_PARAMETER_NOT_FOUND means the arrays passed their checks and
  // the parameters were read, while E_INVALIDARG means the call stopped at the arrays.
  auto empty = NewSet();
  std::vector<double> x101(101), y100(100, 1.0);
  for (size_t i = 0; i < x101.size(); ++i) x101[i] = 1000 + i;
  std::vector<NQPeakListPeakStr> peaks;
  // 101 X values against 100 Y values.
  EXPECT_EQ(Detect(empty.Get(), x101, y100, &peaks), E_INVALIDARG);
  std::vector<double> x100(x101.begin(), x101.end() - 1);
  auto falling = x100;
  // A single X that drops below its predecessor is enough for refusal.
  falling[50] = 0;
  EXPECT_EQ(Detect(empty.Get(), falling, y100, &peaks), E_INVALIDARG);
  auto nan = y100;
  nan[3] = std::nan("");
  EXPECT_EQ(Detect(empty.Get(), x100, nan, &peaks), E_INVALIDARG);
  // Equal neighbouring X stay valid; with them the set is read.
  auto flat = x100;
  flat[51] = flat[50];
  EXPECT_EQ(Detect(empty.Get(), flat, y100, &peaks), E_PARAMETER_NOT_FOUND);
  // No samples: an empty list.
  EXPECT_EQ(Detect(empty.Get(), {}, {}, &peaks), S_OK);
  EXPECT_TRUE(peaks.empty());
}

TEST_F(PeakDetect, NoiseFreeGaussiansAreFoundAndMeasured) {
  const Spectrum s = Gaussians(1000, 1400, 0.01, 2.0, 10000, 1000);
  auto set = ManualSet(1.0, 10, {1000, 1400}, {10000, 10000});
  std::vector<NQPeakListPeakStr> peaks;
  ASSERT_EQ(Detect(set.Get(), s.x, s.y, &peaks), S_OK);
  // The count is checked fatally first, because the loop pairs peaks and centres by index.
  ASSERT_EQ(peaks.size(), s.centres.size());
  double worstCentroid = 0, worstResolution = 0;
  for (size_t i = 0; i < s.centres.size(); ++i) {
    const auto& p = peaks[i];
    worstCentroid = std::max(worstCentroid, std::fabs(p.centroidCoordinate - s.centres[i]));
    worstResolution = std::max(worstResolution, std::fabs(p.resolution / (s.centres[i] / s.fwhms[i]) - 1));
    // Smoothing and centres between samples may lower the apex a little; a tenth of the true
    // height of 1000 is allowed.
    EXPECT_GT(p.height, 900);
    EXPECT_GT(p.area, 0);
    EXPECT_LT(p.leftEdgeX, p.centroidCoordinate);
    EXPECT_GT(p.rightEdgeX, p.centroidCoordinate);
    EXPECT_EQ(p.isotopicFlag, 0);
    EXPECT_EQ(p.label, nullptr);
  }
  // The centroid may be off by a tenth of the 0.01 sample step, which takes interpolation between
  // samples. Resolution may differ from the power used to build the peak by 5 percent.
  EXPECT_LT(worstCentroid, 0.1 * 0.01);
  EXPECT_LT(worstResolution, 0.05);
}

TEST_F(PeakDetect, NoisyGaussiansWithTheDocumentSet) {
  const double sigma = 10.0;
  // Peaks of 500 over noise with sigma 10 stand well clear of the threshold of 10. A window width
  // of 5 covers about 500 samples, so the minimum window length decides.
  const Spectrum s = Gaussians(1000, 1400, 0.01, 2.0, 10000, 50 * sigma, sigma, 7);
  auto set = DocumentSet(10, 5.0, {1000, 1400}, {10000, 10000});
  std::vector<NQPeakListPeakStr> peaks;
  ASSERT_EQ(Detect(set.Get(), s.x, s.y, &peaks), S_OK);
  for (size_t i = 0; i < s.centres.size(); ++i) {
    // Peaks are matched by position first, so one missing or extra peak does not shift every later
    // comparison; the exact count follows after the loop.
    const auto* p = Nearest(peaks, s.centres[i]);
    ASSERT_TRUE(p);
    EXPECT_LT(std::fabs(p->centroidCoordinate - s.centres[i]), s.fwhms[i] / 20) << s.centres[i];
  }
  EXPECT_EQ(peaks.size(), s.centres.size());
  // The noise alone gives nothing.
  Spectrum noise = Gaussians(1000, 1999.99, 0.01, 1e9, 10000, 0, sigma, 11);
  ASSERT_EQ(noise.x.size(), 100000u);
  ASSERT_EQ(Detect(set.Get(), noise.x, noise.y, &peaks), S_OK);
  EXPECT_TRUE(peaks.empty()) << peaks.size();
}

// Automatic noise is measured over the samples of the chosen X range, widened to 64 samples (forward, or backward
// at the end of the data), or over every sample when the range holds none.
TEST_F(PeakDetect, AutomaticNoiseComesFromTheChosenRange) {
  // 1000 samples at X = 0 .. 999: silent but for noise over X = 500 .. 949.
  const LONG n = 1000;
  std::vector<double> x(n), y(n, 0.0);
  std::mt19937 gen(5);
  std::normal_distribution<double> noise(0.0, 10.0);
  for (LONG i = 0; i < n; ++i) {
    x[i] = i;
    if (i >= 500 && i < 950) y[i] = noise(gen);
  }
  // A silent range must return exactly this floor. Noise with sigma 10 lifts the level above 1, so
  // the two outcomes cannot be confused.
  const double minNoise = 0.5;
  const struct Case {
    const char* what;
    double from, to;
    // Widening to 64 samples decides the short ranges: from 470 the samples reach 533 and take in
    // noise from 500 on, while from 400 they end at 463, still silent. At the end, 64 samples back
    // from 999 start at 936 and catch the noise up to 949.
    bool noisy;
  } cases[] = {
      {"silent range", 100, 300, false},
      {"noisy range", 600, 800, true},
      {"reversed: every sample", 800, 600, true},
      {"beyond the data: every sample", 2000, 3000, true},
      {"twelve samples widened forward into the noise", 470, 480, true},
      {"twelve samples widened forward, still silent", 400, 410, false},
      {"at the start widened forward, silent", 0, 5, false},
      {"at the end widened backward into the noise", 990, 999, true},
  };
  nqspl::NoiseSource source;
  source.x = x.data();
  for (const Case& c : cases) {
    // The set holds just the two range limits, so automatic noise has to work without any other
    // parameter.
    auto set = NewSet();
    Put(set.Get(), "SPLPeakNoiseRangeStart", Variant(c.from));
    Put(set.Get(), "SPLPeakNoiseRangeEnd", Variant(c.to));
    nqspl::NoiseWindows windows;
    nqspl::NoiseLevels levels;
    ASSERT_EQ(nqspl::NoiseLevelsFor(set.Get(), y.data(), n, source, minNoise, splAutoCalc, windows, levels), S_OK)
        << c.what;
    ASSERT_EQ(levels.size(), 1u) << c.what;
    if (c.noisy)
      EXPECT_GT(levels[0], 1.0) << c.what;
    else
      EXPECT_EQ(levels[0], minNoise) << c.what;
  }
}

// A large spectrum's working arrays go when its detection ends; a small one's stay for the next call. (The detector
// is made from this program's copy of the code, whose scratch ScratchBytesHeld reports.)
TEST_F(PeakDetect, ScratchOfALargeSpectrumIsLetGoWhenTheCallEnds) {
  auto set = DocumentSet(10, 5.0, {1000, 1400}, {10000, 10000});
  ComPtr<INQPeakDetect> detector;
  ASSERT_EQ(CNQPeakDetect::CreateInstance(&detector), S_OK);
  const auto detect = [&](const Spectrum& s) {
    Variant vx = Vec(s.x), vy = Vec(s.y);
    ComPtr<INQPeakList> list;
    EXPECT_EQ(detector->DetectPeaksSA(set.Get(), &vx, &vy, &list), S_OK);
    return list ? ReadPeaks(list.Get()).size() : 0u;
  };
  // 400001 samples of 8 bytes, about 3.2 MB. The check below keeps this spectrum above the size
  // that is kept between calls; if that limit grows, this one must grow too.
  const Spectrum large = Gaussians(1000, 1400, 0.001, 2.0, 10000, 500, 10, 3);
  ASSERT_GT(large.x.size() * sizeof(double), 2 * nqspl::kKeptScratchBytes);
  // Earlier tests may have left scratch behind, so the large run is compared with the amount held
  // now and not with zero.
  const size_t before = nqspl::ScratchBytesHeld();
  EXPECT_GT(detect(large), 0u);
  EXPECT_LE(nqspl::ScratchBytesHeld(), before);
  // This must come after the large run: its arrays are expected to stay, at least one double for
  // each of its 4001 samples.
  const Spectrum small = Gaussians(1000, 1040, 0.01, 2.0, 10000, 500, 10, 3);
  EXPECT_GT(detect(small), 0u);
  EXPECT_GE(nqspl::ScratchBytesHeld(), small.x.size() * sizeof(double));
}

TEST_F(PeakDetect, CallerYIsUnchangedAndNothingAboveTheThresholdGivesAnEmptyList) {
  const Spectrum s = Gaussians(1000, 1020, 0.01, 2.0, 10000, 1000);
  auto set = ManualSet(1000.0, 10, {1000}, {10000});  // S/N about 1
  Variant vx = Vec(s.x), vy = Vec(s.y);
  ComPtr<INQPeakList> list;
  ASSERT_EQ(Detector()->DetectPeaksSA(set.Get(), &vx, &vy, &list), S_OK);
  EXPECT_TRUE(ReadPeaks(list.Get()).empty());
  // Smoothing works in place, so the detector has to work on its own copy of Y; the caller's array
  // must match value for value.
  EXPECT_EQ(nqspltest::Values(vy), s.y);
}

TEST_F(PeakDetect, TofScalingRaisesTheThresholdTowardsLowX) {
  // Two equal peaks, at a quarter of the last X and near it; S/N about 5 with threshold 3.
  std::vector<double> x, y;
  // The small allowance in the bound keeps the last sample at 400 despite the rounding that
  // repeated adding collects.
  for (double v = 100.0; v <= 400.0 + 1e-9; v += 0.05) x.push_back(v);
  y.assign(x.size(), 0.0);
  for (double c : {102.0, 390.0})
    for (size_t i = 0; i < x.size(); ++i) y[i] += 50 * std::exp(-0.5 * std::pow((x[i] - c) / 0.3, 2));
  // Empty boundary arrays are a valid width model. Height 50 over a noise level of 10 gives the
  // S/N of about 5.
  auto set = ManualSet(10.0, 3, {}, {});
  std::vector<NQPeakListPeakStr> plain, scaled;
  ASSERT_EQ(Detect(set.Get(), x, y, &plain), S_OK);
  ASSERT_EQ(plain.size(), 2u);
  // The scaled threshold is 3 * sqrt(last X / X): about 3.04 at 390 and 5.94 at 102. An S/N of 5
  // lies between them, so scaling must remove the low peak and keep the high one; these two checks
  // confirm that before the flag is set.
  EXPECT_GT(plain[0].signalToNoise, 3 * std::sqrt(400.0 / 390));
  EXPECT_LT(plain[0].signalToNoise, 3 * std::sqrt(400.0 / 102));
  Put(set.Get(), "SPLPeakDetectTOFScaleSigToNoiseThreshold", Variant(true));
  ASSERT_EQ(Detect(set.Get(), x, y, &scaled), S_OK);
  ASSERT_EQ(scaled.size(), 1u);
  EXPECT_NEAR(scaled[0].centroidCoordinate, 390.0, 0.01);
}

TEST_F(PeakDetect, SymmetricPeakOnASampleGivesThatSamplesX) {
  // Irregular X: the centroid at whole-number position 6 is exactly X[6].
  std::vector<double> x, y{0, 0, 0, 1, 4, 9, 16, 9, 4, 1, 0, 0, 0};
  // The step grows with i, so X[5], X[6], X[7] are 505.25, 506.36 and 507.49. Averaging those X
  // values with weights 9, 16, 9 would give about 506.365; finding the centroid as a sample
  // position and then converting it gives X[6] exactly.
  for (size_t i = 0; i < y.size(); ++i) x.push_back(500 + i * i * 0.01 + i);
  auto set = ManualSet(0.0, 1, {}, {});
  std::vector<NQPeakListPeakStr> peaks;
  ASSERT_EQ(Detect(set.Get(), x, y, &peaks), S_OK);
  ASSERT_EQ(peaks.size(), 1u);
  EXPECT_EQ(peaks[0].centroidCoordinate, static_cast<float>(x[6]));
  EXPECT_EQ(peaks[0].apexCoordinate, static_cast<float>(x[6]));
}

TEST_F(PeakDetect, ParameterFailuresOfTheDetection) {
  const Spectrum s = Gaussians(1000, 1020, 0.01, 2.0, 10000, 1000);
  std::vector<NQPeakListPeakStr> peaks;
  // Each case changes one parameter of a working set; an empty variant stands for deleting it.
  // Both ends of the centroid percentage are excluded, although CentroidAndArea itself accepts 0.
  const struct {
    const char* name;
    Variant value;
    HRESULT hr;
  } cases[] = {
      {"SPLPeakSNThresholdType", Variant(int32_t{3}), E_INVALIDARG},
      {"SPLPeakDetectAlgorithm", Variant(int32_t{1}), E_INVALIDARG},
      {"SPLPeakCentroidMethod", Variant(int32_t{1}), E_INVALIDARG},
      {"SPLPeakCentroidPercent", Variant(100.0), E_INVALIDARG},
      {"SPLPeakCentroidPercent", Variant(0.0), E_INVALIDARG},
      {"SPLPeakWidthModel", Variant(int32_t{2}), E_INVALIDARG},
      {"SPLPeakWidthModel", Variant(), E_PARAMETER_NOT_FOUND},           // the reader's failure
      {"SPLPeakWidthModelBoundaries", Vec({1000, 1010}), E_INVALIDARG},  // two boundaries, one param
  };
  for (const auto& c : cases) {
    auto set = ManualSet(1.0, 10, {1000}, {10000});
    Bstr n(c.name);
    Variant v(c.value);
    if (c.value.vt == VT_EMPTY)
      ASSERT_EQ(set->DeleteParameter(&n), S_OK);
    else
      ASSERT_EQ(set->put_Value(&n, &v), S_OK) << c.name;
    EXPECT_EQ(Detect(set.Get(), s.x, s.y, &peaks), c.hr) << c.name;
  }
  // The manual level is needed as soon as the threshold type asks for it, and there is no default
  // during detection.
  auto missing = ManualSet(1.0, 10, {1000}, {10000});
  Bstr threshold("SPLPeakThreshold");
  ASSERT_EQ(missing->DeleteParameter(&threshold), S_OK);
  EXPECT_EQ(Detect(missing.Get(), s.x, s.y, &peaks), E_PARAMETER_NOT_FOUND);
}

namespace {

// Adds raw data and a calibration to the detection tests. The check on tear-down applies to every
// test here, including those that make a call fail midway.
class RawDetect : public PeakDetect {
 protected:
  void SetUp() override {
    PeakDetect::SetUp();
    TestRawDataReset();
  }
  void TearDown() override {
    // An access that was begun and not ended, on whatever path, fails the test at this point.
    EXPECT_EQ(TestRawDataOpenAccesses(), 0);
    PeakDetect::TearDown();
  }
  // Equation 10 with c0 = 45, c1 = 1.1e-6, c2 = 2e-5.
  static ComPtr<INQCalibration> Calibration() {
    auto cal = Create<INQCalibration>("NQCalibrationMgmt.NQCalibration.1");
    auto set = NewSet();
    Put(set.Get(), "IRCInstrumentSerialNumber", Variant("SN-1"));
    Put(set.Get(), "IRCCalibrationEquationId", Variant(int32_t{10}));
    Put(set.Get(), "IRCIonAnalysisMode", Variant(int32_t{2}));
    Put(set.Get(), "IRCDefaultCalibrationCoefficients", Vec({45.0, 1.1e-6, 2e-5}));
    EXPECT_EQ(cal->SetParams(set.Get(), nullptr), S_OK);
    return cal;
  }
  // A time series of Gaussians at the given masses (resolving power r), start 30000, increment 0.1.
  template <class T>
  static ComPtr<INQRawData> Series(INQCalibration* cal, LONG type, const std::vector<double>& masses, double r,
                                   std::vector<double>* samples, double height = 20000) {
    const LONG n = 60000;
    const double start = 30000, inc = 0.1;
    samples->assign(n, 0.0);
    for (double m : masses) {
      double t = 0;
      EXPECT_EQ(cal->MassToTime(m, &t), S_OK);
      // Mass goes roughly with the square of time, so a relative width in time is half that in
      // mass: t / (2 r) is the full width at half height. At t = 30000 and power 10000 that is
      // 1.5, or 15 samples.
      const double sigma = t / (2 * r) / 2.3548200450309493;
      for (LONG i = 0; i < n; ++i) {
        const double z = (start + i * inc - t) / sigma;
        if (std::fabs(z) < 10) (*samples)[i] += height * std::exp(-0.5 * z * z);
      }
    }
    nqspl::RawDataService service;
    EXPECT_EQ(service.Open(), S_OK);
    ComPtr<INQRawData> data;
    nqspl::RawDataAccess access(service);
    EXPECT_EQ(access.Create(type, n, start, inc, &data), S_OK);
    // T must be the sample type that the type code names, since the buffer is written through it.
    // Integer types drop the fraction; *samples keeps the exact values for later comparison.
    for (LONG i = 0; i < n; ++i) access.SamplesAs<T>()[i] = static_cast<T>((*samples)[i]);
    // The data is unlocked before it is handed out, because the detector locks it itself.
    EXPECT_EQ(access.Unlock(), S_OK);
    return data;
  }
  template <class T>
  static std::vector<T> Read(INQRawData* data) {
    nqspl::RawDataService service;
    EXPECT_EQ(service.Open(), S_OK);
    nqspl::RawDataAccess access(service);
    EXPECT_EQ(access.Lock(data), S_OK);
    // The samples are copied while the access is still alive. Nothing unlocks explicitly, so the
    // access must end with its scope, or the count on tear-down fails.
    return std::vector<T>(access.SamplesAs<T>(), access.SamplesAs<T>() + access.Count());
  }
};

}  // namespace

TEST_F(RawDetect, PeaksOfARawSeriesAreReportedInMass) {
  auto cal = Calibration();
  const std::vector<double> masses{1000.5, 1100.25, 1250.75, 1390.1};
  // Every sample type, each through its own smoothing and detection; the caller's samples stay as they were.
  // The 16-bit samples reach above 32767, where only an unsigned reading is right.
  auto detect = [&](auto sample, LONG type, double height = 20000) {
    using T = decltype(sample);
    SCOPED_TRACE(type);
    std::vector<double> samples;
    auto data = Series<T>(cal.Get(), type, masses, 10000, &samples, height);
    auto set = ManualSet(1.0, 10, {900, 1500}, {10000, 10000});
    ComPtr<INQPeakList> list;
    ASSERT_EQ(Detector()->DetectPeaks(set.Get(), data.Get(), cal.Get(), &list), S_OK);
    const auto peaks = ReadPeaks(list.Get());
    ASSERT_EQ(peaks.size(), masses.size());
    for (size_t i = 0; i < masses.size(); ++i) {
      const auto& p = peaks[i];
      // The tolerance is a tenth of the peak width: at mass 1000.5 the width is about 0.1, so the
      // centroid may be off by 0.01.
      EXPECT_NEAR(p.centroidCoordinate, masses[i], masses[i] / 10000 / 10);
      EXPECT_NEAR(p.resolution, 10000, 500);
      // The apex is reported as the calibration's mass at the apex sample's time.
      double t = 0, m = 0;
      // The reported apex is a float, so its time is rounded back to the nearest sample, 30000 + k
      // * 0.1, before converting again. The float error shifts the time by far less than half a
      // step, so the same sample is found and the masses must agree exactly.
      ASSERT_EQ(cal->MassToTime(p.apexCoordinate, &t), S_OK);
      ASSERT_EQ(cal->TimeToMass(30000 + std::round((t - 30000) / 0.1) * 0.1, &m), S_OK);
      EXPECT_EQ(p.apexCoordinate, static_cast<float>(m));
    }
    const auto after = Read<T>(data.Get());
    ASSERT_EQ(after.size(), samples.size());
    // Truncating the kept doubles as Series did gives the values first written; every 997th sample
    // is compared.
    for (size_t i = 0; i < after.size(); i += 997) EXPECT_EQ(after[i], static_cast<T>(samples[i])) << i;
  };
  detect(uint16_t{}, NQRawDataUShort, 60000);
  detect(int32_t{}, NQRawDataLong);
  detect(float{}, NQRawDataFloat);
  detect(double{}, NQRawDataDouble);
}

// Width runs of a time series with boundaries at samples 100 and 400 (mass 0 at sample 0).
// Constant half-widths 2 and 9 differ by more than 1.25: between them the half-width ramps 2, 3, 4, 6, 8 (each the
// last x 1.25 + 1, truncated), each run starting where the width interpolated from 2 at sample 100 to 9 at sample
// 399 reaches it (142.7, 185.4, 270.9, 356.3); the next step, 11, lies beyond the boundary, where 9 takes over.
// Resolving powers 10 and 25: the half-width at sample i is i / (2 R(i)). Before the first boundary it grows from
// 1 by x 1.25 + 1 (1, 2, 3, 4, each run ending where i / 20 reaches the next); between the boundaries
// R(i) = 0.05 i + 5, so 10 i / (i + 100) reaches 7 at 233.3 and 9 only beyond the boundary; after it, 400 / 50 = 8
// holds to the end.
TEST_F(RawDetect, RawSegmentsRampBetweenTheBoundaries) {
  struct Case {
    LONG model, n;
    double first, second;
    std::vector<std::vector<LONG>> runs;  // half-width, first and last sample
  };
  const Case cases[] = {
      {splConstantWidth,
       1000,
       2,
       9,
       {{2, 0, 141}, {3, 142, 184}, {4, 185, 269}, {6, 270, 355}, {8, 356, 399}, {9, 400, 999}}},
      {splLinearResolution,
       500,
       10,
       25,
       {{1, 0, 39}, {2, 40, 59}, {3, 60, 79}, {4, 80, 99}, {5, 100, 232}, {7, 233, 399}, {8, 400, 499}}},
  };
  auto cal = Calibration();
  // Starting at the time of mass 0 puts that mass at sample 0, which the expected runs rely on.
  double start = 0;
  ASSERT_EQ(cal->MassToTime(0.0, &start), S_OK);
  const double inc = 0.1;
  auto massAt = [&](double sample) {
    double m = 0;
    EXPECT_EQ(cal->TimeToMass(start + sample * inc, &m), S_OK);
    return m;
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.model);
    // The boundaries lie halfway between samples, so rounding on the way from time to mass and
    // back cannot move them onto a neighbouring sample.
    nqspl::WidthModel points{{massAt(100.5), c.first}, {massAt(400.5), c.second}};
    nqspl::WidthSegments segments;
    ASSERT_EQ(nqspl::BuildWidthSegmentsRawData(cal.Get(), c.n, start, inc, c.model, points, segments), S_OK);
    std::vector<std::vector<LONG>> runs;
    for (const nqspl::WidthSegment& r : segments) runs.push_back({r.halfWidth, r.iStart, r.iEnd});
    // Whole lists are compared, so a wrong width, a gap or an extra run all show up.
    EXPECT_EQ(runs, c.runs);
  }
}

// A sample type the detector does not know is refused as bad input, and the access is ended (checked on tear-down).
TEST_F(RawDetect, AnUnknownSampleTypeIsRefused) {
  auto cal = Calibration();
  ComPtr<INQRawData> unknown;
  ASSERT_EQ(TestRawDataMake(NQRawDataInvalid, 100, FALSE, &unknown), S_OK);
  auto set = ManualSet(1.0, 10, {900}, {10000});
  ComPtr<INQPeakList> list;
  EXPECT_EQ(Detector()->DetectPeaks(set.Get(), unknown.Get(), cal.Get(), &list), E_INVALIDARG);
  EXPECT_FALSE(list);
}

TEST_F(RawDetect, RawFailuresAreReturnedAndTheDataLeftUnlocked) {
  auto cal = Calibration();
  std::vector<double> samples;
  auto data = Series<float>(cal.Get(), NQRawDataFloat, {1100}, 10000, &samples);
  auto set = ManualSet(1.0, 10, {900}, {10000});
  ComPtr<INQPeakList> list;
  EXPECT_EQ(Detector()->DetectPeaks(set.Get(), data.Get(), nullptr, &list), E_POINTER);
  // A distinctive code shows that the failure is passed on as it is and not replaced by a general
  // one.
  const HRESULT failure = static_cast<HRESULT>(0x80041234u);
  for (const char* op : {"Init", "LockData", "UnlockData"}) {
    // Makes the next call of the named operation fail. For UnlockData the samples have already
    // been read, yet the result must still be the failure and no list may be returned.
    TestRawDataFailNext(op, failure);
    EXPECT_EQ(Detector()->DetectPeaks(set.Get(), data.Get(), cal.Get(), &list), failure) << op;
    EXPECT_FALSE(list);
  }
  // Zero samples: an empty list.
  ComPtr<INQRawData> none;
  // Having no samples is not an error for raw data either: the list exists and is empty.
  ASSERT_EQ(TestRawDataMake(NQRawDataDouble, 0, FALSE, &none), S_OK);
  ASSERT_EQ(Detector()->DetectPeaks(set.Get(), none.Get(), cal.Get(), &list), S_OK);
  EXPECT_TRUE(ReadPeaks(list.Get()).empty());
  // A calibration that cannot convert fails the detection with its result.
  auto blank = Create<INQCalibration>("NQCalibrationMgmt.NQCalibration.1");
  // Only failure is required here; which code a calibration without parameters returns is left
  // open.
  EXPECT_TRUE(FAILED(Detector()->DetectPeaks(set.Get(), data.Get(), blank.Get(), &list)));
}

// Validation: what each check records and when the later checks are skipped.
TEST_F(PeakDetect, ValidationRecordsEachProblem) {
  // A complete set is the control: success, and nothing recorded.
  auto valid = DocumentSet(10, 5.0, {1000, 2000}, {10000, 12000});
  auto invalid = NewSet();
  EXPECT_EQ(Detector()->Validate(valid.Get(), invalid.Get()), S_OK);
  EXPECT_TRUE(Names(invalid.Get()).empty());
  EXPECT_EQ(Detector()->Validate(nullptr, invalid.Get()), E_POINTER);

  // Each case changes one parameter of a set with three boundaries and three resolutions.
  // Boundaries 500, -1, 0 match in number and are wrong only in value, so one name is recorded;
  // two boundaries against three resolutions is a mismatch that records both names.
  const struct {
    const char* name;
    Variant value;  // VT_EMPTY: deleted
    std::vector<std::string> recorded;
    HRESULT info;
  } cases[] = {
      {"SPLPeakDetectTOFScaleSigToNoiseThreshold",
       Variant(int32_t{1}),
       {"SPLPeakDetectTOFScaleSigToNoiseThreshold"},
       E_INVALID_PARAMETER_VALUE},
      {"SPLPeakDetectTOFScaleSigToNoiseThreshold", Variant(true), {}, S_OK},
      {"SPLPeakWidthModelBoundaries", Vec({500, -1, 0}), {"SPLPeakWidthModelBoundaries"}, E_INVALIDARG},
      {"SPLPeakWidthModelBoundaries",
       Vec({500, 600}),
       {"SPLPeakWidthModelBoundaries", "SPLPeakWidthModelBoundaryParams"},
       E_INVALIDARG},
      {"SPLPeakDetectAlgorithm", Variant(int32_t{1}), {"SPLPeakDetectAlgorithm"}, E_INVALID_PARAMETER_VALUE},
      {"SPLPeakCentroidMethod", Variant(int32_t{1}), {"SPLPeakCentroidMethod"}, E_INVALID_PARAMETER_VALUE},
      {"SPLPeakCentroidPercent", Variant(100.0), {"SPLPeakCentroidPercent"}, E_INVALID_PARAMETER_VALUE},
      {"SPLPeakCentroidPercent", Variant(0.0), {"SPLPeakCentroidPercent"}, E_INVALID_PARAMETER_VALUE},
      {"SPLPeakSNThreshold", Variant(-1.0), {"SPLPeakSNThreshold"}, E_INVALID_PARAMETER_VALUE},
      {"SPLPeakNoiseWindowWidth", Variant(), {"SPLPeakNoiseWindowWidth"}, E_PARAMETER_NOT_FOUND},
      {"SPLPeakWidthModel", Variant(int32_t{5}), {"SPLPeakWidthModel"}, E_INVALID_PARAMETER_VALUE},
  };
  for (const auto& c : cases) {
    auto set = DocumentSet(10, 5.0, {1000, 2000, 3000}, {10000, 11000, 12000});
    Bstr n(c.name);
    VARIANT_BOOL present = VARIANT_FALSE;
    // The TOF flag is not part of DocumentSet, so it is added, while the other parameters are
    // already present and are overwritten.
    set->get_IsPresent(&n, &present);
    Variant v(c.value);
    if (c.value.vt == VT_EMPTY)
      ASSERT_EQ(set->DeleteParameter(&n), S_OK);
    else if (present)
      ASSERT_EQ(set->put_Value(&n, &v), S_OK) << c.name;
    else
      Put(set.Get(), c.name, v);
    auto bad = NewSet();
    // Detection returns the specific code, whereas validation answers E_FAIL whenever it records
    // something and keeps the reason with the recorded parameter.
    EXPECT_EQ(Detector()->Validate(set.Get(), bad.Get()), c.recorded.empty() ? S_OK : E_FAIL) << c.name;
    // The vectors are compared in order, so the order of recording counts too. The reason is
    // checked for the first name only.
    EXPECT_EQ(Names(bad.Get()), c.recorded) << c.name;
    if (!c.recorded.empty()) {
      EXPECT_EQ(Info(bad.Get(), c.recorded.front().c_str()), c.info) << c.name;
    }
  }
  // A manual level without its parameter: recorded with the default 1.0.
  auto manual = ManualSet(1.0, 10, {1000}, {10000});
  Bstr threshold("SPLPeakThreshold");
  ASSERT_EQ(manual->DeleteParameter(&threshold), S_OK);
  auto bad = NewSet();
  EXPECT_EQ(Detector()->Validate(manual.Get(), bad.Get()), E_FAIL);
  EXPECT_EQ(Names(bad.Get()), std::vector<std::string>{"SPLPeakThreshold"});
  Variant value;
  // The recorded entry carries a usable value and not only a name: a double of 1.0 in place of the
  // deleted level.
  ASSERT_EQ(bad->get_Value(&threshold, &value), S_OK);
  EXPECT_EQ(value.vt, VT_R8);
  EXPECT_EQ(value.dblVal, 1.0);
}
