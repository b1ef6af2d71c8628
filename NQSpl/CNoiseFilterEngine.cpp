/*
 * Smooths sample arrays in place and estimates their noise, mostly through shared templates in the
 * unnamed namespace. The public methods are thin: they pick a template and, for sample types the
 * numeric core does not take directly, an adapter that copies the samples, runs the core on the
 * copy and writes back only on success. Convolution filters build a kernel first and then convolve
 * into a fresh buffer; wavelet operations work on coefficients in a power-of-two buffer. The only
 * state that outlives a call is the pair of kernel objects set up by the constructor.
 */
#include "NQSpl/CNoiseFilterEngine.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <limits>
#include <type_traits>
#include <new>
#include <span>
#include <stdexcept>
#include <vector>

#include "platform/spl/Daubechies.h"
#include "platform/spl/LinearConvolution.h"
#include "platform/spl/RunningMedian.h"
#include "platform/spl/Statistics.h"

namespace {

// A Gaussian width is narrowed to short, and two sides at this limit give 32767 + 32767 + 1 =
// 65535 taps, which still fits a long.
constexpr long kMaxWidth = 32767;
// 1 / 0.675: the median absolute deviation of a normal distribution in units of its deviation.
constexpr double kMadFactor = 1.4814814814814814;

// Runs f, turning allocation failures into E_OUTOFMEMORY.
template <class F>
HRESULT Guarded(F&& f) {
  try {
    return f();
  } catch (const std::bad_alloc&) {
    return E_OUTOFMEMORY;
  } catch (const std::length_error&) {
    // A vector throws length_error when the requested size is beyond max_size, before any
    // allocation is tried. Other exceptions pass through to the caller.
    return E_OUTOFMEMORY;
  }
}

// Overloading on the coefficient type lets SmoothReal be written once: the buffer's type picks the
// double or float builder at compile time.
HRESULT MakeKernel(const CSavitzkyGolayKernel& k, double* c, long np, long nl, long nr, long ld, long m) {
  return k.MakeKernelDouble(c, np, nl, nr, ld, m);
}
HRESULT MakeKernel(const CSavitzkyGolayKernel& k, float* c, long np, long nl, long nr, long ld, long m) {
  return k.MakeKernelFloat(c, np, nl, nr, ld, m);
}

bool BuildGauss(const CGaussianKernel& k, double* t, short w) { return k.BuildKernelDouble(t, w); }
bool BuildGauss(const CGaussianKernel& k, float* t, short w) { return k.BuildKernelFloat(t, w); }

// The kernel holds coefficient k at index k + nLeft, odd derivatives negated; the convolution needs it reversed,
// so that offset k weighs data[t + k], with the sign of the fitted polynomial.
template <class T>
std::vector<T> WindowForConvolution(const std::vector<T>& h, long deriv) {
  // With nLeft 1 and nRight 2 the kernel holds c-1, c0, c1, c2 and the window becomes c2, c1, c0,
  // c-1. Full convolution at index t + 2 then multiplies c2 by data[t + 2] and c-1 by data[t - 1],
  // which is why the callers read their results from offset nRight.
  std::vector<T> g(h.rbegin(), h.rend());
  if (deriv % 2 != 0)
    for (T& v : g) {
      // Negating -32768 gives 32768, which does not fit 16 bits, so 32767 takes its place.
      if constexpr (std::is_same_v<T, int16_t>)
        v = static_cast<int16_t>(v == -32768 ? 32767 : -v);
      else
        v = -v;
    }
  return g;
}

// Convolves into a separate buffer, then copies n values starting at offset over data, so data are
// still intact if the allocation fails. Needs n > 0, a non-empty g and an offset of at most
// g.size() - 1, or the copy would run past the end of y. Only the 16-bit branch uses scale.
template <class T>
void ConvolveInto(T* data, unsigned long n, const std::vector<T>& g, std::size_t offset, int scale = 0) {
  std::vector<T> y(n + g.size() - 1);
  if constexpr (std::is_same_v<T, int16_t>)
    spl::convolveFullScaled(std::span<const int16_t>(data, n), g, y, scale);
  else
    spl::convolveFull(std::span<const T>(data, n), std::span<const T>(g), std::span<T>(y));
  std::copy(y.begin() + static_cast<std::ptrdiff_t>(offset), y.begin() + static_cast<std::ptrdiff_t>(offset + n), data);
}

// Must run before the tap count is formed: it guarantees that nLeft + nRight + 1 is at least 1 and
// cannot overflow.
HRESULT CheckSides(long nLeft, long nRight) {
  return nLeft < 0 || nRight < 0 || nLeft > kMaxWidth || nRight > kMaxWidth ? E_INVALIDARG : S_OK;
}

template <class T>
HRESULT SmoothReal(const CSavitzkyGolayKernel& kernel, T* data, unsigned long n, long nl, long nr, long ld, long m) {
  if (data == nullptr) return E_POINTER;
  if (HRESULT hr = CheckSides(nl, nr); FAILED(hr)) return hr;
  return Guarded([&] {
    const long np = nl + nr + 1;
    std::vector<T> h(static_cast<std::size_t>(np));
    // The kernel is built before n is looked at, so parameters the builder refuses are reported
    // even for an empty array.
    if (HRESULT hr = MakeKernel(kernel, h.data(), np, nl, nr, ld, m); FAILED(hr)) return hr;
    if (n > 0) ConvolveInto(data, n, WindowForConvolution(h, ld), static_cast<std::size_t>(nr));
    return S_OK;
  });
}

template <class T>
HRESULT GaussReal(const CGaussianKernel& kernel, T* data, unsigned long n, long width) {
  if (data == nullptr) return E_POINTER;
  if (width > kMaxWidth) return E_INVALIDARG;
  if (width < 2) return E_FAIL;
  return Guarded([&] {
    // Lossless, because the checks above limit width to 2 .. 32767.
    const short w = static_cast<short>(width);
    std::vector<T> h(static_cast<std::size_t>(w));
    if (!BuildGauss(kernel, h.data(), w)) return E_FAIL;
    // Tap w / 2 lines up with the output sample: for width 5 the result at t spans data[t - 2] to
    // data[t + 2], for width 4 data[t - 1] to data[t + 2].
    if (n > 0) ConvolveInto(data, n, h, static_cast<std::size_t>(w / 2));
    return S_OK;
  });
}

// Integer samples come back rounded to the nearest value and saturated to the type's range (NaN as 0).
template <class I>
I SaturateTo(double v) {
  // NaN would fail both limit tests below and reach the cast, which is undefined for it.
  if (std::isnan(v)) return 0;
  // Halves go away from zero: 2.5 gives 3 and -2.5 gives -3. The limits are tested before the
  // cast, because casting a double outside the integer range is undefined.
  const double r = std::round(v);
  if (r <= static_cast<double>(std::numeric_limits<I>::min())) return std::numeric_limits<I>::min();
  if (r >= static_cast<double>(std::numeric_limits<I>::max())) return std::numeric_limits<I>::max();
  return static_cast<I>(r);
}

// 32-bit samples run through double, which holds them exactly, and come back rounded only on success.
template <class F>
HRESULT ViaDouble(int32_t* data, unsigned long n, F&& run) {
  if (data == nullptr) return E_POINTER;
  return Guarded([&] {
    std::vector<double> copy(data, data + n);
    if (HRESULT hr = run(copy.data()); FAILED(hr)) return hr;
    std::transform(copy.begin(), copy.end(), data, SaturateTo<int32_t>);
    return S_OK;
  });
}

// Unsigned 16-bit samples through the signed worker: halved when the largest reaches threshold, doubled back
// on success with saturation. Derivatives keep their signed 16-bit pattern.
template <class F>
HRESULT ViaSigned(uint16_t* data, unsigned long n, uint16_t threshold, bool signedResult, F&& run) {
  if (data == nullptr) return E_POINTER;
  return Guarded([&] {
    // On an empty range max_element returns the end pointer, which must not be read, so n = 0 is
    // handled apart.
    const uint16_t largest = n > 0 ? *std::max_element(data, data + n) : 0;
    const bool halve = largest >= threshold;
    std::vector<int16_t> work(n);
    // Halving maps 0 .. 65535 to 0 .. 32767 and drops the lowest bit: 40001 becomes 20000 and
    // would come back as 40000. All samples are halved together, so a linear filter's result is
    // halved as a whole and the doubling below undoes it, up to rounding.
    for (unsigned long i = 0; i < n; ++i) work[i] = static_cast<int16_t>(halve ? data[i] >> 1 : data[i]);
    if (HRESULT hr = run(work.data()); FAILED(hr)) return hr;
    for (unsigned long i = 0; i < n; ++i) {
      const int32_t v = halve ? 2 * int32_t{work[i]} : work[i];
      // With signedResult, -3 is stored as the bit pattern 65533 and -40000 is cut to -32768;
      // without it both become 0.
      data[i] = signedResult ? static_cast<uint16_t>(static_cast<int16_t>(std::clamp(v, -32768, 32767)))
                             : static_cast<uint16_t>(std::clamp(v, 0, 65535));
    }
    return S_OK;
  });
}

// The width is passed on unchecked; how small masks are treated is decided in spl::runningMedian.
template <class T>
HRESULT Median(T* data, unsigned long n, short width) {
  if (data == nullptr) return E_POINTER;
  return Guarded([&] {
    spl::runningMedian(std::span<T>(data, n), width);
    return S_OK;
  });
}

// The power-of-two buffer of the wavelet operations, N = 2^levels >= n (n at least 4): the samples, then the
// start of the data backwards, so the periodic transform sees no step where the buffer wraps.
template <class T>
std::vector<float> WaveletBuffer(const T* data, unsigned long n, unsigned& levels) {
  // size ends as the smallest power of two, at least 4, that holds n, and levels as its exponent:
  // n = 5 gives 8 and 3. Because levels is at least 2, the callers' levels - 2 and levels - 1
  // cannot wrap below zero.
  std::size_t size = 4;
  levels = 2;
  while (size < n) size <<= 1, ++levels;
  std::vector<float> buf(size);
  for (std::size_t i = 0; i < n; ++i) buf[i] = static_cast<float>(data[i]);
  // For n = 5, slots 5, 6 and 7 get data[2], data[1] and data[0], so the last slot equals the
  // first. size is below 2n, so size - n stays below n and no sample past the end is read.
  for (std::size_t i = 0; i < size - n; ++i) buf[size - 1 - i] = static_cast<float>(data[i]);
  return buf;
}

// Multiplies (or, with down, divides) the detail band of each level 1 .. last by 2^(l/2): the unit-sum filters
// shrink each level's details by sqrt 2, and this brings them back to the data's scale.
void ScaleBands(std::vector<float>& buf, unsigned last, bool down) {
  const std::size_t size = buf.size();
  const float root2 = static_cast<float>(std::sqrt(2.0));
  float factor = root2;
  // Level l occupies slots size >> l up to, but not including, size >> (l - 1). In a buffer of 8,
  // level 1 is slots 4 to 7 (times 1.41) and level 2 is slots 2 and 3 (times 2). Slots below size
  // >> last are untouched, and last = 0 changes nothing.
  for (unsigned l = 1; l <= last; ++l) {
    const float f = down ? 1.0f / factor : factor;
    for (std::size_t i = size >> l; i < (size >> (l - 1)); ++i) buf[i] *= f;
    factor *= root2;
  }
}

// The noise level of rescaled coefficients: a trimmed mean of the positive ones, refined by the histogram fit
// when that fits well; 0 without positive coefficients.
double RobustNoise(std::span<const float> coef) {
  // Averages the coefficients above FLT_MIN and up to limit, then applies kMadFactor. Zeros,
  // negative values and NaN fail the test and are not counted.
  auto trimmedMean = [&](double limit) {
    double sum = 0;
    std::size_t count = 0;
    for (float c : coef)
      if (c > FLT_MIN && c <= limit) sum += c, ++count;
    return count ? kMadFactor * sum / static_cast<double>(count) : 0.0;
  };
  // The second pass drops coefficients above three times the first estimate, so a few large signal
  // peaks do not set the noise level. Nine coefficients of 1 and one of 91 have mean 10, so s0 is
  // 14.8 and the limit 44.4; the 91 falls out and s1 is 1.48.
  const double s0 = trimmedMean(HUGE_VAL);
  const double s1 = s0 > 0 ? trimmedMean(3 * s0) : 0.0;
  if (s1 <= 0) return 0;
  // Preset because FitNoiseHistogram leaves it unwritten when it refuses its arguments.
  double quality = 0;
  const double fitted =
      FitNoiseHistogram(coef.data(), static_cast<unsigned long>(coef.size()), static_cast<float>(s1), &quality);
  return fitted > 0 && quality > 0.5 ? fitted : s1;
}

// Longer inputs would need a buffer beyond 2^31 floats.
constexpr unsigned long kMaxWaveletSamples = 1ul << 30;

template <class T>
HRESULT WaveletNoise(const T* data, unsigned long n, double* noise) {
  if (data == nullptr || noise == nullptr) return E_POINTER;
  if (n == 0) return E_INVALIDARG;
  // One to three samples skip the wavelet path and yield their plain standard deviation. An empty
  // array is an error here, unlike in the CalcRMSNoise functions.
  if (n < 4) {
    const std::vector<double> few(data, data + n);
    *noise = spl::standardDeviation(std::span<const double>(few));
    return S_OK;
  }
  if (n > kMaxWaveletSamples) return E_OUTOFMEMORY;
  return Guarded([&] {
    unsigned levels = 0;
    std::vector<float> buf = WaveletBuffer(data, n, levels);
    spl::waveletDecompose(2, buf, buf);
    // The bands must be rescaled before RobustNoise, which pools coefficients of different levels
    // into one estimate. A buffer of 4 gives last = 0 and is not rescaled.
    ScaleBands(buf, levels - 2, false);
    *noise = RobustNoise(std::span<const float>(buf.data() + 1, buf.size() - 1));
    return S_OK;
  });
}

// Decomposes the samples, lets edit change the coefficients and reconstructs n samples in place.
template <class F>
HRESULT WaveletEdit(float* data, unsigned long n, int order, F&& edit) {
  if (data == nullptr) return E_POINTER;
  if (n < 4) return S_OK;
  if (n > kMaxWaveletSamples) return E_OUTOFMEMORY;
  return Guarded([&] {
    unsigned levels = 0;
    std::vector<float> buf = WaveletBuffer(data, n, levels);
    // Both transforms must get the same order, and edit must hand the coefficients back in the
    // scale it received them, or the reconstruction would not match the samples.
    spl::waveletDecompose(order, buf, buf);
    edit(buf, levels);
    spl::waveletReconstruct(order, buf, buf);
    // Only here is data written; the mirrored tail beyond n is dropped.
    std::copy(buf.begin(), buf.begin() + static_cast<std::ptrdiff_t>(n), data);
    return S_OK;
  });
}

HRESULT WaveletDenoise(float* data, unsigned long n, bool automatic, double level, bool soft) {
  return WaveletEdit(data, n, automatic ? 8 : 6, [&](std::vector<float>& buf, unsigned levels) {
    ScaleBands(buf, levels - 1, false);
    // The automatic form multiplies the estimate, so noise 2 and level 3 cut at 6. The fixed form
    // takes level as the threshold itself, in the data's units, which works because the bands were
    // rescaled first.
    const double t = automatic ? RobustNoise(buf) * level : level;
    // With t = 2, soft turns 5 into 3 and -5 into -3, while the hard form keeps both; 2 and -1.5
    // become 0 either way. Shrinking avoids the jump at the threshold that the hard form has.
    for (float& c : buf) {
      const double v = c;
      if (std::fabs(v) <= t)
        c = 0;
      else if (soft)
        c = static_cast<float>(v >= 0 ? v - t : v + t);
    }
    // Undoes the first ScaleBands call and must use the same last; otherwise level 1 details would
    // go into the reconstruction 1.41 times too large.
    ScaleBands(buf, levels - 1, true);
  });
}

HRESULT WaveletNotch(float* data, unsigned long n, unsigned long minFeature, unsigned long maxFeature) {
  return WaveletEdit(data, n, 6, [&](std::vector<float>& buf, unsigned levels) {
    // Both bounds are inclusive. If minFeature exceeds maxFeature, every size is outside and all
    // coefficients are zeroed.
    auto outside = [&](unsigned long feature) { return feature < minFeature || feature > maxFeature; };
    const std::size_t size = buf.size();
    // With 16 slots (levels 4) and both bounds 2, level 2 in slots 4 to 7 stays, while slots 8 to
    // 15 (size 1), 2 and 3 (size 4) and 0 and 1 (size 8) are zeroed. No ScaleBands is needed,
    // since zeroing does not depend on scale.
    for (unsigned l = 1; l < levels; ++l)
      if (outside(1ul << (l - 1)))
        std::fill(buf.begin() + static_cast<std::ptrdiff_t>(size >> l),
                  buf.begin() + static_cast<std::ptrdiff_t>(size >> (l - 1)), 0.0f);
    if (outside(1ul << (levels - 1))) buf[0] = buf[1] = 0;
  });
}

// Any sample type through a single-precision copy, written back only when run succeeds. Fewer than 4 samples
// are left as they are (the wavelet operations do nothing there, and a round trip through float would cut
// 32-bit values).
template <class T, class F>
HRESULT ViaFloat(T* data, unsigned long n, F&& run) {
  // WaveletEdit repeats these checks on the copy, but null or oversized input has to be refused
  // before the copy is made.
  if (data == nullptr) return E_POINTER;
  if (n < 4) return S_OK;
  if (n > kMaxWaveletSamples) return E_OUTOFMEMORY;
  return Guarded([&] {
    std::vector<float> copy(data, data + n);
    if (HRESULT hr = run(copy.data()); FAILED(hr)) return hr;
    for (unsigned long i = 0; i < n; ++i) {
      if constexpr (std::is_floating_point_v<T>)
        data[i] = static_cast<T>(copy[i]);
      else
        data[i] = SaturateTo<T>(copy[i]);
    }
    return S_OK;
  });
}

// Needs no Guarded for a copy of its own: the span views the caller's samples directly.
template <class T>
HRESULT Rms(const T* data, unsigned long n, double* noise) {
  if (data == nullptr || noise == nullptr) return E_POINTER;
  *noise = static_cast<double>(spl::standardDeviation(std::span<const T>(data, n)));
  return S_OK;
}

// For integer types widened to double first, which holds every 16-bit and 32-bit value exactly.
template <class T>
HRESULT RmsViaDouble(const T* data, unsigned long n, double* noise) {
  if (data == nullptr || noise == nullptr) return E_POINTER;
  return Guarded([&] {
    const std::vector<double> copy(data, data + n);
    *noise = spl::standardDeviation(std::span<const double>(copy));
    return S_OK;
  });
}

}  // namespace

