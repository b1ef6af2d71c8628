#include "data/analysis/CChroTrace.h"
#include "data/analysis/CSpecTrace.h"
#include "peakutil/VXPeakTable.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <limits>
#include <memory>
#include <string>
#include <vector>

namespace {

// mass = scale * time; the context carries the scale.
class LinearEngine : public VXAnalysisCalEngine {
 public:
  explicit LinearEngine(double scale) : m_scale(scale) {}
  unsigned long QueryParameter(const std::string&, std::string&) override { return 0; }
  unsigned long SetParameter(const std::string&, const std::string&) override { return 0; }
  int GetInstrumentMode() override { return 0; }
  int ImportExternalCalib(const std::string&) override { return 0; }
  int WriteCalContext(std::string& context) override {
    // to_string writes six decimals, so a scale of 2 gives "scale=2.000000". The calibration test
    // compares this exact text.
    context = "scale=" + std::to_string(m_scale);
    return TRUE;
  }
  int ReadCalContext(const std::string&) override { return 0; }
  void CopyCalConsts(double* out) override { out[0] = m_scale; }
  // Must agree with the methods that copy constants in and out: they touch element 0 only, so
  // callers need room for one value.
  int32_t GetNumCalConsts() override { return 1; }
  int InspectCompatability(VXAnalysisCalEngine*) override { return 0; }
  // Returns a separate heap object with the same scale, which the caller has to delete.
  VXAnalysisCalEngine* Copy() override { return new LinearEngine(m_scale); }
  int ComputeCalConsts(const std::vector<VXPeakTableElement>&, const std::vector<double>&, int, int, int) override {
    return 0;
  }
  int SetCalConsts(double* in) override {
    m_scale = in[0];
    return TRUE;
  }
  int GetCalConsts(double* out) override {
    out[0] = m_scale;
    return TRUE;
  }
  // The inverse of TimeToMass, so a mass can be taken back to time and out again through another
  // scale. The scale must not be zero.
  double MassToTime(double mass) override { return mass / m_scale; }
  double TimeToMass(double time) override { return time * m_scale; }

 private:
  double m_scale;
};

// The point count comes from x, so y needs at least as many values. With the default empty format
// the title stays "Not Used", and without an engine the spectrum is uncalibrated. The check is an
// EXPECT because ASSERT cannot be used in a function that returns a value.
CSpecTrace MakeSpec(std::vector<double> x, std::vector<double> y, const std::string& format = "",
                    VXAnalysisCalEngine* engine = nullptr) {
  CSpecTrace t;
  EXPECT_TRUE(t.UpdateTraceData(x.data(), y.data(), static_cast<int>(x.size()), engine, nullptr, 1.0, format, 0, 0, 0,
                                nullptr));
  return t;
}

std::vector<double> Ys(const CTrace& t) {
  std::vector<double> y;
  for (int i = 0; i < t.GetArraySize(); ++i) y.push_back(t.GetYVal(i));
  return y;
}

}  // namespace

TEST(Trace, EmptyTraceAndPointAccess) {
  CSpecTrace t;
  EXPECT_EQ(t.GetTraceTitle(), "Not Used");
  EXPECT_EQ(t.GetArraySize(), 0);
  // A pointer that is neither null nor valid, and is not dereferenced. It shows that an empty
  // trace sets the output to null itself.
  double* out = reinterpret_cast<double*>(1);
  EXPECT_EQ(t.GetXdataPointsArr(&out), 0);
  EXPECT_EQ(out, nullptr);
  double b = 0, n = 0;
  EXPECT_EQ(t.ComputeBaseline(0, 1, 0, b, n), FALSE);
  // The lowest double is the answer for "no point in range", so a caller can tell it from a real
  // maximum of 0.
  EXPECT_EQ(t.GetDataMaxInRange(0, 1), -DBL_MAX);

  CSpecTrace s = MakeSpec({10, 20, 30, 40}, {1, 5, 3, 2});
  // An index outside the points reads as 0, both just past the end and below the start.
  EXPECT_EQ(s.GetXVal(4), 0.0);
  EXPECT_EQ(s.GetYVal(-1), 0.0);
  EXPECT_EQ(s.GetXdataPointsArr(&out), 4);
  EXPECT_EQ(out[3], 40.0);
  // The array is a copy that belongs to the caller, and it was made with new[].
  delete[] out;
  // On an exact hit the lower bound is that point and the upper bound the one after it. Past the
  // last point the lower bound stays at the last index, 3, and does not return the count.
  EXPECT_EQ(s.LowerBoundX(20), 1);
  EXPECT_EQ(s.UpperBoundX(20), 2);
  EXPECT_EQ(s.LowerBoundX(99), 3);
  // The size can shrink but not grow: there are no data for a fifth point.
  EXPECT_FALSE(s.SetArraySize(5));
  EXPECT_TRUE(s.SetArraySize(3));
  EXPECT_EQ(s.GetArraySize(), 3);
  EXPECT_FALSE(CTrace::ValidateBuffer(nullptr, 3, 0));
  EXPECT_FALSE(CTrace::ValidateBuffer(out, 0, 0));
}

