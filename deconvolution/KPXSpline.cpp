/*
 * Precomputes everything that depends only on the knots, so that evaluating the spline or its
 * transpose takes just a few linear passes. The constructor factorises the tridiagonal system for
 * the second derivatives and stores a segment and four weights for each position. Both public maps
 * reuse these tables and share solve, and neither changes the object.
 */
#include "deconvolution/KPXSpline.h"

#include <algorithm>
#include <utility>

#include "deconvolution/KPXDiagnostics.h"
#include "deconvolution/KPXFailure.h"

namespace kpx {

KPXSpline::KPXSpline(std::vector<double> knots, std::size_t count) : knots_(std::move(knots)) {
  const std::size_t p = knots_.size();
  if (p < 2) throw KPXFailure{400};
  spacing_.resize(p - 1);
  for (std::size_t i = 0; i + 1 < p; ++i) spacing_[i] = knots_[i + 1] - knots_[i];

  // Interior equations i = 1..p-2: (h[i-1]/6) M[i-1] + ((h[i-1]+h[i])/3) M[i] + (h[i]/6) M[i+1] = ...
  const std::size_t interior = p - 2;
  pivot_.resize(interior);
  factor_.resize(interior);
  for (std::size_t r = 0; r < interior; ++r) {
    const std::size_t i = r + 1;
    double diag = (spacing_[i - 1] + spacing_[i]) / 3.0;
    if (r > 0) {
      const double off = spacing_[i - 1] / 6.0;
      // Eliminates the entry below the previous pivot. With unit spacing the first pivot is 2/3,
      // this factor is 0.25 and the next pivot is 2/3 - 0.25/6 = 0.625.
      factor_[r] = off / pivot_[r - 1];
      diag -= factor_[r] * off;
    }
    if (diag == 0.0) {
      KPXDiagnostics::report("Tridi error");
      throw KPXFailure{400};
    }
    pivot_[r] = diag;
  }

  segment_.resize(count);
  coeffA_.resize(count);
  coeffB_.resize(count);
  coeffC_.resize(count);
  coeffD_.resize(count);
  // Positions ascend, so j only moves forward; it stops at the last segment, and a position
  // exactly on an inner knot belongs to the segment on its left.
  std::size_t j = 0;
  for (std::size_t x = 0; x < count; ++x) {
    const double pos = static_cast<double>(x);
    while (j + 2 < p && pos > knots_[j + 1]) ++j;
    const double h = spacing_[j];
    const double a = (knots_[j + 1] - pos) / h;
    const double b = 1.0 - a;
    segment_[x] = j;
    coeffA_[x] = a;
    coeffB_[x] = b;
    // Both cubic weights vanish at the knots, so the curve passes through the knot values. With
    // knots 0 and 10, position 3 has a = 0.7, b = 0.3 and a weight here of -5.95.
    coeffC_[x] = (a * a * a - a) * h * h / 6.0;
    coeffD_[x] = (b * b * b - b) * h * h / 6.0;
  }
}

void KPXSpline::solve(std::vector<double>& rhs) const {
  const std::size_t interior = pivot_.size();
  // Forward elimination with the stored factors, then back substitution from the last row up.
  for (std::size_t r = 1; r < interior; ++r) rhs[r] -= factor_[r] * rhs[r - 1];
  for (std::size_t r = interior; r-- > 0;) {
    if (r + 1 < interior) rhs[r] -= spacing_[r + 1] / 6.0 * rhs[r + 1];
    rhs[r] /= pivot_[r];
  }
}

void KPXSpline::secondDerivatives(std::span<const double> v, std::vector<double>& m) const {
  const std::size_t p = knots_.size();
  m.assign(p, 0.0);
  // Two knots leave no interior equation, so the spline is a straight line.
  if (p < 3) return;
  std::vector<double> rhs(p - 2);
  for (std::size_t i = 1; i + 1 < p; ++i)
    rhs[i - 1] = (v[i + 1] - v[i]) / spacing_[i] - (v[i] - v[i - 1]) / spacing_[i - 1];
  solve(rhs);
  std::copy(rhs.begin(), rhs.end(), m.begin() + 1);
}

void KPXSpline::evaluate(std::span<const double> v, std::span<double> out) const {
  std::vector<double> m;
  secondDerivatives(v, m);
  for (std::size_t x = 0; x < segment_.size(); ++x) {
    const std::size_t j = segment_[x];
    out[x] = coeffA_[x] * v[j] + coeffB_[x] * v[j + 1] + coeffC_[x] * m[j] + coeffD_[x] * m[j + 1];
  }
}

// Runs evaluate backwards and overwrites gradient. Weights first collect on the knot values and,
// in gm, on the second derivatives; the latter are then carried back to the knot values. The end
// entries of gm are dropped because those second derivatives are fixed at zero.
void KPXSpline::transpose(std::span<const double> w, std::span<double> gradient) const {
  const std::size_t p = knots_.size();
  std::fill(gradient.begin(), gradient.end(), 0.0);
  std::vector<double> gm(p, 0.0);
  for (std::size_t x = 0; x < segment_.size(); ++x) {
    const std::size_t j = segment_[x];
    gradient[j] += coeffA_[x] * w[x];
    gradient[j + 1] += coeffB_[x] * w[x];
    gm[j] += coeffC_[x] * w[x];
    gm[j + 1] += coeffD_[x] * w[x];
  }
  if (p < 3) return;
  // M = T^-1 R v with T symmetric, so the transpose is R^T T^-1 applied to the interior part of gm.
  std::vector<double> z(gm.begin() + 1, gm.end() - 1);
  solve(z);
  for (std::size_t i = 1; i + 1 < p; ++i) {
    const double zi = z[i - 1];
    gradient[i - 1] += zi / spacing_[i - 1];
    gradient[i] -= zi * (1.0 / spacing_[i - 1] + 1.0 / spacing_[i]);
    gradient[i + 1] += zi / spacing_[i];
  }
}

}  // namespace kpx
