/*
 * Numeric kernels over plain x and y arrays: window means and smoothing, statistics, fits, index
 * searches, areas and centroids. Templates in the unnamed namespace convert values to double as
 * they read them, and thin public overloads serve both double arrays and float x with uint32_t y.
 * Gaussian weights come from a process-wide table built at first use or from a one-entry cache of
 * the calling thread, which is the state that outlives a call. The searches, and the routines
 * built on them, need x in sorted order, and callers must pass lengths and indices that fit their
 * arrays.
 */
#include "peakutil/VXKorvaneUtils.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstring>
#include <vector>

namespace {

// Row i serves a window of 2i + 1 points: weight 1 at index i, falling to exp(-1) at both ends,
// with the total kept in sums. Row 2 is 0.368, 0.779, 1, 0.779, 0.368 with sum 3.293. For row 0
// the inner loop does not run, so the division by i * i is not reached with i = 0.
struct GaussTable {
  std::vector<std::vector<double>> rows;
  std::vector<double> sums;
  GaussTable() : rows(VXKorvaneUtils::kGaussRows), sums(VXKorvaneUtils::kGaussRows) {
    for (int i = 0; i < VXKorvaneUtils::kGaussRows; ++i) {
      std::vector<double>& row = rows[i];
      row.assign(2 * i + 1, 0.0);
      row[i] = 1.0;
      double sum = 1.0;
      for (int j = 1; j <= i; ++j) {
        const double w = std::exp(-static_cast<double>(j) * j / (static_cast<double>(i) * i));
        row[i - j] = w;
        row[i + j] = w;
        sum += 2.0 * w;
      }
      sums[i] = sum;
    }
  }
};

// The language initialises a local static once, even when several threads make the first call
// together; later callers share the finished table.
const GaussTable& Table() {
  static const GaussTable table;
  return table;
}

// The window of a width outside the table, kept per thread while the width stays the same.
struct CachedWindow {
  // Width 0 marks an empty cache. It matches no request, because callers ask for at least one
  // point.
  int width = 0;
  std::vector<double> weights;
  double sum = 0.0;
};
thread_local CachedWindow tCache;

// Returns n weights and sets sum to their total. Odd n up to 401 is served by the table, as n / 2
// must be below 201; even and wider windows are computed into the thread's cache. A cached pointer
// holds until this thread asks for another width outside the table or calls DeleteGaussTable.
const double* WindowWeights(int n, double& sum) {
  if (n % 2 == 1 && n / 2 < VXKorvaneUtils::kGaussRows) {
    sum = Table().sums[n / 2];
    return Table().rows[n / 2].data();
  }
  if (tCache.width != n) {
    const int h = n / 2;
    tCache.weights.resize(n);
    double s = 0.0;
    for (int k = 0; k < n; ++k) {
      // The centre is index n / 2, so an even window reaches one point further left than right: n
      // = 4 gives t = -1, -0.5, 0, 0.5. h is at least 1 here, since n = 1 is found in the table.
      const double t = static_cast<double>(k - h) / h;
      tCache.weights[k] = std::exp(-t * t);
      s += tCache.weights[k];
    }
    tCache.sum = s;
    tCache.width = n;
  }
  sum = tCache.sum;
  return tCache.weights.data();
}

template <typename T>
double WeightedSum(const T* y, const double* w, int n) {
  // Four partial sums let the compiler keep several multiply-adds in flight.
  double s0 = 0, s1 = 0, s2 = 0, s3 = 0;
  int k = 0;
  for (; k + 4 <= n; k += 4) {
    s0 += w[k] * static_cast<double>(y[k]);
    s1 += w[k + 1] * static_cast<double>(y[k + 1]);
    s2 += w[k + 2] * static_cast<double>(y[k + 2]);
    s3 += w[k + 3] * static_cast<double>(y[k + 3]);
  }
  for (; k < n; ++k) s0 += w[k] * static_cast<double>(y[k]);
  return (s0 + s1) + (s2 + s3);
}

// Mean of n points under the Gaussian window centred on y[n / 2]. Dividing by the sum of the
// weights leaves a constant signal at its own height.
template <typename T>
double GaussMean(const T* y, int n) {
  if (n <= 0) return 0.0;
  if (n == 1) return static_cast<double>(y[0]);
  double sum = 0.0;
  const double* w = WindowWeights(n, sum);
  const double s = WeightedSum(y, w, n);
  return sum != 0.0 ? s / sum : s;
}

template <typename T>
double PlainMean(const T* y, int n) {
  if (n <= 0) return 0.0;
  double s = 0.0;
  for (int k = 0; k < n; ++k) s += static_cast<double>(y[k]);
  return s / n;
}

// Bisects for the segment around value, then picks the closer end; a tie goes to the lower index.
// The direction is taken from the first and last x, so descending tables work too. For x = 1, 2, 4
// and value 3 the segment is 1..2, both ends are 1 away, and the result is 1. Values outside the
// table give the first or last index.
template <typename X>
int32_t Nearest(const X* x, uint32_t n, double value) {
  if (n == 0 || x == nullptr) return -1;
  if (n == 1) return 0;
  const bool ascending = static_cast<double>(x[n - 1]) >= static_cast<double>(x[0]);
  int64_t lo = 0, hi = n - 1;
  while (hi - lo > 1) {
    const int64_t mid = (lo + hi) / 2;
    const double xm = static_cast<double>(x[mid]);
    if ((value >= xm) == ascending)
      lo = mid;
    else
      hi = mid;
  }
  if (lo > static_cast<int64_t>(n) - 2) lo = n - 2;
  const double dl = std::fabs(value - static_cast<double>(x[lo]));
  const double dh = std::fabs(value - static_cast<double>(x[lo + 1]));
  return static_cast<int32_t>(dh < dl ? lo + 1 : lo);
}

// Finds the last point that value does not lie before: -1 when it lies before the first point, n -
// 1 when it has reached the last. From a guess the step doubles until the value is bracketed, then
// bisection closes in, so a guess near the answer needs few probes. For x = 1, 2, 4, 8, 16, value
// 5 and guess 0, the bracket becomes 1..3 and the result is 2.
template <typename X>
int32_t Hunt(const X* x, uint32_t n, uint32_t guess, double value) {
  if (n == 0 || x == nullptr) return -1;
  const bool ascending = static_cast<double>(x[0]) < static_cast<double>(x[n - 1]);
  // before(i): value lies before point i in the direction of the table.
  auto before = [&](int64_t i) {
    const double xi = static_cast<double>(x[i]);
    return ascending ? value < xi : value > xi;
  };
  int64_t lo, hi;
  const int64_t count = n;
  if (guess >= n) {
    // Both bounds start just outside the table; the midpoints between them are still valid
    // indices, and the untouched bounds yield -1 or n - 1.
    lo = -1;
    hi = count;
  } else {
    lo = guess;
    int64_t inc = 1;
    if (!before(lo)) {
      if (lo >= count - 1) return static_cast<int32_t>(count - 1);
      hi = lo + 1;
      while (hi < count && !before(hi)) {
        lo = hi;
        inc *= 2;
        hi = lo + inc;
      }
      // The doubled step can jump past the end; the bound must come back to count so that
      // bisection probes existing points.
      if (hi > count) hi = count;
    } else {
      if (lo == 0) return -1;
      hi = lo;
      lo = hi - 1;
      while (lo >= 0 && before(lo)) {
        hi = lo;
        inc *= 2;
        lo = hi - inc;
      }
      if (lo < -1) lo = -1;
    }
  }
  while (hi - lo > 1) {
    const int64_t mid = (lo + hi) / 2;
    if (!before(mid))
      lo = mid;
    else
      hi = mid;
  }
  return static_cast<int32_t>(lo);
}

// Sums the y values from start to end, both included, above a baseline; x spacing does not enter.
// Method 1 draws the baseline through both end points, other methods use the lower end as a flat
// level. With x = 0, 1, 2 and y = 2, 5, 4 the flat level 2 gives 11 - 6 = 5, while the sloped
// baseline 2, 3, 4 gives 11 - 9 = 2.
template <typename X, typename Y>
double SummedRegion(const X* x, const Y* y, int32_t start, int32_t end, int method) {
  if (x == nullptr || y == nullptr || start < 0 || end < start) return 0.0;
  const double xs = static_cast<double>(x[start]), xe = static_cast<double>(x[end]);
  const double ys = static_cast<double>(y[start]), ye = static_cast<double>(y[end]);
  double slope = 0.0, intercept = std::min(ys, ye);
  if (method == 1) {
    if (xs != xe) {
      slope = (ys - ye) / (xs - xe);
      intercept = ys - xs * slope;
    } else {
      intercept = 0.0;
    }
  }
  double sumY = 0.0, sumBase = 0.0;
  for (int32_t i = start; i <= end; ++i) {
    const double yi = static_cast<double>(y[i]);
    sumY += yi;
    // Capping the baseline at the data makes a point below the line count as 0 instead of reducing
    // the area.
    sumBase += std::min(slope * static_cast<double>(x[i]) + intercept, yi);
  }
  const double area = sumY - sumBase;
  return area > 0.0 ? area : 0.0;
}

// Trapezoid area of the points minus the area under the line a * x + b over the same segments.
// Here end is exclusive: the last point used is end - 1. The result keeps its sign, so data below
// the line gives a negative value.
template <typename X, typename Y>
double TrapezoidRegion(const X* x, const Y* y, uint32_t start, uint32_t end, double a, double b) {
  // Widening before the addition keeps a start at the top of the uint32_t range from wrapping to
  // 0.
  if (x == nullptr || y == nullptr || static_cast<uint64_t>(start) + 1 >= end) return 0.0;
  double area = 0.0, line = 0.0;
  for (uint32_t i = start; i + 1 < end; ++i) {
    const double x0 = static_cast<double>(x[i]), x1 = static_cast<double>(x[i + 1]);
    const double dx = x1 - x0;
    area += dx * (static_cast<double>(y[i]) + static_cast<double>(y[i + 1])) * 0.5;
    line += dx * (a * (x0 + x1) + 2.0 * b) * 0.5;
  }
  return area - line;
}

// Area and first moment of the straight segment from (xa, ya) to (xb, yb).
inline void SegmentMoments(double xa, double ya, double xb, double yb, double& area, double& moment) {
  const double dx = xb - xa;
  area += dx * (ya + yb) * 0.5;
  // This is the exact integral of x * y along the segment. From (0, 0) to (3, 3) the area is 4.5
  // and the moment 3 * (3 * 6) / 6 = 9, which puts the centroid at 2.
  moment += dx * (ya * (2.0 * xa + xb) + yb * (xa + 2.0 * xb)) / 6.0;
}

// The percentage picks one of three modes. Zero returns the apex itself; above 0 up to 100 the
// limits are found where the peak crosses a level; other values take leftX and rightX from the
// caller as the limits. The last two integrate the piecewise linear curve between the limits and
// divide its moment by its area.
template <typename X, typename Y>
BOOL Centroid(const X* xs, const Y* ys, uint32_t n, double percent, uint32_t left, uint32_t right, uint32_t apex,
              double& leftX, double& leftY, double& rightX, double& rightY, double& centroid) {
  // Set before the checks, so that a FALSE return leaves this marker in centroid.
  centroid = -DBL_MAX;
  if (xs == nullptr || ys == nullptr || n == 0 || left > apex || apex > right || right >= n) return FALSE;
  auto x = [&](int64_t i) { return static_cast<double>(xs[i]); };
  auto y = [&](int64_t i) { return static_cast<double>(ys[i]); };
  auto apexResult = [&]() {
    centroid = leftX = rightX = x(apex);
    leftY = rightY = y(apex);
    return TRUE;
  };
  if (percent == 0.0) return apexResult();
  int64_t p, q;  // first and last points strictly inside the crossings
  if (percent > 0.0 && percent <= 100.0) {
    // The percentage counts downwards from the apex to the higher of the two edges: apex 110,
    // higher edge 10 and 20 percent give level 90. Using the higher edge lets both flanks reach
    // the level.
    double level = y(apex) - (y(apex) - std::max(y(left), y(right))) * percent * 0.01;
    if (level < 0.0) level = 0.0;
    leftY = rightY = level;
    // Walking outwards from the apex stops at the nearest crossing on each side, so a further hump
    // beyond it stays out of the integral.
    int64_t j = apex;
    while (j >= static_cast<int64_t>(left) && !(y(j) <= level)) --j;
    int64_t i = apex;
    while (i <= static_cast<int64_t>(right) && !(y(i) <= level)) ++i;
    if (j < static_cast<int64_t>(left) || i > static_cast<int64_t>(right)) return FALSE;
    // Both walks stop at once when the apex does not rise above the level, as on a flat top; no
    // crossing exists, and the apex stands in.
    if (j == apex && i == apex) return apexResult();
    // Interpolates the x at which segment a..b meets the level. From (10, 20) to (12, 60) level 30
    // is met at 10 + 10 * 2 / 40 = 10.5. Equal x values span no segment and fail the call.
    auto cross = [&](int64_t a, int64_t b, double& out) {
      if (x(a) == x(b)) return false;
      const double dy = y(b) - y(a);
      out = dy != 0.0 ? x(a) + (level - y(a)) * (x(b) - x(a)) / dy : x(a);
      return true;
    };
    if (j + 1 >= static_cast<int64_t>(n) || !cross(j, j + 1, leftX)) return FALSE;
    if (i < 1 || !cross(i - 1, i, rightX)) return FALSE;
    p = j + 1;
    q = i - 1;
  } else {
    // The caller's limits: y on the segments that hold them.
    auto interpolate = [&](double at, double& out) {
      int64_t a = -1, b = n;
      const bool ascending = x(0) < x(n - 1);
      while (b - a > 1) {
        const int64_t m = (a + b) / 2;
        if ((ascending ? at >= x(m) : at <= x(m)))
          a = m;
        else
          b = m;
      }
      // A position before the first point is extrapolated from the first segment. From the last
      // point on, lo and hi coincide and out keeps the value the caller passed in.
      const int64_t lo = std::clamp<int64_t>(a, 0, static_cast<int64_t>(n) - 1);
      const int64_t hi = std::min<int64_t>(lo + 1, n - 1);
      if (x(lo) != x(hi)) out = y(lo) + (at - x(lo)) * (y(hi) - y(lo)) / (x(hi) - x(lo));
    };
    interpolate(leftX, leftY);
    interpolate(rightX, rightY);
    // Points lying exactly on a limit are skipped, because the limit itself is added as an end
    // point of the curve.
    p = left;
    while (p <= static_cast<int64_t>(right) && !(x(p) > leftX)) ++p;
    q = right;
    while (q >= static_cast<int64_t>(left) && !(x(q) < rightX)) --q;
  }
  // The path runs from the left limit through the inner points p..q to the right limit. The area
  // reaches down to y = 0, not just to the crossing level. If no inner point remains, a single
  // segment joins the limits.
  double area = 0.0, moment = 0.0;
  double px = leftX, py = leftY;
  for (int64_t k = p; k <= q; ++k) {
    SegmentMoments(px, py, x(k), y(k), area, moment);
    px = x(k);
    py = y(k);
  }
  SegmentMoments(px, py, rightX, rightY, area, moment);
  centroid = area > 0.0 ? moment / area : moment;
  return TRUE;
}

}  // namespace

