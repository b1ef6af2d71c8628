#pragma once

#include <cstddef>
#include <span>
#include <vector>

namespace kpx {

// A natural cubic spline on fixed knots, evaluated at the integer positions 0..count-1. The values at the
// positions are linear in the knot values; evaluate() applies that map and transpose() its transpose, which a
// least-squares fit of the knot values needs. Positions outside the knots extend the end segments.
class KPXSpline {
 public:
  // Knots strictly increasing, at least two. Throws KPXFailure{400} when the system cannot be factorised.
  KPXSpline(std::vector<double> knots, std::size_t count);

  std::size_t knotCount() const { return knots_.size(); }
  std::size_t count() const { return segment_.size(); }

  void evaluate(std::span<const double> values, std::span<double> out) const;
  // gradient (knot count) = E^T weights (count), E the evaluation map.
  void transpose(std::span<const double> weights, std::span<double> gradient) const;

 private:
  // Second derivatives at the interior knots for the given knot values (zero at both ends).
  void secondDerivatives(std::span<const double> values, std::vector<double>& m) const;
  // Solves T z = rhs in place for the symmetric tridiagonal system of the interior knots.
  void solve(std::vector<double>& rhs) const;

  std::vector<double> knots_;
  std::vector<double> spacing_;
  std::vector<double> pivot_;   // factorised diagonal
  std::vector<double> factor_;  // elimination multipliers
  std::vector<std::size_t> segment_;
  std::vector<double> coeffA_, coeffB_, coeffC_, coeffD_;
};

}  // namespace kpx