// SmoothSGShortCore reads exponent back as the scale of its convolution, so it must stay the same
// between building the kernel and using it. Both kernel objects are public, and a changed setting
// holds for later calls on the same engine.
CNoiseFilterEngine::CNoiseFilterEngine() {
  gaussianKernel.m_scaleShift = 14;
  sgKernel.exponent = 14;
}

HRESULT CNoiseFilterEngine::SmoothSGDouble(double* data, unsigned long n, long nLeft, long nRight, long deriv,
                                           long order) {
  return SmoothReal(sgKernel, data, n, nLeft, nRight, deriv, order);
}

HRESULT CNoiseFilterEngine::SmoothSGFloat(float* data, unsigned long n, long nLeft, long nRight, long deriv,
                                          long order) {
  return SmoothReal(sgKernel, data, n, nLeft, nRight, deriv, order);
}

// Follows the steps of SmoothReal, but the integer convolution also needs the kernel's scale.
HRESULT CNoiseFilterEngine::SmoothSGShortCore(int16_t* data, unsigned long n, long nLeft, long nRight, long deriv,
                                              long order) {
  if (data == nullptr) return E_POINTER;
  if (HRESULT hr = CheckSides(nLeft, nRight); FAILED(hr)) return hr;
  return Guarded([&] {
    const long np = nLeft + nRight + 1;
    std::vector<int16_t> h(static_cast<std::size_t>(np));
    if (HRESULT hr = sgKernel.MakeKernelShort(h.data(), np, nLeft, nRight, deriv, order); FAILED(hr)) return hr;
    if (n > 0)
      ConvolveInto(data, n, WindowForConvolution(h, deriv), static_cast<std::size_t>(nRight), sgKernel.exponent);
    return S_OK;
  });
}