TEST(Trace, NearestIndexRuleInRangeMaxima) {
  CSpecTrace s = MakeSpec({10, 20, 30, 40}, {1, 5, 3, 2});
  // 15 is a tie between 10 and 20: the lower index is kept, so 5 at index 1 is not reached.
  EXPECT_EQ(s.GetDataMaxInRange(0, 15), 1.0);
  // 16 is nearer to 20 than to 10, so the range now starts at index 1 and reaches the 5.
  EXPECT_EQ(s.GetDataMaxInRange(16, 100), 5.0);
  // On rising x values, swapped bounds select nothing, unlike in ComputeBaseline, which accepts
  // them either way round.
  EXPECT_EQ(s.GetDataMaxInRange(40, 10), -DBL_MAX);
  // On falling x values the bounds are given from high to low as well. 36 is nearest to 40 and 24
  // to 20, so indexes 0 to 2 are searched and 5 is found. The x range is likewise first and last
  // in stored order, not lowest and highest.
  CSpecTrace down = MakeSpec({40, 30, 20, 10}, {1, 5, 3, 2});
  double first = 0, last = 0;
  down.GetTraceXRange(first, last);
  EXPECT_EQ(first, 40.0);
  EXPECT_EQ(last, 10.0);
  EXPECT_EQ(down.GetDataMaxInRange(36, 24), 5.0);
}

TEST(Trace, ComputeBaselineOverTwoPointsAndSwappedBounds) {
  CSpecTrace s = MakeSpec({1, 2, 3, 4}, {2, 6, 100, 100});
  double b = 0, n = 0;
  // The points 2 and 6 have the mean 4, and each lies 2 away from it, which is the noise. Dividing
  // by n - 1 would give about 2.83 instead. The two points at 100 would show up at once if the
  // range reached too far.
  ASSERT_TRUE(s.ComputeBaseline(1, 2, 0, b, n));
  EXPECT_DOUBLE_EQ(b, 4.0);
  EXPECT_DOUBLE_EQ(n, 2.0);
  double b2 = 0, n2 = 0;
  ASSERT_TRUE(s.ComputeBaseline(2, 1, 0, b2, n2));
  EXPECT_EQ(b, b2);
  EXPECT_EQ(n, n2);
  // Both bounds are nearest to the same point, x = 1, and the call fails.
  EXPECT_FALSE(s.ComputeBaseline(1.1, 1.2, 0, b, n));
}

TEST(Trace, CentroidRegionBounds) {
  CSpecTrace s = MakeSpec({1, 2, 3, 4, 5}, {0, 1, 2, 1, 0});
  // The range misses the data altogether, which is reported as the lowest double.
  EXPECT_EQ(s.CalcCentroidRegion(6, 7), -DBL_MAX);
  // Weighted by intensity: (2 * 1 + 3 * 2 + 4 * 1) / 4 = 3.
  EXPECT_NEAR(s.CalcCentroidRegion(1, 5), 3.0, 1e-12);
  // The range touches only the first point, whose intensity is 0. That still has to give a
  // position and not the failure value.
  EXPECT_NE(s.CalcCentroidRegion(0, 1), -DBL_MAX);
}