void VXKorvaneUtils::BuildGaussTable() { (void)Table(); }

// Width 0 forces the next request to compute its window again, and the swap gives the memory back.
// The shared table is not touched.
void VXKorvaneUtils::DeleteGaussTable() {
  tCache.width = 0;
  tCache.sum = 0.0;
  std::vector<double>().swap(tCache.weights);
}

const double* VXKorvaneUtils::GaussRow(int i) { return i >= 0 && i < kGaussRows ? Table().rows[i].data() : nullptr; }

double VXKorvaneUtils::GaussRowSum(int i) { return i >= 0 && i < kGaussRows ? Table().sums[i] : 0.0; }

double VXKorvaneUtils::NormGaussMean(const double* y, int n) { return GaussMean(y, n); }
double VXKorvaneUtils::NormGaussMean(const uint32_t* y, int n) { return GaussMean(y, n); }
double VXKorvaneUtils::Mean(const double* y, int n) { return PlainMean(y, n); }
double VXKorvaneUtils::Mean(const uint32_t* y, int n) { return PlainMean(y, n); }

// Smooths with a Gaussian window of the given width; in and out may be the same array. With
// protectZeros set, runs of zeros stay zero and data on their far side does not leak into the
// result.
BOOL VXKorvaneUtils::SmoothData(double* in, double* out, uint32_t n, int protectZeros, int kind, int width) {
  // A width below 1 has no window: refuse it rather than write zeros or read before the data.
  if (in == nullptr || out == nullptr || n == 0 || width < 1 || n < static_cast<uint32_t>(width) ||
      (kind != 0 && kind != 1))
    return FALSE;
  if (kind == 1) return TRUE;
  std::vector<double> temp;
  double* dst = out;
  if (in == out) {
    temp.assign(in, in + n);
    in = temp.data();  // read an untouched copy while writing over the caller's array
  }
  const uint32_t h = static_cast<uint32_t>(width) / 2;
  // The first and last width / 2 points lack a full window and are copied unsmoothed.
  for (uint32_t i = 0; i < h; ++i) {
    dst[i] = in[i];
    dst[n - 1 - i] = in[n - 1 - i];
  }
  if (!protectZeros) {
    for (uint32_t i = h; i + h < n; ++i) dst[i] = GaussMean(in + (i - h), width);
    return TRUE;
  }
  double sum = 0.0;
  const double* w = WindowWeights(width, sum);
  std::vector<double> buffer(width);
  for (uint32_t i = h; i + h < n; ++i) {
    // A zero with a zero neighbour belongs to a gap and stays exactly 0; an isolated zero is
    // smoothed like other points.
    if (in[i] == 0.0 && ((i > 0 && in[i - 1] == 0.0) || (i + 1 < n && in[i + 1] == 0.0))) {
      dst[i] = 0.0;
      continue;
    }
    const double* win = in + (i - h);
    std::copy(win, win + width, buffer.begin());
    const int c = static_cast<int>(h);  // position of point i in the window
    // Looks from the centre to the left for the nearest pair of zeros and clears everything from
    // there outwards. In the window 9, 0, 0, 8, 4, 2, 1 the pair at 1 and 2 also removes the 9,
    // which lies across the gap.
    for (int k = c - 1; k >= 1; --k) {
      if (win[k] == 0.0 && win[k - 1] == 0.0) {
        std::fill(buffer.begin(), buffer.begin() + k + 1, 0.0);
        break;
      }
    }
    for (int k = c; k + 1 < width; ++k) {
      if (win[k] == 0.0 && win[k + 1] == 0.0) {
        std::fill(buffer.begin() + k, buffer.end(), 0.0);
        break;
      }
    }
    const double s = WeightedSum(buffer.data(), w, width);
    // The divisor remains the full weight sum, so cleared points count as zeros and pull the value
    // down beside a gap.
    dst[i] = sum != 0.0 ? s / sum : s;
  }
  return TRUE;
}

