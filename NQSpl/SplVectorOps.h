// Element-wise arithmetic of NQVectorMath on plain arrays, in the arrays' own precision (products and quotients
// formed in double, rounded when stored). Each reads all inputs of element i before writing element i, so an
// output may be an input.
#pragma once

#include <cmath>
#include <cstddef>
#include <limits>

namespace nqspl {

// x -> 1/x when |x| > t, else 1/t with x's sign (x >= 0 counts as positive); t == 0: 1/x. Needs t >= 0.
template <class T>
void InverseThreshold(T* x, std::size_t n, T t) {
  if (t > T(0)) {
    const double inv = 1.0 / static_cast<double>(t);
    for (std::size_t i = 0; i < n; ++i)
      x[i] = static_cast<T>(std::fabs(x[i]) > t ? 1.0 / x[i] : (x[i] >= T(0) ? inv : -inv));
  } else {
    for (std::size_t i = 0; i < n; ++i) x[i] = static_cast<T>(1.0 / x[i]);
  }
}

// z -> 1/z when |z| >= t, else the reciprocal's direction at magnitude 1/t (1/t + 0i for z = 0). t > 0.
// Worked from |z| rather than |z|^2, which underflows for the smallest thresholds.
template <class T>
void InverseThresholdComplex(T* re, T* im, std::size_t n, T t) {
  const double td = t;
  for (std::size_t i = 0; i < n; ++i) {
    const double a = re[i], b = im[i], m = std::hypot(a, b);
    if (m == 0.0) {
      re[i] = static_cast<T>(1.0 / td);
      im[i] = T(0);
    } else {
      const double scale = m >= td ? m : td;
      re[i] = static_cast<T>((a / m) / scale);
      im[i] = static_cast<T>(-(b / m) / scale);
    }
  }
}

// (dre + i dim) <- (sre + i sim)(dre + i dim)
template <class T>
void MultiplyComplex(const T* sre, const T* sim, T* dre, T* dim, std::size_t n) {
  for (std::size_t i = 0; i < n; ++i) {
    const double a = sre[i], b = sim[i], c = dre[i], d = dim[i];
    dre[i] = static_cast<T>(a * c - b * d);
    dim[i] = static_cast<T>(a * d + b * c);
  }
}

// Phase in (-pi, pi], as atan2.
template <class T>
void CartesianToPolar(const T* re, const T* im, T* mag, T* phase, std::size_t n) {
  for (std::size_t i = 0; i < n; ++i) {
    const double a = re[i], b = im[i];
    mag[i] = static_cast<T>(std::hypot(a, b));
    phase[i] = static_cast<T>(std::atan2(b, a));
  }
}

template <class T>
void PolarToCartesian(const T* mag, const T* phase, T* re, T* im, std::size_t n) {
  for (std::size_t i = 0; i < n; ++i) {
    const double r = mag[i], p = phase[i];
    re[i] = static_cast<T>(r * std::cos(p));
    im[i] = static_cast<T>(r * std::sin(p));
  }
}

}  // namespace nqspl