TEST(Trace, AddPeakFlagsAndAreaRule) {
  CSpecTrace s = MakeSpec({1, 2, 3, 4, 5}, {1, 3, 7, 3, 1});
  ASSERT_TRUE(s.AddPeak(1, 5));
  VXPeakTable* table = s.GetPeakTable(-1);
  ASSERT_EQ(table->GetNumPeaks(), 1);
  const VXPeakTableElement* p = table->GetPeak(0);
  EXPECT_EQ(p->flags, 0x100u | 0x200u | 0x400u);
  EXPECT_EQ(p->apexIndex, 2u);
  EXPECT_EQ(p->area, 0.0);  // no detection since Init: factor 0
  EXPECT_NEAR(p->centroidX, 3.0, 1e-12);

  // Sets the factor that areas are multiplied by from here on.
  s.DoPeakDetection(nullptr, 2.0);
  // Detection may have found peaks of its own. They are cleared so that index 0 is the peak added
  // next.
  table->DeleteAllPeaks();
  ASSERT_TRUE(s.AddPeak(1, 5));
  // Valley-to-valley baseline at 1: excesses 2 + 6 + 2, times the factor.
  EXPECT_DOUBLE_EQ(table->GetPeak(0)->area, 20.0);
  table->DeleteAllPeaks();
  // The settings are changed in a copy and take effect only through UpdateDetectionSettings.
  VXPeakDetectSetting flat = s.GetPeakDetectionSettings(0);
  flat.SetIntegratedMethod(0);
  s.UpdateDetectionSettings(flat, 0);
  ASSERT_TRUE(s.AddPeak(2, 5));  // flat at min(3, 1)
  // A sloped line from 3 down to 1 would leave excesses of about 4.67 and 1.33, an area of 12
  // after the factor. The expected 20 therefore shows that the baseline is flat at 1.
  EXPECT_DOUBLE_EQ(table->GetPeak(0)->area, 2.0 * (2 + 6 + 2 + 0));
}

TEST(Trace, ShortTitle) {
  // The title is cut at "[" only if at least two characters stand before it, so "[BP]" and "a[BP]"
  // stay whole while "ab[x" becomes "ab". A closing bracket is not required, and the space before
  // the bracket is kept.
  const struct {
    const char* title;
    const char* expected;
  } cases[] = {{"Spec [BP = 1.0, 2]", "Spec "}, {"[BP]", "[BP]"}, {"a[BP]", "a[BP]"}, {"ab[x", "ab"}, {"none", "none"}};
  for (const auto& c : cases) {
    CSpecTrace t;
    t.SetTraceTitle(c.title);
    std::string out;
    t.GetShortTitle(out);
    EXPECT_EQ(out, c.expected) << c.title;
  }
}

TEST(Trace, DetectionRangeOnlyWidens) {
  CSpecTrace t;
  VXPeakTableList* list = t.GetPeakTableList();
  list->DeleteAllDetectionSettings();
  t.UpdatePkDetectMinMaxRange(1, 2);  // no segments: nothing
  list->AddDetectionSetting(-1);
  list->SetDetectionRange(0, 200, 800);
  t.UpdatePkDetectMinMaxRange(100, 900);
  double a = 0, b = 0;
  list->GetDetectionRange(0, a, b);
  EXPECT_EQ(a, 100.0);
  EXPECT_EQ(b, 900.0);
  // Two overlapping segments, 200 to 500 and 400 to 800. Only the outer ends follow the new range:
  // the first one's start goes to 100 and the last one's end to 900, while the inner ends 500 and
  // 400 stay.
  list->SetDetectionRange(0, 200, 500);
  list->AddDetectionSetting(-1);
  list->SetDetectionRange(1, 400, 800);
  t.UpdatePkDetectMinMaxRange(100, 900);
  list->GetDetectionRange(0, a, b);
  EXPECT_EQ(a, 100.0);
  EXPECT_EQ(b, 500.0);
  list->GetDetectionRange(1, a, b);
  EXPECT_EQ(a, 400.0);
  EXPECT_EQ(b, 900.0);
  t.UpdatePkDetectMinMaxRange(300, 600);  // never narrowed
  list->GetDetectionRange(0, a, b);
  EXPECT_EQ(a, 100.0);
}