// Gaussian smoothing whose width grows with x, so that the full width at half height is x /
// resolution. At x = 1000 and resolution 500 that is 2, and e becomes 1.201. cutOff limits the
// reach in units of e. Points where e is 0 or not finite keep their value.
BOOL VXKorvaneUtils::ResolutionSmoothData(double* x, double* y, int32_t n, double resolution, double cutOff) {
  if (n <= 0 || x == nullptr || y == nullptr) return FALSE;
  // Results are collected apart, because later points still need the original y of earlier ones.
  std::vector<double> result(n);
  const double k = 2.0 * resolution * std::sqrt(std::log(2.0));
  for (int32_t i = 0; i < n; ++i) {
    const double e = x[i] / k;
    double sw = 1.0, s = y[i];
    if (e != 0.0 && std::isfinite(e)) {
      for (int32_t j = i - 1; j >= 0; --j) {
        const double t = (x[j] - x[i]) / e;
        // Leaving at the first point out of reach relies on sorted x; the negated test also stops
        // on NaN.
        if (!(std::fabs(t) <= cutOff)) break;
        const double w = std::exp(-t * t);
        sw += w;
        s += w * y[j];
      }
      for (int32_t j = i + 1; j < n; ++j) {
        const double t = (x[j] - x[i]) / e;
        if (!(std::fabs(t) <= cutOff)) break;
        const double w = std::exp(-t * t);
        sw += w;
        s += w * y[j];
      }
    }
    result[i] = s / sw;
  }
  std::copy(result.begin(), result.end(), y);
  return TRUE;
}

