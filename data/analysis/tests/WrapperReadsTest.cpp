// Reads through the facade: the current MALDI spectrum the facade keeps, the acquisition range, auto-zero on
// MALDI intensities only, the MALDI total-ion chromatogram, combining, bin sizes and the cached linear factor.
#include "data/analysis/tests/WrapperFixture.h"
#include "peakutil/VXKorvaneUtils.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <numeric>
#include <random>

namespace {

using wrapperfixture::MaldiSettings;
using wrapperfixture::WrapperProbe;

// One spectrum as the facade returned it. After a failed read both vectors are empty, after a
// successful one they hold exactly the points reported, so tests can compare sizes directly.
struct Read {
  int result = 0;
  std::vector<double> x, y;
  std::string text;
};

// Sizes the arrays from GetSpectrumSize and passes that size in n, which comes back as the number
// of points read. An engine handed out by GetSpectrumData belongs to the caller, so it is deleted
// here; the pointer starts null because a read may leave it alone.
Read ReadCurrent(VXAnalysisWrapper& w) {
  Read r;
  unsigned long n = w.GetSpectrumSize(WRAPPER_MS_DATA);
  r.x.resize(n);
  r.y.resize(n);
  VXAnalysisCalEngine* engine = nullptr;
  r.result = w.GetSpectrumData(WRAPPER_MS_DATA, r.x.data(), r.y.data(), &n, engine, &r.text);
  delete engine;
  // A failed read drops the zero-filled buffers, which would otherwise look like a real spectrum.
  r.x.resize(r.result ? n : 0);
  r.y.resize(r.result ? n : 0);
  return r;
}

class WrapperReads : public wrapperfixture::WrapperTest {};

// Index -1 means "step to the next spectrum", while any other index selects directly. The return
// value is the new index, or -1 when the move is refused.
TEST_F(WrapperReads, TheFacadeKeepsTheCurrentMaldiSpectrum) {
  const std::string path = WriteMaldiCompound("m", 3);
  VXAnalysisWrapper w;
  ASSERT_EQ(w.OpenAnalysis(path.c_str(), 0), 1);
  EXPECT_EQ(w.GetNumSpectra(WRAPPER_MS_DATA), 3u);
  EXPECT_EQ(w.GetSpectrumIndex(WRAPPER_MS_DATA), 0);
  EXPECT_EQ(w.SetCurSpectrum(WRAPPER_MS_DATA, 1), 1);
  EXPECT_EQ(w.SetCurSpectrum(WRAPPER_MS_DATA, -1), 2);
  // Stepping past the last of the three spectra returns -1 and leaves index 2 current, rather than
  // wrapping round or clearing the selection.
  EXPECT_EQ(w.SetCurSpectrum(WRAPPER_MS_DATA, -1), -1);
  EXPECT_EQ(w.GetSpectrumIndex(WRAPPER_MS_DATA), 2);
  // -2 is not a second form of the step, and 3 is the first index past the end; neither may move
  // the current spectrum.
  for (long bad : {-2L, 3L, 100L}) EXPECT_EQ(w.SetCurSpectrum(WRAPPER_MS_DATA, bad), -1) << bad;
  EXPECT_EQ(w.GetSpectrumIndex(WRAPPER_MS_DATA), 2);
  EXPECT_EQ(w.SetCurSpectrum(WRAPPER_MS_DATA, 0), 0);
  EXPECT_EQ(w.GetSpectrumSize(WRAPPER_MS_DATA), 50u);
  // Each spectrum reads as its own: spectrum 2 starts 100 above spectrum 1.
  const Read first = ReadCurrent(w);
  ASSERT_EQ(first.result, 1);
  EXPECT_EQ(first.text, "log");
  w.SetCurSpectrum(WRAPPER_MS_DATA, 1);
  const Read second = ReadCurrent(w);
  ASSERT_EQ(second.result, 1);
  EXPECT_NEAR(first.x.front(), 1000.0, 0.01);
  EXPECT_NEAR(second.x.front(), 1100.0, 0.01);
  EXPECT_EQ(w.GetSpectrumTime(WRAPPER_MS_DATA), 0.0);
  EXPECT_EQ(w.IsSpectrumCentroid(), 0);
}

// Until a spectrum is read, the range comes from the AcqMassMin and AcqMassMax style settings;
// reading replaces it with the first and last x of the data, and selecting another spectrum drops
// that again.
TEST_F(WrapperReads, TheAcquisitionRangeComesFromTheSettingsUntilASpectrumIsRead) {
  struct Case {
    const char* what;
    std::string settings;
    int result;
    double low, high;
  };
  // The outputs start at -7, so -7 in the expectation means "not written". With only the low entry
  // present the call returns 0 yet still writes 950 to low, so a 0 result does not promise
  // untouched outputs.
  const Case cases[] = {
      {"both entries", MaldiSettings(0, 900, 2100), 1, 900, 2100},
      {"no high entry", "ControlPanel\\AcqMassMin=950\r\n", 0, 950, -7},
      {"no entries", "ControlPanel\\OperationMode=0\r\n", 0, -7, -7},
  };
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string path = WriteMaldiCompound("r" + std::to_string(n++), 2, c.settings);
    VXAnalysisWrapper w;
    ASSERT_EQ(w.OpenAnalysis(path.c_str(), 0), 1);
    // Start on spectrum 1 so that going to spectrum 0 further down is a real change of the current
    // spectrum.
    ASSERT_EQ(w.SetCurSpectrum(WRAPPER_MS_DATA, 1), 1);
    double low = -7, high = -7;
    EXPECT_EQ(w.GetSpectrumAcqRange(WRAPPER_MS_DATA, low, high), c.result);
    EXPECT_EQ(low, c.low);
    EXPECT_EQ(high, c.high);
    const Read r = ReadCurrent(w);
    ASSERT_EQ(r.result, 1);
    // Once data have been read the result is 1 even in the cases whose settings lack an entry.
    EXPECT_EQ(w.GetSpectrumAcqRange(WRAPPER_MS_DATA, low, high), 1);
    EXPECT_EQ(low, r.x.front());
    EXPECT_EQ(high, r.x.back());
    // A new current spectrum goes back to its settings.
    w.SetCurSpectrum(WRAPPER_MS_DATA, 0);
    // Put the markers back, or values left from the read above could pass for freshly written
    // ones.
    low = high = -7;
    EXPECT_EQ(w.GetSpectrumAcqRange(WRAPPER_MS_DATA, low, high), c.result);
    EXPECT_EQ(low, c.low);
  }
}