// Slopes can be negative, so a derivative keeps its sign in the stored bits, while plain smoothing
// (deriv 0) is cut off at 0.
HRESULT CNoiseFilterEngine::SmoothSGShort(uint16_t* data, unsigned long n, long nLeft, long nRight, long deriv,
                                          long order) {
  return ViaSigned(data, n, 32767, deriv != 0,
                   [&](int16_t* w) { return SmoothSGShortCore(w, n, nLeft, nRight, deriv, order); });
}

HRESULT CNoiseFilterEngine::SmoothSGLong(int32_t* data, unsigned long n, long nLeft, long nRight, long deriv,
                                         long order) {
  return ViaDouble(data, n, [&](double* d) { return SmoothSGDouble(d, n, nLeft, nRight, deriv, order); });
}

HRESULT CNoiseFilterEngine::GaussianFilterDouble(double* data, unsigned long n, long width) {
  return GaussReal(gaussianKernel, data, n, width);
}

HRESULT CNoiseFilterEngine::GaussianFilterFloat(float* data, unsigned long n, long width) {
  return GaussReal(gaussianKernel, data, n, width);
}

HRESULT CNoiseFilterEngine::GaussianFilterShortCore(int16_t* data, unsigned long n, long width) {
  if (data == nullptr) return E_POINTER;
  if (width > kMaxWidth) return E_INVALIDARG;
  if (width < 2) return E_FAIL;
  return Guarded([&] {
    const short w = static_cast<short>(width);
    std::vector<int16_t> h(static_cast<std::size_t>(w));
    // The scale belongs to the coefficients just built and is returned with them, unlike the
    // Savitzky-Golay path, which reads it from a member; 0 signals failure.
    const short scale = gaussianKernel.BuildKernelShort(h.data(), w);
    if (scale == 0) return E_FAIL;
    if (n > 0) ConvolveInto(data, n, h, static_cast<std::size_t>(w / 2), scale);
    return S_OK;
  });
}