class ChroTraceTest : public ::testing::Test {
 protected:
  // The offsets come last, and inScan chooses which of the two scales GetXVal reports. An ASSERT
  // that fails here leaves only this helper, so the calling test goes on.
  void Fill(double timeOffset, long scanOffset, int inScan = 1) {
    ASSERT_TRUE(c.UpdateTraceData(time.data(), scan.data(), y.data(), events.data(), 3, 0, 10, nullptr, "TIC 50%", 7, 0,
                                  inScan, timeOffset, scanOffset));
  }
  std::vector<double> time{1.0, 2.0, 3.0}, scan{10, 20, 30}, y{0, 3, 10};
  std::vector<DWORD> events{0x00000100, 0x00AB0001, 0x00000200};
  CChroTrace c;
};

TEST_F(ChroTraceTest, OffsetsAndUnits) {
  // The two offsets work in opposite directions: the time offset is added, 1.0 - 0.5 = 0.5, and
  // the scan offset is subtracted, 30 - 3 = 27.
  Fill(-0.5, 3);
  EXPECT_EQ(c.GetTimeXVal(0), 0.5);
  EXPECT_EQ(c.GetScanXVal(2), 27.0);
  EXPECT_EQ(c.GetTraceTitle(), "TIC 50%");
  // An offset of 99 would push all three scan numbers below zero. It is not applied, and the scans
  // stay as given.
  Fill(0.0, 99);
  EXPECT_EQ(c.GetScanXVal(0), 10.0);
  EXPECT_EQ(c.GetXVal(0), 10.0);
  c.ChangeXAxisUnits(0, nullptr);
  EXPECT_FALSE(c.IsXAxisUnitsInScan());
  EXPECT_EQ(c.GetXVal(0), 1.0);
  double lo = 0, hi = 0;
  // The original range follows the chosen unit, so after the switch it is in time, 1 to 3, and no
  // longer in scans.
  c.GetOrigXRange(lo, hi);
  EXPECT_EQ(lo, 1.0);
  EXPECT_EQ(hi, 3.0);
  // Refused for a chromatogram, even though 0 to 100 covers all its points.
  EXPECT_EQ(c.TruncateWidth(0, 100), FALSE);
}

TEST_F(ChroTraceTest, EventCodes) {
  Fill(0, 0);
  EXPECT_TRUE(c.IsEventAvailable(0x00000001));   // differs only in bits 16-23
  EXPECT_FALSE(c.IsEventAvailable(0x01AB0001));  // differs in bit 24
  EXPECT_TRUE(c.IsChroEvented());
  // All events joined by OR: 0x100, 0x00AB0001 and 0x200 give 0x00AB0301.
  EXPECT_EQ(c.GetAllChroEvents(), 0x00AB0301u);
  // Each value is non-zero, yet the trace does not count as evented. Neither the bits 0x100 and
  // 0x200 nor bits 16-23 are enough for that. In the data before, it was the low bit of 0x00AB0001
  // that counted.
  events = {0x100, 0x00FF0000, 0x200};
  Fill(0, 0);
  EXPECT_FALSE(c.IsChroEvented());
}