// The level is the element at 0-based position n / 100 in sorted order, and it is subtracted from
// every value. With the values 1..n, 250 gives position 2 and so 3.0, 100 gives position 1 and so
// 2.0, while 99 and 1 give position 0 and so 1.0.
TEST_F(WrapperReads, AutoZeroSubtractsTheFirstPercentile) {
  struct Case {
    size_t n;
    double level;  // the values are 1..n shuffled
  };
  std::mt19937 random(7);
  for (const Case c : {Case{250, 3.0}, Case{99, 1.0}, Case{100, 2.0}, Case{1, 1.0}}) {
    SCOPED_TRACE(c.n);
    std::vector<double> y(c.n);
    std::iota(y.begin(), y.end(), 1.0);
    std::shuffle(y.begin(), y.end(), random);
    // AutoZero works in place, so the original order is kept for a point by point comparison.
    const std::vector<double> before = y;
    VXAnalysisWrapper w;
    EXPECT_EQ(w.AutoZero(y.data(), static_cast<unsigned long>(y.size())), c.level);
    for (size_t i = 0; i < y.size(); ++i) EXPECT_EQ(y[i], before[i] - c.level);
  }
  VXAnalysisWrapper w;
  double untouched = 5.0;
  // A zero count or a null array returns level 0.0 and changes nothing.
  EXPECT_EQ(w.AutoZero(&untouched, 0), 0.0);
  EXPECT_EQ(untouched, 5.0);
  EXPECT_EQ(w.AutoZero(nullptr, 3), 0.0);
  // Values that are not numbers sort last and do not disturb the selection.
  std::vector<double> damaged(200, std::numeric_limits<double>::quiet_NaN());
  // The even positions hold 100 down to 1 and the odd ones stay NaN. The count used is still 200,
  // so position 2 is picked, which is 3.0 because the NaNs sort behind the numbers.
  for (size_t i = 0; i < 100; ++i) damaged[2 * i] = static_cast<double>(100 - i);
  EXPECT_EQ(w.AutoZero(damaged.data(), 200), 3.0);
}

