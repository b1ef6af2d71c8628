/*
 * Computes correlations of one-dimensional float or double arrays and returns them as a new array
 * of the same element type. The three methods share one path: check the arguments, clear the
 * result, open the inputs, create the output vector and hand raw pointers to a numeric routine.
 * The dense forms call the spl library, while the sparse form uses the template here, which sorts
 * the second list and searches it for each point of the first. The type of the first input decides
 * which instantiation runs, and the other inputs must match it.
 */
#include "NQSpl/CNQCorrelate.h"

#include "NQSpl/SplArrays.h"
#include "platform/com/CVariantArray.h"
#include "platform/spl/Correlation.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <new>
#include <span>
#include <vector>

namespace nqspl {

// Adds into acc without clearing it, so acc must hold its starting values on entry. Sorting the
// second list once and searching it per first-list point avoids testing all n1 * n2 pairs when the
// lag window is narrow.
template <class T>
void SparseCrossCorrelate(const T* x1, const T* y1, long n1, const T* x2, const T* y2, long n2, double binSize,
                          int64_t minLag, int64_t lags, T* acc) {
  // The negative scale turns x2 - x1 into (x1 - x2) / binSize. With x1 = 10, x2 = 9.1, binSize =
  // 0.5 and minLag = -2, d is 1.8, d - lo is 3.8 and k is 3.
  const double scale = -1.0 / binSize;
  // hi is the last lag itself, not the end of its bin: for lags -2 to 2, d = 1.9 goes to element
  // 3, d = 2 to element 4, and d = 2.1 is dropped.
  const double lo = static_cast<double>(minLag), hi = static_cast<double>(minLag + lags - 1);
  auto add = [&](double xi, T yi, long j) {
    const double d = (static_cast<double>(x2[j]) - xi) * scale;
    if (d >= lo && d <= hi) {  // NaN fails both tests
      // The subtraction can round, so k is checked again before it indexes acc.
      const int64_t k = static_cast<int64_t>(d - lo);
      if (k >= 0 && k < lags) acc[k] += static_cast<T>(yi * y2[j]);
    }
  };
  // Only the second-list points within the lag window of x1[i] can count; they are found by a binary search in
  // the finite x2 values sorted stably (so sorted second lists keep their order) and then tested exactly.
  std::vector<long> order;
  order.reserve(static_cast<size_t>(n2));
  // A NaN would break the ordering that stable_sort requires. An infinite x2 has no finite bin
  // distance, so leaving it out loses nothing.
  for (long j = 0; j < n2; ++j)
    if (std::isfinite(static_cast<double>(x2[j]))) order.push_back(j);
  std::stable_sort(order.begin(), order.end(), [x2](long a, long b) { return x2[a] < x2[b]; });
  // sorted[p] and order[p] describe the same point: the search runs on the doubles, and order
  // leads back to the original index for y2.
  std::vector<double> sorted(order.size());
  for (size_t p = 0; p < order.size(); ++p) sorted[p] = x2[order[p]];
  for (long i = 0; i < n1; ++i) {
    const double xi = x1[i];
    const T yi = y1[i];
    // One bin of margin on each side absorbs the rounding of the window ends.
    const double from = xi - (hi + 1.0) * binSize, to = xi - (lo - 1.0) * binSize;
    // A NaN window end compares false with everything and cannot steer a binary search, for
    // instance when xi is NaN, so the whole second list is put to the exact test instead.
    if (std::isnan(from) || std::isnan(to)) {
      for (long j = 0; j < n2; ++j) add(xi, yi, j);
      continue;
    }
    // With xi = 10, binSize = 0.5 and lags -2 to 2 the exact window is 9 to 11 and the searched
    // one 8.5 to 11.5; add drops the surplus. As binSize is positive, the upper end can be
    // searched from first onward.
    const auto first = std::lower_bound(sorted.begin(), sorted.end(), from);
    const auto last = std::upper_bound(first, sorted.end(), to);
    for (auto p = first; p != last; ++p) add(xi, yi, order[static_cast<size_t>(p - sorted.begin())]);
  }
}

// The template body lives in this file, so other files can link only to the two element types
// instantiated here.
template void SparseCrossCorrelate<double>(const double*, const double*, long, const double*, const double*, long,
                                           double, int64_t, int64_t, double*);
template void SparseCrossCorrelate<float>(const float*, const float*, long, const float*, const float*, long, double,
                                          int64_t, int64_t, float*);

}  // namespace nqspl