// Sample statistics with divisor n - 1, which is why two values are the minimum. RMSNoise divides
// by n instead: for 1 and 3 the deviation here is 1.414, the noise there 1.
BOOL VXKorvaneUtils::StandardDev(const double* v, uint32_t n, double& mean, double& variance, double& deviation) {
  if (v == nullptr || n < 2) return FALSE;
  double s = 0.0;
  for (uint32_t i = 0; i < n; ++i) s += v[i];
  mean = s / n;
  double q = 0.0;
  for (uint32_t i = 0; i < n; ++i) q += (v[i] - mean) * (v[i] - mean);
  variance = q / (n - 1);
  deviation = std::sqrt(variance);
  return TRUE;
}

BOOL VXKorvaneUtils::RMSNoise(const double* v, uint32_t n, double& mean, double& rms) {
  if (v == nullptr || n < 2) return FALSE;
  double s = 0.0, q = 0.0;
  for (uint32_t i = 0; i < n; ++i) {
    s += v[i];
    q += v[i] * v[i];
  }
  mean = s / n;
  const double m2 = q / n - mean * mean;
  // Rounding can push the difference of two nearly equal numbers slightly below zero, which the
  // square root must not see.
  rms = std::sqrt(m2 > 0.0 ? m2 : 0.0);
  return TRUE;
}