// Events held as runs (a run's segments) or point by point (events that change often) answer alike.
TEST(ChroTraceEvents, SegmentedAndAlternatingEventsReadBackAsGiven) {
  constexpr int kN = 200;
  std::vector<double> time(kN), scan(kN), y(kN, 1.0);
  for (int i = 0; i < kN; ++i) time[i] = scan[i] = i;
  struct Case {
    const char* name;
    std::vector<DWORD> events;
  };
  std::vector<DWORD> segmented(kN, 0x00000100), alternating(kN), none(kN, 0);
  std::fill(segmented.begin() + 120, segmented.end(), 0x00AB0002);  // only the last segment has these bits
  for (int i = 0; i < kN; ++i) alternating[i] = i % 2 ? 0x00AB0002 : 0x00000100;
  // Changes next to each other and at every place within and between blocks of four, the last point included.
  std::vector<DWORD> scattered(kN, 0x00000100);
  // Each pass switches everything from the given place to the end to the other value, so the
  // listed places are exactly those where the value changes. The list has to be in ascending order
  // for that.
  for (int at : {1, 2, 4, 7, 8, 63, 64, 65, 197, 199})
    std::fill(scattered.begin() + at, scattered.end(), scattered[at] == 0x00000100 ? 0x00AB0002 : 0x00000100);
  for (const Case& c : {Case{"segmented", segmented}, Case{"alternating", alternating}, Case{"zeros", none},
                        Case{"scattered", scattered}}) {
    CChroTrace trace;
    ASSERT_TRUE(trace.UpdateTraceData(time.data(), scan.data(), y.data(), c.events.data(), kN, 0, 1, nullptr, "TIC",
                                      7, 0, 1, 0.0, 0));
    // The last event is zero only in the "zeros" case. The other three hold both values somewhere,
    // so their answers are the same.
    const bool marked = c.events[kN - 1] != 0;
    EXPECT_EQ(trace.IsEventAvailable(0x00000002), marked) << c.name;  // bits 16-23 are not compared
    EXPECT_EQ(trace.IsChroEvented(), marked) << c.name;
    EXPECT_EQ(trace.GetAllChroEvents(), marked ? 0x00AB0102u : 0u) << c.name;
    CChroTrace copy;
    // Assigned over an existing trace, not constructed from the source. Both must give back the
    // events unchanged, however they are held inside.
    copy = trace;
    for (const CChroTrace* t : {&trace, &copy}) {
      DWORD* out = nullptr;
      ASSERT_EQ(t->GetEventArr(&out), kN) << c.name;
      EXPECT_EQ(std::vector<DWORD>(out, out + kN), c.events) << c.name;
      delete[] out;
    }
  }
  // Passing no events at all is the same as passing zeros: the array has full length and can be
  // read like any other.
  CChroTrace none0;
  ASSERT_TRUE(none0.UpdateTraceData(time.data(), scan.data(), y.data(), nullptr, kN, 0, 1, nullptr, "TIC", 7, 0, 1,
                                    0.0, 0));
  DWORD* out = nullptr;
  ASSERT_EQ(none0.GetEventArr(&out), kN);
  EXPECT_EQ(std::vector<DWORD>(out, out + kN), none);
  delete[] out;
}

TEST_F(ChroTraceTest, ConstantBaselineWithAndWithoutClipping) {
  for (int toZero : {0, 1}) {
    // Refilled in each round, because the subtraction changes both the y values and the title in
    // place.
    Fill(0, 0);
    c.SetBaseLineToZero(toZero);
    // A second x of -1 asks for a constant baseline, here 5. The values 0, 3, 10 become -5, -2, 5,
    // and with clipping on, the negative ones become 0.
    ASSERT_TRUE(c.AdjustTraceBaseline(0, 5, -1, 0, 0, nullptr, 1.0));
    EXPECT_EQ(Ys(c), toZero ? std::vector<double>({0, 0, 5}) : std::vector<double>({-5, -2, 5}));
    EXPECT_EQ(c.GetMaxYVal(), 5.0);
    EXPECT_EQ(c.GetTraceTitle(), "TIC 50%=>BO");
  }
  Fill(0, 0);
  EXPECT_FALSE(c.AdjustTraceBaseline(0, 5, 0, 5, 0, nullptr, 1.0));
  EXPECT_FALSE(c.AdjustTraceBaseline(15, 5, 15, 5, 0, nullptr, 1.0));  // no line through one x
  EXPECT_EQ(Ys(c), y);
}

TEST_F(ChroTraceTest, SegmentsFollowTheScaleAndCopiesAreDeep) {
  Fill(0, 0);
  VXPeakTableList* list = c.GetPeakTableList();
  list->DeleteAllDetectionSettings();
  list->AddDetectionSetting(-1);
  list->SetDetectionRange(0, 11, 29);
  // Each end takes the time of the nearest scan and is not interpolated: 11 is nearest to scan 10,
  // at time 1, and 29 to scan 30, at time 3. Interpolating would give 1.1 and 2.9.
  ASSERT_TRUE(c.ConvertPeakDetectSegments(1));
  double a = 0, b = 0;
  list->GetDetectionRange(0, a, b);
  EXPECT_EQ(a, 1.0);
  EXPECT_EQ(b, 3.0);

  c.ChangeXAxisUnits(0, nullptr);
  CChroTrace copy(c);
  // Clears the source before the copy is read, so an array shared between the two would show up
  // here.
  c.ClearTraceData();
  EXPECT_EQ(copy.GetArraySize(), 3);
  EXPECT_EQ(copy.GetXVal(1), 2.0);  // time scale, pointing into the copy's own array
  EXPECT_EQ(copy.GetScanXVal(1), 20.0);
  EXPECT_EQ(copy.GetTraceType(), 7u);
  EXPECT_EQ(copy.GetMaxYVal(), 10.0);
}