namespace {

using namespace nqspl;

// Two LONG lags can lie almost 2^32 apart, so the count is formed in int64_t and compared with
// this limit before it becomes an array size.
constexpr int64_t kMaxSpan = std::numeric_limits<LONG>::max();

// Lags minLag .. maxLag as a count; E_INVALIDARG for an inverted range or one too long for an array.
HRESULT LagSpan(LONG minLag, LONG maxLag, int64_t* span) {
  // Equal ends are valid and give one lag; -3 to 3 gives 7.
  if (maxLag < minLag) return E_INVALIDARG;
  *span = static_cast<int64_t>(maxLag) - minLag + 1;
  return *span > kMaxSpan ? E_INVALIDARG : S_OK;
}

// Opens a one-dimensional real vector of the given element type (any real type when vt is VT_EMPTY).
HRESULT OpenReal(CVariantArray& array, VARTYPE vt, LONG* count, void** data) {
  const VARTYPE own = ElementType(array);
  if (!IsRealType(own) || (vt != VT_EMPTY && own != vt) || !HasOneDimension(array)) return E_INVALIDARG;
  return OpenVector(array, count, data);
}

// Makes a zero-based vector in result and returns the pointer through which the numeric routine
// fills it. The callers have range-checked count, so the cast to ULONG keeps its value.
HRESULT CreateResult(CVariantArray& result, VARTYPE vt, int64_t count, void** data) {
  HRESULT hr = result.CreateVector(vt, 0, static_cast<ULONG>(count));
  if (FAILED(hr)) return hr;
  return result.AccessData(data);
}

}  // namespace

const korvane::com::DispatchTable& CNQCorrelate::Dispatch() {
  using D = korvane::com::DispatchBuilder<INQCorrelate>;
  static const korvane::com::DispatchTable table{
      D::Method("AutoCorrelate", 1, &INQCorrelate::AutoCorrelate).Retval(),
      D::Method("CrossCorrelate", 2, &INQCorrelate::CrossCorrelate).Retval(),
      D::Method("SparseCrossCorrelate", 3, &INQCorrelate::SparseCrossCorrelate).Retval(),
  };
  return table;
}

HRESULT CNQCorrelate::AutoCorrelate(VARIANT* source, LONG numLags, LONG normalization, VARIANT* result) {
  if (!source || !result) return E_POINTER;
  if (numLags < 1) return E_INVALIDARG;
  // The result is emptied before the source is opened, so the two must not be the same VARIANT. A
  // null pointer or a lag count below 1 returns earlier and leaves the result alone.
  HRESULT hr = VariantClear(result);
  if (FAILED(hr)) return hr;
  CVariantArray in(source), out(result);
  LONG n = 0;
  void *x = nullptr, *r = nullptr;
  if (FAILED(hr = OpenReal(in, VT_EMPTY, &n, &x))) return hr;
  if (numLags > n) return E_INVALIDARG;
  // A normalization outside 0 to 2 is treated as 0 rather than refused.
  const int form = normalization >= 0 && normalization <= 2 ? static_cast<int>(normalization) : 0;
  const VARTYPE vt = ElementType(in);
  if (FAILED(hr = CreateResult(out, vt, numLags, &r))) return hr;
  try {
    if (vt == VT_R8)
      spl::autoCorrelate(std::span(static_cast<const double*>(x), n), std::span(static_cast<double*>(r), numLags),
                         form);
    else
      spl::autoCorrelate(std::span(static_cast<const float*>(x), n), std::span(static_cast<float*>(r), numLags), form);
  } catch (const std::bad_alloc&) {
    // The output vector already exists here; clearing it keeps a possibly half-filled result from
    // the caller.
    out.Clear();
    return E_OUTOFMEMORY;
  }
  return S_OK;
}

