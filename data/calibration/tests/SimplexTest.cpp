/*
 * These tests drive a simplex search that looks for the coordinates with the lowest merit. The
 * caller fixes the active coordinate range with SetVertexNum and fills N + 1 start slots. It then
 * alternates NextStep, which hands out a point, with SetMerit, which reports the value for that
 * same point. The order matters because SetMerit takes no vertex, just the number.
 * ReturnBestSetting ends a run and comes before TestReachGoal here.
 */
#include "data/calibration/CSimplex.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <vector>

namespace {

CVertex Point(std::initializer_list<double> coordinates) {
  CVertex v;
  int j = 0;
  for (double c : coordinates) v.coordinates[j++] = c;
  return v;
}

// Minimises f over coordinates [first, first + n) from `start` with steps of 0.5; the best point found.
CVertex Minimise(const std::function<double(const CVertex&)>& f, CVertex start, short first, short n, int rounds) {
  CSimplex s;
  // EXPECT rather than ASSERT, because the ASSERT macros of gtest return without a value and do
  // not compile in a function that returns a vertex.
  EXPECT_TRUE(s.SetVertexNum(first, n));
  s.SetVertex(0, &start);
  for (int j = 0; j < n; ++j) {
    CVertex v = start;
    // Slot j + 1 moves one active coordinate away from the start, so the n + 1 points span all n
    // directions.
    v.coordinates[first + j] += 0.5;
    s.SetVertex(j + 1, &v);
  }
  for (int i = 0; i < rounds; ++i) {
    const CVertex v = s.NextStep();
    s.SetMerit(f(v));
  }
  return s.ReturnBestSetting();
}

}  // namespace

TEST(Simplex, ReachesTheMinimumOfQuadraticBowls) {
  const std::vector<double> target = {2.1, -1.7, 1.3};
  for (short n : {2, 3}) {
    const auto bowl = [&](const CVertex& v) {
      double f = 0;
      // The factor j + 1 makes the bowl steeper along later coordinates, while its minimum stays
      // at target with the value 0.
      for (int j = 0; j < n; ++j) f += (j + 1.0) * std::pow(v.coordinates[1 + j] - target[j], 2);
      return f;
    };
    CVertex start = Point({7.5, 0, 0, 0, 9.25});
    const CVertex best = Minimise(bowl, start, 1, n, 200);
    for (int j = 0; j < n; ++j) EXPECT_NEAR(best.coordinates[1 + j], target[j], 1e-5) << n << " " << j;
    EXPECT_EQ(best.coordinates[0], 7.5);  // inactive coordinates are carried from slot 0
    EXPECT_EQ(best.coordinates[4], 9.25);
  }
}

TEST(Simplex, HandsOutTheStartSlotsThenAReflection) {
  CSimplex s;
  ASSERT_TRUE(s.SetVertexNum(0, 2));
  CVertex v0 = Point({0, 0, 5}), v1 = Point({1, 0, 6}), v2 = Point({0, 1, 7});
  s.SetVertex(0, &v0);
  s.SetVertex(1, &v1);
  s.SetVertex(2, &v2);
  CVertex ignored = Point({9, 9});
  s.SetVertex(4, &ignored);  // N + 2: nothing changes
  const double merits[] = {1.0, 3.0, 2.0};
  for (int i = 0; i < 3; ++i) {
    const CVertex v = s.NextStep();
    const CVertex expected = i == 0 ? v0 : i == 1 ? v1 : v2;
    EXPECT_EQ(v.coordinates[0], expected.coordinates[0]);
    EXPECT_EQ(v.coordinates[1], expected.coordinates[1]);
    s.SetMerit(merits[i]);
  }
  // The worst is slot 1 (1, 0): reflected through the centre (0, 0.5) of the others to (-1, 1).
  const CVertex r = s.NextStep();
  EXPECT_EQ(r.coordinates[0], -1.0);
  EXPECT_EQ(r.coordinates[1], 1.0);
  EXPECT_EQ(r.coordinates[2], 5.0);  // from slot 0
  EXPECT_EQ(r.evaluated, 0);
}

