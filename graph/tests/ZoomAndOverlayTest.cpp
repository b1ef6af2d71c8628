/*
 * Checks, without a graph or window, the order in which zoom ranges are stacked and returned, the
 * search for the nearest point in sorted X values, and the scale and offset that map one Y range
 * onto another.
 */
#include <gtest/gtest.h>

#include "graph/OverlayScaling.h"
#include "graph/ZoomStack.h"

namespace {

TEST(ZoomStackTest, LevelsCountFromTheFirstZoom) {
  ZoomStack stack;
  stack.Push(0, 1000);
  stack.Push(100, 500);
  stack.Push(200, 300);
  double a = 0, b = 0;
  ASSERT_EQ(stack.GetLevel(0, a, b), 1);
  EXPECT_EQ(a, 0);
  EXPECT_EQ(b, 1000);
  EXPECT_EQ(stack.GetLevel(3, a, b), 0);
  EXPECT_EQ(stack.GetLevel(-1, a, b), 0);
  // Pop hands back the newest range, 200..300, and leaves the two older ones; on an empty stack it
  // returns 0.
  ASSERT_EQ(stack.Pop(a, b), 1);
  EXPECT_EQ(a, 200);
  EXPECT_EQ(stack.GetCount(), 2);
  stack.RemoveAll();
  EXPECT_EQ(stack.Pop(a, b), 0);
}

TEST(OverlayScalingTest, FindNearestIndex) {
  const double up[] = {10, 20, 30}, down[] = {30, 20, 10};
  struct Case {
    const double* xs;
    uint32_t n;
    double x;
    uint32_t index;
  } cases[] = {
      {up, 3, 15, 0},  {up, 3, 16, 1}, {up, 3, 40, 2}, {up, 3, -5, 0}, {down, 3, 24, 1},
      {down, 3, 5, 2}, {up, 1, 99, 0}, {up, 0, 1, 0},  {up, 2, 25, 1},
  };
  for (const Case& c : cases) EXPECT_EQ(FindNearestIndex(c.xs, c.n, c.x), c.index) << c.x;
}

TEST(OverlayScalingTest, TracesMapOntoTheReferenceRange) {
  struct Case {
    double min, max, refMin, refMax;
    // A value maps to value * scale + offset. For 10..20 onto 0..100 the scale is 100 / 10 = 10
    // and the offset 0 - 10 * 10 = -100.
    double scale, offset;
  } cases[] = {
      {0, 1000, 0, 1000, 1, 0},                           // the reference itself
      {0, 50, 0, 1000, 20, 0},                            // base-peak relative: 0..50 onto 0..1000
      {0, 0.05, 0, 0.1, 2, 0},                            // spans at most 0.1: the initial reference
      {10, 20, 0, 100, 10, -100}, {7, 7, 0, 100, 1, -7},  // flat: moved to the reference minimum
  };
  for (const Case& c : cases) {
    double scale = 0, offset = 0;
    OverlayTraceScale(c.min, c.max, c.refMin, c.refMax, scale, offset);
    EXPECT_DOUBLE_EQ(scale, c.scale) << c.min << ".." << c.max;
    EXPECT_DOUBLE_EQ(offset, c.offset) << c.min << ".." << c.max;
  }
}

}  // namespace
