/*
 * Resamples a curve given as VARIANT arrays, with both interface methods going through Resample,
 * which checks the arrays, creates the output and picks a kernel by element type and method. The
 * kernels share one forward-only search, so the new abscissae are expected in ascending order. The
 * old abscissae must be strictly increasing because the kernels divide by their differences;
 * Resample checks this before it creates the output. No state is kept between calls.
 */
#include "NQSpl/CNQSplineFit.h"

#include "NQSpl/SplArrays.h"

#include <cmath>
#include <vector>

namespace nqspl {

namespace {

// Advances k while t lies beyond x[k]; false when t lies beyond the last sample (evaluation ends there). Never
// reads past x[n-1].
template <class T>
bool Advance(const T* x, long n, double t, long& k) {
  while (k < n - 1 && t > x[k]) ++k;
  // A NaN t fails both comparisons, so it leaves k where it is and evaluation goes on, giving NaN
  // for that one output.
  return !(t > x[n - 1]);
}

}  // namespace

template <class T>
void SplineInterpolate(const T* x, const T* y, long n, const T* t, T* out, long m) {
  if (n < 2) return;
  // Second derivatives d of the natural spline (d[0] = d[n-1] = 0) by the tridiagonal sweep; w holds the
  // forward-eliminated right-hand side. Stored in the samples' precision.
  std::vector<T> d(static_cast<size_t>(n), T(0)), w(static_cast<size_t>(n - 1), T(0));
  // During this sweep d holds the elimination factors; only the back substitution turns them into
  // second derivatives. For x = 0, 1, 2 and y = 0, 1, 0: sig = 0.5, p = 2, d[1] = -0.25 and w[1] =
  // -3. With two samples the loop does not run and the curve is a straight line.
  for (long i = 1; i < n - 1; ++i) {
    const double sig = (static_cast<double>(x[i]) - x[i - 1]) / (static_cast<double>(x[i + 1]) - x[i - 1]);
    const double p = sig * d[i - 1] + 2.0;
    d[i] = static_cast<T>((sig - 1.0) / p);
    const double slope = (static_cast<double>(y[i + 1]) - y[i]) / (static_cast<double>(x[i + 1]) - x[i]) -
                         (static_cast<double>(y[i]) - y[i - 1]) / (static_cast<double>(x[i]) - x[i - 1]);
    w[i] = static_cast<T>((6.0 * slope / (static_cast<double>(x[i + 1]) - x[i - 1]) - sig * w[i - 1]) / p);
  }
  d[n - 1] = T(0);
  // Must run downward, as each d[k] needs the finished d[k + 1]. In the example d[1] becomes -0.25
  // * 0 - 3 = -3 and d[0] stays 0.
  for (long k = n - 2; k >= 0; --k) d[k] = static_cast<T>(static_cast<double>(d[k]) * d[k + 1] + w[k]);

  long k = 1;
  for (long j = 0; j < m; ++j) {
    const double tj = t[j];
    // Stops for good, so a smaller t later in the list is not evaluated either: with x ending at 2
    // and t = 0.5, 3, 1, only the first output is written.
    if (!Advance(x, n, tj, k)) break;
    const T h = static_cast<T>(static_cast<double>(x[k]) - x[k - 1]);
    const T a = static_cast<T>((x[k] - tj) / h);
    const T b = static_cast<T>((tj - x[k - 1]) / h);
    // a and b are the weights of the left and right sample and add up to 1; the cubic terms vanish
    // at both samples, so the curve passes through them. In the example t = 0.5 gives 0.5 from the
    // line plus 1.125 / 6, which is 0.6875.
    const double a3 = static_cast<double>(a) * a * a - a, b3 = static_cast<double>(b) * b * b - b;
    out[j] = static_cast<T>(a * static_cast<double>(y[k - 1]) + b * static_cast<double>(y[k]) +
                            (a3 * d[k - 1] + b3 * d[k]) * (static_cast<double>(h) * h) / 6.0);
  }
}

template <class T>
void LinearInterpolate(const T* x, const T* y, long n, const T* t, T* out, long m) {
  if (n < 2) return;
  long k = 1;
  for (long j = 0; j < m; ++j) {
    const double tj = t[j];
    if (!Advance(x, n, tj, k)) break;
    const double h = static_cast<double>(x[k]) - x[k - 1];
    // For samples (10, 1) and (20, 3), t = 15 gives 2. At t = 5 the weights are 1.5 and -0.5,
    // which extends the line to 0.
    const T a = static_cast<T>((x[k] - tj) / h);
    const T b = static_cast<T>((tj - x[k - 1]) / h);
    out[j] = static_cast<T>(a * static_cast<double>(y[k - 1]) + b * static_cast<double>(y[k]));
  }
}

// The header only declares the templates, so these instantiations are what other translation units
// link against; another element type needs its own pair here.
template void SplineInterpolate<double>(const double*, const double*, long, const double*, double*, long);
template void SplineInterpolate<float>(const float*, const float*, long, const float*, float*, long);
template void LinearInterpolate<double>(const double*, const double*, long, const double*, double*, long);
template void LinearInterpolate<float>(const float*, const float*, long, const float*, float*, long);

}  // namespace nqspl

