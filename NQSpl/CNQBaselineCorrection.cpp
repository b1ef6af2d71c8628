/*
 * Subtracts a median-filtered baseline from samples in place, for arrays and for raw-data objects.
 * Both entry points read the algorithm and the peak width from the parameter set and end in the
 * template Correct, which takes every second sample, smooths these, interpolates the gaps and
 * subtracts. Array elements of type double, float or int16_t are corrected in their own type,
 * while integer raw data pass through a float copy. Raw data are locked only after the settings
 * are read, and unlocked whatever the worker returns.
 */
#include "NQSpl/CNQBaselineCorrection.h"

#include "NQParamLib/INQParameterSet.h"
#include "NQSpl/RawDataClient.h"
#include "NQSpl/SplArrays.h"
#include "NQSpl/SplParams.h"
#include "platform/com/Bstr.h"
#include "platform/com/CVariantArray.h"
#include "platform/spl/RunningMedian.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <new>
#include <span>
#include <stdexcept>
#include <vector>

namespace nqspl {

namespace {

constexpr long kMinWidth = 5;
constexpr long kMaskPerWidth = 25;
// The mask reaches this cap at width 80, since 80 * 25 = 2000; wider peaks all share the same
// mask.
constexpr long kMaxMask = 2000;

// The odd positions between two baseline samples: their mean (integers: truncated toward zero).
template <class T>
T Midpoint(T a, T b) {
  // The int16_t sum is formed in int because 30000 + 30000 does not fit the type; -3 and 0 give
  // -1.
  if constexpr (std::is_same_v<T, int16_t>)
    return static_cast<T>((static_cast<int>(a) + static_cast<int>(b)) / 2);
  else
    return static_cast<T>((a + b) * T(0.5));
}

template <class T>
T Subtract(T x, T base) {
  // For int16_t the difference is held to the type's range: 30000 - (-10000) is stored as 32767
  // instead of wrapping to a negative value.
  if constexpr (std::is_same_v<T, int16_t>)
    return static_cast<T>(std::clamp(static_cast<int>(x) - static_cast<int>(base), -32768, 32767));
  else
    return x - base;
}

// Estimates the baseline from the even samples and subtracts it from x. With n = 7 the half-rate
// signal is x[0], x[2], x[4]; base[1] and base[3] are midpoints, base[5] copies base[4], and x[6]
// has no baseline of its own.
template <class T>
HRESULT Correct(T* x, long n, long width) {
  if (!x) return E_POINTER;
  if (width <= 0) return E_INVALIDARG;
  // A width of 0 or less is refused before this raise, which would otherwise turn it into 5. The
  // next test then leaves at least 5 points, so h is at least 2 and the index 2 * h - 2 below is
  // valid.
  width = std::max(width, kMinWidth);
  if (n < width) return S_OK;
  const long h = n / 2;
  std::vector<T> base, half;
  try {
    base.resize(static_cast<size_t>(n));
    half.resize(static_cast<size_t>(h));
  } catch (const std::bad_alloc&) {
    return E_OUTOFMEMORY;
  } catch (const std::length_error&) {
    return E_OUTOFMEMORY;
  }
  for (long k = 0; k < h; ++k) half[static_cast<size_t>(k)] = x[2 * k];
  spl::runningMedian(std::span<T>(half), MedianBaselineMask(width));
  for (long k = 0; k < h; ++k) base[static_cast<size_t>(2 * k)] = half[static_cast<size_t>(k)];
  for (long i = 1; i <= 2 * h - 3; i += 2)
    base[static_cast<size_t>(i)] = Midpoint(base[static_cast<size_t>(i - 1)], base[static_cast<size_t>(i + 1)]);
  base[static_cast<size_t>(2 * h - 1)] = base[static_cast<size_t>(2 * h - 2)];
  // This is the first write to x, so the error returns above leave the samples unchanged.
  for (long i = 0; i < 2 * h; ++i) x[i] = Subtract(x[i], base[static_cast<size_t>(i)]);
  // The last sample of an odd count takes the corrected value of its neighbour, so this must
  // follow the subtraction loop.
  if (n % 2 != 0) x[n - 1] = x[n - 2];
  return S_OK;
}

// A corrected float value written back to an integer sample: truncated toward zero, then held to the type's
// range (NaN becomes 0).
template <class I>
I ToInteger(float v) {
  // The limits are compared in double, which holds the int32_t maximum 2147483647 exactly, while
  // float would round it up to 2147483648. For uint16_t, -2.5 becomes 0 and 70000 becomes 65535.
  const double t = std::trunc(static_cast<double>(v));
  if (!(t == t)) return I(0);
  return static_cast<I>(std::clamp(t, static_cast<double>(std::numeric_limits<I>::min()),
                                   static_cast<double>(std::numeric_limits<I>::max())));
}

// Runs the correction on a float copy and writes back only after it succeeds, so a failure leaves
// the integer samples as they were. A sample of 103 over a baseline of 100.5 gives 2.5 and is
// stored as 2.
template <class I>
HRESULT CorrectThroughFloat(I* samples, long n, long width, LONG algorithm) {
  if (algorithm != splMedianBaseline) return E_INVALIDARG;
  if (!samples) return E_POINTER;
  std::vector<float> buffer;
  try {
    buffer.assign(samples, samples + n);
  } catch (const std::bad_alloc&) {
    return E_OUTOFMEMORY;
  }
  const HRESULT hr = CMedianBaselineWorker().CorrectFloat(buffer.data(), n, width);
  if (FAILED(hr)) return hr;
  for (long i = 0; i < n; ++i) samples[i] = ToInteger<I>(buffer[static_cast<size_t>(i)]);
  return S_OK;
}

// The two arrays run in parallel, so extend both together. A new algorithm also has to pass the
// comparisons with splMedianBaseline in this file.
const LONG kAlgorithms[] = {splMedianBaseline};
const char* const kAlgorithmNames[] = {"splMedianBaseline"};

}  // namespace

long MedianBaselineMask(long width) {
  // The product is taken in long long, since a 32-bit long would overflow for widths above
  // 85899345. Widths 3 and 5 both give 125.
  const long long mask = static_cast<long long>(std::max(width, kMinWidth)) * kMaskPerWidth;
  return static_cast<long>(std::min<long long>(mask, kMaxMask));
}

HRESULT CMedianBaselineWorker::CorrectDouble(double* x, long n, long width) { return Correct(x, n, width); }
HRESULT CMedianBaselineWorker::CorrectFloat(float* x, long n, long width) { return Correct(x, n, width); }
HRESULT CMedianBaselineWorker::CorrectShort(int16_t* x, long n, long width) { return Correct(x, n, width); }

}  // namespace nqspl