// Reads the same spectrum from one open facade before and after switching auto-zero on, so any
// difference in y comes from that switch alone.
TEST_F(WrapperReads, AutoZeroShiftsMaldiIntensitiesOnly) {
  struct Case {
    const char* what;
    std::function<std::string()> make;
    bool shifted;
  };
  const Case cases[] = {
      {"MALDI compound (5)", [&] { return WriteMaldiCompound("m", 1); }, true},
      {"flat MALDI (6)", [&] { return WriteMaldiFlat("f.ms1"); }, true},
      {"converted MALDI data", [&] { return WriteConvertedMaldi("conv"); }, true},
      {"electrospray .spc (3)", [&] { return WriteSpc("acq"); }, false},
      {"result spectrum (2)", [&] { return WriteResultSpectrum("res.rs1"); }, false},
      {"electrospray compound (4)", [&] { return Record("esi"); }, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string path = c.make();
    VXAnalysisWrapper w;
    ASSERT_NE(w.OpenAnalysis(path.c_str(), 0), 0);
    ASSERT_EQ(w.SetCurSpectrum(WRAPPER_MS_DATA, 0), 0);
    const Read a = ReadCurrent(w);
    w.SetAutoZero(1);
    EXPECT_EQ(w.GetAutoZero(), 1);
    // Select the spectrum again so that both reads start from the same state.
    ASSERT_EQ(w.SetCurSpectrum(WRAPPER_MS_DATA, 0), 0);
    const Read b = ReadCurrent(w);
    ASSERT_EQ(a.result, 1);
    ASSERT_EQ(b.result, 1);
    ASSERT_EQ(a.y.size(), b.y.size());
    ASSERT_FALSE(a.y.empty());
    if (c.shifted) {
      // The smallest intensity serves as the expected level, which matches the first percentile as
      // long as a spectrum has fewer than 100 points.
      const double level = *std::min_element(a.y.begin(), a.y.end());
      // With a level of 0 the loop below would pass even if nothing had been subtracted.
      EXPECT_NE(level, 0.0);
      for (size_t i = 0; i < a.y.size(); ++i) EXPECT_EQ(b.y[i], a.y[i] - level) << i;
    } else {
      EXPECT_EQ(b.y, a.y);
    }
  }
}

// The same over every generic type, with intensities 5, 6, 7 whose first percentile is 5.
TEST_F(WrapperReads, AutoZeroFollowsTheStorageType) {
  // Only types 5 and 6 are shifted; type 7 is left alone like 1 to 4. Three points put the
  // percentile at position 0, so 5, 6, 7 become 0, 1, 2.
  for (unsigned type : {1u, 2u, 3u, 4u, 5u, 6u, 7u}) {
    SCOPED_TRACE(type);
    WrapperProbe w;
    w.AttachGeneric(std::make_unique<wrapperfixture::RecordingAnalysis>(type));
    w.SetAutoZero(1);
    double x[3], y[3];
    unsigned long n = 3;
    VXAnalysisCalEngine* engine = nullptr;
    ASSERT_EQ(w.GetSpectrumData(WRAPPER_MS_DATA, x, y, &n, engine, nullptr), 1);
    const double shift = type == 5 || type == 6 ? 5.0 : 0.0;
    EXPECT_EQ(y[0], 5.0 - shift);
    EXPECT_EQ(y[2], 7.0 - shift);
  }
}

// The total-ion chromatogram has one point per spectrum, so three spectra give a channel of size
// 3. Channel 1 does not exist: its name call returns 0 without touching the string, and its size
// and maximum are 0.
TEST_F(WrapperReads, MaldiDataHaveOneTotalIonChannel) {
  const std::string path = WriteMaldiCompound("m", 3);
  VXAnalysisWrapper w;
  ASSERT_EQ(w.OpenAnalysis(path.c_str(), 0), 1);
  EXPECT_EQ(w.GetNumChroCh(WRAPPER_MS_DATA), 1);
  std::string name = "-";
  EXPECT_EQ(w.GetChroChName(WRAPPER_MS_DATA, 0, name), 1);
  EXPECT_EQ(name, "TIC");
  name = "-";
  EXPECT_EQ(w.GetChroChName(WRAPPER_MS_DATA, 1, name), 0);
  EXPECT_EQ(name, "-");
  ASSERT_EQ(w.GetChroChSize(WRAPPER_MS_DATA, 0), 3u);
  EXPECT_EQ(w.GetChroChSize(WRAPPER_MS_DATA, 1), 0u);
  std::vector<double> times(3), scans(3), values(3);
  std::vector<unsigned long> events(3);
  EXPECT_EQ(w.GetChroChData(WRAPPER_MS_DATA, 0, times.data(), scans.data(), values.data(), events.data()), 3u);
  // Scan numbers count from 1, although SetCurSpectrum takes indexes from 0.
  EXPECT_EQ(scans, (std::vector<double>{1, 2, 3}));
  for (int i = 0; i < 3; ++i) {
    w.SetCurSpectrum(WRAPPER_MS_DATA, i);
    const Read r = ReadCurrent(w);
    // Each chromatogram value is the sum of the intensities of the spectrum with that index,
    // compared within 1.0 rather than exactly.
    EXPECT_NEAR(values[i], std::accumulate(r.y.begin(), r.y.end(), 0.0), 1.0) << i;
  }
  EXPECT_EQ(w.GetChroChMax(WRAPPER_MS_DATA, 0), *std::max_element(values.begin(), values.end()));
  EXPECT_EQ(w.GetChroChMin(WRAPPER_MS_DATA, 0), *std::min_element(values.begin(), values.end()));
  EXPECT_EQ(w.GetChroChMax(WRAPPER_MS_DATA, 1), 0.0);
  EXPECT_EQ(w.GetChroEventAt(0), 0u);
  EXPECT_EQ(w.GetBaseMassAt(1), 0.0);
}

TEST_F(WrapperReads, MaldiCombiningUsesTheFirstRangeAndWritesItBack) {
  const std::string path = WriteMaldiCompound("m", 3);
  // The combined intensities of the given ranges, with auto-zero on or off.
  auto combine = [&](int autoZero, RangeInt* ranges, int rangeCount, const RangeInt* background, int backgroundCount) {
    std::vector<double> out;
    VXAnalysisWrapper w;
    EXPECT_EQ(w.OpenAnalysis(path.c_str(), 0), 1);
    w.SetAutoZero(autoZero);
    // CombineSpectra allocates both arrays and may create an engine. The caller owns them all: the
    // arrays need delete[], the engine plain delete.
    double* x = nullptr;
    double* y = nullptr;
    unsigned long n = 0;
    VXAnalysisCalEngine* engine = nullptr;
    std::string text = "old";
    EXPECT_EQ(w.CombineSpectra(&x, &y, &n, engine, &text, ranges, rangeCount, background, backgroundCount, 0, 0, 0.0),
              1);
    // Copy before the arrays are released; y stays null if nothing was allocated.
    if (y) out.assign(y, y + n);
    delete[] x;
    delete[] y;
    delete engine;
    return out;
  };
  std::vector<double> combined[2];
  for (int autoZero : {0, 1}) {
    SCOPED_TRACE(autoZero);
    // The ranges are passed as non-const because the call may write to them. Here 0 to 2 already
    // fits the three spectra, so it must come back unchanged.
    RangeInt ranges[2] = {{0, 2}, {1, 1}};
    const RangeInt background = {0, 0};
    combined[autoZero] = combine(autoZero, ranges, 2, &background, 1);
    // The spectra have 50 points each and start 100 apart, so their combination must cover more
    // points than a single one.
    EXPECT_GT(combined[autoZero].size(), 50u);
    EXPECT_EQ(ranges[0].first, 0);
    EXPECT_EQ(ranges[0].last, 2);
    EXPECT_EQ(ranges[1].first, 1);
  }
  VXAnalysisWrapper plain;
  // Applying AutoZero to the unshifted combination must give exactly the shifted one. This pins
  // the order: the spectra are combined first and the level is taken from the result, not from
  // each spectrum.
  std::vector<double> expected = combined[0];
  plain.AutoZero(expected.data(), static_cast<unsigned long>(expected.size()));
  EXPECT_EQ(combined[1], expected);
  // One spectrum on its own stands on a baseline of about 10: with auto-zero its combination is moved down to 0.
  RangeInt second = {1, 1};
  const std::vector<double> raw = combine(0, &second, 1, nullptr, 0);
  const std::vector<double> zeroed = combine(1, &second, 1, nullptr, 0);
  ASSERT_EQ(raw.size(), zeroed.size());
  ASSERT_FALSE(raw.empty());
  // The shift is derived from the first point, and the loop then requires the same shift at every
  // other point.
  const double level = raw[0] - zeroed[0];
  EXPECT_GT(level, 5.0);
  for (size_t i = 0; i < raw.size(); ++i) EXPECT_DOUBLE_EQ(zeroed[i], raw[i] - level) << i;
  VXAnalysisWrapper w;
  ASSERT_EQ(w.OpenAnalysis(path.c_str(), 0), 1);
  double* x = nullptr;
  double* y = nullptr;
  unsigned long n = 0;
  VXAnalysisCalEngine* engine = nullptr;
  // Without any range there is nothing to combine: the call returns 0 and leaves the pointers
  // null, so nothing needs releasing.
  EXPECT_EQ(w.CombineSpectra(&x, &y, &n, engine, nullptr, nullptr, 0, nullptr, 0, 0, 0, 0.0), 0);
  EXPECT_EQ(x, nullptr);
}

// Builds the calibration text for a flat MALDI file from a linear instrument with the given
// TimeDelta. SetParameter reports success as 0, unlike the two calls after it, which return true.
std::string ContextWithTimeDelta(const char* delta) {
  MALDITofCalEngine e;
  vantortest::SetLinearInstrument(e);
  EXPECT_EQ(e.SetParameter("TimeDelta", delta), 0u);
  EXPECT_TRUE(e.ComputeDefaultCal());
  std::string context;
  EXPECT_TRUE(e.WriteCalContext(context));
  return context;
}

// A flat file takes its bin size from TimeDelta, but 0.0005 falls back to 1.0 while 0.002 is used
// as it is. A compound file takes it from its settings entry, and without that entry, or without
// an open file, the size is 1.0.
TEST_F(WrapperReads, BinSizes) {
  struct Case {
    const char* what;
    std::function<std::string()> make;
    double size;
  };
  const Case cases[] = {
      {"flat MALDI, TimeDelta 0.0005", [&] { return WriteMaldiFlat("a.ms1", ContextWithTimeDelta("0.0005")); }, 1.0},
      {"flat MALDI, TimeDelta 0.002", [&] { return WriteMaldiFlat("b.ms1", ContextWithTimeDelta("0.002")); }, 0.002},
      {"MALDI compound with its entry", [&] { return WriteMaldiCompound("m", 1); }, 2.0},
      {"MALDI compound without it", [&] { return WriteMaldiCompound("n", 1, "ControlPanel\\OperationMode=0\r\n"); },
       1.0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string path = c.make();
    VXAnalysisWrapper w;
    ASSERT_NE(w.OpenAnalysis(path.c_str(), 0), 0);
    EXPECT_DOUBLE_EQ(w.GetBinSize(), c.size);
  }
  VXAnalysisWrapper none;
  EXPECT_EQ(none.GetBinSize(), 1.0);
}

// The factor is computed from the x values of the spectrum current at the first call, together
// with the bin size, and then kept.
TEST_F(WrapperReads, TheLinearFactorIsComputedOncePerFacade) {
  const std::string path = WriteMaldiCompound("m", 3);
  VXAnalysisWrapper w;
  ASSERT_EQ(w.OpenAnalysis(path.c_str(), 0), 1);
  Read first = ReadCurrent(w);
  ASSERT_EQ(first.result, 1);
  const double expected =
      VXKorvaneUtils::GetSpecLinearFactor(first.x.data(), static_cast<uint32_t>(first.x.size()), w.GetBinSize());
  ASSERT_GT(expected, 0.0);
  EXPECT_EQ(w.GetSpecLinearFactor(), expected);
  // Spectrum 2 covers other masses, yet the cached value must come back, so the first call decides
  // the factor for the life of the facade.
  w.SetCurSpectrum(WRAPPER_MS_DATA, 2);
  EXPECT_EQ(w.GetSpecLinearFactor(), expected);
  VXAnalysisWrapper none;
  // Without an open file there are no x values to work from, and the factor is 0.0.
  EXPECT_EQ(none.GetSpecLinearFactor(), 0.0);
}

}  // namespace
