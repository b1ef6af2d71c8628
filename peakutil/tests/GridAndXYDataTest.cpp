/*
 * Tests plane extrapolation from scattered 3D points and the paired x/y buffer. The grid tests add
 * points of a known plane and ask for z at other positions, including collinear and non-finite
 * input. The buffer test follows one object through allocation, reuse, clearing, growth and
 * release.
 */
#include "peakutil/CTriangulationGrid.h"
#include "peakutil/VXXYData.h"

#include <gtest/gtest.h>

#include <cmath>

TEST(TriangulationGrid, PlaneThroughTheFourNearestPoints) {
  CTriangulationGrid grid;
  auto plane = [](double x, double y) { return 1.0 + 2.0 * x + 3.0 * y; };
  double z = -1.0;
  for (auto [x, y] : {std::pair{0.0, 0.0}, {1.0, 0.0}, {0.0, 1.0}})
    EXPECT_TRUE(grid.AddPoint(C3DPoint(x, y, plane(x, y))));
  // Three points are one too few; the failed call also overwrites z with 0.
  EXPECT_FALSE(grid.ExtrapolateZ(0.5, 0.5, &z));
  EXPECT_EQ(z, 0.0);
  EXPECT_FALSE(grid.AddPoint(C3DPoint(1.0, 0.0, plane(1.0, 0.0))));
  EXPECT_EQ(grid.GetSize(), 3);
  grid.AddPoint(C3DPoint(1.0, 1.0, plane(1.0, 1.0)));
  grid.AddPoint(C3DPoint(50.0, 50.0, 1e6));  // far away: not among the four nearest
  for (auto [x, y] : {std::pair{0.3, 0.7}, {-4.0, 9.0}}) {
    ASSERT_TRUE(grid.ExtrapolateZ(x, y, &z));
    EXPECT_NEAR(z, plane(x, y), 1e-9);
  }
  EXPECT_FALSE(grid.ExtrapolateZ(0, 0, nullptr));
  CTriangulationGrid line;
  // Collinear points fix no unique plane, yet the answer on the line must still be finite: 2 * 1.5
  // = 3.
  for (int i = 0; i < 4; ++i) line.AddPoint(C3DPoint(i, i, 2.0 * i));
  ASSERT_TRUE(line.ExtrapolateZ(1.5, 1.5, &z));
  EXPECT_TRUE(std::isfinite(z));
  EXPECT_NEAR(z, 3.0, 1e-6);
  line.RemoveAll();
  EXPECT_EQ(line.GetSize(), 0);
  const C3DPoint a(1, 0, 0), b(0, 1, 0);
  EXPECT_TRUE((a ^ b) == C3DPoint(0, 0, 1));
  EXPECT_EQ(a * b, 0.0);
  EXPECT_TRUE((a - b) == C3DPoint(1, -1, 0));
}

// Coordinates that are not numbers leave the plane fit without a decomposition: no z, rather than one made of
// values the fit never wrote.
TEST(TriangulationGrid, AFitThatFailsGivesNoZ) {
  const double nan = std::nan(""), inf = HUGE_VAL;
  for (double bad : {nan, inf}) {
    CTriangulationGrid grid;
    for (auto [x, y] : {std::pair{0.0, 0.0}, {1.0, 0.0}, {0.0, 1.0}}) grid.AddPoint(C3DPoint(x, y, x + y));
    // With exactly four points, the bad one cannot be left out of the fit.
    grid.AddPoint(C3DPoint(bad, 1.0, 2.0));
    double z = -1.0;
    EXPECT_FALSE(grid.ExtrapolateZ(0.5, 0.5, &z)) << bad;
    EXPECT_EQ(z, 0.0) << bad;
  }
}

TEST(XYData, CapacitySizeAndClearing) {
  VXXYData d;
  EXPECT_TRUE(d.IsEmpty());
  EXPECT_FALSE(d.AllocateData(0));
  EXPECT_EQ(d.GetDataSize(), 0);
  ASSERT_TRUE(d.AllocateData(10));
  double *x, *y;
  d.GetXYRefs(x, y);
  x[9] = 4.0;
  // A smaller request keeps the buffer, so pointers and capacity stay and the size alone drops.
  ASSERT_TRUE(d.AllocateData(5));
  double *x2, *y2;
  d.GetXYRefs(x2, y2);
  EXPECT_EQ(x2, x);
  EXPECT_EQ(d.GetCapacity(), 10);
  EXPECT_EQ(d.GetDataSize(), 5);
  ASSERT_TRUE(d.SetDataSize(0));
  EXPECT_EQ(x[9], 0.0);
  // IsEmpty reports on the storage, not on the size, which is 0 here.
  EXPECT_FALSE(d.IsEmpty());
  ASSERT_TRUE(d.SetDataSize(20));
  EXPECT_EQ(d.GetCapacity(), 20);
  d.Empty();
  EXPECT_TRUE(d.IsEmpty());
}
