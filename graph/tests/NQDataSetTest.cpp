/*
 * Pins down how a data set keeps its x and y arrays and reduces a stretch of them to a limited
 * number of display points. SetData stores the points with their Y range; CompressData then bins
 * the asked X range in modes 1 to 4, or hands out the points themselves in mode 0, and reports a
 * count, a Y range and a result. Make and Compress wrap these two calls, so a test states little
 * more than its data and range. Inputs on which binning could fail to advance go through
 * CompressWithin, which limits the waiting time.
 */
#include <gtest/gtest.h>

#include <cfloat>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <future>
#include <vector>

#include "graph/NQDataSet.h"

namespace {

struct Output {
  std::vector<double> x, y;
  uint32_t count = 0;
  double min = 0, max = 0;
  int result = 0;
};

// The arrays are one element longer than maxPoints and start out as -12345, so element count can
// be read even when the output is full, and shows whether anything was written past the count.
// Range mode 1 reports the Y range of the chosen stretch, 0 that of the whole data.
Output Compress(NQDataSet& d, double xFrom, double xTo, uint32_t maxPoints, uint16_t mode, uint16_t rangeMode = 1) {
  Output o;
  o.x.assign(maxPoints + 1, -12345.0);
  o.y.assign(maxPoints + 1, -12345.0);
  o.result = d.CompressData(xFrom, xTo, maxPoints, o.x.data(), o.y.data(), &o.count, &o.min, &o.max, rangeMode, mode);
  return o;
}

// Runs a compression that used to loop forever; a hang ends the test program instead of stalling the run.
Output CompressWithin(NQDataSet& d, double xFrom, double xTo, uint32_t maxPoints, uint16_t mode) {
  auto future = std::async(std::launch::async, [&] { return Compress(d, xFrom, xTo, maxPoints, mode); });
  if (future.wait_for(std::chrono::seconds(10)) != std::future_status::ready) {
    std::fprintf(stderr, "CompressData(%g, %g, %u, mode %u) did not finish\n", xFrom, xTo, maxPoints, mode);
    // Returning or throwing would hang as well, because the destructor of a future from std::async
    // waits for its task. _Exit ends the process without running destructors.
    std::_Exit(1);
  }
  return future.get();
}

// The default bounds are inverted, minimum above maximum, which makes SetData find the range from
// the data.
NQDataSet Make(const std::vector<double>& x, const std::vector<double>& y, double yMin = DBL_MAX,
               double yMax = -DBL_MAX) {
  NQDataSet d;
  d.SetData(x.data(), y.data(), uint32_t(x.size()), yMin, yMax);
  return d;
}

// Flat data would give a range of no height, so the maximum is raised: 5 becomes 5.00001, an
// absolute step of 1e-5, and 2000 becomes 2000.02, a relative one. Data that vary, as in the last
// check, keep their exact range.
TEST(NQDataSetTest, SetDataFindsAndWidensTheYRange) {
  struct Case {
    double value;
    double yMin, yMax;  // passed bounds
    double min, max;    // stored
  } cases[] = {
      {5.0, DBL_MAX, -DBL_MAX, 5.0, 5.00001},
      {2000.0, DBL_MAX, -DBL_MAX, 2000.0, 2000.0 * 1.00001},
      {-3.0, 7.0, 7.0, -3.0, -3.0 + 1e-5},  // equal bounds: found from the data
      {1.0, -10.0, 10.0, -10.0, 10.0},      // given bounds kept
  };
  for (const Case& c : cases) {
    const std::vector<double> x{0, 1, 2, 3, 4, 5, 6, 7, 8, 9}, y(10, c.value);
    NQDataSet d = Make(x, y, c.yMin, c.yMax);
    double min = 0, max = 0;
    d.GetDataMinMax(&min, &max);
    EXPECT_DOUBLE_EQ(min, c.min) << c.value;
    EXPECT_DOUBLE_EQ(max, c.max) << c.value;
    EXPECT_EQ(d.GetDataSize(), 10u);
  }
  NQDataSet d = Make({0, 1, 2}, {4, -2, 9});
  double min = 0, max = 0;
  d.GetDataMinMax(&min, &max);
  EXPECT_EQ(min, -2);
  EXPECT_EQ(max, 9);
}

TEST(NQDataSetTest, SetDataReusesArraysBetweenHalfAndFullCapacity) {
  std::vector<double> x(10), y(10);
  for (int i = 0; i < 10; ++i) x[size_t(i)] = y[size_t(i)] = i;
  NQDataSet d = Make(x, y);
  const double* before = nullptr;
  d.GetData(&before, nullptr, nullptr);
  // Eight points fill more than half of the 10 places, so the arrays and the capacity stay. Four
  // are fewer than half, and the capacity drops to 4. A count of zero or a null x leaves the set
  // empty.
  d.SetData(x.data(), y.data(), 8, DBL_MAX, -DBL_MAX);
  const double* after = nullptr;
  uint32_t count = 0;
  d.GetData(&after, nullptr, &count);
  EXPECT_EQ(after, before);
  EXPECT_EQ(count, 8u);
  EXPECT_EQ(d.GetCapacity(), 10u);
  d.SetData(x.data(), y.data(), 4, DBL_MAX, -DBL_MAX);
  EXPECT_EQ(d.GetCapacity(), 4u);
  d.SetData(x.data(), y.data(), 0, DBL_MAX, -DBL_MAX);
  EXPECT_EQ(d.GetDataSize(), 0u);
  d.SetData(nullptr, y.data(), 5, DBL_MAX, -DBL_MAX);
  EXPECT_EQ(d.GetDataSize(), 0u);
}

TEST(NQDataSetTest, CompressionModesReduceBins) {
  // Ten points over [0, 9]; two bins of width 4.5 from x = 0: points 0-4 and 5-9.
  const std::vector<double> x{0, 1, 2, 3, 4, 5, 6, 7, 8, 9}, y{1, 5, 2, 5, 0, 3, 8, 1, 8, 4};
  // The first bin holds the values 1, 5, 2, 5, 0: the first largest is 5 at x = 1, the minimum 0,
  // the mean 13 / 5 = 2.6 and the sum 13. All four modes place their point at that x.
  struct Case {
    uint16_t mode;
    std::vector<double> outX, outY;
  } cases[] = {
      {1, {1, 6}, {5, 8}},  // local maximum, at the first largest
      {2, {1, 6}, {0, 1}},  // local minimum, placed at the bin's largest
      {3, {1, 6}, {2.6, 4.8}},
      {4, {1, 6}, {13, 24}},
  };
  for (const Case& c : cases) {
    NQDataSet d = Make(x, y);
    Output o = Compress(d, 0.0, 9.0, 2, c.mode);
    ASSERT_EQ(o.result, 1);
    ASSERT_EQ(o.count, 2u) << c.mode;
    for (uint32_t i = 0; i < 2; ++i) {
      EXPECT_DOUBLE_EQ(o.x[i], c.outX[i]) << c.mode;
      EXPECT_DOUBLE_EQ(o.y[i], c.outY[i]) << c.mode;
    }
  }
  // Bins of width 1: a point on a boundary makes that bin empty and falls into the next; with room left and
  // data beyond xTo, the next unread point continues the line.
  NQDataSet d = Make(x, y);
  Output o = Compress(d, 0.0, 4.0, 4, 1);
  ASSERT_EQ(o.count, 3u);
  const double expectX[] = {1, 3, 4}, expectY[] = {5, 5, 0};
  for (uint32_t i = 0; i < 3; ++i) {
    EXPECT_EQ(o.x[i], expectX[i]);
    EXPECT_EQ(o.y[i], expectY[i]);
  }
  EXPECT_EQ(o.max, 5.0);
  EXPECT_EQ(o.min, 0.0);
  // The maximum of 8 belongs to the points at x = 6 and 8, which lie outside the asked range 0 to
  // 4.
  o = Compress(d, 0.0, 4.0, 4, 1, 0);  // range mode 0: the whole data's range
  EXPECT_EQ(o.max, 8.0);
  EXPECT_EQ(o.min, 0.0);
}

TEST(NQDataSetTest, CompressionEdges) {
  std::vector<double> x(20000), y(20000);
  for (size_t i = 0; i < x.size(); ++i) {
    x[i] = double(i);
    y[i] = std::sin(double(i) * 0.01);
  }
  NQDataSet d = Make(x, y);
  Output o = Compress(d, 0.0, 19999.0, 5120, 1);
  EXPECT_LE(o.count, 5120u);
  EXPECT_EQ(o.x[o.count], -12345.0);  // nothing written past the count
  // With no point in reach the result is 0 and the Y range comes back inverted, so it cannot be
  // mistaken for a real one.
  o = Compress(d, 30000.0, 40000.0, 5120, 1);
  EXPECT_EQ(o.result, 0);
  EXPECT_EQ(o.count, 0u);
  EXPECT_EQ(o.min, DBL_MAX);
  EXPECT_EQ(o.max, -DBL_MAX);
  EXPECT_EQ(Compress(d, 0.0, 10.0, 0, 1).result, 0);
  NQDataSet empty;
  EXPECT_EQ(Compress(empty, 0.0, 10.0, 10, 1).result, 0);
}

// Each input could keep a bin boundary from ever passing the next point. Near 1e17 neighbouring
// doubles are 16 apart, so adding a bin width of 16 / 5120 = 0.003125 changes nothing; a NaN
// compares false with every boundary.
TEST(NQDataSetTest, EndlessBinningEndsMendOne) {
  struct Case {
    const char* name;
    std::vector<double> x;
    double xFrom, xTo;
  } cases[] = {
      {"empty range", {999.0, 1000.0}, 1000.0, 1000.0},
      {"reversed range, no point between", {0.0, 10.0}, 8.0, 2.0},
      {"bin too narrow to move the boundary", {1e17, 1e17 + 16, 1e17 + 32}, 1e17, 1e17 + 16},
      {"far-apart points", {0.0, 1e12}, 1e12 - 1.0, 1e12},
      {"NaN x", {0.0, std::nan(""), 5.0, 9.0}, 0.0, 9.0},
  };
  for (const Case& c : cases) {
    NQDataSet d = Make(c.x, std::vector<double>(c.x.size(), 1.0));
    for (uint16_t mode = 1; mode <= 4; ++mode) {
      const Output o = CompressWithin(d, c.xFrom, c.xTo, 5120, mode);
      EXPECT_LE(o.count, 5120u) << c.name;
    }
  }
  NQDataSet d = Make({999.0, 1000.0}, {1.0, 2.0});
  const Output o = CompressWithin(d, 1000.0, 1000.0, 5120, 1);
  EXPECT_EQ(o.result, 1);  // an empty range: no display point, the range widened from 0
  EXPECT_EQ(o.count, 0u);
  EXPECT_EQ(o.min, 0.0);
  EXPECT_EQ(o.max, 1e-5);
}

TEST(NQDataSetTest, UncompressedModeShowsTheZoomedStretchMendTwo) {
  std::vector<double> x(10000), y(10000);
  // With y equal to x, the reported Y range also tells which points were taken.
  for (size_t i = 0; i < x.size(); ++i) x[i] = y[i] = double(i);
  NQDataSet d = Make(x, y);
  Output o = Compress(d, 6000.5, 6100.5, 5120, 0);
  ASSERT_EQ(o.result, 1);
  EXPECT_EQ(o.count, 102u);  // 6000 (before the range) to 6101 (after it)
  EXPECT_EQ(o.x[0], 6000.0);
  EXPECT_EQ(o.x[o.count - 1], 6101.0);
  EXPECT_EQ(o.min, 6000.0);
  EXPECT_EQ(o.max, 6101.0);
  o = Compress(d, 0.0, 9999.0, 5120, 0);
  EXPECT_EQ(o.count, 5120u);  // at most maxPoints
  EXPECT_EQ(o.x[0], 0.0);
}

TEST(NQDataSetTest, RangeMinMaxAndZeroData) {
  NQDataSet d = Make({1, 2, 3, 4}, {10, 20, 30, 40});
  double min = 0, max = 0;
  // The point just before the range counts too: x = 2 lies below 2.5 yet supplies the minimum of
  // 20. The upper end is inclusive.
  d.GetRangeMinMax(2.5, 3.0, min, max);
  EXPECT_EQ(min, 20);
  EXPECT_EQ(max, 30);
  d.GetRangeMinMax(5.0, 6.0, min, max);
  EXPECT_EQ(min, DBL_MAX);
  EXPECT_EQ(max, -DBL_MAX);
  NQDataSet empty;
  // An empty set leaves the caller's variable as it was, unlike a range without points, which
  // yields inverted bounds.
  min = max = 7;
  empty.GetRangeMinMax(0, 1, min, max);
  EXPECT_EQ(min, 7);

  NQDataSet three = Make({1, 2, 3}, {4, 5, 6});
  // Three points are replaced by two at x = 0 and 1000 with y = 0, while the set of two below
  // keeps its x. The stored maximum becomes -DBL_MIN, a value just below zero, and not -DBL_MAX.
  three.ZeroData();
  const double *x = nullptr, *y = nullptr;
  uint32_t count = 0;
  three.GetData(&x, &y, &count);
  ASSERT_EQ(count, 2u);
  EXPECT_EQ(x[0], 0.0);
  EXPECT_EQ(x[1], 1000.0);
  EXPECT_EQ(y[1], 0.0);
  three.GetDataMinMax(&min, &max);
  EXPECT_EQ(min, DBL_MAX);
  EXPECT_EQ(max, -2.2250738585072014e-308);
  NQDataSet two = Make({1, 2}, {4, 5});
  two.ZeroData();
  two.GetData(&x, &y, &count);
  EXPECT_EQ(count, 2u);
  EXPECT_EQ(x[0], 1.0);
}

}  // namespace