// The base peak is what a walk from the first point keeping strictly higher ones finds.
TEST(SpecTrace, TheBasePeakIsTheFirstOfTheHighestPoints) {
  const double nan = std::numeric_limits<double>::quiet_NaN(), inf = HUGE_VAL;
  struct Case {
    std::vector<double> y;
    double baseX;
  };
  // Any comparison with NaN is false. A NaN in first place is therefore never beaten, and one
  // further on never wins. Zero and minus zero are equal, so the first of them stays, and of two
  // infinities the one at 8 is kept.
  const Case cases[] = {{{1, 5, 3, 5, 2, 1, 0, 4, 5, 1}, 2},  {{nan, 5, 9, 1}, 1},        {{2, nan, 9, 1}, 3},
                        {{-inf, -inf, -inf}, 1},                {{-inf, -3, -inf}, 2},      {{0.0, -0.0, -1}, 1},
                        {{-0.0, 0.0, -1}, 1},                   {{1, 2, 3, 4, 5, 6, 7, inf, 9, inf}, 8}};
  for (const Case& c : cases) {
    std::vector<double> x(c.y.size());
    // x is the position counted from 1, so the expected base x can be read directly as a place in
    // the row.
    for (size_t i = 0; i < x.size(); ++i) x[i] = static_cast<double>(i + 1);
    const CSpecTrace s = MakeSpec(x, c.y);
    EXPECT_EQ(s.GetBaseXVal(), c.baseX) << c.y[0] << " " << c.y.size();
  }
}

TEST(SpecTrace, TitlesFromTheBasePeak) {
  // The two highest points are equal, and the title takes the first of them. Rounding gives 1234.6
  // and 790.
  CSpecTrace s = MakeSpec({1000.0, 1234.56, 1500.0}, {10, 789.6, 789.6}, "Spec [BP = %.1f, %.0f]");
  EXPECT_EQ(s.GetTraceTitle(), "Spec [BP = 1234.6, 790]");
  EXPECT_EQ(MakeSpec({1}, {1}).GetTraceTitle(), "Not Used");
  // The suffix goes in front of the bracket, so the base peak part stays at the end, where
  // GetShortTitle can cut it off.
  s.AppendTitle("=>BO");
  EXPECT_EQ(s.GetTraceTitle(), "Spec =>BO[BP = 1234.6, 790]");
  // User text is never a format: a lone '%' stays, only two conversions are filled.
  s.FormatTitle("50% ACN %s %n %.1f %.0f %f");
  EXPECT_EQ(s.GetTraceTitle(), "50% ACN %s %n 1234.6 790 %f");
  // Flags, width and precision of a conversion are kept: sign, zero padding to nine characters and
  // two decimals.
  s.FormatTitle("%+09.2f|%.3f");
  EXPECT_EQ(s.GetTraceTitle(), "+01234.56|789.600");
}

TEST(SpecTrace, TakingArraysOverMatchesCopyingThem) {
  const std::vector<double> x{1000.0, 1234.56, 1500.0}, y{10, 789.6, 5};
  const CSpecTrace copied = MakeSpec(x, y, "Spec [BP = %.1f, %.0f]");
  // Starts with other points, so the test also shows that the old data is fully replaced.
  CSpecTrace taken = MakeSpec({1, 2}, {3, 4});
  // Copies, because they are moved from. The originals are still needed for comparing.
  std::vector<double> xs = x, ys = y;
  ASSERT_TRUE(taken.UpdateTraceData(std::move(xs), std::move(ys), nullptr, nullptr, 1.0, "Spec [BP = %.1f, %.0f]", 0,
                                    0, 0, nullptr));
  ASSERT_EQ(taken.GetArraySize(), 3);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(taken.GetXVal(i), x[static_cast<size_t>(i)]);
  EXPECT_EQ(Ys(taken), y);
  EXPECT_EQ(taken.GetTraceTitle(), copied.GetTraceTitle());
  EXPECT_EQ(taken.GetBaseXVal(), 1234.56);
  double low = 0, high = 0;
  taken.GetOrigXRange(low, high);
  EXPECT_EQ(std::make_pair(low, high), std::make_pair(1000.0, 1500.0));
  // Arrays of different lengths are refused and leave an empty trace.
  EXPECT_FALSE(taken.UpdateTraceData(std::vector<double>{1, 2}, std::vector<double>{1}, nullptr, nullptr, 1.0, "", 0,
                                     0, 0, nullptr));
  EXPECT_EQ(taken.GetArraySize(), 0);
}

