/*
 * Turns sampled spectra into measured peaks: it estimates noise window by window, smooths with
 * half-widths that vary along the data, and locates, centroids and integrates peaks. Noise windows
 * and width segments are built from an X array or from a calibration with start time and
 * increment, and FinishWindowEnd and FinishSegments bring both kinds to one form. FindPeaks needs
 * windows, levels and segments made beforehand; it cuts the data at sign changes of the first
 * derivative and ends in CentroidAndArea. HalfHeightWidth works on peaks found earlier. The
 * filtering itself is left to CNoiseFilterEngine.
 */
#include "NQSpl/PeakDetectOps.h"

#include "NQSpl/SplAlloc.h"
#include "NQSpl/SplNamedParams.h"
#include "NQSpl/SplParams.h"
#include "calibration_mgmt/INQCalibration.h"
#include "platform/com/Bstr.h"
#include "platform/com/CVariantArray.h"
#include "platform/com/Variant.h"

#include <algorithm>
#include <cmath>
#include <new>
#include <stdexcept>
#include <type_traits>

using korvane::com::Bstr;
using korvane::com::Variant;

namespace nqspl {

namespace {

constexpr LONG kMinWindow = 1024;
constexpr LONG kBlock = 4096;  // samples per block of a filtered run

// A double index truncated toward zero and held within what a LONG index can mean here.
LONG TruncIndex(double v, LONG nanValue) {
  // NaN would pass both range tests below and reach the cast, which is undefined for it, so each
  // caller names the index it wants instead.
  if (std::isnan(v)) return nanValue;
  // Stopping at 2e9 leaves about 147 million below the LONG limit, so small additions to the index
  // do not overflow.
  if (v > 2.0e9) return 2000000000;
  if (v < -2.0e9) return -2000000000;
  return static_cast<LONG>(v);
}

// A half-width: at least 1, at most cap; NaN counts as 1.
LONG ClampWidth(double v, LONG cap) {
  // The negated comparison is true for NaN as well, which v < 1.0 would let through to the cast.
  if (!(v >= 1.0)) return 1;
  if (v >= cap) return cap;
  return static_cast<LONG>(v);
}

// The filter engine's member for each sample type.
HRESULT SG(CNoiseFilterEngine& e, double* d, unsigned long n, long w, long deriv, long m) {
  // The half-width is passed twice, once for each side. The overloads are chosen by the sample
  // pointer, so the templates below need no switch on the type.
  return e.SmoothSGDouble(d, n, w, w, deriv, m);
}
HRESULT SG(CNoiseFilterEngine& e, float* d, unsigned long n, long w, long deriv, long m) {
  return e.SmoothSGFloat(d, n, w, w, deriv, m);
}
// Mind the names: int16_t samples go to the Core member, and uint16_t samples to the plain Short
// one.
HRESULT SG(CNoiseFilterEngine& e, int16_t* d, unsigned long n, long w, long deriv, long m) {
  return e.SmoothSGShortCore(d, n, w, w, deriv, m);
}
HRESULT SG(CNoiseFilterEngine& e, uint16_t* d, unsigned long n, long w, long deriv, long m) {
  return e.SmoothSGShort(d, n, w, w, deriv, m);
}
HRESULT SG(CNoiseFilterEngine& e, int32_t* d, unsigned long n, long w, long deriv, long m) {
  return e.SmoothSGLong(d, n, w, w, deriv, m);
}
HRESULT Noise(CNoiseFilterEngine& e, const double* d, unsigned long n, double* out) {
  return e.CalcWaveletNoiseDouble(d, n, out);
}
HRESULT Noise(CNoiseFilterEngine& e, const float* d, unsigned long n, double* out) {
  return e.CalcWaveletNoiseFloat(d, n, out);
}
HRESULT Noise(CNoiseFilterEngine& e, const int16_t* d, unsigned long n, double* out) {
  return e.CalcWaveletNoiseShortCore(d, n, out);
}
HRESULT Noise(CNoiseFilterEngine& e, const uint16_t* d, unsigned long n, double* out) {
  return e.CalcWaveletNoiseShort(d, n, out);
}
HRESULT Noise(CNoiseFilterEngine& e, const int32_t* d, unsigned long n, double* out) {
  return e.CalcWaveletNoiseLong(d, n, out);
}

// Steps 3 to 5 of a window's end: whole multiples of four samples, at least 1025 samples, no short remainder.
LONG FinishWindowEnd(LONG i, LONG e, LONG n) {
  // With n = 3000, i = 0 and e = 500, the end moves to 1024. For the next window, i = 1025 and e =
  // 1500 become 1501 by the rounding to four, then 2049 by the minimum length; that would leave
  // only 950 samples, so the window runs to 2999.
  if (e < i) e = i;
  if (e > n - 1) e = n - 1;
  if ((e - i) % 4 != 0) e = e + 4 - (e - i) % 4;
  if (e - i < kMinWindow) e = i + kMinWindow;
  // The steps above can push e past the data; the left side is then at most 1, so this line also
  // brings e back to n - 1.
  if (static_cast<long long>(n) - e + 1 < kMinWindow) e = n - 1;
  return e;
}

// buf[p] = y[from + p] for p < count, with indices before 0 taken as 0 and those from n on as n - 1.
template <class T>
void FillClamped(const T* y, LONG n, LONG from, LONG count, T* buf) {
  // With n = 4, from = -3 and count = 8, buf gets y[0] three times, then y[0] to y[3], then y[3]
  // once more. n must be at least 1, since y[0] is read.
  LONG p = 0;
  for (; p < count && from + p < 0; ++p) buf[p] = y[0];
  const LONG inside = std::max<LONG>(0, std::min<LONG>(count, n - from) - p);
  std::copy(y + from + p, y + from + p + inside, buf + p);
  for (p += inside; p < count; ++p) buf[p] = y[n - 1];
}

// The engine's Savitzky-Golay filter over samples [start, start + len) of y, w points on each side, the samples
// beyond a run's ends taken from y (the first and last sample repeated beyond the data); results to store(i,
// value). Runs are filtered in blocks of one length, so that the filter's transforms repeat from run to run.
template <class T, class Store>
HRESULT FilterRun(CNoiseFilterEngine& engine, const T* y, LONG n, LONG start, LONG len, LONG w, long deriv, long order,
                  std::vector<T>& buf, Store&& store) {
  // The layout is w samples of left margin, kBlock samples of payload and w samples of right
  // margin, so the length depends on w alone.
  buf.resize(static_cast<size_t>(kBlock) + 2 * static_cast<size_t>(w));
  for (LONG c = 0; c < len; c += kBlock) {
    // The last block is filled to full length even when the run is shorter: a run of 5000 takes
    // 4096 results from the first block and 904 from the second. Samples past the run's end are
    // real neighbours where the data has them.
    FillClamped(y, n, start + c - w, kBlock + 2 * w, buf.data());
    if (HRESULT hr = SG(engine, buf.data(), static_cast<unsigned long>(buf.size()), w, deriv, order); FAILED(hr))
      return hr;
    const LONG take = std::min(kBlock, len - c);
    // Only the payload is handed on, because the filter has no full window for the outer w points.
    // store may write into y, since this block has been read already, but a later block reads back
    // w samples before its start.
    for (LONG p = 0; p < take; ++p) store(c + p, buf[w + p]);
  }
  return S_OK;
}

// The constant-width model: params are half-widths (at least 1). Between two points whose params differ by more
// than a factor 1.25 the half-width ramps over the indices of the pair. X arrays step by odd widths and end a
// pair's runs one sample before the located end; time series grow by 1.25 and end on it.
template <class Locate>
HRESULT ConstantWidthRuns(WidthModel& points, LONG n, LONG firstEnd, bool xArray, Locate&& locate,
                          WidthSegments& segments) {
  const LONG cap = WidthCap(n);
  // This raises the params in the caller's points, not in a copy, and keeps the ratio below free
  // of a division by zero.
  for (auto& p : points) p.param = std::max(p.param, 1.0);
  // A negative firstEnd means that no sample lies before the first boundary.
  if (firstEnd >= 0) segments.emplace_back(ClampWidth(points[0].param, cap), 0, firstEnd);
  for (size_t j = 0; j + 1 < points.size(); ++j) {
    LONG s = 0, e = 0;
    if (HRESULT hr = locate(j, &s, &e); FAILED(hr)) return hr;
    const double pj = points[j].param, pk = points[j + 1].param, ratio = pj / pk;
    // Widths this close are not worth a ramp, so one run with the left point's width covers the
    // pair.
    if (ratio >= 0.8 && ratio <= 1.25) {
      segments.emplace_back(ClampWidth(pj, cap), s, e);
      continue;
    }
    // The slope divides by (e - 1) - s, so a pair that spans fewer than two steps gets no run of
    // its own; FinishSegments lets the neighbouring runs close over it.
    if (s >= e - 1) continue;
    // The wanted width at index i is a * i + b, which is pj at s and pk at e - 1.
    const double a = (pk - pj) / ((e - 1) - s), b = pj - a * s;
    const LONG lastEnd = xArray ? e - 1 : e;
    LONG w = ClampWidth(pj, cap), start = s;
    // For an X array with pj = 8, pk = 24, s = 0 and e = 65, a is 0.25 and b is 8. The next width
    // after 8 is 11, reached at index 12, and the loop goes on to give widths 8, 11, 13, 17 and 21
    // starting at 0, 12, 20, 36 and 52. Width 27 would be reached at 76, past e, so 21 runs to the
    // end.
    while (start < e) {
      LONG next = xArray ? (a >= 0 ? 1 + 2 * static_cast<LONG>(0.625 * w) : 1 + 2 * static_cast<LONG>(0.4 * w))
                         : static_cast<LONG>(a >= 0 ? 1.25 * w + 1 : 0.4 * w + 1);
      if (next == w) next = a >= 0 ? w + 1 : std::max<LONG>(1, w - 1);  // odd steps repeat 3 and 5
      next = std::min(next, cap);
      const double k = (next - b) / a;
      // At the cap, at width 1, or when the line reaches the next width only beyond e, the current
      // width serves the rest of the pair. The negated test also catches a k that is NaN.
      if (next <= 1 || next == w || !(k < e)) {
        if (lastEnd >= start) segments.emplace_back(w, start, lastEnd);
        break;
      }
      const LONG stop = std::max(TruncIndex(k, e), start + 1);  // every step advances
      // FinishSegments derives the ends anew from the starts, so an inner run's end is
      // provisional. The last run's end matters, because the tail below starts from it.
      segments.emplace_back(w, start, xArray ? start : stop);
      start = stop;
      w = next;
    }
  }
  // With a single point the loop above does nothing, and the first run and this tail, both of that
  // point's width, cover the data.
  const LONG lastStart = segments.empty() ? 0 : segments.back().iEnd;
  if (n - 1 >= lastStart) segments.emplace_back(ClampWidth(points.back().param, cap), lastStart, n - 1);
  return S_OK;
}

template <class T>
std::vector<T>* ScratchSlots() {
  // Each thread has its own two arrays per sample type, so no locking is needed, but a pointer
  // into them must not be handed to another thread for keeping.
  thread_local std::vector<T> arrays[2];
  return arrays;
}

// Counts the ScratchCall objects alive on this thread, so that nested calls do not release arrays
// an outer one still uses.
thread_local int tScratchCalls = 0;

template <class T>
size_t SlotBytes() {
  return (ScratchSlots<T>()[0].capacity() + ScratchSlots<T>()[1].capacity()) * sizeof(T);
}

template <class T>
void ReleaseLargeSlots() {
  for (int k = 0; k < 2; ++k) {
    std::vector<T>& a = ScratchSlots<T>()[k];
    // Swapping with an empty vector gives the memory back, whereas clear() would keep the
    // capacity. The limit applies to each array by itself.
    if (a.capacity() * sizeof(T) > kKeptScratchBytes) std::vector<T>().swap(a);
  }
}

}  // namespace

template <class T>
T* ScratchArray(int slot, size_t n) {
  std::vector<T>& a = ScratchSlots<T>()[slot];
  // An array that is large enough is returned as it is, with the values of its last use, so
  // callers have to write before they read. slot must be 0 or 1.
  if (a.size() < n) {
    // Dropping the old block first avoids copying its contents and holding both blocks at once.
    // Growth therefore invalidates earlier pointers to this slot and type.
    a.clear();
    a.shrink_to_fit();
    a.resize(n);
  }
  return a.data();
}

ScratchCall::ScratchCall() { ++tScratchCalls; }

ScratchCall::~ScratchCall() {
  // Only the outermost call on the thread goes on to the release.
  if (--tScratchCalls > 0) return;
  ReleaseLargeSlots<double>();
  ReleaseLargeSlots<float>();
  ReleaseLargeSlots<int16_t>();
  ReleaseLargeSlots<uint16_t>();
  ReleaseLargeSlots<int32_t>();
}

size_t ScratchBytesHeld() {
  // Counts capacity, not size, and only for the calling thread.
  return SlotBytes<double>() + SlotBytes<float>() + SlotBytes<int16_t>() + SlotBytes<uint16_t>() + SlotBytes<int32_t>();
}
template double* ScratchArray<double>(int, size_t);
template float* ScratchArray<float>(int, size_t);
template int16_t* ScratchArray<int16_t>(int, size_t);
template uint16_t* ScratchArray<uint16_t>(int, size_t);
template int32_t* ScratchArray<int32_t>(int, size_t);

// The result lies between 1 and 32767 even for n = 0, so it can serve as the upper limit of a
// half-width.
LONG WidthCap(LONG n) { return std::max<LONG>(1, std::min<LONG>(32767, n)); }

template <class X>
LONG LowerIndex(const X* x, LONG n, double v) {
  if (n <= 1) return n - 1 < 0 ? 0 : n - 1;
  // The last sample is left out of the search, so a value beyond all the data yields n - 1 and the
  // result is always a usable index. x must ascend: for 1, 3, 5, 7 the value 3 gives 1, and 9
  // gives 3.
  const X* end = x + (n - 1);
  const X* it = std::lower_bound(x, end, v, [](X a, double b) { return static_cast<double>(a) < b; });
  return static_cast<LONG>(it - x);
}

template <class X>
LONG UpperIndex(const X* x, LONG n, double v) {
  if (n <= 1) return n - 1 < 0 ? 0 : n - 1;
  const X* end = x + (n - 1);
  // Unlike LowerIndex this steps past equal samples: for 1, 3, 5, 7 the value 3 gives 2.
  const X* it = std::upper_bound(x, end, v, [](double a, X b) { return a < static_cast<double>(b); });
  return static_cast<LONG>(it - x);
}

template <class X>
HRESULT BuildNoiseWindows(const X* x, LONG n, double width, NoiseWindows& windows) {
  windows.clear();
  if (!x) return E_POINTER;
  return Guarded([&] {
    LONG i = 0;
    while (i < n) {
      LONG e = n - 1;
      // A width of zero or less, or NaN, leaves e at the last sample and so makes a single window
      // over everything.
      if (width > 0) {
        // The target is rounded to the type of the samples, so that the search compares like with
        // like.
        const X target = static_cast<X>(x[i] + width);
        const X* it = std::lower_bound(x + i, x + n, target);
        e = it == x + n ? n - 1 : static_cast<LONG>(it - x);
      }
      e = FinishWindowEnd(i, e, n);
      // The sum is formed in 64 bits because two large indices can exceed LONG.
      const LONG mid = static_cast<LONG>((static_cast<long long>(i) + e) / 2);
      windows.push_back({static_cast<double>(x[i]), static_cast<double>(x[e]), static_cast<double>(x[mid]), i, e, mid});
      // FinishWindowEnd never returns less than i, so the loop advances, and the windows follow
      // one another without gap or overlap.
      i = e + 1;
    }
    return S_OK;
  });
}

HRESULT BuildNoiseWindowsRawData(INQCalibration* cal, double startTime, double increment, LONG n, double widthMass,
                                 NoiseWindows& windows) {
  windows.clear();
  if (!cal) return E_POINTER;
  if (!(increment > 0)) return E_INVALIDARG;
  return Guarded([&] {
    LONG i = 0;
    double massI = 0;
    if (n > 0) {
      // massI always holds the mass at the current window's first sample: it is set here for the
      // first window and at the loop's end for each following one.
      if (HRESULT hr = cal->TimeToMass(startTime, &massI); FAILED(hr)) return hr;
    }
    while (i < n) {
      double t = 0;
      if (HRESULT hr = cal->MassToTime(massI + widthMass, &t); FAILED(hr)) return hr;
      // A NaN index stands for the last sample. An end before the window's start is raised to it
      // by FinishWindowEnd.
      LONG e = widthMass > 0 ? TruncIndex((t - startTime) / increment, n - 1) : n - 1;
      e = FinishWindowEnd(i, e, n);
      const LONG mid = static_cast<LONG>((static_cast<long long>(i) + e) / 2);
      double massE = 0, massMid = 0;
      if (HRESULT hr = cal->TimeToMass(startTime + e * increment, &massE); FAILED(hr)) return hr;
      if (HRESULT hr = cal->TimeToMass(startTime + mid * increment, &massMid); FAILED(hr)) return hr;
      windows.push_back({massI, massE, massMid, i, e, mid});
      i = e + 1;
      if (i < n) {
        if (HRESULT hr = cal->TimeToMass(startTime + i * increment, &massI); FAILED(hr)) return hr;
      }
    }
    return S_OK;
  });
}

template <class T>
HRESULT NoiseLevelsFor(INQParameterSet* params, const T* y, LONG n, const NoiseSource& source, double minNoise,
                       LONG thresholdType, NoiseWindows& windows, NoiseLevels& levels) {
  windows.clear();
  levels.clear();
  // A width of 0 passed to this helper asks for one window over the whole range, which the manual
  // and automatic cases pair with their single level.
  auto build = [&](double width) -> HRESULT {
    if (source.x)
      return source.xIsDouble ? BuildNoiseWindows(static_cast<const double*>(source.x), n, width, windows)
                              : BuildNoiseWindows(static_cast<const float*>(source.x), n, width, windows);
    return BuildNoiseWindowsRawData(source.cal, source.startTime, source.increment, n, width, windows);
  };
  return Guarded([&]() -> HRESULT {
    CNoiseFilterEngine engine;
    HRESULT hr = S_OK;
    switch (thresholdType) {
      case splSlidingWindow: {
        double width = 0;
        if (FAILED(hr = ReadDouble(params, "SPLPeakNoiseWindowWidth", &width))) return hr;
        if (FAILED(hr = build(width))) return hr;
        // This happens when n is 0 or less, as the builders then succeed without adding a window.
        if (windows.empty()) return E_FAIL;
        for (const NoiseWindow& w : windows) {
          double level = 0;
          if (FAILED(hr = Noise(engine, y + w.iStart, static_cast<unsigned long>(w.iEnd - w.iStart + 1), &level)))
            return hr;
          levels.push_back(level);
        }
        // The filter works on a copy, so levels takes the new values only once it has succeeded.
        // The floor comes after the filter, so that raised values do not enter the medians.
        std::vector<double> copy(levels);
        if (FAILED(hr = engine.MedianFilterDouble(copy.data(), static_cast<unsigned long>(copy.size()), 3))) return hr;
        levels.swap(copy);
        for (double& level : levels)
          if (level < minNoise) level = minNoise;
        return S_OK;
      }
      case splManualSet: {
        double level = 0;
        if (FAILED(hr = ReadDouble(params, "SPLPeakThreshold", &level))) return hr;
        // The level set by hand is used as it was read; minNoise is not applied to it.
        if (FAILED(hr = build(0.0))) return hr;
        levels.push_back(level);
        return S_OK;
      }
      case splAutoCalc: {
        double from = 0, to = 0;
        if (FAILED(hr = ReadDouble(params, "SPLPeakNoiseRangeStart", &from))) return hr;
        if (FAILED(hr = ReadDouble(params, "SPLPeakNoiseRangeEnd", &to))) return hr;
        LONG s = 0, e = 0;
        if (source.x) {
          s = source.xIsDouble ? LowerIndex(static_cast<const double*>(source.x), n, from)
                               : LowerIndex(static_cast<const float*>(source.x), n, from);
          e = source.xIsDouble ? UpperIndex(static_cast<const double*>(source.x), n, to)
                               : UpperIndex(static_cast<const float*>(source.x), n, to);
        } else {
          double t0 = 0, t1 = 0;
          if (FAILED(hr = source.cal->MassToTime(from, &t0))) return hr;
          if (FAILED(hr = source.cal->MassToTime(to, &t1))) return hr;
          // A NaN index becomes 0 at both ends, which the test below widens to the whole range.
          s = TruncIndex((t0 - source.startTime) / source.increment, 0);
          e = TruncIndex((t1 - source.startTime) / source.increment, 0);
        }
        s = std::clamp<LONG>(s, 0, n - 1);
        e = std::clamp<LONG>(e, 0, n - 1);
        // An empty or reversed range falls back to all the samples.
        if (e <= s) {
          s = 0;
          e = n - 1;
        } else if (e - s + 1 < 64) {
          // The estimate is wanted over 64 samples or more. A range from 100 to 119 holds 20, so k
          // is 44 and e moves to 163 if the data reaches that far; otherwise s moves back by 44,
          // and if that does not fit either, all the data is used.
          const LONG k = 64 - (e - s + 1);
          if (n - e > k)
            e += k;
          else if (s >= k)
            s -= k;
          else {
            s = 0;
            e = n - 1;
          }
        }
        double level = 0;
        if (FAILED(hr = Noise(engine, y + s, static_cast<unsigned long>(e - s + 1), &level))) return hr;
        if (level < minNoise) level = minNoise;
        if (FAILED(hr = build(0.0))) return hr;
        levels.push_back(level);
        return S_OK;
      }
      default:
        return E_INVALIDARG;
    }
  });
}

HRESULT ReadWidthModel(INQParameterSet* params, LONG* model, WidthModel& points) {
  points.clear();
  if (!params || !model) return E_POINTER;
  Bstr modelName("SPLPeakWidthModel"), boundName("SPLPeakWidthModelBoundaries"),
      paramName("SPLPeakWidthModelBoundaryParams");
  HRESULT hr = GetLongParam(params, &modelName, model);
  if (FAILED(hr)) return hr;
  Variant bounds, values;
  if (FAILED(hr = params->get_Value(&boundName, &bounds))) return hr;
  if (FAILED(hr = params->get_Value(&paramName, &values))) return hr;
  CVariantArray ba(&bounds), pa(&values);
  unsigned bd = 0, pd = 0;
  // A boundary list and a param list of at most one dimension each are accepted, and they have to
  // pair up one to one.
  if (FAILED(ba.GetDim(&bd)) || FAILED(pa.GetDim(&pd)) || bd > 1 || pd > 1) return E_INVALIDARG;
  LONG bc = 0, pc = 0, bl = 0, pl = 0;
  if (FAILED(hr = ba.GetCount(1, &bc)) || FAILED(hr = pa.GetCount(1, &pc))) return hr;
  if (bc != pc) return E_INVALIDARG;
  // The two arrays may start at different lower bounds, so each is indexed from its own.
  if (FAILED(hr = ba.GetLBound(1, &bl)) || FAILED(hr = pa.GetLBound(1, &pl))) return hr;
  return Guarded([&]() -> HRESULT {
    HRESULT r = S_OK;
    points.reserve(static_cast<size_t>(bc));
    for (LONG i = 0; i < bc; ++i) {
      Variant b, p;
      LONG bi = bl + i, pi = pl + i;
      // The element is converted in place to a double, so integers and numeric strings are
      // accepted too.
      if (FAILED(r = ba.GetElementVariant(&bi, &b)) || FAILED(r = VariantChangeType(&b, &b, 0, VT_R8))) return r;
      if (FAILED(r = pa.GetElementVariant(&pi, &p)) || FAILED(r = VariantChangeType(&p, &p, 0, VT_R8))) return r;
      // A value that is not a number has no place in the ordered model.
      if (!std::isfinite(b.dblVal) || !std::isfinite(p.dblVal)) return E_INVALIDARG;
      points.push_back({b.dblVal, p.dblVal});
    }
    // The builders walk the points in pairs of rising boundary, so the order in the parameter set
    // does not matter.
    std::sort(points.begin(), points.end(), [](const WidthModelPoint& a, const WidthModelPoint& b) {
      return a.boundary < b.boundary || (a.boundary == b.boundary && a.param < b.param);
    });
    // Of neighbours with equal params the one with the lowest boundary stays: (100, 5), (200, 5),
    // (300, 10) becomes (100, 5), (300, 10). The ramp to 10 then begins at 100.
    points.erase(std::unique(points.begin(), points.end(),
                             [](const WidthModelPoint& a, const WidthModelPoint& b) { return a.param == b.param; }),
                 points.end());
    return S_OK;
  });
}

void FinishSegments(WidthSegments& segments, LONG n) {
  if (segments.empty() || n <= 0) {
    segments.clear();
    return;
  }
  const LONG cap = WidthCap(n);
  // Later runs override earlier ones that start at or after them; runs starting past the data cover nothing.
  WidthSegments kept;
  kept.reserve(segments.size());
  // Going from back to front, a run is kept only if it starts before everything kept so far. With
  // n = 100, starts 0, 40 and 30 keep 30, drop 40 and keep 0, giving 0 to 29 and 30 to 99.
  LONG nextStart = n;
  for (auto it = segments.rbegin(); it != segments.rend(); ++it) {
    const LONG s = std::max<LONG>(0, it->iStart);
    if (s >= nextStart) continue;
    kept.emplace_back(std::clamp<LONG>(it->halfWidth, 0, cap), s, 0);
    nextStart = s;
  }
  std::reverse(kept.begin(), kept.end());
  // Samples before the first kept run take its width, so the segments begin at 0. At least one run
  // must start before n for there to be a first one.
  kept.front().iStart = 0;
  WidthSegments merged;
  merged.reserve(kept.size());
  // Neighbours of equal width become one segment, which spares the filter needless run boundaries.
  for (const WidthSegment& s : kept) {
    if (!merged.empty() && merged.back().halfWidth == s.halfWidth) continue;
    merged.push_back(s);
  }
  // Ends follow from the next start, so the segments tile 0 to n - 1 exactly, whatever ends the
  // builders wrote.
  for (size_t i = 0; i + 1 < merged.size(); ++i) merged[i].iEnd = merged[i + 1].iStart - 1;
  merged.back().iEnd = n - 1;
  segments.swap(merged);
}

template <class X>
HRESULT BuildWidthSegments(const X* x, LONG n, LONG model, WidthModel& points, WidthSegments& segments) {
  segments.clear();
  if (points.empty()) return S_OK;
  if (model != splConstantWidth && model != splLinearResolution) return E_INVALIDARG;
  if (!x || n <= 0) return S_OK;
  const LONG cap = WidthCap(n);
  return Guarded([&]() -> HRESULT {
    if (model == splConstantWidth) {
      auto locate = [&](size_t j, LONG* s, LONG* e) {
        *s = LowerIndex(x, n, points[j].boundary);
        *e = UpperIndex(x, n, points[j + 1].boundary);
        return S_OK;
      };
      // When the first boundary is at or before the first sample, the index is 0 and the -1 passed
      // on suppresses the leading run.
      const HRESULT hr = ConstantWidthRuns(points, n, LowerIndex(x, n, points[0].boundary) - 1, true, locate, segments);
      if (FAILED(hr)) return hr;
    } else {
      // The sample spacing at i: X[i+1] - X[i] (the last one repeated), then its running median of width 3,
      // evaluated where needed rather than stored.
      auto raw = [&](LONG i) { return n < 2 ? X(0) : i >= n - 1 ? X(x[n - 1] - x[n - 2]) : X(x[i + 1] - x[i]); };
      auto spacing = [&](LONG i) -> X {
        if (i <= 0 || i >= n - 1) return raw(i);
        const X a = raw(i - 1), b = raw(i), c = raw(i + 1);
        // This is the median of the three values: spacings 2, 9 and 3 give max(2, min(9, 3)) = 3,
        // so a single odd step does not disturb the width.
        return std::max(std::min(a, b), std::min(std::max(a, b), c));
      };
      // Runs from start to end; W(i) the local peak width in samples.
      auto runs = [&](LONG start, LONG end, LONG w, auto&& width) {
        double last = 0;
        LONG i = start;
        while (i < end) {
          // The width may drift within a band before a new run starts: for w = 10 the run lasts
          // until the local width is 13 or more, or 7 or less.
          const LONG up = std::min<LONG>(cap, static_cast<LONG>(std::min(1.25 * w + 1, 1e9)));
          const LONG down = static_cast<LONG>(0.8 * w - 1);
          bool reachedUp = false;
          // The body runs at least once, so i advances even if the first sample is already outside
          // the band.
          do {
            const double v = width(i, last);
            last = v;
            ++i;
            // At the cap up equals w, and without the first test the run would be cut at every
            // sample.
            if (up > w && v >= up) {
              reachedUp = true;
              break;
            }
            if (w > 1 && down >= 1 && v <= down) break;
          } while (i < end);
          // Neighbouring runs share sample i here; FinishSegments gives it to the later one.
          const LONG runEnd = i >= end ? end - 1 : i;
          if (runEnd >= start) segments.emplace_back(w, start, runEnd);
          if (i >= end) break;
          start = i;
          w = std::max<LONG>(1, reachedUp ? up : down);
        }
      };
      auto firstWidth = [&](LONG i, double r) {
        // The peak's width is x / r, and dividing by the spacing turns it into samples: x = 1000,
        // r = 5000 and a spacing of 0.01 give 20.
        const double rs = r * spacing(i);
        return rs > 0 ? ClampWidth(x[i] / rs, cap) : 1;
      };
      auto constantR = [&](double r) {
        return [&, r](LONG i, double last) {
          const double rs = r * spacing(i);
          // Where the spacing or the resolution is not positive, the previous sample's width is
          // carried on instead of dividing by zero.
          return rs > 0 ? x[i] / rs : last;
        };
      };
      const double r0 = points[0].param;
      runs(0, LowerIndex(x, n, points[0].boundary), firstWidth(0, r0), constantR(r0));
      for (size_t j = 0; j + 1 < points.size(); ++j) {
        const LONG s = LowerIndex(x, n, points[j].boundary), e = UpperIndex(x, n, points[j + 1].boundary);
        // Both skips protect the divisions below, by b1 - b0 and by e - s.
        if (s == e) continue;
        const double b0 = points[j].boundary, b1 = points[j + 1].boundary;
        if (b0 == b1) continue;
        const double slopeX = (points[j + 1].param - points[j].param) / (b1 - b0);
        // The model is linear in x, but only its values at the two end samples are taken from it;
        // between them the resolution is interpolated by sample index.
        const double rs = points[j].param + slopeX * (x[s] - b0), re = points[j].param + slopeX * (x[e] - b0);
        const double a = (re - rs) / (e - s);
        runs(s, e, firstWidth(s, rs), [&](LONG i, double last) {
          const double rsp = (rs + a * (i - s)) * spacing(i);
          return rsp > 0 ? x[i] / rsp : last;
        });
      }
      // The last resolution holds from where the runs so far end. FinishSegments stretches the
      // final run to the last sample.
      const LONG start = segments.empty() ? 0 : segments.back().iEnd;
      const double rl = points.back().param;
      runs(start, n - 1, firstWidth(start, rl), constantR(rl));
    }
    FinishSegments(segments, n);
    return S_OK;
  });
}

HRESULT BuildWidthSegmentsRawData(INQCalibration* cal, LONG n, double startTime, double increment, LONG model,
                                  WidthModel& points, WidthSegments& segments) {
  segments.clear();
  if (points.empty()) return S_OK;
  if (model != splConstantWidth && model != splLinearResolution) return E_INVALIDARG;
  if (!cal) return E_FAIL;
  if (!(increment > 0)) return E_INVALIDARG;
  const LONG cap = WidthCap(n);
  auto index = [&](double mass, LONG* out) {
    double t = 0;
    const HRESULT hr = cal->MassToTime(mass, &t);
    // A NaN index becomes n, that is, just past the data.
    if (SUCCEEDED(hr)) *out = TruncIndex((t - startTime) / increment, n);
    return hr;
  };
  return Guarded([&]() -> HRESULT {
    HRESULT hr = S_OK;
    if (model == splConstantWidth) {
      LONG firstEnd = 0;
      if (FAILED(hr = index(points[0].boundary, &firstEnd))) return hr;
      // The indices are cut to 0 and n, as a boundary may lie outside the recorded time range.
      auto locate = [&](size_t j, LONG* s, LONG* e) {
        HRESULT r = index(points[j].boundary, s);
        if (SUCCEEDED(r)) r = index(points[j + 1].boundary, e);
        *s = std::max<LONG>(*s, 0);
        *e = std::min<LONG>(*e, n);
        return r;
      };
      if (FAILED(hr = ConstantWidthRuns(points, n, std::min(firstEnd, n), false, locate, segments))) return hr;
      FinishSegments(segments, n);
      return S_OK;
    }
    const double r0 = points[0].param;
    if (!(2 * r0 > 0)) return E_INVALIDARG;
    LONG firstIdx = 0, i0 = 0;
    if (FAILED(hr = index(points[0].boundary, &firstIdx))) return hr;
    if (firstIdx >= n) firstIdx = n;
    // i0 is the index at which mass 0 would arrive. With mass growing as the square of the time
    // from there, a resolution r gives the half-width (i - i0) / (2 * r) at index i, and the
    // formulas below are this relation or its inverse.
    if (FAILED(hr = index(0.0, &i0))) return hr;
    // A ramp of growing half-widths from start up to end, each run ending where the width reaches the next.
    auto rampUp = [&](LONG start, LONG end, double r, LONG w) {
      while (start < end) {
        const LONG next = std::min<LONG>(cap, static_cast<LONG>(1.25 * w + 1));
        // With i0 = -2000 and r = 100 the half-width at index 0 is 10; the next one, 13, is
        // reached at 13 * 200 - 2000 = 600.
        const double k = next * 2 * r + i0;
        LONG stop = next == w || !(k < end) ? end : TruncIndex(k, end);
        if (stop <= start) stop = start + 1;  // every step advances
        segments.emplace_back(w, start, stop);
        start = stop;
        w = next;
      }
    };
    if (firstIdx > 0) rampUp(0, firstIdx, r0, ClampWidth(-static_cast<double>(i0) / (2 * r0), cap));
    for (size_t j = 0; j + 1 < points.size(); ++j) {
      LONG s = 0, e = 0;
      // A pair whose boundaries cannot be converted is passed over, not reported, and neighbouring
      // runs close over it.
      if (FAILED(index(points[j].boundary, &s)) || FAILED(index(points[j + 1].boundary, &e))) continue;
      const double rj = points[j].param, rk = points[j + 1].param;
      if (rj <= 0 || rk <= 0) return E_INVALIDARG;
      if (s == e) continue;
      // The line is fitted to the boundaries as located, before they are cut to the data, so
      // cutting does not change the resolution at a given index.
      const double a = (rk - rj) / (static_cast<double>(e) - s), b = rj - a * s;
      s = std::max<LONG>(s, 0);
      e = std::min<LONG>(e, n - 1);
      const double rs = a * s + b;
      if (!(2 * rs > 0)) continue;
      LONG w = ClampWidth((s - static_cast<double>(i0)) / (2 * rs), cap);
      // The half-width is (i - i0) / (2 * (a * i + b)), and the sign of its slope is the sign of a
      // * i0 + b. So ri0 alone tells whether widths grow, shrink or stay the same over the pair.
      const double ri0 = a * i0 + b;
      const double wEnd = (e - static_cast<double>(i0)) / (2 * (a * e + b)) + 0.5;
      // The size test comes before the cast, which is undefined for values outside LONG.
      if (ri0 == 0 || (std::isfinite(wEnd) && std::fabs(wEnd) < 1e9 && static_cast<LONG>(wEnd) == w)) {
        if (e >= s) segments.emplace_back(w, s, e);
        continue;
      }
      LONG start = s;
      while (start < e) {
        LONG next;
        if (ri0 > 0) {
          next = std::min<LONG>(cap, static_cast<LONG>(1.25 * w + 1));
        } else {
          next = std::max<LONG>(1, static_cast<LONG>(0.8 * w - 1));
        }
        if (next == w) {
          segments.emplace_back(w, start, e);
          break;
        }
        // Solving next = (k - i0) / (2 * (a * k + b)) for k gives this quotient; a zero
        // denominator means that the width is reached nowhere, and the run then goes on to e.
        const double denom = 1 - 2.0 * next * a;
        const double k = denom == 0 ? NAN : (2.0 * next * b + i0) / denom;
        LONG stop = std::isfinite(k) && k >= s && k < e ? TruncIndex(k, e) : e;
        // Rounding can put the crossing at or before start, so a step of one sample keeps the loop
        // moving.
        if (stop <= start) stop = std::min<LONG>(e, start + 1);
        if (stop >= start) segments.emplace_back(w, start, stop);
        start = stop;
        w = next;
      }
    }
    const LONG start = segments.empty() ? 0 : segments.back().iEnd;
    const double rl = points.back().param;
    rampUp(start, n - 1, rl, ClampWidth((start - static_cast<double>(i0)) / (2 * rl), cap));
    FinishSegments(segments, n);
    return S_OK;
  });
}

template <class T>
HRESULT SmoothSegments(T* y, LONG n, const WidthSegments& segments) {
  if (!y) return E_POINTER;
  if (segments.empty() || n <= 0) return S_OK;
  return Guarded([&]() -> HRESULT {
    // A block's results are held back until no later block reads those samples: the block from c on reads from
    // c - w, which reaches back over several blocks when w exceeds the block length. A run's own samples are thus
    // read unsmoothed.
    std::vector<T> buf, pending;
    CNoiseFilterEngine engine;
    for (const auto& s : segments) {
      const LONG w = std::max<LONG>(1, s.halfWidth), len = s.iEnd - s.iStart + 1;
      if (len <= 0) continue;
      // The polynomial order must stay below the 2 * w points of a window, or the fit passes
      // through every point and smooths nothing: w = 1 has 3 points and takes order 1, w = 2 has 5
      // and takes order 2.
      const long m = w == 1 ? 1 : w == 2 ? 2 : w <= 16 ? 4 : 2;
      pending.clear();
      pending.reserve(static_cast<size_t>(kBlock) * 2 + static_cast<size_t>(w));
      size_t head = 0;  // pending[head] is the result for run index pendingFrom
      LONG pendingFrom = 0;
      auto flush = [&](long long limit) {  // writes back the results for run indices below limit
        // The count is held between 0 and what is pending, since the limit can lie before
        // pendingFrom or past the last result.
        const LONG count = static_cast<LONG>(std::min<long long>(static_cast<long long>(pending.size() - head),
                                                                 std::max<long long>(0, limit - pendingFrom)));
        std::copy(pending.begin() + static_cast<long>(head), pending.begin() + static_cast<long>(head) + count,
                  y + s.iStart + pendingFrom);
        head += static_cast<size_t>(count);
        pendingFrom += count;
        // Erasing only once more than half is used up keeps the moving of elements cheap in
        // relation to the results written.
        if (head > pending.size() / 2) {
          pending.erase(pending.begin(), pending.begin() + static_cast<long>(head));
          head = 0;
        }
      };
      // With w = 5000 the limit is 3192 when the second block's results arrive, so 3192 results
      // are written and 904 wait, because the third block still reads from sample 3192. With w =
      // 100 all 4096 are written at once.
      HRESULT hr = FilterRun(engine, y, n, s.iStart, len, w, 0, m, buf, [&](LONG i, T v) {
        // Block i has been read; the next one reads from i + kBlock - w on.
        if (i % kBlock == 0) flush(static_cast<long long>(i) + kBlock - w);
        pending.push_back(v);
      });
      if (FAILED(hr)) return hr;
      // The run is written out completely before the next one starts, so the next run's left
      // margin reads smoothed samples.
      flush(len);
    }
    return S_OK;
  });
}

template <class T>
HRESULT FirstDerivative(const T* y, typename DerivativeOf<T>::type* d, LONG n, const WidthSegments& segments) {
  using D = typename DerivativeOf<T>::type;
  if (!y || !d) return E_POINTER;
  if (n <= 0) return S_OK;
  return Guarded([&]() -> HRESULT {
    // d must not overlap y, since later blocks read back over samples whose derivatives have been
    // stored already.
    std::vector<T> buf;
    CNoiseFilterEngine engine;
    auto run = [&](LONG start, LONG len, LONG w) {
      return FilterRun(engine, y, n, start, len, w, 1, 2, buf, [&](LONG i, T v) {
        // The filter returns its result in the unsigned sample type, where a slope of -3 appears
        // as 65533; going through int16_t restores the sign.
        if constexpr (std::is_same_v<T, uint16_t>)
          d[start + i] = static_cast<D>(static_cast<int16_t>(v));  // the signed pattern
        else
          d[start + i] = v;
      });
    };
    if (segments.empty()) return run(0, n, 3);
    for (const auto& s : segments) {
      const LONG len = s.iEnd - s.iStart + 1;
      if (len <= 0) continue;
      // The derivative uses half the smoothing width, but at least 3 points a side, which is also
      // the width when no segments are given.
      if (HRESULT hr = run(s.iStart, len, std::max<LONG>(3, s.halfWidth / 2)); FAILED(hr)) return hr;
    }
    return S_OK;
  });
}

template <class T>
HRESULT FindMaximum(const T* y, LONG n, T* value, ULONG* index) {
  if (!y || !value || !index) return E_POINTER;
  T best = n > 0 ? y[0] : T(0);
  ULONG at = 0;
  // Among equal maxima the first one stays. For n of 0 or less the result is value 0 at index 0.
  for (LONG i = 1; i < n; ++i)
    if (!(best >= y[i])) {
      best = y[i];
      at = static_cast<ULONG>(i);
    }
  *value = best;
  *index = at;
  return S_OK;
}

void LocalNoiseLine(double* slope, double* intercept, size_t k, const NoiseWindows& windows,
                    const NoiseLevels& levels) {
  const size_t count = std::min(windows.size(), levels.size());
  // Levels are weighted by the number of samples they were measured on, so a long last window
  // counts for more.
  auto len = [&](size_t i) { return static_cast<double>(windows[i].iEnd - windows[i].iStart + 1); };
  *slope = 0;
  if (count == 0) {
    *intercept = 0;
    return;
  }
  if (count == 1) {
    *intercept = levels[0];
  } else if (count == 2) {
    // The window asked for counts double: with equal lengths, levels 2 and 5 and k = 0, the result
    // is (2 * 2 + 5) / 3 = 3.
    const double w0 = len(0) * (k == 0 ? 2 : 1), w1 = len(1) * (k == 1 ? 2 : 1);
    *intercept = (w0 * levels[0] + w1 * levels[1]) / (w0 + w1);
  } else if (k == 0) {
    *intercept = (2 * len(0) * levels[0] + len(1) * levels[1]) / (2 * len(0) + len(1));
  } else if (k >= count - 1) {
    const size_t a = count - 2, b = count - 1;
    *intercept = (len(a) * levels[a] + 2 * len(b) * levels[b]) / (len(a) + 2 * len(b));
  } else {
    // An inner window gets a weighted least-squares line through the middles of itself and its two
    // neighbours, as a function of the sample index.
    double s = 0, sx = 0, sy = 0, sxx = 0, sxy = 0;
    for (size_t i = k - 1; i <= k + 1; ++i) {
      const double w = len(i), xm = windows[i].iMid, v = levels[i];
      s += w;
      sx += w * xm;
      sy += w * v;
      sxx += w * xm * xm;
      sxy += w * xm * v;
    }
    const double det = sxx * s - sx * sx;
    // When the determinant is tiny against its own terms the slope would be mostly rounding error,
    // so the weighted mean is used instead.
    if (det / (sxx * s) < 1e-5) {
      *intercept = sy / s;
    } else {
      *slope = (sxy * s - sy * sx) / det;
      *intercept = (sxx * sy - sxy * sx) / det;
    }
  }
}

template <class T>
HRESULT FindPeaks(INQParameterSet* params, const T* y, LONG n, double snThreshold, const NoiseWindows& windows,
                  const NoiseLevels& levels, const WidthSegments& segments, DetectedPeaks& peaks) {
  using D = typename DerivativeOf<T>::type;
  if (!params || !y) return E_POINTER;
  if (windows.empty() || levels.size() < windows.size()) return E_FAIL;
  // This keeps the scratch array alive until FindPeaks returns, or longer if the caller holds a
  // ScratchCall of its own.
  const ScratchCall call;
  HRESULT hr = Guarded([&]() -> HRESULT {
    D* d = ScratchArray<D>(1, static_cast<size_t>(n));
    // Only samples covered by segments are written, so a non-empty list has to tile 0 to n - 1, as
    // FinishSegments leaves it; elsewhere old scratch values would pass for slopes.
    if (HRESULT r = FirstDerivative(y, d, n, segments); FAILED(r)) return r;
    const size_t count = windows.size();
    size_t k = 0;
    bool lineMade = false;
    double slope = 0, intercept = 0, floorLevel = 0;
    auto makeLine = [&] {
      LocalNoiseLine(&slope, &intercept, k, windows, levels);
      // Between windows the line can dip below the levels it was fitted to; it is held at their smallest.
      floorLevel =
          count >= 3 && k > 0 && k + 1 < count ? std::min({levels[k - 1], levels[k], levels[k + 1]}) : -INFINITY;
      lineMade = true;
    };
    LONG i = 0;
    // A peak is a stretch of slopes >= 0 followed by one of slopes < 0: signs +, +, +, -, -, +
    // give left 0 and right 5. The next peak starts at the same sample where this one ends, and a
    // final rise without a fall yields no peak.
    while (i < n) {
      const LONG left = i;
      while (i < n && d[i] >= 0) ++i;
      if (i == n) break;
      while (i < n && d[i] < 0) ++i;
      const LONG right = i == n ? n - 1 : i;
      T top{};
      ULONG at = 0;
      // The apex is the highest sample between the edges, not the place where the slope changes
      // sign, which the derivative's wider window can shift.
      FindMaximum(y + left, right - left + 1, &top, &at);
      const LONG apex = left + static_cast<LONG>(at);
      DetectedPeak p;
      p.leftEdgeY = static_cast<float>(y[left]);
      p.rightEdgeY = static_cast<float>(y[right]);
      p.baseline = (p.rightEdgeY + p.leftEdgeY) * 0.5f;
      const double height = static_cast<double>(top) - p.baseline;
      // Apexes come in rising order, so k moves only forward and the noise line is fitted again
      // only when the window changes.
      if (apex <= windows[k].iEnd) {
        if (!lineMade) makeLine();
      } else {
        while (k < count && apex > windows[k].iEnd) ++k;
        if (k >= count) k = count - 1;
        makeLine();
      }
      double level = slope * apex + intercept;
      if (level < floorLevel) level = floorLevel;
      // A level of exactly 0 would make the quotient infinite, so the height itself then serves as
      // the ratio.
      if (level == 0) level = 1.0;
      if (height / level > snThreshold) {
        p.height = static_cast<float>(height);
        p.signalToNoise = static_cast<float>(height / level);
        p.leftHalf = p.leftEdge = static_cast<float>(left);
        p.rightHalf = p.rightEdge = static_cast<float>(right);
        p.apex = static_cast<float>(apex);
        // Peaks are appended and the vector is not cleared first, so entries already in it go
        // through CentroidAndArea again.
        peaks.push_back(p);
      }
    }
    return S_OK;
  });
  if (FAILED(hr)) return hr;
  Bstr methodName("SPLPeakCentroidMethod"), areaName("SPLPeakAreaIntegration");
  LONG method = 0, areaMode = 0;
  if (FAILED(hr = GetLongParam(params, &methodName, &method))) return hr;
  // Centroid method 0 is the one implemented here. This is checked after detection, so peaks can
  // hold entries without centroids when an error is returned.
  if (method != 0) return E_INVALIDARG;
  if (FAILED(hr = GetLongParam(params, &areaName, &areaMode))) return hr;
  double percent = 0;
  if (FAILED(hr = ReadDouble(params, "SPLPeakCentroidPercent", &percent))) return hr;
  if (!(percent > 0 && percent < 100)) return E_INVALIDARG;
  return CentroidAndArea(y, n, percent, areaMode, peaks);
}

namespace {

// The left crossing of level: the first j in [left, apex) with y[j+1] >= level, else left.
template <class T>
LONG LeftCrossing(const T* y, LONG left, LONG apex, double level) {
  for (LONG j = left; j < apex; ++j)
    if (static_cast<double>(y[j + 1]) >= level) return j;
  return left;
}
// The right crossing: the first k in (apex, right], going down from right, with y[k-1] >= level, else right.
template <class T>
LONG RightCrossing(const T* y, LONG right, LONG apex, double level) {
  for (LONG k = right; k > apex; --k)
    if (static_cast<double>(y[k - 1]) >= level) return k;
  return right;
}

}  // namespace

template <class T>
HRESULT CentroidAndArea(const T* y, LONG n, double percent, LONG areaMode, DetectedPeaks& peaks) {
  if (!y) return E_POINTER;
  for (DetectedPeak& p : peaks) {
    // Edges and apex are stored as floats; cutting them back to indices in this order ensures left
    // <= apex <= right within the data.
    const LONG left = std::clamp<LONG>(static_cast<LONG>(p.leftEdge), 0, n - 1);
    const LONG right = std::clamp<LONG>(static_cast<LONG>(p.rightEdge), left, n - 1);
    const LONG apex = std::clamp<LONG>(static_cast<LONG>(p.apex), left, right);
    const double b = p.baseline;
    auto Y = [&](LONG i) { return static_cast<double>(y[i]); };
    if (percent <= 0 || percent > 100 || right == left) {
      p.centroid = p.apex;
    } else {
      // The centroid uses the top percent of the height: baseline 10, height 100 and percent 30
      // put the level at 80.
      const double level = b + (1 - percent * 0.01) * p.height;
      const LONG j = LeftCrossing(y, left, apex, level);
      const LONG k = RightCrossing(y, right, apex, level);
      // The crossing is interpolated between samples: at level 80, values 70 at j and 90 at j + 1
      // give j + 0.5. If the pair does not enclose the level, the sample index itself is used.
      const double pl = Y(j) < level && level <= Y(j + 1) ? j + (level - Y(j)) / (Y(j + 1) - Y(j)) : j;
      const double pr =
          k > left && Y(k) < level && level <= Y(k - 1) ? (k - 1) + (level - Y(k - 1)) / (Y(k) - Y(k - 1)) : k;
      double s0 = 0, s1 = 0;
      auto strip = [&](double area, double centre) {
        s0 += area;
        s1 += area * centre;
      };
      // The area above the baseline is cut into strips: a partial one from pl to j + 1, whole ones
      // up to k - 1, and a partial one from there to pr. The centroid is the mean of the strip
      // centres, weighted by area.
      strip(((level - b) + (Y(j + 1) - b)) * (j + 1 - pl) / 2, (pl + j + 1) / 2);
      for (LONG m = j + 1; m <= k - 2; ++m) strip(((Y(m) - b) + (Y(m + 1) - b)) / 2, m + 0.5);
      if (k >= 1) strip(((Y(k - 1) - b) + (level - b)) * (pr - (k - 1)) / 2, (k - 1 + pr) / 2);
      double c = p.apex;
      // Without a positive area, or with a mean outside the peak's edges, the apex is the
      // centroid.
      if (s0 > 0) {
        c = s1 / s0;
        if (c < p.leftEdge || c > p.rightEdge || !std::isfinite(c)) c = p.apex;
      }
      p.centroid = static_cast<float>(c);
    }
    double t = 0;
    for (LONG m = left; m < right; ++m) t += (Y(m) + Y(m + 1)) / 2;
    const double span = right - left;
    // Mode 1 takes off a sloping baseline between the edges, the others a flat one at the lower
    // edge: with edge values 2 and 6 over a span of 10 that is 40 against 20.
    const double area = areaMode == 1 ? t - (static_cast<double>(p.leftEdgeY) + p.rightEdgeY) / 2 * span
                                      : t - std::min(p.leftEdgeY, p.rightEdgeY) * span;
    p.area = static_cast<float>(area);
  }
  return S_OK;
}

template <class T>
void HalfHeightWidth(const T* y, LONG n, DetectedPeaks& peaks) {
  if (!y || n <= 0) return;
  for (DetectedPeak& p : peaks) {
    const LONG left = std::clamp<LONG>(static_cast<LONG>(p.leftEdge), 0, n - 1);
    const LONG right = std::clamp<LONG>(static_cast<LONG>(p.rightEdge), left, n - 1);
    const LONG apex = std::clamp<LONG>(static_cast<LONG>(p.apex), left, right);
    auto Y = [&](LONG i) { return static_cast<double>(y[i]); };
    const double h = static_cast<double>(p.baseline) + p.height * 0.5;
    const LONG j = LeftCrossing(y, left, apex, h);
    const LONG k = RightCrossing(y, right, apex, h);
    // A side counts as found only if its two samples really enclose the half height, because the
    // crossing functions return the edge when they find nothing.
    const bool leftIn = j + 1 <= right && Y(j) <= h && h <= Y(j + 1);
    const bool rightIn = k - 1 >= left && k > 0 && Y(k) <= h && h <= Y(k - 1);
    double lh = j, rh = k;
    // A sample exactly at half height needs no interpolation, and the test on equal neighbours
    // prevents a division by zero.
    if (leftIn && h != Y(j) && Y(j + 1) != Y(j)) lh = j + (h - Y(j)) / (Y(j + 1) - Y(j));
    if (rightIn && h != Y(k) && Y(k) != Y(k - 1)) rh = (k - 1) + (h - Y(k - 1)) / (Y(k) - Y(k - 1));
    const double a = p.apex;
    // A side without a crossing stands at its edge. If that is nearer to the apex than the other
    // side's crossing, the found side is mirrored: with apex 50, left 44 and right edge 53, the
    // right side becomes 56.
    if (leftIn && !rightIn && rh - a < a - lh) rh = 2 * a - lh;
    if (rightIn && !leftIn && rh - a > a - lh) lh = 2 * a - rh;
    // Mirroring can reach past the data, so both positions are held within 0 and n - 1.
    if (lh < 0) lh = 0;
    if (rh > n - 1) rh = n - 1;
    p.leftHalf = static_cast<float>(lh);
    p.rightHalf = static_cast<float>(rh);
  }
}

// The members the detector uses.
#define NQSPL_PEAK_MEMBERS(T)                                                                                      \
  template HRESULT NoiseLevelsFor<T>(INQParameterSet*, const T*, LONG, const NoiseSource&, double, LONG,           \
                                     NoiseWindows&, NoiseLevels&);                                                 \
  template HRESULT SmoothSegments<T>(T*, LONG, const WidthSegments&);                                              \
  template HRESULT FirstDerivative<T>(const T*, DerivativeOf<T>::type*, LONG, const WidthSegments&);               \
  template HRESULT FindMaximum<T>(const T*, LONG, T*, ULONG*);                                                     \
  template HRESULT FindPeaks<T>(INQParameterSet*, const T*, LONG, double, const NoiseWindows&, const NoiseLevels&, \
                                const WidthSegments&, DetectedPeaks&);                                             \
  template HRESULT CentroidAndArea<T>(const T*, LONG, double, LONG, DetectedPeaks&);                               \
  template void HalfHeightWidth<T>(const T*, LONG, DetectedPeaks&);
// The template bodies live in this source file, so callers elsewhere can link only the types
// instantiated here; a new sample type also needs its SG and Noise overloads.
NQSPL_PEAK_MEMBERS(double)
NQSPL_PEAK_MEMBERS(float)
NQSPL_PEAK_MEMBERS(int16_t)
NQSPL_PEAK_MEMBERS(uint16_t)
NQSPL_PEAK_MEMBERS(int32_t)
#undef NQSPL_PEAK_MEMBERS

template HRESULT BuildNoiseWindows<double>(const double*, LONG, double, NoiseWindows&);
// The functions that take an X array exist for double and float only, matching the two kinds that
// NoiseSource::xIsDouble tells apart.
template HRESULT BuildNoiseWindows<float>(const float*, LONG, double, NoiseWindows&);
template LONG LowerIndex<double>(const double*, LONG, double);
template LONG LowerIndex<float>(const float*, LONG, double);
template LONG UpperIndex<double>(const double*, LONG, double);
template LONG UpperIndex<float>(const float*, LONG, double);
template HRESULT BuildWidthSegments<double>(const double*, LONG, LONG, WidthModel&, WidthSegments&);
template HRESULT BuildWidthSegments<float>(const float*, LONG, LONG, WidthModel&, WidthSegments&);

}  // namespace nqspl