HRESULT CNoiseFilterEngine::GaussianFilterShort(uint16_t* data, unsigned long n, long width) {
  return ViaSigned(data, n, 32767, false, [&](int16_t* w) { return GaussianFilterShortCore(w, n, width); });
}

HRESULT CNoiseFilterEngine::GaussianFilterLong(int32_t* data, unsigned long n, long width) {
  return ViaDouble(data, n, [&](double* d) { return GaussianFilterDouble(d, n, width); });
}

HRESULT CNoiseFilterEngine::MedianFilterDouble(double* data, unsigned long n, short width) {
  return Median(data, n, width);
}

HRESULT CNoiseFilterEngine::MedianFilterFloat(float* data, unsigned long n, short width) {
  return Median(data, n, width);
}

HRESULT CNoiseFilterEngine::MedianFilterShortCore(int16_t* data, unsigned long n, short width) {
  return Median(data, n, width);
}

// 32768 is the first value that does not fit signed 16 bits, so data up to 32767 go through
// unhalved and keep their lowest bit.
HRESULT CNoiseFilterEngine::MedianFilterShort(uint16_t* data, unsigned long n, short width) {
  return ViaSigned(data, n, 32768, false, [&](int16_t* w) { return Median(w, n, width); });
}

HRESULT CNoiseFilterEngine::MedianFilterLong(int32_t* data, unsigned long n, short width) {
  return ViaDouble(data, n, [&](double* d) { return Median(d, n, width); });
}