TEST(Simplex, ShrinkRestartsWithSlotZero) {
  CSimplex s;
  ASSERT_TRUE(s.SetVertexNum(0, 1));
  CVertex a = Point({0}), b = Point({1});
  s.SetVertex(0, &a);
  s.SetVertex(1, &b);
  // A merit that only the start points satisfy: every trial is worse, so contraction fails and the simplex shrinks.
  const auto merit = [](const CVertex& v) { return v.coordinates[0] == 0 ? 0.0 : v.coordinates[0] == 1 ? 1.0 : 5.0; };
  bool restarted = false;
  for (int i = 0; i < 10 && !restarted; ++i) {
    const CVertex v = s.NextStep();
    // Steps 0 and 1 hand out the start points, slot 0 at 0.0 among them, so a restart counts from
    // step 2. The evaluated flag tells the kept point from a fresh trial, which carries 0.
    if (i >= 2 && v.coordinates[0] == 0.0 && v.evaluated) restarted = true;  // slot 0 again, the best kept
    s.SetMerit(merit(v));
  }
  EXPECT_TRUE(restarted);
}

TEST(Simplex, GoalTestAndBounds) {
  CSimplex s;
  ASSERT_TRUE(s.SetVertexNum(0, 1));
  CVertex a = Point({0}), b = Point({1});
  s.SetVertex(0, &a);
  s.SetVertex(1, &b);
  s.NextStep();
  s.SetMerit(1.0);
  s.NextStep();
  s.SetMerit(1.0 + 0.9e-5);
  s.ReturnBestSetting();
  EXPECT_TRUE(s.TestReachGoal(0.001));
  // Two merits of exactly 0.0 do not reach the goal, although they are equal.
  CSimplex zero;
  zero.SetVertexNum(0, 1);
  zero.NextStep();
  zero.SetMerit(0.0);
  zero.NextStep();
  zero.SetMerit(0.0);
  zero.ReturnBestSetting();
  EXPECT_FALSE(zero.TestReachGoal(0.001));

  CSimplex limits;
  EXPECT_FALSE(limits.SetVertexNum(0, 0));
  EXPECT_FALSE(limits.SetVertexNum(0, 14));
  // The range must end within 13 coordinates: 5 + 9 = 14 is refused, while 0 + 13 and 12 + 1 fit.
  EXPECT_FALSE(limits.SetVertexNum(5, 9));
  EXPECT_FALSE(limits.SetVertexNum(-1, 2));
  EXPECT_TRUE(limits.SetVertexNum(0, 13));
  EXPECT_TRUE(limits.SetVertexNum(12, 1));
  limits.SetVertex(-1, &a);
  limits.SetVertex(99, &a);
  EXPECT_EQ(limits.VertexSpread(40), 0.0);
}

TEST(Simplex, SearchWindowClampsTrialPoints) {
  CSimplex s;
  ASSERT_TRUE(s.SetVertexNum(0, 1));
  double upper[1] = {0.25}, lower[1] = {-0.25};
  s.SetSearchWindow(upper, lower);
  CVertex a = Point({0}), b = Point({0.2});
  s.SetVertex(0, &a);
  s.SetVertex(1, &b);
  s.NextStep();
  s.SetMerit(5.0);
  s.NextStep();
  s.SetMerit(1.0);
  // The reflection of slot 0 through 0.2 is 0.4, clamped to the upper bound.
  EXPECT_EQ(s.NextStep().coordinates[0], 0.25);
  // The spread is 0.2 - 0. The trial at 0.25 has no merit yet and does not count.
  EXPECT_DOUBLE_EQ(s.VertexSpread(0), 0.2);
}

TEST(Simplex, VertexArithmetic) {
  CVertex a = Point({1, 2, 3}), b = Point({10, 20, 30});
  // Restricts the arithmetic to coordinate 1: 2 + 20 = 22 is computed there, while coordinate 0 of
  // a sum comes from the right operand.
  a.first = b.first = 1;
  a.count = b.count = 1;
  b.evaluated = 1;
  b.merit = 4;
  const CVertex sum = a + b;
  EXPECT_EQ(sum.coordinates[0], 10);  // the right operand's
  EXPECT_EQ(sum.coordinates[1], 22);
  EXPECT_EQ(sum.merit, 4);
  EXPECT_EQ(sum.evaluated, 0);
  const CVertex diff = a - b;
  EXPECT_EQ(diff.coordinates[1], -18);
  const CVertex half = b / 2;
  EXPECT_EQ(half.coordinates[0], 0);
  EXPECT_EQ(half.coordinates[1], 10);
  EXPECT_EQ(half.merit, 0);
  EXPECT_EQ((a * 3).coordinates[1], 6);
}
