/*
 * Does the arithmetic of a plot: tick positions and label texts, extremes of data columns,
 * conversion between world and pixel coordinates, and the choice of points that get a label.
 * ConvertValues can fill BlockExtremes while it narrows doubles to floats, and ColumnRange,
 * ColumnExtremes and PlaceColumnAnnotations can then read those summaries instead of every value.
 * WorldToPixel carries both the search for the nearest point and the column labels. The functions
 * keep no state between calls. Where SSE2 is present the loops work on several values at once and
 * a scalar loop finishes the rest.
 */
#include "toolkit/ui/logic/PlotLogic.h"

#include "platform/core/Crt.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <limits>
#include <numeric>
#include <type_traits>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

namespace zt::ui {

// The span is tested as well as the ends because two finite ends can be too far apart for a
// double: -1e308 to 1e308 has an infinite span.
bool Range::usable() const {
  const double s = span();
  return std::isfinite(min) && std::isfinite(max) && std::isfinite(s) && s > 0;
}

// Aims at about ten increments and rounds the step up to 1, 2, 2.5 or 5 times a power of ten. For
// 0 to 23 with two decimals the tenth is 2.3, q climbs from 0.01 to 10, and 0.25 * 10 gives the
// increment 2.5. The ticks then run from 0 to 22.5, ten of them. Input that allows no ticks
// returns t as constructed.
Ticks ComputeTicks(double a, double b, int16_t& decimals) {
  Ticks t;
  const double c = (b - a) * 0.1;
  // A NaN, infinite or non-positive tenth would never be reached by the increment loop.
  if (!std::isfinite(c) || c <= 0) return t;
  // Negative decimals ask for a choice, which goes back to the caller through the reference. A
  // tenth of 0.03 gives 1, one of 3 gives 0, and everything from 10 up gives 1.
  if (decimals < 0) decimals = static_cast<int16_t>(std::trunc(std::fabs(std::log10(std::min(std::fabs(c), 10.0)))));
  const double s = 1.0 / std::pow(10.0, decimals);
  if (!std::isfinite(s) || s <= 0) return t;  // so many decimals that the smallest step is 0
  double q = s;
  int k = 0;
  // Ends with q as the first power-of-ten multiple of the smallest step s that is not below c; k
  // counts the powers.
  while (q < c) {
    q *= 10;
    ++k;
  }
  int r = 10;
  const double f = q;
  if (c <= 0.2 * f) {
    q = 0.2 * f;
  } else if (k >= 2 && c <= 0.25 * f) {
    q = 0.25 * f;
    // Here the increment is 25 smallest steps, which divides evenly by five but not by ten. Below
    // k == 2 a quarter would be 2.5 smallest steps, so that branch is closed.
    if (k == 2) r = 5;
  } else if (c <= 0.5 * f) {
    q = 0.5 * f;
  }
  // Three decimals, unless that leaves no increment at all.
  const double rounded = std::floor(q * 1000 + 0.5) * 0.001;
  if (rounded > 0) q = rounded;
  // Minor ticks may not be finer than the last decimal: an increment of two smallest steps allows
  // two subdivisions, not ten.
  const double steps = std::trunc(q / s + 0.5);
  if (steps < r) r = static_cast<int>(steps);
  const double p = std::ceil(a / q) * q;
  double e = std::floor(b / q) * q;
  // When only one multiple of q fits in the range, a second tick is added beyond b, so there are
  // at least two.
  if (!(e > p)) e = p + q;
  const double count = std::trunc((e - p) / q + 1.5);
  if (!std::isfinite(p) || !std::isfinite(count) || count < 1) return t;
  t.increment = q;
  t.minorCount = static_cast<int16_t>(r);
  t.first = p;
  t.count = static_cast<int>(std::min(count, 32767.0));
  return t;
}

// Raises the decimals for small increments and never lowers them: 0.002 has log10 -2.7, truncated
// to -2, and needs 3. Increments above 0.1 and below 1 truncate to 0 and leave the caller's value.
int LabelDecimals(int decimals, double increment) {
  if (!std::isfinite(increment) || increment <= 0) return decimals;
  const double n = std::trunc(std::log10(increment));
  if (n < 0) decimals = std::max(decimals, static_cast<int>(1 - n));
  return decimals;
}

std::string TickLabel(double value, int decimals) {
  if (decimals < 1) {
    const double v = std::trunc(value);
    // The clamp keeps the cast inside long long, where a larger double would be undefined. NaN and
    // infinities print as 0.
    const long long whole = std::isfinite(v) ? static_cast<long long>(std::clamp(v, -9.2e18, 9.2e18)) : 0;
    return StringPrintf("%lld", whole);
  }
  int width = 0;
  if (std::isfinite(value) && value > 0) width = std::max(0, static_cast<int>(std::trunc(std::log10(value))));
  return StringPrintf("%*.*f", width, std::min(decimals, 340), value);
}

std::string FixedText(double value, int decimals) { return StringPrintf("%.*f", std::clamp(decimals, 0, 340), value); }

namespace {

// The first position of a value equal to `value` (n when none).
template <class T>
size_t FindFirst(const T* v, size_t n, T value) {
  // Compares with ==, so 0.0 also finds -0.0, and a NaN target is never found and returns n.
  size_t k = 0;
#ifdef __SSE2__
  if constexpr (std::is_same_v<T, float>) {
    const __m128 target = _mm_set1_ps(value);
    for (; k + 8 <= n; k += 8) {
      const int mask = _mm_movemask_ps(_mm_cmpeq_ps(_mm_loadu_ps(v + k), target)) |
                       (_mm_movemask_ps(_mm_cmpeq_ps(_mm_loadu_ps(v + k + 4), target)) << 4);
      // Bit i of the mask stands for v[k + i], so the lowest set bit is the earliest match: hits
      // in lanes 2 and 5 give 36 and two trailing zeros.
      if (mask) return k + static_cast<size_t>(__builtin_ctz(static_cast<unsigned>(mask)));
    }
  } else {
    const __m128d target = _mm_set1_pd(value);
    for (; k + 4 <= n; k += 4) {
      const int mask = _mm_movemask_pd(_mm_cmpeq_pd(_mm_loadu_pd(v + k), target)) |
                       (_mm_movemask_pd(_mm_cmpeq_pd(_mm_loadu_pd(v + k + 2), target)) << 2);
      if (mask) return k + static_cast<size_t>(__builtin_ctz(static_cast<unsigned>(mask)));
    }
  }
#endif
  while (k < n && !(v[k] == value)) ++k;
  return k;
}

// Extremes found lane by lane may be a zero of the other sign than the first one equal to it: that one counts.
template <class T>
T FirstEqual(const T* v, size_t n, T value) {
  // Zero is the only value with two representations that compare equal, so every other value
  // returns without a search.
  if (value != 0) return value;
  const size_t k = FindFirst(v, n, value);
  return k < n ? v[k] : value;
}

#ifdef __SSE2__
float Lowest(__m128 a) {
  alignas(16) float lane[4];
  _mm_store_ps(lane, a);
  return std::min({lane[0], lane[1], lane[2], lane[3]});
}
float Highest(__m128 a) {
  alignas(16) float lane[4];
  _mm_store_ps(lane, a);
  return std::max({lane[0], lane[1], lane[2], lane[3]});
}
#endif

}  // namespace

namespace {

// The column's largest (and with kLow its smallest) value; false when one is NaN.
template <bool kLow>
bool ColumnValues(const float* v, int32_t n, float& high, float& low) {
  // Reads v[0] at once, so n must be at least 1. When the result is false, or kLow is off, the
  // caller must not use low.
  high = low = v[0];
  bool nan = false;
  int32_t k = 0;
#ifdef __SSE2__
  __m128 low0 = _mm_set1_ps(v[0]), low1 = low0, high0 = low0, high1 = low0, bad = _mm_setzero_ps();
  for (; k + 8 <= n; k += 8) {
    const __m128 a = _mm_loadu_ps(v + k), b = _mm_loadu_ps(v + k + 4);
    // The min and max instructions can lose a NaN, depending on operand order, so NaNs are
    // collected in a mask of their own that is read once after the loop.
    bad = _mm_or_ps(bad, _mm_or_ps(_mm_cmpunord_ps(a, a), _mm_cmpunord_ps(b, b)));
    if constexpr (kLow) {
      low0 = _mm_min_ps(low0, a);
      low1 = _mm_min_ps(low1, b);
    }
    high0 = _mm_max_ps(high0, a);
    high1 = _mm_max_ps(high1, b);
  }
  if constexpr (kLow) low = Lowest(_mm_min_ps(low0, low1));
  high = Highest(_mm_max_ps(high0, high1));
  nan = _mm_movemask_ps(bad) != 0;
#endif
  for (; k < n; ++k) {
    const float y = v[k];
    nan |= y != y;
    low = y < low ? y : low;
    high = y > high ? y : high;
  }
  return !nan;
}

}  // namespace

// Finds the values first and their positions in a second search. A null minAt also saves computing
// the minimum. On false neither output is written.
bool ColumnExtremes(const float* v, int32_t n, int32_t* maxAt, int32_t* minAt) {
  float high, low;
  if (!(minAt ? ColumnValues<true>(v, n, high, low) : ColumnValues<false>(v, n, high, low))) return false;
  // Positions after the values: the first equal to each (ties compare equal whatever their sign of zero).
  if (maxAt) *maxAt = static_cast<int32_t>(FindFirst(v, static_cast<size_t>(n), high));
  if (minAt) *minAt = static_cast<int32_t>(FindFirst(v, static_cast<size_t>(n), low));
  return true;
}

namespace {

// One block's extremes, its largest NaN when it holds one.
void SummarizeBlock(const float* v, float& high, float& low) {
#ifdef __SSE2__
  // The loads take four floats at a time, so kSize must be a multiple of four or the last one
  // would run past the block.
  __m128 low4 = _mm_loadu_ps(v), high4 = low4, bad = _mm_cmpunord_ps(low4, low4);
  for (int32_t k = 4; k < BlockExtremes::kSize; k += 4) {
    const __m128 a = _mm_loadu_ps(v + k);
    bad = _mm_or_ps(bad, _mm_cmpunord_ps(a, a));
    low4 = _mm_min_ps(a, low4);
    high4 = _mm_max_ps(a, high4);
  }
  // Folds four lanes to one: the upper pair goes onto the lower, then lane 1 onto lane 0. Lanes 3,
  // 7, 1, 9 become 1, 7 and then 1.
  low4 = _mm_min_ps(low4, _mm_movehl_ps(low4, low4));
  low = _mm_cvtss_f32(_mm_min_ss(low4, _mm_shuffle_ps(low4, low4, 1)));
  high4 = _mm_max_ps(high4, _mm_movehl_ps(high4, high4));
  // The NaN in high is the block's only mark, so a reader must test high before trusting low.
  high = _mm_movemask_ps(bad) ? NAN : _mm_cvtss_f32(_mm_max_ss(high4, _mm_shuffle_ps(high4, high4, 1)));
#else
  if (!ColumnValues<true>(v, BlockExtremes::kSize, high, low)) high = NAN;
#endif
}

}  // namespace

BlockExtremes BlockExtremes::Of(const float* v, size_t n) {
  BlockExtremes b;
  // Values after the last whole block get no summary; range queries scan them directly.
  const size_t count = n / kSize;
  b.high.resize(count);
  b.low.resize(count);
  for (size_t i = 0; i < count; ++i) SummarizeBlock(v + i * kSize, b.high[i], b.low[i]);
  return b;
}

namespace {

// The whole blocks of [begin, end): [first, last); fewer than two leave the range to a plain scan.
bool WholeBlocks(const BlockExtremes& blocks, int32_t begin, int32_t end, int32_t& first, int32_t& last) {
  // Rounds begin up and end down to block edges. With kSize K, the range K/2 to 4K gives blocks 1
  // to 3 and a head of K/2 values. If the result is false, first may lie beyond last and neither
  // may be used.
  first = (begin + BlockExtremes::kSize - 1) / BlockExtremes::kSize;
  last = std::min(end / BlockExtremes::kSize, static_cast<int32_t>(blocks.high.size()));
  return last - first >= 2;
}

// The partial block before the whole ones, the whole ones from their summaries, the partial block after.
bool BlockRange(const float* v, const BlockExtremes& blocks, int32_t begin, int32_t end, int32_t first,
                int32_t last, float& high, float& low) {
  const int32_t headEnd = first * BlockExtremes::kSize, tailBegin = last * BlockExtremes::kSize;
  float h, l;
  bool any = false;
  // The first part sets both extremes whatever they held, so no start value is needed. On a tie
  // the earlier part's value stays.
  const auto take = [&](float hv, float lv) {
    high = any && high >= hv ? high : hv;
    low = any && low <= lv ? low : lv;
    any = true;
  };
  if (headEnd > begin) {
    if (!ColumnValues<true>(v + begin, headEnd - begin, h, l)) return false;
    take(h, l);
  }
  for (int32_t b = first; b < last; ++b) {
    // One NaN anywhere fails the whole range. By then high and low may hold extremes of the
    // earlier parts, which the caller must ignore.
    if (std::isnan(blocks.high[static_cast<size_t>(b)])) return false;
    take(blocks.high[static_cast<size_t>(b)], blocks.low[static_cast<size_t>(b)]);
  }
  if (end > tailBegin) {
    if (!ColumnValues<true>(v + tailBegin, end - tailBegin, h, l)) return false;
    take(h, l);
  }
  return true;
}

}  // namespace

bool ColumnRange(const float* v, const BlockExtremes& blocks, int32_t begin, int32_t end, float& high, float& low) {
  int32_t first, last;
  if (!WholeBlocks(blocks, begin, end, first, last)) return ColumnValues<true>(v + begin, end - begin, high, low);
  return BlockRange(v, blocks, begin, end, first, last, high, low);
}

bool ColumnExtremes(const float* v, const BlockExtremes& blocks, int32_t begin, int32_t end, int32_t* maxAt,
                    int32_t* minAt) {
  int32_t first, last;
  if (!WholeBlocks(blocks, begin, end, first, last)) {
    const bool ok = ColumnExtremes(v + begin, end - begin, maxAt, minAt);
    // The plain overload counts from the pointer it was given; adding begin makes the positions
    // relative to v, as in the block path below.
    if (ok && maxAt) *maxAt += begin;
    if (ok && minAt) *minAt += begin;
    return ok;
  }
  float high = 0, low = 0;
  if (!BlockRange(v, blocks, begin, end, first, last, high, low)) return false;
  // The first value equal to an extreme lies in the first part whose own extreme equals it.
  const int32_t headEnd = first * BlockExtremes::kSize, tailBegin = last * BlockExtremes::kSize;
  // Searches the head, then the one block whose summary equals the value, then the tail.
  // BlockRange took the value from one of these parts, so if head and blocks lack it, the tail has
  // it.
  const auto firstAt = [&](float value, const std::vector<float>& summary) {
    const auto head = static_cast<size_t>(headEnd - begin);
    if (const size_t k = FindFirst(v + begin, head, value); k < head) return begin + static_cast<int32_t>(k);
    for (int32_t b = first; b < last; ++b)
      if (summary[static_cast<size_t>(b)] == value)
        return b * BlockExtremes::kSize + static_cast<int32_t>(FindFirst(v + b * BlockExtremes::kSize,
                                                                          BlockExtremes::kSize, value));
    return tailBegin + static_cast<int32_t>(FindFirst(v + tailBegin, static_cast<size_t>(end - tailBegin), value));
  };
  if (maxAt) *maxAt = firstAt(high, blocks.high);
  if (minAt) *minAt = firstAt(low, blocks.low);
  return true;
}

namespace {

// Extremes passing over NaNs (a NaN lane keeps what it had).
void DoubleExtremes(const double* x, size_t n, double& low, double& high) {
  // Without any number, in an empty or all-NaN column, these start values stay and low is greater
  // than high.
  low = DBL_MAX;
  high = -DBL_MAX;
  size_t k = 0;
#ifdef __SSE2__
  __m128d low2 = _mm_set1_pd(DBL_MAX), high2 = _mm_set1_pd(-DBL_MAX);
  for (; k + 2 <= n; k += 2) {
    const __m128d a = _mm_loadu_pd(x + k);
    // _mm_min_pd and _mm_max_pd return their second operand when either is NaN, so the running
    // extreme must stay second.
    low2 = _mm_min_pd(a, low2);
    high2 = _mm_max_pd(a, high2);
  }
  alignas(16) double lane[2];
  _mm_store_pd(lane, low2);
  low = lane[0] < lane[1] ? lane[0] : lane[1];
  _mm_store_pd(lane, high2);
  high = lane[0] > lane[1] ? lane[0] : lane[1];
#endif
  for (; k < n; ++k) {
    if (x[k] < low) low = x[k];
    if (x[k] > high) high = x[k];
  }
}

template <bool kCopy>
XSummary Summarize(const double* x, size_t n, double* copy) {
  // An empty column counts as ascending and keeps its minimum above its maximum.
  XSummary s{DBL_MAX, -DBL_MAX, true};
  if (n == 0) return s;
  if constexpr (kCopy) copy[0] = x[0];
  // The pass only copies and compares neighbours (false at a NaN); the extremes of ordered values are its ends.
  bool ordered = true;
  size_t k = 1;
#ifdef __SSE2__
  __m128d order = _mm_castsi128_pd(_mm_set1_epi32(-1));
  for (; k + 2 <= n; k += 2) {
    // The two loads overlap by one value, so each round checks two neighbouring pairs: at k = 1
    // they are x[0] with x[1] and x[1] with x[2].
    const __m128d a = _mm_loadu_pd(x + k - 1), b = _mm_loadu_pd(x + k);
    if constexpr (kCopy) _mm_storeu_pd(copy + k, b);
    order = _mm_and_pd(order, _mm_cmple_pd(a, b));
  }
  ordered = _mm_movemask_pd(order) == 3;
#endif
  for (; k < n; ++k) {
    if constexpr (kCopy) copy[k] = x[k];
    ordered &= x[k - 1] <= x[k];
  }
  // Never falling between finite ends: every value is finite.
  s.ascending = ordered && std::isfinite(x[0]) && std::isfinite(x[n - 1]);
  if (s.ascending) {
    s.min = x[0];
    s.max = x[n - 1];
  } else {
    DoubleExtremes(x, n, s.min, s.max);
  }
  s.min = FirstEqual(x, n, s.min);
  // The last value need not be the first of its equals: for -1, -0.0, 0.0 the maximum becomes the
  // -0.0 at index 1.
  s.max = FirstEqual(x, n, s.max);
  return s;
}

}  // namespace

// With a copy, which needs room for n doubles, the values are written in the same pass that checks
// their order.
XSummary SummarizeX(const double* x, size_t n, double* copy) {
  return copy ? Summarize<true>(x, n, copy) : Summarize<false>(x, n, nullptr);
}

namespace {

ValueRange Finish(const float* v, size_t n, float low, float high) {
  return ValueRange{FirstEqual(v, n, low), FirstEqual(v, n, high)};
}

}  // namespace

ValueRange ValuesRange(const float* v, size_t n) {
  // An empty or all-NaN input returns these start values, with the low end above the high one.
  float low = FLT_MAX, high = -FLT_MAX;
  size_t k = 0;
#ifdef __SSE2__
  __m128 low4 = _mm_set1_ps(FLT_MAX), high4 = _mm_set1_ps(-FLT_MAX);
  for (; k + 4 <= n; k += 4) {
    const __m128 a = _mm_loadu_ps(v + k);
    low4 = _mm_min_ps(a, low4);  // a NaN lane keeps what it had
    high4 = _mm_max_ps(a, high4);
  }
  low = Lowest(low4);
  high = Highest(high4);
#endif
  for (; k < n; ++k) {
    if (v[k] < low) low = v[k];
    if (v[k] > high) high = v[k];
  }
  return Finish(v, n, low, high);
}

// Narrows the values into out, which needs room for n floats, and gathers the range in the same
// pass. With blocks it fills the summaries too, so they match out exactly as long as out is not
// changed.
ValueRange ConvertValues(const double* in, size_t n, float* out, BlockExtremes* blocks) {
  float low = FLT_MAX, high = -FLT_MAX;
  size_t k = 0;
#ifdef __SSE2__
  const size_t count = blocks ? n / BlockExtremes::kSize : 0;
  if (blocks) {
    blocks->high.resize(count);
    blocks->low.resize(count);
  }
  __m128 low4 = _mm_set1_ps(FLT_MAX), high4 = _mm_set1_ps(-FLT_MAX), edge = _mm_setzero_ps();
  const __m128 largest = _mm_set1_ps(FLT_MAX), sign = _mm_set1_ps(-0.0f);
  // Block by block, each summarised while it is still in the nearest cache.
  for (size_t b = 0; b <= count; ++b) {
    // The extra round at b == count takes what follows the last whole block. With n = 2 * kSize +
    // 5 two rounds fill blocks, the third converts four more values and the scalar loop the last
    // one.
    const size_t blockEnd = b < count ? k + BlockExtremes::kSize : n;
    for (; k + 4 <= blockEnd; k += 4) {
      const __m128 f = _mm_movelh_ps(_mm_cvtpd_ps(_mm_loadu_pd(in + k)), _mm_cvtpd_ps(_mm_loadu_pd(in + k + 2)));
      _mm_storeu_ps(out + k, f);
      // Clearing the sign bit lets one comparison catch both FLT_MAX and -FLT_MAX.
      edge = _mm_or_ps(edge, _mm_cmpeq_ps(_mm_andnot_ps(sign, f), largest));
      low4 = _mm_min_ps(f, low4);  // a NaN lane keeps what it had
      high4 = _mm_max_ps(f, high4);
    }
    if (b < count) SummarizeBlock(out + b * BlockExtremes::kSize, blocks->high[b], blocks->low[b]);
  }
  low = Lowest(low4);
  high = Highest(high4);
  // Rounding gives the largest float to values just beyond float's range, where an infinity is meant: seldom
  // seen, so mended after the pass, with the extremes of the blocks holding them.
  if (_mm_movemask_ps(edge)) {
    // Decides by the original double: 3.4028235e38 rounds to FLT_MAX yet lies above it and becomes
    // infinity, while an exact FLT_MAX stays. Only the first k values need this, since the scalar
    // loop tests before it converts.
    for (size_t i = 0; i < k; ++i) {
      const size_t b = i / BlockExtremes::kSize;
      if (in[i] > FLT_MAX) {
        out[i] = high = INFINITY;
        // A NaN here marks the block as holding one and must survive; overwriting it would let
        // range queries accept the block.
        if (b < count && !std::isnan(blocks->high[b])) blocks->high[b] = INFINITY;
      }
      if (in[i] < -FLT_MAX) {
        out[i] = low = -INFINITY;
        if (b < count) blocks->low[b] = -INFINITY;
      }
    }
  }
#endif
  for (; k < n; ++k) {
    const double d = in[k];
    // The range is tested before the cast because narrowing a double beyond float's range is
    // undefined. A NaN fails both tests and passes through the cast.
    const float v = d > FLT_MAX ? INFINITY : d < -FLT_MAX ? -INFINITY : static_cast<float>(d);
    out[k] = v;
    if (v < low) low = v;
    if (v > high) high = v;
  }
#ifndef __SSE2__
  if (blocks) *blocks = BlockExtremes::Of(out, n);
#endif
  return Finish(out, n, low, high);
}

namespace {

int TruncPixel(double v) {
  if (!(v == v)) return 0;
  // The clamp keeps the cast defined for huge values and leaves room to add a plot edge without
  // overflow.
  return static_cast<int>(std::trunc(std::clamp(v, -1.0e8, 1.0e8)));
}

}  // namespace

// Points outside are clamped to the nearest edge and marked not inside. An unusable range puts
// everything at the lower left corner.
PixelPoint WorldToPixel(const PixelRect& plot, const Range& x, const Range& y, double wx, double wy) {
  if (!x.usable() || !y.usable()) return {plot.left, plot.bottom, false};
  PixelPoint p{0, 0, true};
  // Written as a negation so that a NaN takes this branch and lands on the left edge; the y test
  // below sends it to the bottom in the same way.
  if (!(wx >= x.min)) {
    p.x = plot.left;
    p.inside = false;
  } else if (wx > x.max) {
    p.x = plot.right;
    p.inside = false;
  } else {
    p.x = plot.left + TruncPixel(plot.width() * (wx - x.min) / x.span());
  }
  if (wy > y.max) {
    p.y = plot.top;
    p.inside = false;
  } else if (!(wy >= y.min)) {
    p.y = plot.bottom;
    p.inside = false;
  } else {
    // Pixels grow downwards while values grow upwards, hence the 1 minus: 7.5 in a range of 0 to
    // 10 with height 100 lies 25 below the top.
    p.y = plot.top + TruncPixel((1 - (wy - y.min) / y.span()) * plot.height());
  }
  return p;
}

WorldPoint PixelToWorld(const PixelRect& plot, const Range& x, const Range& y, int px, int py) {
  // Starts at both minima, so a pixel left of or below the plot only has to clear inside. A plot
  // without width or height, or an unusable range, also keeps the minimum and avoids a division by
  // zero.
  WorldPoint w{x.min, y.min, true};
  if (px < plot.left) {
    w.inside = false;
  } else if (px > plot.right) {
    w.x = x.max;
    w.inside = false;
  } else if (x.usable() && plot.width() > 0) {
    w.x = x.min + static_cast<double>(px - plot.left) / plot.width() * x.span();
  }
  if (py < plot.top) {
    w.y = y.max;
    w.inside = false;
  } else if (py > plot.bottom) {
    w.inside = false;
  } else if (y.usable() && plot.height() > 0) {
    w.y = y.min + (1 - static_cast<double>(py - plot.top) / plot.height()) * y.span();
  }
  return w;
}

// Halves the range by pixel column, so xs must ascend. For columns 10, 20, 40 and px 27 it probes
// 20, then 40, and compares 40 with its left neighbour: 20 wins at distance 7. Missing data, an
// empty range or a px outside the plot returns a default Nearest.
Nearest FindNearestPointX(const PixelRect& plot, const Range& x, const Range& y, const double* xs, const float* ys,
                          int32_t first, int32_t end, int px) {
  Nearest n;
  if (!xs || !ys || first < 0 || end <= first) return n;
  if (px < plot.left || px > plot.right) return n;
  const auto at = [&](int32_t i) { return WorldToPixel(plot, x, y, xs[i], ys[i]); };
  const int pf = at(first).x;
  if (pf >= px) return {first, pf - px};
  const int pl = at(end - 1).x;
  if (pl <= px) return {end - 1, px - pl};
  int32_t lo = first, hi = end - 1, probed = first;
  while (lo <= hi) {
    const int32_t mid = lo + (hi - lo) / 2;
    probed = mid;
    const int pm = at(mid).x;
    if (pm == px) return {mid, 0};
    if (pm < px)
      lo = mid + 1;
    else
      hi = mid - 1;
  }
  // The search ends next to the gap holding px, so the nearest point is either the last probe or
  // its neighbour on the other side of px. A tie goes to the probe.
  const int pp = at(probed).x;
  const int32_t other = pp < px ? probed + 1 : probed - 1;
  if (other < first || other >= end) return {probed, std::abs(pp - px)};
  const PixelPoint po = at(other);
  if (!po.inside) return n;
  const int dp = std::abs(pp - px), dn = std::abs(po.x - px);
  return dn < dp ? Nearest{other, dn} : Nearest{probed, dp};
}

// Splits the plot into horizontal bands one label high and fills each from left to right, so a
// label only has to clear the previous one in its own band.
std::vector<Annotation> PlaceDotAnnotations(const AnnotationInput& in) {
  std::vector<Annotation> out;
  const int h = std::max(in.labelHeight, 1);
  if (!in.xs || !in.ys || in.end <= in.first || !in.x.usable() || !in.y.usable()) return out;
  const int n = std::max((in.plot.bottom - in.plot.top) / h, 1);
  const double bandSpan = in.y.span() / n;
  // One pass: each visible point into its band, in index order.
  std::vector<std::vector<int32_t>> bands(static_cast<size_t>(n));
  for (int32_t i = in.first; i < in.end; ++i) {
    const double yv = in.ys[i];
    // A value at y.max is kept, one at y.min is not, and a NaN fails the first test.
    if (!(yv <= in.y.max) || !(yv > in.y.min)) continue;
    // For a range of 0 to 10 in five bands, 7 gives floor(3 / 2) = 1, the band above 6 and up to
    // 8.
    int j = static_cast<int>(std::floor((in.y.max - yv) / bandSpan));
    j = std::clamp(j, 0, n - 1);
    // Exact band edges as the comparisons give them: above the lower value, not above the upper.
    while (j > 0 && yv > in.y.max - j * bandSpan) --j;
    while (j < n - 1 && !(yv > in.y.max - (j + 1) * bandSpan)) ++j;
    bands[static_cast<size_t>(j)].push_back(i);
  }
  const double w = in.plot.width(), ph = in.plot.height();
  for (int j = 0; j < n; ++j) {
    int k = j == 0 ? in.firstBandLeft : in.plot.left;
    const int bandLine = in.plot.top - h / 2 + j * h;
    for (int32_t i : bands[static_cast<size_t>(j)]) {
      const int px = in.plot.left + TruncPixel(w * (in.xs[i] - in.x.min) / in.x.span());
      // A label ends at its point and moves right at most by its own width: such a point cannot get one.
      if (px < k - 1) continue;
      std::string text = FixedText(in.xs[i], in.decimals);
      const int width = in.width(text);
      int top = in.plot.bottom - TruncPixel(ph * (in.ys[i] - in.y.min) / in.y.span()) - h - 2;
      // Keeps a label from sinking towards the next band. With plot.top 0, h 12 and band 2 the
      // line is 18, so a top of 20 becomes 17.
      if (top > bandLine) top = bandLine - 1;
      int left = px - width;
      // Three places are tried: ending at the point, centred on it, starting at it. Width 31 at px
      // 100 gives left edges 69, 85 and 101.
      const int half = (width + 1) / 2;
      if (left < k) left += half;
      if (left < k) left += half;
      if (left < k) continue;
      k = left + width + 2;
      out.push_back(Annotation{std::move(text), left, top, width});
    }
  }
  return out;
}

// Reduces the points to one candidate per pixel column, then places labels from the highest point
// down. Each label starts centred over its stick and may be shifted away from placed labels and
// taller sticks; if no shift is allowed it is dropped.
std::vector<Annotation> PlaceColumnAnnotations(const AnnotationInput& in, bool continuous) {
  std::vector<Annotation> out;
  if (!in.xs || !in.ys || in.end <= in.first || !in.x.usable() || !in.y.usable()) return out;
  const int h = in.labelHeight;
  struct Candidate {
    int32_t index;
    int px, t;
    bool dropped;
  };
  std::vector<Candidate> cands;
  const double scale = in.plot.width() / in.x.span();
  // Points share a column when their scaled x truncates to the same number: at 20 pixels per unit,
  // 1.01 and 1.04 both give 20.
  const auto key = [&](int32_t i) { return std::trunc(in.xs[i] * scale); };
  int32_t runLength = 1;
  for (int32_t i = in.first; i < in.end;) {
    // The run of points sharing i's column: for ascending x found over the (monotonic) keys.
    const double k = key(i);
    int32_t end = i + 1;
    // Without ascending x only points that follow each other are grouped, so one column can yield
    // several candidates.
    if (in.ascending) {
      end = RunEnd(i, in.end, runLength, key);
      runLength = end - i;
    } else {
      while (end < in.end && key(end) == k) ++end;
    }
    // Its tallest point, the first of equals; with a NaN the first point's value must be beaten.
    int32_t best = i, at = 0;
    if (in.blocks ? ColumnExtremes(in.ys, *in.blocks, i, end, &at, nullptr)
                  : ColumnExtremes(in.ys + i, end - i, &at, nullptr)) {
      // The block overload returns positions in ys, the plain one positions counted from i.
      best = in.blocks ? at : i + at;
    } else {
      for (int32_t j = i + 1; j < end; ++j)
        if (in.ys[j] > in.ys[best]) best = j;
    }
    const PixelPoint p = WorldToPixel(in.plot, in.x, in.y, in.xs[best], in.ys[best]);
    // WorldToPixel clamps a point beyond the range to plot.right, so this test drops it. The t
    // stored here is the label's top, with its bottom at the point.
    if (p.x > 0 && p.x < in.plot.right) cands.push_back(Candidate{best, p.x, p.y - h, false});
    i = end;
  }

  std::vector<size_t> order(cands.size());
  std::iota(order.begin(), order.end(), 0);
  // A smaller t is higher on the screen, so tall points claim their space first; equal heights go
  // by index.
  std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) {
    return cands[a].t != cands[b].t ? cands[a].t < cands[b].t : cands[a].index < cands[b].index;
  });
  const size_t count = cands.size();
  for (size_t c : order) {
    Candidate& cand = cands[c];
    // On a continuous curve only strict peaks are labelled, so two equal neighbours rule each
    // other out. The first and last candidates are exempt.
    if (continuous && c > 0 && c + 1 < count && !(cand.t < cands[c - 1].t && cand.t < cands[c + 1].t)) continue;
    // A stick as tall or taller within four pixels on each side ends every placement this label could get,
    // whatever its width: the left one blocks it unless a placed label moved it right, and then the right one
    // does. Such a candidate is passed over unmeasured.
    const auto tallerNear = [&](ptrdiff_t direction) {
      for (ptrdiff_t o = static_cast<ptrdiff_t>(c) + direction;
           o >= 0 && o < static_cast<ptrdiff_t>(count) && std::abs(cands[o].px - cand.px) <= 4; o += direction)
        if (cand.t >= cands[o].t) return true;
      return false;
    };
    if (tallerNear(-1) && tallerNear(+1)) continue;
    std::string text = FixedText(in.xs[cand.index], in.decimals);
    const int J = in.width(text);
    const int t = cand.t;
    int l = cand.px - (J + 1) / 2, u = l + J;
    // The flags record which shifts are still open. Once a label has been moved, a later obstacle
    // that needs the opposite move rejects it instead of pushing it back.
    bool mayRight = true, mayLeft = true, movedLeft = false, accepted = true;
    if (l < in.plot.left) {
      l = in.plot.left;
      u = l + J;
      mayLeft = false;
    }
    if (u > in.plot.right) {
      u = in.plot.right;
      l = u - J;
      mayLeft = false;
      movedLeft = true;
    }
    for (const Annotation& placed : out) {
      if (!accepted) break;
      const int N = placed.left, T = placed.top;
      if (N + J >= l && u >= N) {
        const int ix = std::min(N + J, l + J) - std::max(N, l);
        const int iy = std::min(T + h, t + h) - std::max(T, t);
        if (ix > 0 && iy > 0) {
          // An overlap of at least half the label's width is not worth shifting.
          if (ix >= J / 2) {
            accepted = false;
          } else if (l >= N && l < N + J) {
            if (!mayRight) {
              accepted = false;
            } else {
              // Leaves five pixels of space: with J 40, a placed label at 100 and l at 130, the
              // overlap is 10 and l becomes 145, just past 140.
              l += ix + 5;
              u = l + J;
              mayRight = mayLeft = false;
            }
          } else if (!mayLeft) {
            accepted = false;
          } else {
            l -= ix + 5;
            u = l + J;
            mayRight = mayLeft = false;
            movedLeft = true;
          }
        }
      } else if (N + J >= l && u < N && N < u + (J + 5) / 2) {
        // A placed label close by on the right, whatever its height, closes the way there: with J
        // 40 and u 200, that is any left edge from 201 to 221.
        mayRight = false;
      } else if (N + J < l && l - (J + 5) / 2 < N + J) {
        mayLeft = false;
      }
    }
    // Sticks to the left reaching into the label.
    for (size_t o = c; accepted && o-- > 0;) {
      if (cands[o].px + 5 < l) break;
      if (t >= cands[o].t) {
        if (!mayRight) {
          accepted = false;
        } else {
          // Starts the label five pixels right of the nearest stick that reaches its top. It must
          // still cover its own point, so a start beyond cand.px rejects it. Sticks further left
          // are cleared by the same move, hence the break.
          l = cands[o].px + 5;
          u = l + J;
          if (l > cand.px || u > in.plot.right) accepted = false;
          mayLeft = false;
        }
        break;
      }
    }
    // Sticks to the right.
    for (size_t o = c + 1; accepted && o < count; ++o) {
      if (cands[o].px - 5 > u) break;
      if (t >= cands[o].t) {
        if (!mayLeft) {
          accepted = false;
        } else {
          // The mirror case: the label ends five pixels before the stick and must not end left of
          // its own point.
          u = cands[o].px - 5;
          l = u - J;
          if (u < cand.px || l < in.plot.left) accepted = false;
          movedLeft = true;
        }
        break;
      }
    }
    // A label moved left is dropped if it now reaches over a left neighbour no taller than its own
    // stick.
    if (accepted && movedLeft) {
      for (size_t o = c; o-- > 0;) {
        if (cands[o].px + 1 < l) break;
        if (cands[o].t >= t) {
          accepted = false;
          break;
        }
      }
    }
    // The shifts away from placed labels do not look at the plot edges, so both are tested here.
    if (!accepted || l < in.plot.left || l + J > in.plot.right) continue;
    out.push_back(Annotation{std::move(text), l, t, J});
  }
  return out;
}

}  // namespace zt::ui