HRESULT CNoiseFilterEngine::CalcWaveletNoiseDouble(const double* data, unsigned long n, double* noise) {
  return WaveletNoise(data, n, noise);
}

HRESULT CNoiseFilterEngine::CalcWaveletNoiseFloat(const float* data, unsigned long n, double* noise) {
  return WaveletNoise(data, n, noise);
}

HRESULT CNoiseFilterEngine::CalcWaveletNoiseShortCore(const int16_t* data, unsigned long n, double* noise) {
  return WaveletNoise(data, n, noise);
}

HRESULT CNoiseFilterEngine::CalcWaveletNoiseShort(const uint16_t* data, unsigned long n, double* noise) {
  // Zero-extended to float: every unsigned value fits, so no halving is needed.
  return WaveletNoise(data, n, noise);
}

// The samples become float in WaveletBuffer, so values beyond 2^24 in size are rounded: 16777217
// is taken as 16777216.
HRESULT CNoiseFilterEngine::CalcWaveletNoiseLong(const int32_t* data, unsigned long n, double* noise) {
  return WaveletNoise(data, n, noise);
}

// Models the log counts as a + b x^2, the shape of a Gaussian's logarithm, by least squares.
// Refused arguments, including a NaN sigma, return 0 and leave quality unwritten.
double FitNoiseHistogram(const float* coef, unsigned long count, float sigma, double* quality) {
  if (coef == nullptr || quality == nullptr || !(sigma > 0)) return 0;
  float bins[9] = {};
  const float inverse = 1.0f / sigma;
  for (unsigned long i = 0; i < count; ++i) {
    // Bins are sigma / 4 wide and bin 4 is centred on zero: a coefficient of 0.5 sigma gives 6.5
    // and lands in bin 6. The range test comes before the cast, so NaN and values outside -1.125
    // to 1.125 sigma are not counted.
    const float position = (coef[i] * inverse) * 4 + 4.5f;
    if (position >= 0 && position < 9) ++bins[static_cast<int>(position)];
  }
  const double m = 4;
  double sx2 = 0, sx4 = 0, sy = 0, sy2 = 0, sx2y = 0;
  // Bins 5 to 8 sit at x = 0.25, 0.5, 0.75 and 1 in units of sigma. An empty bin counts as 1, so
  // its logarithm is 0 rather than minus infinity.
  for (int k = 5; k <= 8; ++k) {
    const double x = (k - 4) * 0.25, y = std::log(bins[k] == 0 ? 1.0 : static_cast<double>(bins[k]));
    sx2 += x * x, sx4 += x * x * x * x, sy += y, sy2 += y * y, sx2y += x * x * y;
  }
  // Depends only on the fixed x values: 4 * 1.3828125 - 1.875^2 = 2.015625, so the divisions below
  // never meet zero.
  const double d = m * sx4 - sx2 * sx2;
  const float b = static_cast<float>((m * sx2y - sx2 * sy) / d);
  const double a = (sx4 * sy - sx2 * sx2y) / d;
  const double sse = sy2 - a * sy - b * sx2y, sst = sy2 - sy * sy / m;
  // Equal counts in every bin fit no parabola: no quality at all.
  const double r2 = sst > 0 ? 1 - sse / sst : 0;
  *quality = r2;
  // A curve that does not fall away from zero has no Gaussian width, and the square root below
  // needs b < 0.
  if (b >= 0 || r2 <= 0) return 0;
  *quality = r2 + FLT_MIN;
  // Since b = -1 / (2 s^2), b = -0.5 gives a width of exactly sigma. Dividing by the quality
  // widens poorer fits: at 0.8 the result is 1.25 sigma.
  return sigma * std::sqrt(-1.0 / (2.0 * b)) / (r2 + FLT_MIN);
}

