// The calibration and processing kernels on plain arrays.
#include "app/document/DocKernels.h"
#include "peakutil/VXPeakTable.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

using namespace dockernels;

TEST(DocKernels, CalibrationConstantsAreListedWithoutTheLastComma) {
  EXPECT_EQ(FormatCalConsts(std::vector<double>{1.5, 2e-5}), " 1.5, 2e-05");
  EXPECT_EQ(FormatCalConsts(std::vector<double>{123456789.0}), " 1.2345679e+08");
  EXPECT_EQ(FormatCalConsts(std::vector<double>{}), "");
}

TEST(DocKernels, DerivativeIsShiftedToAMinimumOfZeroOnlyWhenASlopeIsNegative) {
  struct Case {
    std::vector<double> y, expected;
  };
  const Case cases[] = {
      {{1, 3, 6, 10, 9}, {2.5, 2.5, 3.5, 1.5, 1.5}},
      {{5, 3, 1, 1}, {0, 0, 1, 1}},
      {{7}, {0}},
      {{4, 9}, {0, 0}},
      {{}, {}},
  };
  for (const Case& c : cases) {
    std::vector<double> y = c.y;
    Derivative(y);
    ASSERT_EQ(y.size(), c.expected.size());
    for (size_t i = 0; i < y.size(); ++i) EXPECT_DOUBLE_EQ(y[i], c.expected[i]) << "point " << i;
  }
}

TEST(DocKernels, ShrinkageWithoutABlockQuantisesWithUnitScale) {
  // 1000 points hold no 1024-point block: the scale stays 1.0, the step is 0.6 and every value moves two steps
  // toward 0 (values between about -2.1 and 1.5 become 0).
  std::vector<double> y(1000, 0.0);
  const double in[] = {1.49, 1.5, 1.8, -2.09, -2.1, -3.0, 10.0};
  const double out[] = {0.0, 0.6, 0.6, 0.0, -0.6, -1.2, 15 * 0.6};
  for (size_t i = 0; i < std::size(in); ++i) y[i] = in[i];
  ShrinkSpectrumNoise(y);
  for (size_t i = 0; i < std::size(in); ++i) EXPECT_NEAR(y[i], out[i], 1e-12) << in[i];
}

TEST(DocKernels, ShrinkageTransformsOnlyBlocksFollowedByAPoint) {
  // 2048 points: the block 0..1023 is transformed, the rest is quantised in the data domain. A constant
  // block keeps (nearly) its level; the tail's values are shrunk directly.
  std::vector<double> y(2048);
  for (size_t i = 0; i < y.size(); ++i) y[i] = 100.0 + ((i * 7919) % 13) * 0.01;
  ShrinkSpectrumNoise(y);
  double tailMax = 0.0;
  for (size_t i = 1024; i < 2048; ++i) tailMax = std::max(tailMax, y[i]);
  // The scale of the block's nearly noise-free details is tiny, so the tail keeps its level within two steps.
  EXPECT_NEAR(tailMax, 100.12, 0.5);
  for (size_t i = 100; i < 900; ++i) ASSERT_NEAR(y[i], 100.06, 0.5) << i;
}

TEST(DocKernels, ShrinkageOfNoiseFreeBlocksLeavesTheValues) {
  std::vector<double> y(4096, 0.0);
  ShrinkSpectrumNoise(y);
  for (double v : y) ASSERT_EQ(v, 0.0);
}

TEST(DocKernels, DiodeArrayAxisFollowsTheDataLayer) {
  const std::vector<double> half = DadAxis(200000, 500);
  ASSERT_EQ(half.size(), kDadPoints);
  EXPECT_DOUBLE_EQ(half[0], 200.0);
  EXPECT_DOUBLE_EQ(half[1], 200.5);
  EXPECT_DOUBLE_EQ(half[1023], 200.0 + 1023 * 0.5);
  const std::vector<double> whole = DadAxis(190000, 2000);
  EXPECT_DOUBLE_EQ(whole[0], 190.0);
  EXPECT_DOUBLE_EQ(whole[10], 210.0);
}

TEST(DocKernels, CalibrationSideFileNames) {
  struct Case {
    const char* path;
    unsigned type;
    long index;
    const char* expected;
  };
  const Case cases[] = {
      {"/d/run.spc", 3, 0, "/d/run.cal"},
      {"/d/run.v2.spc", 3, 0, "/d/run.cal"},
      {"/d/a.b/run", 3, 0, "/d/a.b/run.cal"},
      {"/d/t2d/run.t2d", 8, 2, "/d/t2d/run-3.cal"},
      {"/d/.spc", 3, 0, ""},
      {"", 3, 0, ""},
  };
  for (const Case& c : cases) EXPECT_EQ(CalibrationSideFile(c.path, c.type, c.index), c.expected) << c.path;
}

TEST(DocKernels, SegmentsStitchStrictlyInsideTheirBoundaries) {
  const std::vector<double> x = {1.0, 2.0, 3.0, 4.0, 5.0, 3.5};
  const std::vector<double> y = {10, 20, 30, 40, 50, 35};
  std::vector<double> sx = {0.5}, sy = {5};
  // 2.0 is the low boundary and 5.0 the high one: neither is taken, and 3.5 after the high point is not either.
  EXPECT_EQ(StitchSegment(x, y, 2.0, 5.0, sx, sy), 2u);
  EXPECT_EQ(sx, (std::vector<double>{0.5, 3.0, 4.0}));
  EXPECT_EQ(sy, (std::vector<double>{5, 30, 40}));
}

TEST(DocKernels, LongSegmentsStitchWhole) {
  const size_t n = 300000;
  std::vector<double> x(n), y(n);
  for (size_t i = 0; i < n; ++i) x[i] = 100.0 + i * 0.001, y[i] = static_cast<double>(i);
  std::vector<double> sx, sy;
  EXPECT_EQ(StitchSegment(x, y, 0.0, 1e9, sx, sy), n);
  EXPECT_EQ(sy.back(), static_cast<double>(n - 1));
}

TEST(DocKernels, PairAreasSumPeaksWithAPartnerAtTheMassDifference) {
  VXPeakTable table;
  auto add = [&](double x, double height, double area) {
    VXPeakTableElement p;
    p.apexX = p.centroidX = x;
    p.apexY = height;
    p.area = area;
    table.AddPeak(p);
  };
  add(100.0, 10, 1.0);
  add(118.1, 20, 2.0);   // partner of 100 (18.0 +- 0.2)
  add(136.0, 30, 4.0);   // partner of 118.1 (17.9 away)
  add(150.0, 40, 8.0);   // no partner
  add(168.3, 50, 16.0);  // 18.3 away from 150: outside the tolerance
  EXPECT_DOUBLE_EQ(SumPairAreas(table, 18.0, 0.2), (1.0 + 2.0) + (2.0 + 4.0));
  EXPECT_DOUBLE_EQ(SumPairAreas(table, 60.0, 0.01), 0.0);
}

}  // namespace
