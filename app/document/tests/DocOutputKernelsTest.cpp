#include "app/document/DocOutputKernels.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace {

using namespace dockernels;

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

TEST(OutputNames, CentroidCopyNameAndProgressInterval) {
  const std::string longBase(300, 'r');
  const std::vector<std::pair<std::string, std::string>> names = {
      {"C:\\data\\run12.dat", "C:\\data\\run12-CT.dat"},
      {"/d/run12.spc", "/d/run12-CT.spc"},
      {"/d.x/run", "/d.x/run-CT"},
      {"/d/a.b.spc", "/d/a.b-CT.spc"},
      {"/d/" + longBase + ".spc", "/d/" + longBase + "-CT.spc"},  // no part is cut
  };
  for (const auto& [path, expected] : names) EXPECT_EQ(CentroidCopyName(path), expected) << path;

  const std::vector<std::pair<unsigned long, unsigned long>> intervals = {{0, 0},  {7, 0},  {9, 0},
                                                                          {10, 1}, {25, 2}, {500, 50}};
  for (const auto& [n, every] : intervals) EXPECT_EQ(ProgressInterval(n), every) << n;
}

TEST(OutputNames, ConfigurationExtensionDialogAndCauses) {
  const std::vector<std::pair<std::string, std::string>> extensions = {
      {"/d/run.MSM", "MSM"}, {"/d/run.bic", "bic"}, {"/d.v2/run", "v2/run"}, {"run", "run"}, {"/d/run.", ""}};
  for (const auto& [path, expected] : extensions) EXPECT_EQ(ConfigurationExtension(path), expected) << path;

  const ConfigurationDialog both = ConfigurationDialogFor(1 | 2);
  EXPECT_EQ(both.extension, "msm");
  EXPECT_EQ(both.fileName, "*.msm");
  EXPECT_EQ(both.filter, "MsMethod Configuration File(*.msm)|*.msm|Instrument Configuration File(*.bic)|*.bic|");
  const ConfigurationDialog lc = ConfigurationDialogFor(2 | 4);
  EXPECT_EQ(lc.extension, "bic");
  EXPECT_EQ(lc.filter, "Instrument Configuration File(*.bic)|*.bic|LC Configuration File(*.lcm)|*.lcm|");
  const ConfigurationDialog none = ConfigurationDialogFor(0);
  EXPECT_EQ(none.extension, "");
  EXPECT_EQ(none.filter, "");

  const std::vector<std::pair<int, std::string>> causes = {
      {1, "Memory Allocation Failure"}, {5, "File I/O Error"}, {7, "File Open Failure"}, {9, ""}, {0, ""}};
  for (const auto& [code, cause] : causes) EXPECT_EQ(MsMethodErrorCause(code), cause) << code;
}

TEST(AbsorbanceRange, LocatesTheStartAndAveragesUpToTheEnd) {
  const std::vector<double> x = {200.0, 210.0, 220.0, 230.0, 240.0};
  const std::vector<double> y = {1.0, 2.0, 4.0, 8.0, 16.0};
  const std::vector<double> descendingX = {240.0, 230.0, 220.0, 210.0, 200.0};
  const std::vector<double> descendingY = {16.0, 8.0, 4.0, 2.0, 1.0};
  struct Case {
    double start, end, expected;
    const char* why;
  };
  const Case cases[] = {
      {212.0, 215.0, 2.0, "between two points: the nearer one, not above the end"},
      {217.0, 219.0, 0.0, "the nearer point lies above the end"},
      {210.0, 230.0, (2.0 + 4.0 + 8.0) / 3.0, "three wavelengths give their mean"},
      {100.0, 205.0, 1.0, "a start below the spectrum locates its first point"},
      {300.0, 400.0, 16.0, "a start above it locates the last point"},
      {220.0, 210.0, 0.0, "an inverted range sums nothing"},
      {kNaN, 230.0, 0.0, "NaN bounds sum nothing"},
  };
  for (const Case& c : cases) {
    EXPECT_DOUBLE_EQ(AbsorbanceRangeValue(x, y, c.start, c.end), c.expected) << c.why;
    // Descending wavelengths are summed towards higher wavelengths, downward in index: the same values.
    EXPECT_DOUBLE_EQ(AbsorbanceRangeValue(descendingX, descendingY, c.start, c.end), c.expected)
        << "descending: " << c.why;
  }
  // A tie keeps the lower index: the lower wavelength when ascending, the higher one when descending.
  EXPECT_EQ(AbsorbanceRangeValue(x, y, 215.0, 219.0), 2.0);
  EXPECT_EQ(AbsorbanceRangeValue(descendingX, descendingY, 215.0, 219.0), 0.0);
  EXPECT_EQ(AbsorbanceRangeValue({}, {}, 200.0, 300.0), 0.0);
  const std::vector<double> one = {250.0}, oneY = {3.0};
  EXPECT_EQ(AbsorbanceRangeValue(one, oneY, 100.0, 300.0), 3.0);
  EXPECT_EQ(AbsorbanceRangeValue(one, oneY, 100.0, 200.0), 0.0);
}