HRESULT CalcRMSNoiseDouble(const double* data, unsigned long n, double* noise) { return Rms(data, n, noise); }
HRESULT CalcRMSNoiseFloat(const float* data, unsigned long n, double* noise) { return Rms(data, n, noise); }
HRESULT CalcRMSNoiseShort(const int16_t* data, unsigned long n, double* noise) { return Rms(data, n, noise); }
HRESULT CalcRMSNoiseUShort(const uint16_t* data, unsigned long n, double* noise) {
  return RmsViaDouble(data, n, noise);
}
HRESULT CalcRMSNoiseLong(const int32_t* data, unsigned long n, double* noise) { return RmsViaDouble(data, n, noise); }

// Runs straight on the caller's array, without ViaFloat, since the samples are already single
// precision.
HRESULT CNoiseFilterEngine::WaveletDenoiseAutoFloat(float* data, unsigned long n, double snThreshold, bool soft) {
  return WaveletDenoise(data, n, true, snThreshold, soft);
}
// The results carry only single precision, even where the threshold removes nothing.
HRESULT CNoiseFilterEngine::WaveletDenoiseAutoDouble(double* data, unsigned long n, double snThreshold, bool soft) {
  return ViaFloat(data, n, [&](float* f) { return WaveletDenoise(f, n, true, snThreshold, soft); });
}
HRESULT CNoiseFilterEngine::WaveletDenoiseAutoShort(int16_t* data, unsigned long n, double snThreshold, bool soft) {
  return ViaFloat(data, n, [&](float* f) { return WaveletDenoise(f, n, true, snThreshold, soft); });
}
HRESULT CNoiseFilterEngine::WaveletDenoiseAutoUShort(uint16_t* data, unsigned long n, double snThreshold, bool soft) {
  return ViaFloat(data, n, [&](float* f) { return WaveletDenoise(f, n, true, snThreshold, soft); });
}
HRESULT CNoiseFilterEngine::WaveletDenoiseAutoLong(int32_t* data, unsigned long n, double snThreshold, bool soft) {
  return ViaFloat(data, n, [&](float* f) { return WaveletDenoise(f, n, true, snThreshold, soft); });
}

