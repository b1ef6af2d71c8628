#pragma once

namespace chart {

// A tidy axis range: ends on multiples of a step of 1, 2 or 5 x 10^k, with at most maxTicks ticks.
struct TickRange {
  double min = 0.0;
  double max = 0.0;
  double step = 0.0;
  bool valid = false;  // false for non-finite input; min and max are then the input

  static TickRange tidy(double min, double max, int maxTicks = 10);
  // Number of ticks a spacing gives over [min, max]; 0 when the spacing is not finite and positive or the
  // count would exceed limit.
  static long tickCount(double min, double max, double step, long limit = 1000);
};

}  // namespace chart