TEST(Transforms, PeaksGroupByChargeBelow35000) {
  const std::vector<TransformPeak> peaks = {
      {500.0, 10.0, 0},  {1000.5, 20.0, 2},  {1200.0, 30.0, 6},  {1300.0, 40.0, -1},
      {1400.0, 50.0, 5}, {35000.0, 60.0, 1}, {36000.0, 70.0, 1},
  };
  const std::array<ChargeGroup, 6> groups = GroupPeaksByCharge(peaks);
  EXPECT_EQ(groups[0].mass, std::vector<double>{500.0});
  EXPECT_EQ(groups[2].mass, std::vector<double>{2001.0});
  EXPECT_EQ(groups[2].intensity, std::vector<float>{20.0f});
  EXPECT_EQ(groups[5].mass, std::vector<double>{7000.0});
  EXPECT_TRUE(groups[1].mass.empty()) << "the walk ends at 35000";
  EXPECT_TRUE(groups[3].mass.empty() && groups[4].mass.empty());
  EXPECT_TRUE(GroupPeaksByCharge(std::vector<TransformPeak>{{35000.0, 1.0, 0}})[0].mass.empty());
}

TEST(Transforms, InterpolationInsideTheEndsOnly) {
  const std::vector<double> x = {1.0, 2.0, 4.0}, y = {10.0, 20.0, 40.0};
  const std::vector<double> dx = {4.0, 2.0, 1.0}, dy = {40.0, 20.0, 10.0};
  const std::vector<double> flat = {1.0, 1.0, 2.0}, flatY = {5.0, 7.0, 9.0};
  struct Case {
    double at, ascending;
  };
  for (const Case& c : {Case{1.0, 10.0}, Case{1.5, 15.0}, Case{3.0, 30.0}, Case{4.0, 40.0}, Case{0.99, 0.0},
                        Case{4.01, 0.0}, Case{kNaN, 0.0}}) {
    EXPECT_DOUBLE_EQ(InterpolateY(c.at, x, y), c.ascending) << c.at;
    EXPECT_DOUBLE_EQ(InterpolateY(c.at, dx, dy), c.ascending) << "descending " << c.at;
  }
  EXPECT_EQ(InterpolateY(1.0, std::vector<double>{1.0}, std::vector<double>{5.0}), 0.0);
  EXPECT_EQ(InterpolateY(1.0, {}, {}), 0.0);
  EXPECT_DOUBLE_EQ(InterpolateY(1.5, flat, flatY), 8.0);
  // Large masses interpolate as well: no step is taken for a spacing below the double's resolution.
  const std::vector<double> big = {200000.0, 200000.5}, bigY = {0.0, 1.0};
  EXPECT_DOUBLE_EQ(InterpolateY(200000.25, big, bigY), 0.5);
}

TEST(Transforms, ChargeBoundsAreClampedAndTheWalkEndsBelowTheSource) {
  struct Case {
    double mass, inLow, inHigh, adduct, low, high;
  };
  const Case cases[] = {
      {10000.0, 500.0, 2000.0, 1.0, 4.0, 20.0},             // trunc(5.0025 - 0.5), trunc(20.04 + 0.5)
      {100.0, 500.0, 2000.0, 1.0, 1.0, 1.0},                // zeros become 1
      {1e12, 1.5, 2000.0, 1.0, 500250124.0, 2147483647.0},  // clamped, never overflowing an int
      {kNaN, 500.0, 2000.0, 1.0, 1.0, 1.0},
  };
  for (const Case& c : cases) {
    const ChargeBounds b = ChargeRange(c.mass, c.inLow, c.inHigh, c.adduct);
    EXPECT_EQ(b.low, c.low) << c.mass;
    EXPECT_EQ(b.high, c.high) << c.mass;
  }
  // A series at M = 9990 with adduct 1: peaks at m/z 1000 (z 10) and 1111 (z 9); the walk from z 1 on meets both.
  const std::vector<double> px = {990.0, 1000.0, 1010.0, 1100.0, 1111.0, 1120.0};
  const std::vector<double> py = {0.0, 5.0, 0.0, 0.0, 7.0, 0.0};
  const ChargeBounds all{1.0, 2147483647.0};
  EXPECT_DOUBLE_EQ(DeconvolutedIntensity(9990.0, all, 1.0, px, py, px.front()), 12.0);
  EXPECT_DOUBLE_EQ(DeconvolutedIntensity(9990.0, ChargeBounds{10.0, 11.0}, 1.0, px, py, px.front()), 5.0);
  // The upper bound is left out: 9 to 10 sums z = 9 alone.
  EXPECT_DOUBLE_EQ(DeconvolutedIntensity(9990.0, ChargeBounds{9.0, 10.0}, 1.0, px, py, px.front()), 7.0);
}