// No noise is estimated here: noiseLevel goes in as the cut-off, so equal settings cut equally
// across different arrays.
HRESULT CNoiseFilterEngine::WaveletDenoiseFixedFloat(float* data, unsigned long n, double noiseLevel, bool soft) {
  return WaveletDenoise(data, n, false, noiseLevel, soft);
}
HRESULT CNoiseFilterEngine::WaveletDenoiseFixedDouble(double* data, unsigned long n, double noiseLevel, bool soft) {
  return ViaFloat(data, n, [&](float* f) { return WaveletDenoise(f, n, false, noiseLevel, soft); });
}
HRESULT CNoiseFilterEngine::WaveletDenoiseFixedShort(int16_t* data, unsigned long n, double noiseLevel, bool soft) {
  return ViaFloat(data, n, [&](float* f) { return WaveletDenoise(f, n, false, noiseLevel, soft); });
}
HRESULT CNoiseFilterEngine::WaveletDenoiseFixedUShort(uint16_t* data, unsigned long n, double noiseLevel, bool soft) {
  return ViaFloat(data, n, [&](float* f) { return WaveletDenoise(f, n, false, noiseLevel, soft); });
}
HRESULT CNoiseFilterEngine::WaveletDenoiseFixedLong(int32_t* data, unsigned long n, double noiseLevel, bool soft) {
  return ViaFloat(data, n, [&](float* f) { return WaveletDenoise(f, n, false, noiseLevel, soft); });
}

