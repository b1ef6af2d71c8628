// The signal-to-noise scan and the peak and mass list texts, without a document.
#include "app/document/DocPeakKernels.h"
#include "app/processing/settings/CGlobalPeakSettings.h"
#include "peakutil/VXKorvaneUtils.h"
#include "peakutil/VXPeakTable.h"
#include "peakutil/VXWaveletAnalysis.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <limits>
#include <numeric>

namespace {

// Checks the peak scan and the list texts as plain functions on small hand-made inputs, so the
// expected numbers can be worked out by hand. The scan tests pass x, y, a bin size and a threshold
// to FindSignalToNoisePeaks and compare apex, bounds, half-height points, centroid and area; since
// Axis makes x equal to the index, positions and indexes can be read off the same array. The text
// tests build peak tables, run them through a SpecPeakFilter where spectra are concerned, and
// compare the resulting tab-separated text.
std::vector<double> Axis(size_t n) {
  std::vector<double> x(n);
  std::iota(x.begin(), x.end(), 0.0);
  return x;
}

// A symmetric triangle of height 4 at x 6 on a zero baseline.
const std::vector<double> kTriangle = {0, 0, 0, 1, 2, 3, 4, 3, 2, 1, 0, 0, 0};

// With bin size 0.5 the area is half the sum of the points, 1 + 2 + 3 + 4 + 3 + 2 + 1 = 16, so 8.
// Threshold 0 keeps noise out of the question.
TEST(SignalToNoiseScan, ASymmetricTriangleHasItsCentroidAtTheApexAndItsAreaScaledByTheBinSize) {
  const std::vector<double> x = Axis(kTriangle.size());
  const std::vector<VXPeakTableElement> peaks = FindSignalToNoisePeaks(x, kTriangle, 0.5, 0.0);
  ASSERT_EQ(peaks.size(), 1u);
  const VXPeakTableElement& p = peaks[0];
  EXPECT_EQ(p.apexX, 6.0);
  EXPECT_EQ(p.apexY, 4.0);  // raw, not smoothed
  EXPECT_EQ(p.apexIndex, 6u);
  EXPECT_NEAR(p.centroidX, 6.0, 1e-12);
  // Half height 2 is reached at x 4 and x 8, on the raw data.
  EXPECT_DOUBLE_EQ(p.centroidLeftX, 4.0);
  EXPECT_DOUBLE_EQ(p.centroidRightX, 8.0);
  EXPECT_EQ(p.centroidLeftY, 2.0);
  EXPECT_EQ(p.centroidRightY, 2.0);
  // Bounds where the smoothed slope turns, on zeros the zero-gap protection keeps.
  EXPECT_EQ(p.leftIndex, 2u);
  // The bounds are not mirror images: 2 lies four points before the apex and 11 five points after
  // it. The extra points are zeros and add nothing to the area.
  EXPECT_EQ(p.rightIndex, 11u);
  EXPECT_EQ(p.leftX, 2.0);
  EXPECT_EQ(p.rightX, 11.0);
  EXPECT_EQ(p.leftY, 0.0);
  EXPECT_DOUBLE_EQ(p.area, 0.5 * 16.0);
  EXPECT_EQ(p.charge, 0);
}

TEST(SignalToNoiseScan, AnAsymmetricPeakWeighsItsCentroidTowardTheHeavierSide) {
  // The flank rises by 2 per point and falls by 1. Half height 4 is therefore met at x 4 and x 10,
  // two points before the apex and four after it, which pulls the centroid to the right of 6.
  const std::vector<double> y = {0, 0, 0, 2, 4, 6, 8, 7, 6, 5, 4, 3, 2, 1, 0, 0, 0};
  const std::vector<VXPeakTableElement> peaks = FindSignalToNoisePeaks(Axis(y.size()), y, 1.0, 0.0);
  ASSERT_EQ(peaks.size(), 1u);
  EXPECT_EQ(peaks[0].apexX, 6.0);
  EXPECT_GT(peaks[0].centroidX, 6.0);
  EXPECT_GT(peaks[0].centroidX, peaks[0].centroidLeftX);
  EXPECT_LT(peaks[0].centroidX, peaks[0].centroidRightX);
}

// A peak rising from a baseline of 1 onto a shelf of 7: the half-height level is measured from the higher bound,
// (17 + 7) / 2 = 12, crossed at 6 + 1/6 and 7 + 5/6; the area is taken above the lower bound.
TEST(SignalToNoiseScan, BoundsOfUnequalHeightTakeTheLevelFromTheHigherAndTheAreaFromTheLower) {
  const std::vector<double> y = {1, 1, 1, 1, 3, 6, 11, 17, 11, 9, 7, 7, 7, 7, 7, 7};
  const std::vector<VXPeakTableElement> peaks = FindSignalToNoisePeaks(Axis(y.size()), y, 1.0, 0.0);
  ASSERT_EQ(peaks.size(), 1u);
  const VXPeakTableElement& p = peaks[0];
  EXPECT_EQ(p.apexIndex, 7u);
  EXPECT_EQ(p.leftIndex, 2u);
  EXPECT_EQ(p.rightIndex, 12u);
  EXPECT_EQ(p.centroidLeftY, 12.0);
  EXPECT_EQ(p.centroidRightY, 12.0);
  EXPECT_NEAR(p.centroidLeftX, 6.0 + 1.0 / 6.0, 1e-12);
  EXPECT_NEAR(p.centroidRightX, 7.0 + 5.0 / 6.0, 1e-12);
  // One term for each point from 4 to 12 with the lower bound's height 1 taken off, 69 in all. The
  // right bound itself counts: the last three terms are points 10, 11 and 12 on the shelf, 7 - 1
  // each. Points 2 and 3 sit at the baseline and add 0.
  EXPECT_DOUBLE_EQ(p.area, 2 + 5 + 10 + 16 + 10 + 8 + 6 + 6 + 6);
}

// The apex itself or a crossing that cannot be placed: the centroid and both centroid points are the apex point,
// so no sentinel reaches panes, labels or texts.
TEST(SignalToNoiseScan, PeaksWithoutAHalfHeightCrossingTakeTheApexPoint) {
  struct Case {
    const char* name;
    std::vector<double> x, y;
    double apexX, apexY;
  };
  std::vector<double> repeated = Axis(kTriangle.size());
  repeated[5] = repeated[4];  // the left crossing's two points at one x
  // In the first case the level halfway between -3 and -5 is -4, which is raised to 0; the apex at
  // -3 lies below that, so no flank can cross it. In the second the level 2 is met between points
  // 4 and 5, which now share x 4, so a line through them has no slope to interpolate with.
  const Case cases[] = {
      {"all below zero: half height raised to 0", Axis(9), {-5, -5, -5, -4, -3, -4, -5, -5, -5}, 4.0, -3.0},
      {"repeated x at the crossing", repeated, kTriangle, 6.0, 4.0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The hugely negative threshold lets the swing pass whatever the noise is, so that only the
    // handling of the crossing is tested.
    const std::vector<VXPeakTableElement> peaks = FindSignalToNoisePeaks(c.x, c.y, 1.0, -1e306);
    ASSERT_EQ(peaks.size(), 1u);
    const VXPeakTableElement& p = peaks[0];
    EXPECT_EQ(p.apexX, c.apexX);
    EXPECT_EQ(p.centroidX, c.apexX);
    EXPECT_EQ(p.centroidLeftX, c.apexX);
    EXPECT_EQ(p.centroidRightX, c.apexX);
    EXPECT_EQ(p.centroidLeftY, c.apexY);
    EXPECT_EQ(p.centroidRightY, c.apexY);
  }
}

TEST(SignalToNoiseScan, DataWithoutACompletePeakGiveNone) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  struct Case {
    const char* name;
    std::vector<double> y;
  };
  // With fewer than three points there is no inner point with a neighbour on both sides, so no
  // slope can be formed. The rising and falling data have only one flank, and a peak needs both.
  const Case cases[] = {
      {"empty", {}},
      {"one point", {1}},
      {"two points", {1, 2}},
      {"flat", std::vector<double>(20, 3.0)},
      {"flat where the smoothing rounds up", std::vector<double>(20, 5.0)},
      {"rising to the last point", {0, 0, 1, 2, 3, 4, 5, 6}},
      {"falling only", {9, 8, 7, 6, 5, 4, 3}},
      {"not a number", {0, 0, 1, nan, 3, 2, 1, 0, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_TRUE(FindSignalToNoisePeaks(Axis(c.y.size()), c.y, 1.0, 3.0).empty());
  }
}

// Two peaks, one four times the other; the threshold at which a swing equals exactly 2 x T x N rejects it.
TEST(SignalToNoiseScan, TheThresholdRejectsASwingOfExactlyTwiceItTimesTheNoise) {
  std::vector<double> y = {0, 0, 0, 1, 2, 3, 4, 3, 2, 1, 0, 0, 0, 4, 8, 12, 16, 12, 8, 4, 0, 0, 0};
  const std::vector<double> x = Axis(y.size());
  // The swing of the small peak, from the same smoothing and derivative the scan uses.
  std::vector<double> ys = y;
  // Smooths in place, with the same array as source and destination. The arguments have to stay
  // the same as the scan's, or the limit computed below would belong to another curve.
  VXKorvaneUtils::SmoothData(ys.data(), ys.data(), static_cast<uint32_t>(ys.size()), 1, 0, 3);
  std::vector<double> d(y.size(), 0.0);
  // The difference is taken across two points and not halved. The first and last entries have no
  // neighbour on one side and stay 0.
  for (size_t i = 1; i + 1 < y.size(); ++i) d[i] = ys[i + 1] - ys[i - 1];
  const double noise = VXWaveletAnalysis::CalcNoiseLevel(d.data(), static_cast<uint32_t>(d.size()));
  // The noise is a divisor below; at 0 the limit would not be a finite number.
  ASSERT_GT(noise, 0.0);
  double dMax = 0.0, dMin = 0.0;
  // Points 2 to 11 are the small peak's bounds, as found for the same shape in the first test.
  // Going further would bring in the big peak's steeper rise and make the limit too high.
  for (size_t k = 2; k <= 11; ++k) dMax = std::max(dMax, d[k]), dMin = std::min(dMin, d[k]);
  // Solves swing = 2 x T x N for T. Halving is exact in binary floating point, so the division by
  // the noise is the only step here that can round.
  const double exact = (dMax - dMin) / noise / 2.0;

  EXPECT_EQ(FindSignalToNoisePeaks(x, y, 1.0, 0.0).size(), 2u);
  // At the exact limit the small peak drops out, so a swing has to be strictly greater to pass.
  // The big peak is the same shape at four times the height and stays well above it.
  const std::vector<VXPeakTableElement> atLimit = FindSignalToNoisePeaks(x, y, 1.0, exact);
  ASSERT_EQ(atLimit.size(), 1u);
  EXPECT_EQ(atLimit[0].apexX, 16.0);
  // Lowering the threshold by a tenth of a percent brings the small peak back, which pins the
  // limit from the other side.
  EXPECT_EQ(FindSignalToNoisePeaks(x, y, 1.0, exact * 0.999).size(), 2u);
  EXPECT_TRUE(FindSignalToNoisePeaks(x, y, 1.0, 1e306).empty());
}

// ---- texts ----

// Three spectrum peaks with exact binary values; trace maximum 1000.
VXPeakTable ThreePeaks() {
  VXPeakTable table;
  // The arguments run: apex x, height and index; left bound x, y and index; right bound x, y and
  // index; centroid x; area; four values left at 0; charge; signal-to-noise; confidence;
  // resolution; isotope cluster area. Apex and centroid differ, so a text shows which of the two
  // was printed.
  VXPeakTableElement a(100.5, 1000.0, 10, 100.0, 0.0, 5, 101.0, 0.0, 15, 100.25, 55.5, 0, 0, 0, 0, 1, 12.25, 0.5,
                       2000.0, 77.75);
  VXPeakTableElement b(200.25, 500.0, 20, 200.0, 0.0, 18, 201.0, 0.0, 22, 200.125, 20.0, 0, 0, 0, 0, -1, 3.5, 0.25,
                       1500.0, 10.0);
  // Only this peak carries the flag, so a monoisotopic filter must leave exactly one row.
  b.flags |= VX_PEAK_MONOISOTOPIC;
  VXPeakTableElement c(300.0, 100.0, 30, 299.5, 0.0, 29, 300.5, 0.0, 31, 300.0, 5.0, 0, 0, 0, 0, 2, 1.0, 0.75, 1000.0,
                       2.0);
  table.AddPeak(a);
  table.AddPeak(b);
  table.AddPeak(c);
  return table;
}

// The flag bits used in these tests are 1 for no restriction, 2 for monoisotopic peaks, 0x10 for
// the charge state and 0x40 for the intensity threshold. The percentage and the charge are given
// together with their bit.
CGlobalPeakSettings Settings(int topType, unsigned flags = 1, double thresholdPercent = 0.0, int charge = 0) {
  CGlobalPeakSettings s;
  s.topType = topType;
  s.labelFilterFlags = flags;
  s.labelThresholdPercent = thresholdPercent;
  s.labelChargeState = charge;
  return s;
}

TEST(PeakListText, SpectrumHeadersAndRowsFollowTheDetectorAndThePositionShown) {
  const std::string apexRows = "1\t100.500000\t100.00\t101.00\t1\t1000\t100.00\t55.50";
  struct Case {
    int detector;
    int topType;
    std::string text;
  };
  // Detector 1 adds signal-to-noise, resolution and cluster area, detector 2 signal-to-noise and
  // confidence; 0 and 3 add nothing. The top type changes only the position column and its
  // heading, 0 for the apex and 1 for the centroid. Relative intensity is the height as a
  // percentage of the trace maximum, for example 500 of 1000 gives 50.00.
  const Case cases[] = {
      {1, 0,
       "Index\tApex Mass\tLower Bound\tUpper Bound\tCharge (z)\tHeight\tRelative Intensity\tArea\tS/N Ratio\t"
       "Resolution\tIsotope Cluster Area\n"
       "1\t100.500000\t100.00\t101.00\t1\t1000\t100.00\t55.50\t12.25\t2000.00\t77.75\n"
       "2\t200.250000\t200.00\t201.00\t-1\t500\t50.00\t20.00\t3.50\t1500.00\t10.00\n"
       "3\t300.000000\t299.50\t300.50\t2\t100\t10.00\t5.00\t1.00\t1000.00\t2.00\n"},
      {1, 1,
       "Index\tCentroid Mass\tLower Bound\tUpper Bound\tCharge (z)\tHeight\tRelative Intensity\tArea\tS/N Ratio\t"
       "Resolution\tIsotope Cluster Area\n"
       "1\t100.250000\t100.00\t101.00\t1\t1000\t100.00\t55.50\t12.25\t2000.00\t77.75\n"
       "2\t200.125000\t200.00\t201.00\t-1\t500\t50.00\t20.00\t3.50\t1500.00\t10.00\n"
       "3\t300.000000\t299.50\t300.50\t2\t100\t10.00\t5.00\t1.00\t1000.00\t2.00\n"},
      {2, 0,
       "Index\tApex Mass\tLower Bound\tUpper Bound\tCharge (z)\tHeight\tRelative Intensity\tArea\tS/N Ratio\t"
       "Confidence\n"
       "1\t100.500000\t100.00\t101.00\t1\t1000\t100.00\t55.50\t12.25\t0.50\n"
       "2\t200.250000\t200.00\t201.00\t-1\t500\t50.00\t20.00\t3.50\t0.25\n"
       "3\t300.000000\t299.50\t300.50\t2\t100\t10.00\t5.00\t1.00\t0.75\n"},
      {2, 1,
       "Index\tCentroid Mass\tLower Bound\tUpper Bound\tCharge (z)\tHeight\tRelative Intensity\tArea\tS/N Ratio\t"
       "Confidence\n"
       "1\t100.250000\t100.00\t101.00\t1\t1000\t100.00\t55.50\t12.25\t0.50\n"
       "2\t200.125000\t200.00\t201.00\t-1\t500\t50.00\t20.00\t3.50\t0.25\n"
       "3\t300.000000\t299.50\t300.50\t2\t100\t10.00\t5.00\t1.00\t0.75\n"},
      {0, 0,
       "Index\tApex Mass\tLower Bound\tUpper Bound\tCharge (z)\tHeight\tRelative Intensity\tArea\n" + apexRows +
           "\n2\t200.250000\t200.00\t201.00\t-1\t500\t50.00\t20.00\n"
           "3\t300.000000\t299.50\t300.50\t2\t100\t10.00\t5.00\n"},
      {3, 1,
       "Index\tCentroid Mass\tLower Bound\tUpper Bound\tCharge (z)\tHeight\tRelative Intensity\tArea\n"
       "1\t100.250000\t100.00\t101.00\t1\t1000\t100.00\t55.50\n"
       "2\t200.125000\t200.00\t201.00\t-1\t500\t50.00\t20.00\n"
       "3\t300.000000\t299.50\t300.50\t2\t100\t10.00\t5.00\n"},
  };
  const VXPeakTable table = ThreePeaks();
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "detector " << c.detector << " top " << c.topType);
    EXPECT_EQ(SpecPeakListText(table, SpecPeakFilter(Settings(c.topType), 1000.0), c.detector, -DBL_MAX, DBL_MAX),
              c.text);
  }
}

TEST(PeakListText, ChromatogramHeadersAndRowsFollowTheAxis) {
  VXPeakTable table;
  table.AddPeak(VXPeakTableElement(12.7, 900.0, 12, 11.5, 0, 11, 13.25, 0, 13, 12.7, 42.25));
  // Added after a peak with a larger x and expected in the second row, so the text keeps the
  // table's order and does not sort. Rounding -3.5 down would give -4; truncation gives the
  // expected -3.
  table.AddPeak(VXPeakTableElement(-3.5, 10.0, 0, -4.0, 0, 0, -3.0, 0, 0, -3.5, 1.0));
  EXPECT_EQ(ChroPeakListText(table, true, -DBL_MAX, DBL_MAX),
            "Index\tTime\tLower Bound\tUpper Bound\tHeight\tArea\n"
            "1\t12.700000\t11.500000\t13.250000\t900\t42.25\n"
            "2\t-3.500000\t-4.000000\t-3.000000\t10\t1.00\n");
  // Spectrum numbers are truncated toward zero and printed signed (an offset can make them negative).
  EXPECT_EQ(ChroPeakListText(table, false, -DBL_MAX, DBL_MAX),
            "Index\tSpectrum #\tLower Bound\tUpper Bound\tHeight\tArea\n"
            "1\t12\t11.500000\t13.250000\t900\t42.25\n"
            "2\t-3\t-4.000000\t-3.000000\t10\t1.00\n");
}

TEST(PeakListText, RangeAndFilterSelectRowsThatAreNumberedWithoutGaps) {
  const VXPeakTable table = ThreePeaks();
  struct Case {
    const char* name;
    CGlobalPeakSettings settings;
    double x1, x2;
    std::vector<std::string> firstCells;  // index and position of each row
  };
  // The first range starts at 200.25, above the second peak's centroid 200.125, and still includes
  // that peak. The second range contains that centroid but neither the apex at 100.5 nor the one
  // at 200.25, so it is empty. For the intensity case, 40 % of 1000 is 400, which 1000 and 500
  // reach and 100 does not.
  const Case cases[] = {
      // Apexes at both ends are in, also when the centroid is the position printed.
      {"range ends on apexes", Settings(1), 200.25, 300.0, {"1\t200.125000", "2\t300.000000"}},
      {"range by apex only", Settings(1), 100.6, 200.2, {}},
      {"monoisotopic only", Settings(0, 2), -DBL_MAX, DBL_MAX, {"1\t200.250000"}},
      {"intensity at least 40 %", Settings(0, 0x40, 40.0), -DBL_MAX, DBL_MAX, {"1\t100.500000", "2\t200.250000"}},
      {"charge 2", Settings(0, 0x10, 0.0, 2), -DBL_MAX, DBL_MAX, {"1\t300.000000"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string text = SpecPeakListText(table, SpecPeakFilter(c.settings, 1000.0), 0, c.x1, c.x2);
    std::vector<std::string> rows;
    // Starts after the header line. Every row has to end in a newline: without one, end would be
    // npos and end + 1 would wrap to 0, starting the walk over.
    size_t at = text.find('\n') + 1;
    while (at < text.size()) {
      const size_t end = text.find('\n', at);
      const std::string row = text.substr(at, end - at);
      // Cuts the row at its second tab, which leaves the index and the position.
      rows.push_back(row.substr(0, row.find('\t', row.find('\t') + 1)));
      at = end + 1;
    }
    EXPECT_EQ(rows, c.firstCells);
  }
}

TEST(PeakListText, MassListsHoldEveryPassingPositionAndNoHeader) {
  const VXPeakTable table = ThreePeaks();
  EXPECT_EQ(MassListText(table, SpecPeakFilter(Settings(0), 1000.0)), "100.500000\n200.250000\n300.000000\n");
  EXPECT_EQ(MassListText(table, SpecPeakFilter(Settings(1, 2), 1000.0)), "200.125000\n");
  const VXPeakTable empty;
  EXPECT_EQ(MassListText(empty, SpecPeakFilter(Settings(0), 1000.0)), "");
  // A trace maximum of 0 does no harm with an empty table, as there is no row to compute a
  // relative intensity for; the header is still written.
  EXPECT_EQ(SpecPeakListText(empty, SpecPeakFilter(Settings(0), 0.0), 0, -DBL_MAX, DBL_MAX),
            "Index\tApex Mass\tLower Bound\tUpper Bound\tCharge (z)\tHeight\tRelative Intensity\tArea\n");
}

TEST(PeakListText, ProgressStepsEveryTenthOfTheRows) {
  VXPeakTable table;
  for (int i = 0; i < 1000; ++i) table.AddPeak(VXPeakTableElement(i, 1.0, 0, i, 0, 0, i, 0, 0, i, 1.0));
  int steps = 0;
  const std::string text = ChroPeakListText(table, true, -DBL_MAX, DBL_MAX, [&] { ++steps; });
  // 1000 rows give a step of 100 and so 10 calls. The newline count of 1001 is the header plus the
  // rows.
  EXPECT_EQ(steps, 10);
  EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 1001);
  // A tenth of 5 is 0 in integer division, so the step is raised to 1; the same holds for no rows
  // at all.
  EXPECT_EQ(ProgressStepOf(5), 1);
  EXPECT_EQ(ProgressStepOf(0), 1);
}

}  // namespace