TEST(Transforms, SeriesChargesAndTheirMass) {
  EXPECT_EQ(SeriesCharge(1000.0, 1250.0, 1.0), 4);  // trunc(999 / 250 + 0.3)
  for (const auto& [lower, higher] :
       std::vector<std::pair<double, double>>{{1000.0, 1000.0}, {kNaN, 1000.0}, {1000.0, 1e12}, {1.0, 1e-300 + 1.0}})
    EXPECT_EQ(SeriesCharge(lower, higher, 1.0), 0) << lower << " " << higher;

  // A protein of M = 15000 with a = 1: z 10, 11, 12 at (M + z a) / z.
  auto record = [](double z, double intensity) {
    SelectedPeak r;
    r.mass = (15000.0 + z) / z;
    r.intensity = intensity;
    return r;
  };
  // Most intense at the highest m/z: the charge comes from the last two records.
  std::vector<SelectedPeak> series = {record(12, 1.0), record(11, 2.0), record(10, 5.0)};
  ASSERT_TRUE(AssignSeriesCharges(series, 1.0));
  ASSERT_EQ(series.size(), 3u);
  EXPECT_EQ(series[0].charge, 12);
  EXPECT_EQ(series[1].charge, 11);
  EXPECT_EQ(series[2].charge, 10);
  double mean = 0, sd = 0, weighted = 0, spread = 0;
  ASSERT_TRUE(ComputeChargeSeriesMass(series, 1.0, mean, sd, weighted, spread));
  EXPECT_NEAR(mean, 15000.0, 1e-9);
  EXPECT_NEAR(weighted, 15000.0, 1e-9);
  EXPECT_NEAR(sd, 0.0, 1e-9);

  // Charges that would fall below 1 are dropped, not written.
  std::vector<SelectedPeak> low = {record(3, 9.0), record(2, 1.0), {2000.0, 1.0}, {3000.0, 1.0}};
  ASSERT_TRUE(AssignSeriesCharges(low, 1.0));
  for (const SelectedPeak& r : low) EXPECT_GE(r.charge, 1);
  EXPECT_LT(low.size(), 4u);

  std::vector<SelectedPeak> equal = {{1000.0, 1.0}, {1000.0, 5.0}};
  EXPECT_FALSE(AssignSeriesCharges(equal, 1.0));
  std::vector<SelectedPeak> single = {{1000.0, 1.0}};
  EXPECT_FALSE(AssignSeriesCharges(single, 1.0));

  std::vector<SelectedPeak> silent = {{1000.0, 0.0, 2}, {1500.0, 0.0, 1}};
  EXPECT_FALSE(ComputeChargeSeriesMass(silent, 1.0, mean, sd, weighted, spread)) << "zero intensity sum";
  std::vector<SelectedPeak> nan = {{1000.0, kNaN, 2}, {1500.0, 1.0, 1}};
  EXPECT_FALSE(ComputeChargeSeriesMass(nan, 1.0, mean, sd, weighted, spread));
  EXPECT_FALSE(
      ComputeChargeSeriesMass(std::span<const SelectedPeak>(silent).first(1), 1.0, mean, sd, weighted, spread));
}

TEST(Transforms, JointAxisOrdersTheSecondTraceAroundTheFirst) {
  const std::vector<double> x1 = {100.0, 110.0, 120.0}, y1 = {1.0, 2.0, 3.0};
  const std::vector<double> around = {90.0, 100.0, 115.0, 120.0, 130.0};
  JointAxis a = BuildJointAxis(x1, y1, 100.0, 120.0, around, 90.0, 130.0);
  EXPECT_EQ(a.below, 1u);
  EXPECT_EQ(a.above, 1u);
  EXPECT_EQ(a.x, (std::vector<double>{90.0, 100.0, 110.0, 120.0, 130.0}));
  EXPECT_EQ(a.y, (std::vector<float>{0.0f, 1.0f, 2.0f, 3.0f, 0.0f}));

  const std::vector<double> lower = {10.0, 20.0};
  a = BuildJointAxis(x1, y1, 100.0, 120.0, lower, 10.0, 20.0);
  EXPECT_EQ(a.x, (std::vector<double>{10.0, 20.0, 100.0, 110.0, 120.0}));
  const std::vector<double> higher = {200.0, 210.0};
  a = BuildJointAxis(x1, y1, 100.0, 120.0, higher, 200.0, 210.0);
  EXPECT_EQ(a.x, (std::vector<double>{100.0, 110.0, 120.0, 200.0, 210.0}));
  a = BuildJointAxis(x1, y1, 100.0, 120.0, x1, 100.0, 120.0);
  EXPECT_EQ(a.x, x1);
}

}  // namespace
