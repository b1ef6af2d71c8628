#pragma once

#include <array>

namespace kpx {

// The asymmetric six-parameter peak: per side a half width at half height and a shape exponent (1 Lorentzian,
// 2 Gaussian, above 2 flatter tops), a centre and a height. Parameter order: leftWidth, leftShape, rightWidth,
// rightShape, centre, height. Widths and shapes count by absolute value.
class KPXPeakModel {
 public:
  using Parameters = std::array<double, 6>;

  // The profile f(h; s): 1 at h = 0, 1/2 at h = 1 for every shape.
  static double profile(double h, double shape);
  static double value(const Parameters& p, double x);
  // The value and its partial derivatives with respect to the six parameters.
  static double valueAndGradient(const Parameters& p, double x, Parameters& gradient);
};

}  // namespace kpx
