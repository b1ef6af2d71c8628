/*
 * Evaluates an asymmetric peak and its derivatives one sample at a time. A position is assigned to
 * the left or right of the centre, its distance is scaled by that side's half width, and
 * profileTerms turns the scaled distance and the shape into a height fraction with two
 * derivatives. The chain rule then carries these to the six parameters.
 */
#include "deconvolution/KPXPeakModel.h"

#include <cfloat>
#include <cmath>
#include <numbers>

namespace kpx {

namespace {

constexpr double kLn2 = std::numbers::ln2;
const double kLogSmallestFloat = std::log(static_cast<double>(FLT_MIN));

// Profile and its derivatives with respect to h and to the shape s (s >= 0).
struct ProfileTerms {
  double f;
  double dfdh;
  double dfds;
};

ProfileTerms profileTerms(double h, double s) {
  if (s >= 2.0) {
    if (h < 1e-6) return {1.0, 0.0, 0.0};
    const double lnh = std::log(h);
    // Here h^(s-1) exceeds e^6, about 403, so the exponent is below -279 and f is negligible;
    // leaving now also keeps exp(s * lnh) from overflowing.
    if ((s - 1.0) * lnh > 6.0) return {0.0, 0.0, 0.0};
    const double hs = std::exp(s * lnh);
    const double exponent = -kLn2 * hs;
    if (exponent < kLogSmallestFloat) return {0.0, 0.0, 0.0};
    const double f = std::exp(exponent);
    return {f, f * (-kLn2 * s * hs / h), f * (-kLn2 * hs * lnh)};
  }
  if (h > 1000.0) return {0.0, 0.0, 0.0};
  const double p = 2.0 - s;
  const double m = 1.0 / p;
  double a;
  // For p up to 1/45 a series for 2^p - 1 replaces the subtraction, which would lose digits as the
  // shape nears 2.
  if (m >= 45.0) {
    const double o = kLn2 * p;
    a = o * (1.0 + o * (0.5 + o / 6.0));
  } else {
    a = std::exp2(p) - 1.0;
  }
  const double u = a * h * h;
  const double lnOnePlusU = u <= 0.02 ? u * (1.0 - u / 2.0 + u * u / 3.0) : std::log(1.0 + u);
  const double f = std::exp(-m * lnOnePlusU);
  const double dfdh = -f * m * 2.0 * a * h / (1.0 + u);
  // d(ln f)/dp = ln(1+u)/p^2 - h^2 2^p ln2 / (p (1+u)), and dp/ds = -1.
  const double dlnfdp = lnOnePlusU / (p * p) - h * h * std::exp2(p) * kLn2 / (p * (1.0 + u));
  return {f, dfdh, -f * dlnfdp};
}

}  // namespace

double KPXPeakModel::profile(double h, double shape) { return profileTerms(h, std::fabs(shape)).f; }

double KPXPeakModel::value(const Parameters& p, double x) {
  Parameters unused;
  return valueAndGradient(p, x, unused);
}

double KPXPeakModel::valueAndGradient(const Parameters& p, double x, Parameters& gradient) {
  gradient.fill(0.0);
  const double centre = p[4];
  const double height = p[5];
  // At the centre only the height matters, and returning early avoids 0/0 when the width is zero.
  if (x == centre) {
    gradient[5] = 1.0;
    return height;
  }
  const bool left = x < centre;
  const int wi = left ? 0 : 2;
  const int si = left ? 1 : 3;
  const double width = std::fabs(p[wi]);
  const double dist = std::fabs(x - centre);
  const double h = dist / width;
  const ProfileTerms t = profileTerms(h, std::fabs(p[si]));
  // A zero width makes h infinite, so the width and centre derivatives stay at zero.
  if (width > 0 && std::isfinite(h)) {
    const double widthSign = p[wi] < 0 ? -1.0 : 1.0;
    gradient[wi] = height * t.dfdh * (-h / width) * widthSign;
    // dh/dcentre = -sign(x - centre) / width
    gradient[4] = height * t.dfdh * (left ? 1.0 : -1.0) / width;
  }
  gradient[si] = height * t.dfds * (p[si] < 0 ? -1.0 : 1.0);
  gradient[5] = t.f;
  return height * t.f;
}

}  // namespace kpx