HRESULT CNQCorrelate::CrossCorrelate(VARIANT* sourceA, VARIANT* sourceB, LONG minLag, LONG maxLag, VARIANT* result) {
  if (!sourceA || !sourceB || !result) return E_POINTER;
  int64_t span = 0;
  HRESULT hr = LagSpan(minLag, maxLag, &span);
  if (FAILED(hr)) return hr;
  if (FAILED(hr = VariantClear(result))) return hr;
  CVariantArray inA(sourceA), inB(sourceB), out(result);
  LONG na = 0, nb = 0;
  void *a = nullptr, *b = nullptr, *r = nullptr;
  if (FAILED(hr = OpenReal(inA, VT_EMPTY, &na, &a))) return hr;
  const VARTYPE vt = ElementType(inA);
  // Passing the first array's type makes a mix of float and double fail with E_INVALIDARG.
  if (FAILED(hr = OpenReal(inB, vt, &nb, &b))) return hr;
  if (FAILED(hr = CreateResult(out, vt, span, &r))) return hr;
  const auto count = static_cast<size_t>(span);
  try {
    if (vt == VT_R8)
      spl::crossCorrelate(std::span(static_cast<const double*>(a), na), std::span(static_cast<const double*>(b), nb),
                          minLag, std::span(static_cast<double*>(r), count));
    else
      spl::crossCorrelate(std::span(static_cast<const float*>(a), na), std::span(static_cast<const float*>(b), nb),
                          minLag, std::span(static_cast<float*>(r), count));
  } catch (const std::bad_alloc&) {
    out.Clear();
    return E_OUTOFMEMORY;
  }
  return S_OK;
}

HRESULT CNQCorrelate::SparseCrossCorrelate(VARIANT* x1, VARIANT* y1, VARIANT* x2, VARIANT* y2, double xBinSize,
                                           LONG minLag, LONG maxLag, VARIANT* result) {
  if (!x1 || !y1 || !x2 || !y2 || !result) return E_POINTER;
  int64_t span = 0;
  HRESULT hr = LagSpan(minLag, maxLag, &span);
  if (FAILED(hr)) return hr;
  // Below the smallest normal float: also refuses zero, negative sizes and NaN.
  if (!(xBinSize >= 1.1754943508222875e-38)) return E_INVALIDARG;
  if (FAILED(hr = VariantClear(result))) return hr;
  CVariantArray ax1(x1), ay1(y1), ax2(x2), ay2(y2), out(result);
  // vt is read before the array is checked. That works because the chain below first refuses an x1
  // that is not real, before vt is compared with the other types.
  const VARTYPE vt = ElementType(ax1);
  LONG n1 = 0, m1 = 0, n2 = 0, m2 = 0;
  void *px1 = nullptr, *py1 = nullptr, *px2 = nullptr, *py2 = nullptr, *r = nullptr;
  if (FAILED(hr = OpenReal(ax1, VT_EMPTY, &n1, &px1)) || FAILED(hr = OpenReal(ay1, vt, &m1, &py1)) ||
      FAILED(hr = OpenReal(ax2, vt, &n2, &px2)) || FAILED(hr = OpenReal(ay2, vt, &m2, &py2)))
    return hr;
  // Each x needs its own y, but the two point lists may differ in length.
  if (n1 != m1 || n2 != m2) return E_INVALIDARG;
  if (FAILED(hr = CreateResult(out, vt, span, &r))) return hr;
  // The nqspl:: prefix is needed, because inside this method the bare name finds the member of the
  // same name.
  if (vt == VT_R8)
    nqspl::SparseCrossCorrelate(static_cast<const double*>(px1), static_cast<const double*>(py1), n1,
                                static_cast<const double*>(px2), static_cast<const double*>(py2), n2, xBinSize, minLag,
                                span, static_cast<double*>(r));
  else
    nqspl::SparseCrossCorrelate(static_cast<const float*>(px1), static_cast<const float*>(py1), n1,
                                static_cast<const float*>(px2), static_cast<const float*>(py2), n2, xBinSize, minLag,
                                span, static_cast<float*>(r));
  return S_OK;
}