// Least-squares line with equal weights, using x measured from its mean. For (0, 1), (1, 3), (2,
// 5) the sums are sxx = 2 and b = 4, giving slope 2 and intercept (9 - 3 * 2) / 3 = 1. At least
// two different x values are required, since sxx is a divisor. Null result pointers are skipped.
void VXKorvaneUtils::LinearFit(double* x, double* y, uint32_t n, double* slope, double* intercept,
                               double* interceptError, double* slopeError) {
  // Counted in full width: every point takes part, however many there are.
  if (x == nullptr || y == nullptr || n == 0) return;
  const double count = static_cast<double>(n);
  double sx = 0.0, sy = 0.0;
  for (uint32_t i = 0; i < n; ++i) {
    sx += x[i];
    sy += y[i];
  }
  const double mx = sx / count;
  double sxx = 0.0, b = 0.0;
  for (uint32_t i = 0; i < n; ++i) {
    const double t = x[i] - mx;
    sxx += t * t;
    b += t * y[i];
  }
  const double m = b / sxx;
  const double c = (sy - sx * m) / count;
  double ce = std::sqrt((1.0 + sx * sx / (count * sxx)) / count);
  double me = std::sqrt(1.0 / sxx);
  // The residual scatter has n - 2 degrees of freedom, so it can scale the errors from three
  // points on; below that they stand for a y error of 1.
  if (n >= 3) {
    double chi2 = 0.0;
    for (uint32_t i = 0; i < n; ++i) {
      const double r = y[i] - c - m * x[i];
      chi2 += r * r;
    }
    const double s = std::sqrt(chi2 / (count - 2.0));
    ce *= s;
    me *= s;
  }
  if (slope) *slope = m;
  if (intercept) *intercept = c;
  if (interceptError) *interceptError = ce;
  if (slopeError) *slopeError = me;
}