namespace {

using korvane::com::Bstr;
using namespace nqspl;

// A failed read of the algorithm is returned in both modes. A failed read of the width is dropped
// when widthMayFail is set, so the caller must start width at a value the worker can judge.
HRESULT ReadSettings(INQParameterSet* params, LONG* algorithm, LONG* width, bool widthMayFail) {
  Bstr algorithmName("SPLCorrectBaselineAlgorithm"), widthName("SPLBaselinePeakWidth");
  HRESULT hr = GetLongParam(params, &algorithmName, algorithm);
  if (FAILED(hr)) return hr;
  hr = GetLongParam(params, &widthName, width);
  return widthMayFail ? S_OK : hr;
}

}  // namespace

const korvane::com::DispatchTable& CNQBaselineCorrection::Dispatch() {
  using D = korvane::com::DispatchBuilder<INQBaselineCorrection>;
  static const korvane::com::DispatchTable table{
      D::Method("CorrectBaselineSA", 1, &INQBaselineCorrection::CorrectBaselineSA),
      D::Method("CorrectBaseline", 2, &INQBaselineCorrection::CorrectBaseline),
      D::Method("Validate", 3, &INQBaselineCorrection::Validate),
  };
  return table;
}

HRESULT CNQBaselineCorrection::CorrectBaselineSA(INQParameterSet* pParams, VARIANT* pY) {
  if (!pParams || !pY) return E_POINTER;
  CVariantArray y(pY);
  const VARTYPE vt = ElementType(y);
  if ((vt != VT_R8 && vt != VT_R4 && vt != VT_I2) || !HasOneDimension(y)) return E_INVALIDARG;
  LONG n = 0;
  void* data = nullptr;
  HRESULT hr = OpenVector(y, &n, &data);
  if (FAILED(hr)) return hr;
  LONG algorithm = -1, width = 0;
  if (FAILED(hr = ReadSettings(pParams, &algorithm, &width, false))) return hr;
  if (algorithm != splMedianBaseline) return E_INVALIDARG;
  CMedianBaselineWorker worker;
  switch (vt) {
    case VT_R8:
      return worker.CorrectDouble(static_cast<double*>(data), n, width);
    case VT_R4:
      return worker.CorrectFloat(static_cast<float*>(data), n, width);
    // Only VT_I2 gets here, as other types were refused at the top.
    default:
      return worker.CorrectShort(static_cast<int16_t*>(data), n, width);
  }
}

