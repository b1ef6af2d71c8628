// The weighted sums of a straight-line fit x = c + k * y, as the electrospray and tandem fits take them.
#pragma once

#include <cmath>

namespace vxcal {

struct LineSums {
  double s = 0, sy = 0, syy = 0, sx = 0, sxy = 0;

  void Add(double w, double x, double y) {
    s += w;
    sy += w * y;
    syy += w * y * y;
    sx += w * x;
    sxy += w * x * y;
  }
  // S Syy - Sy^2, taken as 0 when it is lost in the rounding of its two terms.
  double Determinant() const {
    const double d = s * syy - sy * sy;
    if (d != 0 && s * syy != 0 && std::fabs(1.0 - sy * sy / (s * syy)) < 1e-8) return 0.0;
    return d;
  }
};

}  // namespace vxcal