// Fits a0 + a1 * x + a2 * x * x by solving the normal equations with Cramer's rule: s holds the
// sums of x to the powers 0 to 4, t those of y times powers 0 to 2. A zero determinant, as with no
// points, sets the coefficients to 0.
void VXKorvaneUtils::QuadraticFit(double* x, double* y, uint32_t n, double* a0, double* a1, double* a2) {
  double s[5] = {0, 0, 0, 0, 0}, t[3] = {0, 0, 0};
  if (x != nullptr && y != nullptr) {
    for (uint32_t i = 0; i < n; ++i) {
      double p = 1.0;
      for (int k = 0; k < 5; ++k) {
        s[k] += p;
        if (k < 3) t[k] += p * y[i];
        p *= x[i];
      }
    }
  }
  auto det3 = [](double a, double b, double c, double d, double e, double f, double g, double h, double i) {
    return a * (e * i - f * h) - b * (d * i - f * g) + c * (d * h - e * g);
  };
  const double d = det3(s[0], s[1], s[2], s[1], s[2], s[3], s[2], s[3], s[4]);
  double r0 = 0.0, r1 = 0.0, r2 = 0.0;
  if (d != 0.0) {
    r0 = det3(t[0], s[1], s[2], t[1], s[2], s[3], t[2], s[3], s[4]) / d;
    r1 = det3(s[0], t[0], s[2], s[1], t[1], s[3], s[2], t[2], s[4]) / d;
    r2 = det3(s[0], s[1], t[0], s[1], s[2], t[1], s[2], s[3], t[2]) / d;
  }
  if (a0) *a0 = r0;
  if (a1) *a1 = r1;
  if (a2) *a2 = r2;
}