HRESULT CNQBaselineCorrection::CorrectBaseline(INQParameterSet* pParams, INQRawData* pY) {
  if (!pParams || !pY) return E_POINTER;
  bool readOnly = false;
  HRESULT hr = IsRawDataReadOnly(pY, &readOnly);
  if (FAILED(hr)) return hr;
  if (readOnly) return E_INVALIDARG;
  RawDataService service;
  if (FAILED(hr = service.Open())) return hr;
  LONG algorithm = -1, width = 0;  // a width that cannot be read stays 0, which the worker refuses
  if (FAILED(hr = ReadSettings(pParams, &algorithm, &width, true))) return hr;
  // From a successful lock on, each case only sets hr and none returns, so control reaches Unlock.
  RawDataAccess access(service);
  if (FAILED(hr = access.Lock(pY))) return hr;
  const long n = access.Count();
  CMedianBaselineWorker worker;
  switch (access.Type()) {
    case NQRawDataUShort:
      hr = CorrectThroughFloat(access.SamplesAs<uint16_t>(), n, width, algorithm);
      break;
    case NQRawDataLong:
      hr = CorrectThroughFloat(access.SamplesAs<int32_t>(), n, width, algorithm);
      break;
    case NQRawDataFloat:
      hr = algorithm != splMedianBaseline ? E_INVALIDARG : worker.CorrectFloat(access.SamplesAs<float>(), n, width);
      break;
    case NQRawDataDouble:
      hr = algorithm != splMedianBaseline ? E_INVALIDARG : worker.CorrectDouble(access.SamplesAs<double>(), n, width);
      break;
    default:
      hr = E_INVALIDARG;
      break;
  }
  const HRESULT unlocked = access.Unlock();
  // An error of the correction wins over an unlock error, which is reported only when the
  // correction succeeded.
  return FAILED(hr) ? hr : unlocked;
}

HRESULT CNQBaselineCorrection::Validate(INQParameterSet* pInputParamSet, INQParameterSet* pInvalidParamSet) {
  if (!pInputParamSet || !pInvalidParamSet) return E_POINTER;
  Bstr algorithmName("SPLCorrectBaselineAlgorithm"), widthName("SPLBaselinePeakWidth");
  HRESULT hr = ValidateLongParamInList(pInputParamSet, pInvalidParamSet, &algorithmName, splMedianBaseline, kAlgorithms,
                                       kAlgorithmNames);
  if (FAILED(hr)) return hr;
  LONG algorithm = -1;
  if (FAILED(hr = GetLongParam(pInputParamSet, &algorithmName, &algorithm))) return hr;
  if (algorithm != splMedianBaseline) return E_FAIL;
  // Widths 3 and 4 lie in the accepted range, but the worker raises them to 5.
  const LONG minWidth = 3, maxWidth = 32767;
  return ValidateLongParam(pInputParamSet, pInvalidParamSet, &widthName, 5, &minWidth, &maxWidth);
}
