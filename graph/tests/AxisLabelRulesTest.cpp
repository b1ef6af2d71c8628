/*
 * Pins the tick step and the top label text of the axis rules with tables of inputs and expected
 * results.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "graph/AxisLabelRules.h"

namespace {

// Finite ranges that start at 0 expect a count of max / step, such as 100 / 20 = 5; ranges that
// start elsewhere expect 0.
TEST(AxisLabelRulesTest, TickSteps) {
  struct Case {
    double min, max;
    int32_t n;
    double step;
    int32_t count, even;
  } cases[] = {
      {0, 100, 8, 20, 5, 1},
      {0, 7, 5, 7, 1, 0},
      {12, 36, 10, 3, 0, 0},
      {0, 100, 10, 10, 10, 1},
      {5, 12, 4, 4, 0, 1},
      {5, 12, 12, 1, 0, 0},
      {20, 100, 8, 10, 0, 1},
      {13, 97, 8, 97, 0, 0},
      {0, 57.5, 8, 57.5, 1, 0},  // no count divides it: one interval
      {0, 0.5, 8, 0.5, 1, 1},    // below 1 from 0: one interval
      {0, std::numeric_limits<double>::quiet_NaN(), 8, std::numeric_limits<double>::quiet_NaN(), 1, 0},
  };
  for (const Case& c : cases) {
    // No row expects -1, so an output that the call leaves unwritten fails the row.
    double step = -1;
    int32_t even = -1;
    const int32_t count = CalcTickStep(c.min, c.max, c.n, &step, &even);
    // NaN compares unequal even to itself, so the NaN row needs its own check.
    if (std::isnan(c.step)) {
      EXPECT_TRUE(std::isnan(step));
    } else {
      EXPECT_DOUBLE_EQ(step, c.step) << c.min << ".." << c.max << " n " << c.n;
    }
    EXPECT_EQ(count, c.count) << c.min << ".." << c.max << " n " << c.n;
    EXPECT_EQ(even, c.even) << c.min << ".." << c.max << " n " << c.n;
  }
  double step = 0;
  CalcTickStep(3, 1e14 + 7, 8, &step, nullptr);  // bounded search, the rule's last resort
  EXPECT_EQ(step, 1e14 + 7);
}

// 9000 keeps its plain form while 9000.5 switches to an exponent.
TEST(AxisLabelRulesTest, RightAxisTopLabels) {
  struct Case {
    double top;
    const char* text;
  } cases[] = {
      {0.5, "0.5"},         {9000, "9000"},    {9000.5, "9.0E+3"},  {12.34, "12.3"}, {0.0005, "5.0E-4"},
      {1.5e10, "1.5E+010"}, {12345, "1.2E+4"}, {-12345, "-1.2E+4"}, {0.0, "0.0E+0"}, {9.9e9, "9.9E+9"},
  };
  for (const Case& c : cases) EXPECT_EQ(RightAxisTopLabel(c.top), c.text) << c.top;
}

}  // namespace