BOOL VXKorvaneUtils::FitLine(double x1, double y1, double x2, double y2, double& slope, double& intercept) {
  if (x1 == x2) return FALSE;
  slope = (y1 - y2) / (x1 - x2);
  intercept = y1 - x1 * slope;
  return TRUE;
}

int32_t VXKorvaneUtils::HuntNearestIndex(const double* x, uint32_t n, double value) {
  if (n == 0 || x == nullptr) return -1;
  const int32_t lo = HuntIndex(x, n, n, value);
  if (lo < 0) return 0;
  if (lo >= static_cast<int32_t>(n) - 1) return static_cast<int32_t>(n) - 1;
  return std::fabs(value - x[lo + 1]) < std::fabs(value - x[lo]) ? lo + 1 : lo;
}

// Averages y between the points nearest x1 and x2. A positive k then leaves points further than k
// deviations from that mean out of the baseline, while noise still covers the whole range. For y =
// 10, 10, 10, 10, 60 and k = 1 the mean is 20 and the deviation 22.4, so 60 drops out: baseline
// 10, noise 20.
BOOL VXKorvaneUtils::ComputeBaseline(const double* x, const double* y, uint32_t n, double x1, double x2, int32_t k,
                                     double& baseline, double& noise) {
  if (x == nullptr || y == nullptr || n == 0) return FALSE;
  if (x1 > x2) std::swap(x1, x2);
  int32_t i1 = FindNearestIndex(x, n, x1);
  int32_t i2 = HuntNearestIndex(x, n, x2);
  if (i1 < 0 || i2 >= static_cast<int32_t>(n) || i1 == i2) return FALSE;
  // On a descending axis the smaller x has the larger index.
  if (i1 > i2) std::swap(i1, i2);
  const uint32_t count = static_cast<uint32_t>(i2 - i1 + 1);
  double mean = 0.0, variance = 0.0, deviation = 0.0, rmsMean = 0.0;
  if (!StandardDev(y + i1, count, mean, variance, deviation) || !RMSNoise(y + i1, count, rmsMean, noise)) return FALSE;
  if (k <= 0) {
    baseline = mean;
    return TRUE;
  }
  double s = 0.0;
  uint32_t m = 0;
  for (int32_t i = i1; i <= i2; ++i) {
    if (std::fabs(y[i] - mean) <= k * deviation) {
      s += y[i];
      ++m;
    }
  }
  baseline = m > 0 ? s / m : mean;
  return TRUE;
}

// Starts a bin at the first unused point and takes points below that x plus width. binY is the
// summed intensity, binX the intensity-weighted mean x. With width 0.5, x = 1, 1.25, 2 and y = 1,
// 3, 2 give bins (1.1875, 4) and (2, 2). There can be as many bins as points, so both outputs need
// room for n; entries after the last bin are not written.
BOOL VXKorvaneUtils::BinData(const double* x, const double* y, double* binX, double* binY, uint32_t n, double width) {
  if (x == nullptr || y == nullptr || binX == nullptr || binY == nullptr || n == 0) return FALSE;
  uint32_t bin = 0;
  for (uint32_t i = 0; i < n;) {
    const double limit = x[i] + width;
    double sy = 0.0, sxy = 0.0;
    uint32_t j = i;
    // Testing after the first point puts at least one into each bin, so the outer loop advances
    // even when width is 0.
    do {
      sy += y[j];
      sxy += x[j] * y[j];
      ++j;
    } while (j < n && x[j] < limit);
    binY[bin] = sy;
    binX[bin] = sy != 0.0 ? sxy / sy : x[i];  // a bin without intensity keeps its first x
    ++bin;
    i = j;
  }
  return TRUE;
}

