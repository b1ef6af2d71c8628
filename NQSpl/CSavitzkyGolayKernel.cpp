/*
 * Computes the tap row of a least-squares polynomial smoother or differentiator by solving the
 * normal equations of the fit. The three public methods share one template, which validates the
 * window, solves in double and writes the taps from index 0 on. The double and float methods pass
 * the caller's array straight through; the short one fills a float buffer first and then converts
 * it to fixed point with the object's exponent.
 */
#include "NQSpl/CSavitzkyGolayKernel.h"

#include <algorithm>
#include <cmath>
#include <new>
#include <stdexcept>
#include <vector>

#include "platform/spl/IndexRange.h"
#include "platform/spl/LuDecomposition.h"

namespace {

// Bounding both sides first keeps nl + nr + 1 at 65535 or less, so the sums below cannot overflow.
// Since 0 <= ld <= m, a negative m is refused too, and nl + nr >= m gives the fit at least as many
// points as its m + 1 unknowns.
HRESULT CheckWindow(long np, long nl, long nr, long ld, long m) {
  if (nl < 0 || nr < 0 || nl > nqspl::kMaxFilterSide || nr > nqspl::kMaxFilterSide) return E_INVALIDARG;
  if (np < nl + nr + 1 || ld < 0 || ld > m || nl + nr < m || m > nqspl::kMaxFilterOrder) return E_INVALIDARG;
  return S_OK;
}

// Solves A x = e, with A(i, j) = sum of k^(i + j - 2) over the window and e the unit vector for
// ld; the tap at offset k is then the polynomial with coefficients x evaluated at k.
template <class T>
HRESULT Coefficients(T* coef, long np, long nl, long nr, long ld, long m) {
  if (coef == nullptr) return E_POINTER;
  if (HRESULT hr = CheckWindow(np, nl, nr, ld, m); FAILED(hr)) return hr;
  try {
    // The normal matrix of a wide window spans many decades (sum k^8 of 25 points is ~1e11), so every
    // precision solves in double and rounds the coefficients once.
    spl::IndexMatrix<double> a(1, m + 1, 1, m + 1);
    spl::IndexVector<long> pivot(1, m + 1);
    spl::IndexVector<double> b(1, m + 1);
    // Cells with equal i + j hold the same power sum, so each sum is computed once and fills one
    // antidiagonal: for m = 2 and e = 2, cells (1,3), (2,2) and (3,1).
    for (long e = 0; e <= 2 * m; ++e) {
      // Offset 0 adds only to the zeroth power; the loops below skip it.
      double s = e == 0 ? 1 : 0;
      for (long k = 1; k <= nr; ++k) s += std::pow(static_cast<double>(k), static_cast<double>(e));
      for (long k = 1; k <= nl; ++k) s += std::pow(static_cast<double>(-k), static_cast<double>(e));
      for (long i = std::max(1L, e + 2 - (m + 1)); i <= std::min(m + 1, e + 1); ++i) a(i, e + 2 - i) = s;
    }
    double parity = 0;
    if (!spl::luDecompose(a, m + 1, pivot, parity)) return E_FAIL;
    // The indices are 1-based, so derivative 0 selects element 1. The other elements must be zero
    // for this to be a unit vector.
    b[ld + 1] = 1;
    spl::luBackSubstitute(a, m + 1, pivot, b);
    // The caller's array is first touched here, after the solve has succeeded; slots past the
    // window stay zero.
    for (long i = 0; i < np; ++i) coef[i] = 0;
    for (long k = -nl; k <= nr; ++k) {
      double c = b[1], power = 1;
      for (long p = 1; p <= m; ++p) {
        power *= static_cast<double>(k);
        c += b[p + 1] * power;
      }
      // Worked case: nl = nr = 1, m = 1, ld = 1 solves to b = (0, 0.5), so c is -0.5, 0, 0.5 and
      // the stored taps are 0.5, 0, -0.5.
      coef[k + nl] = static_cast<T>(ld % 2 != 0 ? -c : c);
    }
  } catch (const std::bad_alloc&) {
    return E_OUTOFMEMORY;
  } catch (const std::length_error&) {
    return E_OUTOFMEMORY;
  }
  return S_OK;
}

}  // namespace

HRESULT CSavitzkyGolayKernel::MakeKernelDouble(double* coef, long np, long nLeft, long nRight, long deriv,
                                               long order) const {
  return Coefficients(coef, np, nLeft, nRight, deriv, order);
}

HRESULT CSavitzkyGolayKernel::MakeKernelFloat(float* coef, long np, long nLeft, long nRight, long deriv,
                                              long order) const {
  return Coefficients(coef, np, nLeft, nRight, deriv, order);
}

HRESULT CSavitzkyGolayKernel::MakeKernelShort(int16_t* coef, long np, long nLeft, long nRight, long deriv,
                                              long order) const {
  if (coef == nullptr) return E_POINTER;
  if (HRESULT hr = CheckWindow(np, nLeft, nRight, deriv, order); FAILED(hr)) return hr;
  // Keeps the int32_t shift below in range; 2^30 is the largest power used.
  if (exponent < 1 || exponent > 30) return E_INVALIDARG;
  std::vector<float> work;
  try {
    work.resize(static_cast<std::size_t>(np));
  } catch (const std::bad_alloc&) {
    return E_OUTOFMEMORY;
  }
  if (HRESULT hr = Coefficients(work.data(), np, nLeft, nRight, deriv, order); FAILED(hr)) return hr;
  const float full = static_cast<float>(int32_t{1} << exponent);
  float scale = full;
  if (deriv == 0) {
    float sum = 0;
    for (float c : work) sum += c;
    // Dividing by the actual sum absorbs float rounding. With exponent 14, three taps of 1/3
    // become 5461 each, as truncation drops the fraction. Derivative taps are not divided this
    // way, since their sum is not a gain.
    scale = full / sum;
  }
  for (long i = 0; i < np; ++i) {
    const float t = std::trunc(scale * work[static_cast<std::size_t>(i)]);
    // Clamping comes before the cast: a one-point window at exponent 15 gives 32768, which is
    // stored as 32767.
    coef[i] = static_cast<int16_t>(std::fmax(-32768.0f, std::fmin(32767.0f, t)));
  }
  return S_OK;
}