HRESULT CNoiseFilterEngine::WaveletNotchFloat(float* data, unsigned long n, unsigned long minFeature,
                                              unsigned long maxFeature) {
  return WaveletNotch(data, n, minFeature, maxFeature);
}
HRESULT CNoiseFilterEngine::WaveletNotchDouble(double* data, unsigned long n, unsigned long minFeature,
                                               unsigned long maxFeature) {
  return ViaFloat(data, n, [&](float* f) { return WaveletNotch(f, n, minFeature, maxFeature); });
}
HRESULT CNoiseFilterEngine::WaveletNotchShort(int16_t* data, unsigned long n, unsigned long minFeature,
                                              unsigned long maxFeature) {
  return ViaFloat(data, n, [&](float* f) { return WaveletNotch(f, n, minFeature, maxFeature); });
}
HRESULT CNoiseFilterEngine::WaveletNotchUShort(uint16_t* data, unsigned long n, unsigned long minFeature,
                                               unsigned long maxFeature) {
  return ViaFloat(data, n, [&](float* f) { return WaveletNotch(f, n, minFeature, maxFeature); });
}
// Because of the float copy, values beyond 2^24 in size may come back rounded even when the bounds
// keep every band.
HRESULT CNoiseFilterEngine::WaveletNotchLong(int32_t* data, unsigned long n, unsigned long minFeature,
                                             unsigned long maxFeature) {
  return ViaFloat(data, n, [&](float* f) { return WaveletNotch(f, n, minFeature, maxFeature); });
}