TEST(SpecTrace, BaselineSubtraction) {
  CSpecTrace s = MakeSpec({1, 2, 3}, {0, 5, 20}, "S [BP = %.1f, %.0f]");
  ASSERT_TRUE(s.AdjustTraceBaseline(0, 10, -1, 0, 0, nullptr, 1));
  // Subtracting 10 takes the 5 below zero, and the spectrum puts 1.0 there, while a point that was
  // 0 remains 0. Chromatograms behave differently, keeping negative values or clipping them to 0.
  EXPECT_EQ(Ys(s), std::vector<double>({0, 1.0, 10}));
  EXPECT_EQ(s.GetTraceTitle(), "S =>BO[BP = 3.0, 10]");
  const std::string title = s.GetTraceTitle();
  // Both ends of the line have the same x, so no line exists. Title and points must be as before,
  // without a second "=>BO".
  EXPECT_FALSE(s.AdjustTraceBaseline(0, 1, 0, 1, 0, nullptr, 1));
  EXPECT_EQ(s.GetTraceTitle(), title);
  EXPECT_EQ(Ys(s), std::vector<double>({0, 1.0, 10}));
  // A line through (1, 0) and (3, 4), only between the points nearest to 2 and 3.
  ASSERT_TRUE(s.AdjustTraceBaseline(1, 0, 3, 4, 1, nullptr, 1));
  // The line is 2 at x = 2 and 4 at x = 3. The middle point would drop to -1 and is set to 1.0
  // again, and the last becomes 10 - 4 = 6.
  EXPECT_EQ(Ys(s), std::vector<double>({0, 1.0, 6}));
}

TEST(SpecTrace, CentroidListFromPeaks) {
  CSpecTrace s = MakeSpec({1, 2, 3, 4}, {1, 2, 3, 4}, "Spec [BP = %.1f, %.0f]");
  VXPeakTable* table = s.GetPeakTable(-1);
  // Added out of order on purpose: the centroid list must come out sorted by x. Its x values are
  // the centroids, such as 300.5, not the apex at 3, and its y values are the areas, such as 40.
  table->AddPeak(3, 1, 2, 2, 0, 1, 4, 0, 3, 300.5, 40, 0, 0, 0, 0, 0);
  table->AddPeak(1, 1, 0, 0, 0, 0, 2, 0, 1, 100.25, 70, 0, 0, 0, 0, 0);
  table->AddPeak(2, 1, 1, 1, 0, 0, 3, 0, 2, 200.0, 70, 0, 0, 0, 0, 0);
  ASSERT_TRUE(s.MakeSpecCentroid(nullptr, 1.0));
  ASSERT_EQ(s.GetArraySize(), 3);
  EXPECT_EQ(s.GetXVal(0), 100.25);
  EXPECT_EQ(s.GetYVal(2), 40.0);
  EXPECT_EQ(s.GetBaseXVal(), 100.25);  // the first of equal areas
  EXPECT_TRUE(s.IsCentroid());
  // 100.25 is exact in binary, so one decimal rounds to the even digit and gives 100.2, not 100.3.
  EXPECT_EQ(s.GetTraceTitle(), "Spec =>CT[BP = 100.2, 70]");
}