namespace {

// Only the old abscissae go through this test. Equal neighbours fail it, and an empty array
// passes.
template <class T>
bool StrictlyIncreasingAndFinite(const T* x, long n) {
  for (long i = 0; i < n; ++i) {
    if (!std::isfinite(x[i])) return false;
    if (i > 0 && !(x[i] > x[i - 1])) return false;
  }
  return true;
}

}  // namespace

const korvane::com::DispatchTable& CNQSplineFit::Dispatch() {
  using D = korvane::com::DispatchBuilder<INQSplineFit>;
  static const korvane::com::DispatchTable table{
      D::Method("Interpolate", 1, &INQSplineFit::Interpolate),
      D::Method("LinearInterpolate", 2, &INQSplineFit::LinearInterpolate),
  };
  return table;
}

HRESULT CNQSplineFit::Interpolate(VARIANT* oldX, VARIANT* oldY, VARIANT* newX, VARIANT* fittedY) {
  return Resample(oldX, oldY, newX, fittedY, true);
}

HRESULT CNQSplineFit::LinearInterpolate(VARIANT* oldX, VARIANT* oldY, VARIANT* newX, VARIANT* fittedY) {
  return Resample(oldX, oldY, newX, fittedY, false);
}

HRESULT CNQSplineFit::Resample(VARIANT* oldX, VARIANT* oldY, VARIANT* newX, VARIANT* fittedY, bool cubic) {
  using namespace nqspl;
  if (!oldX || !oldY || !newX || !fittedY) return E_POINTER;
  // The output is cleared before the inputs are looked at, so fittedY must not be the same VARIANT
  // as one of them.
  HRESULT hr = VariantClear(fittedY);
  if (FAILED(hr)) return hr;
  CVariantArray xs(oldX), ys(oldY), ts(newX), result(fittedY);
  const VARTYPE vt = ElementType(xs);
  if (!IsRealType(vt) || ElementType(ys) != vt || ElementType(ts) != vt || !HasOneDimension(xs) ||
      !HasOneDimension(ys) || !HasOneDimension(ts))
    return E_INVALIDARG;
  LONG n = 0, ny = 0, m = 0;
  void *x = nullptr, *y = nullptr, *t = nullptr, *out = nullptr;
  if (FAILED(hr = OpenVector(xs, &n, &x))) return hr;
  if (FAILED(hr = OpenVector(ys, &ny, &y))) return hr;
  if (ny != n) return E_INVALIDARG;
  if (FAILED(hr = OpenVector(ts, &m, &t))) return hr;
  // Samples out of order or not finite would give no finite result: refused before anything is made.
  const bool ordered = vt == VT_R8 ? StrictlyIncreasingAndFinite(static_cast<const double*>(x), n)
                                   : StrictlyIncreasingAndFinite(static_cast<const float*>(x), n);
  if (!ordered) return E_INVALIDARG;
  // One output per new abscissa, indexed from 0 whatever lower bound newX has.
  SAFEARRAYBOUND bound{static_cast<ULONG>(m), 0};
  if (FAILED(hr = result.Create(vt, 1, &bound))) return hr;
  if (FAILED(hr = result.AccessData(&out))) return hr;
  if (vt == VT_R8) {
    // The nqspl:: qualifier is required: inside this class the bare name LinearInterpolate finds
    // the member function, not the kernel.
    auto run = cubic ? &SplineInterpolate<double> : &nqspl::LinearInterpolate<double>;
    run(static_cast<const double*>(x), static_cast<const double*>(y), n, static_cast<const double*>(t),
        static_cast<double*>(out), m);
  } else {
    auto run = cubic ? &SplineInterpolate<float> : &nqspl::LinearInterpolate<float>;
    run(static_cast<const float*>(x), static_cast<const float*>(y), n, static_cast<const float*>(t),
        static_cast<float*>(out), m);
  }
  return S_OK;
}