// Averages two estimates, one near each end of the axis, of binSize divided by the point spacing
// in sqrt(x). That spacing is about d / (2 * sqrt(x)): at x = 100 with d = 1 it is 0.05, so
// binSize 0.5 gives 10.
double VXKorvaneUtils::GetSpecLinearFactor(double* x, uint32_t n, double binSize) {
  if (x == nullptr || n < 3) return 0.0;
  auto factorAt = [&](uint32_t j) {
    // The smaller of two neighbouring gaps is used, so a single missing point does not stretch the
    // spacing.
    const double d = std::min(x[j + 1] - x[j], x[j + 2] - x[j + 1]);
    return d > 0.00001 ? 2.0 * binSize * std::sqrt(x[j + 1]) / d : 0.0;
  };
  double front = 0.0, back = 0.0;
  uint32_t j = 0;
  while (j + 2 < n && x[j] <= 1.0) j += 10;
  if (j + 2 < n) front = factorAt(j);
  // The back estimate needs four points; a shorter axis has none.
  if (n >= 4) {
    int64_t i = static_cast<int64_t>(n) - 4;
    while (i > 2 && x[i] <= 1.0) i -= 10;
    if (i > 2) back = factorAt(static_cast<uint32_t>(i));
  }
  return (front + back) * 0.5;
}

// Equal means closer than 10 to the power -places: with 2 places, 1.001 and 1.005 match.
BOOL VXKorvaneUtils::dCompare(double a, double b, int32_t places) {
  return std::fabs(a - b) < std::pow(10.0, -static_cast<double>(places)) ? TRUE : FALSE;
}

int32_t VXKorvaneUtils::FindNearestIndex(const double* x, uint32_t n, double value) { return Nearest(x, n, value); }
int32_t VXKorvaneUtils::FindNearestIndex(const float* x, uint32_t n, double value) { return Nearest(x, n, value); }
int32_t VXKorvaneUtils::HuntIndex(const double* x, uint32_t n, uint32_t guess, double value) {
  return Hunt(x, n, guess, value);
}
int32_t VXKorvaneUtils::HuntIndex(const float* x, uint32_t n, uint32_t guess, double value) {
  return Hunt(x, n, guess, value);
}

double VXKorvaneUtils::IntegrateSummedRegion(const double* x, const double* y, int32_t start, int32_t end, int method) {
  return SummedRegion(x, y, start, end, method);
}
double VXKorvaneUtils::IntegrateSummedRegion(const float* x, const uint32_t* y, int32_t start, int32_t end,
                                             int method) {
  return SummedRegion(x, y, start, end, method);
}
double VXKorvaneUtils::IntegrateTrapezoidRegion(const double* x, const double* y, uint32_t start, uint32_t end,
                                                double a, double b) {
  return TrapezoidRegion(x, y, start, end, a, b);
}
double VXKorvaneUtils::IntegrateTrapezoidRegion(const float* x, const uint32_t* y, uint32_t start, uint32_t end,
                                                double a, double b) {
  return TrapezoidRegion(x, y, start, end, a, b);
}

BOOL VXKorvaneUtils::CentroidRegion(const double* x, const double* y, uint32_t n, double percent, uint32_t left,
                                    uint32_t right, uint32_t apex, double& leftX, double& leftY, double& rightX,
                                    double& rightY, double& centroid) {
  return Centroid(x, y, n, percent, left, right, apex, leftX, leftY, rightX, rightY, centroid);
}
BOOL VXKorvaneUtils::CentroidRegion(const float* x, const uint32_t* y, uint32_t n, double percent, uint32_t left,
                                    uint32_t right, uint32_t apex, double& leftX, double& leftY, double& rightX,
                                    double& rightY, double& centroid) {
  return Centroid(x, y, n, percent, left, right, apex, leftX, leftY, rightX, rightY, centroid);
}

// The old contents are not carried over and the new ones are uninitialised. Clearing the pointer
// first means that a failed allocation leaves null, not a freed address.
bool VXKorvaneUtils::ReAllocArray(double*& array, int32_t n) {
  delete[] array;
  array = nullptr;
  if (n > 0) array = new (std::nothrow) double[n];
  return array != nullptr;
}