TEST(SpecTrace, CalibrationTravelsWithCopiesAndTruncation) {
  LinearEngine engine(2.0);
  CSpecTrace s = MakeSpec({10, 20, 30, 40}, {1, 9, 3, 2}, "50% ACN", &engine);
  EXPECT_EQ(s.GetTraceTitle(), "50% ACN");
  EXPECT_TRUE(s.DoesCalExist());
  EXPECT_EQ(s.GetSegmentNum(20), -1);
  {
    // The copy has to keep its calibration when the source is cleared. It then gives it back by
    // assignment and is destroyed at the end of the scope, so the later checks also show that the
    // assigned trace does not depend on it.
    CSpecTrace copy(s);
    s.ClearTraceData();
    EXPECT_FALSE(s.DoesCalExist());
    std::string context;
    ASSERT_TRUE(copy.GetCalibContext(context));
    EXPECT_EQ(context, "scale=2.000000");
    s = copy;
  }
  // No point lies between 50 and 60. The call fails and keeps the data, which the next call still
  // needs.
  EXPECT_FALSE(s.TruncateWidth(50, 60));
  ASSERT_TRUE(s.TruncateWidth(15, 35));
  EXPECT_EQ(Ys(s), std::vector<double>({9, 3}));
  EXPECT_EQ(s.GetTraceTitle(), "50% ACN");
  EXPECT_TRUE(s.DoesCalExist());
  double lo = 0, hi = 0;
  s.GetOrigXRange(lo, hi);
  // The original range takes the bounds asked for, 15 and 35, not the first and last remaining
  // points, 20 and 30.
  EXPECT_EQ(lo, 15.0);
  EXPECT_EQ(hi, 35.0);

  LinearEngine doubled(4.0);
  // Each mass goes back to time through the old engine and out through the new one: 20 / 2 = 10,
  // then 10 * 4 = 40. The base peak moves along with its point.
  ASSERT_TRUE(s.Recalibrate(&doubled, nullptr, 1));
  EXPECT_EQ(s.GetXVal(0), 40.0);
  EXPECT_EQ(s.GetBaseXVal(), 40.0);
  CSpecTrace bare = MakeSpec({1}, {1});
  // Without an engine of its own a spectrum has no way back from mass to time, so it cannot be
  // recalibrated.
  EXPECT_FALSE(bare.Recalibrate(&doubled, nullptr, 1));
}

TEST(SpecTrace, MassResolutionByCrossingsAndByFit) {
  // y = exp(-((x - 1000) / 0.5)^2): the full width at half height is 2 * 0.5 * sqrt(ln 2).
  std::vector<double> x, y;
  // 401 points in steps of 0.01 from 998 to 1002, which puts the apex at index 200.
  for (int i = 0; i <= 400; ++i) {
    x.push_back(998.0 + i * 0.01);
    y.push_back(std::exp(-std::pow((x.back() - 1000.0) / 0.5, 2)));
  }
  // The width comes to about 0.833, so the expected resolution is about 1201.
  const double expected = 1000.0 / (2 * 0.5 * std::sqrt(std::log(2.0)));
  CSpecTrace s = MakeSpec(x, y);
  VXPeakTable* table = s.GetPeakTable(-1);
  table->AddPeak(1000, 1, 200, 998, y[0], 0, 1002, y[400], 400, 1000, 1, 0, 0, 0, 0, 0);
  // The mass need not be the apex, it only has to lie within the peak's bounds. The second
  // argument is the height in percent at which the width is taken.
  const long crossings = s.CalcMassResolution(1000.2, 50);
  EXPECT_NEAR(crossings, expected, expected * 0.01);
  // Heights of 0 and 100 percent have no usable width, and 1003 lies outside the only peak. All
  // three give -1.
  EXPECT_EQ(s.CalcMassResolution(1000.2, 0), -1);
  EXPECT_EQ(s.CalcMassResolution(1000.2, 100), -1);
  EXPECT_EQ(s.CalcMassResolution(1003, 50), -1);

  // Bounds inside the half-height points: no crossings, so the Gaussian fit measures it.
  table->DeleteAllPeaks();
  // At 999.6 and 1000.4 the curve is still at about 0.53 of its height. It falls to one half only
  // about 0.416 from the apex, just outside these bounds.
  table->AddPeak(1000, 1, 200, 999.6, y[160], 160, 1000.4, y[240], 240, 1000, 1, 0, 0, 0, 0, 0);
  const long fitted = s.CalcMassResolution(1000.0, 50);
  EXPECT_NEAR(fitted, crossings, crossings * 0.01);
}
