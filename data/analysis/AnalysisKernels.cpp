#include "data/analysis/AnalysisKernels.h"

#include "peakutil/VXKorvaneUtils.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

long NearestIndex(const double* x, size_t n, double value) {
  if (n == 0) return -1;
  // The peak library's rule: bracketing pair by bisection in either direction, ties to the lower index.
  return VXKorvaneUtils::HuntNearestIndex(x, static_cast<uint32_t>(n), value);
}

double SumIntensityInRange(double low, double high, const double* x, const double* y, size_t n) {
  if (n == 0) return 0.0;
  return SumIntensityFrom(static_cast<size_t>(NearestIndex(x, n, low)), high, x, y, n);
}

double SumIntensityFrom(size_t start, double high, const double* x, const double* y, size_t n) {
  double sum = 0.0;
  for (size_t i = start; i < n && x[i] <= high; ++i) sum += y[i];
  return sum;
}

size_t AddSpectra(const double* x1, const double* y1, size_t n1, const double* x2, const double* y2, size_t n2,
                  double* xOut, double* yOut, double tolerance) {
  size_t i = 0, j = 0, k = 0;
  while (i < n1 && j < n2) {
    if (x1[i] == x2[j]) {
      xOut[k] = x1[i];
      yOut[k++] = y1[i++] + y2[j++];
    } else if (std::fabs(x1[i] - x2[j]) <= tolerance) {
      const double s = y1[i] + y2[j];
      xOut[k] = s != 0.0 ? (y1[i] * x1[i] + y2[j] * x2[j]) / s : (x1[i] + x2[j]) * 0.5;
      yOut[k++] = s;
      ++i;
      ++j;
    } else if (x1[i] < x2[j]) {
      xOut[k] = x1[i];
      yOut[k++] = y1[i++];
    } else {
      xOut[k] = x2[j];
      yOut[k++] = y2[j++];
    }
  }
  for (; i < n1; ++i, ++k) xOut[k] = x1[i], yOut[k] = y1[i];
  for (; j < n2; ++j, ++k) xOut[k] = x2[j], yOut[k] = y2[j];
  if (k < 2) return k;

  size_t m = 0;
  for (size_t p = 1; p < k; ++p) {
    if (xOut[m] == xOut[p]) {
      yOut[m] += yOut[p];
    } else if (std::fabs(xOut[m] - xOut[p]) <= tolerance) {
      if (yOut[m] > 0.0) {
        if (yOut[p] > 0.0) {
          const double s = yOut[m] + yOut[p];
          xOut[m] = (yOut[m] * xOut[m] + yOut[p] * xOut[p]) / s;
          yOut[m] = s;
        }
      } else if (yOut[p] > 0.0) {
        xOut[m] = xOut[p];
        yOut[m] = yOut[p];
      } else {
        xOut[m] = (xOut[m] + xOut[p]) * 0.5;
        yOut[m] += yOut[p];
      }
    } else {
      ++m;
      xOut[m] = xOut[p];
      yOut[m] = yOut[p];
    }
  }
  return m + 1;
}

size_t SubSpectra(const double* x1, const double* y1, size_t n1, const double* x2, const double* y2, size_t n2,
                  double* xOut, double* yOut, double tolerance) {
  size_t i = 0, j = 0, k = 0;
  while (i < n1 && j < n2) {
    if (std::fabs(x1[i] - x2[j]) <= tolerance) {
      const double y = y1[i] - y2[j];
      if (y <= 0.0) {
        xOut[k] = x2[j];
        yOut[k++] = kTinyValue;
      } else {
        xOut[k] = x1[i];
        yOut[k++] = y;
      }
      ++i;
      ++j;
    } else if (x1[i] >= x2[j]) {
      ++j;
    } else {
      xOut[k] = x1[i];
      yOut[k++] = y1[i++];
    }
  }
  if (j >= n2)
    for (; i < n1; ++i, ++k) xOut[k] = x1[i], yOut[k] = y1[i];
  return k;
}

size_t RepairRepeatedX(double* x, double* y, size_t n) {
  if (n <= 2) return n;
  // Up to the first repeat every point stays where it is. Most spectra have none, so blocks are first skipped
  // while no two neighbours share their x, without a branch per point.
  size_t r = 1;
  constexpr size_t kBlock = 8;
  while (r + kBlock <= n - 1) {
#if defined(__SSE2__)
    // Pairwise compares with the same rule as == (a NaN equals nothing, the zeros equal each other).
    __m128d equal = _mm_setzero_pd();
    for (size_t k = 0; k < kBlock; k += 2)
      equal = _mm_or_pd(equal, _mm_cmpeq_pd(_mm_loadu_pd(x + r + k - 1), _mm_loadu_pd(x + r + k)));
    if (_mm_movemask_pd(equal)) break;
#else
    bool equal = false;
    for (size_t k = 0; k < kBlock; ++k) equal |= x[r + k - 1] == x[r + k];
    if (equal) break;
#endif
    r += kBlock;
  }
  while (r < n - 1 && !(x[r - 1] == x[r] && y[r - 1] == y[r] && y[r] == 0.0)) ++r;
  if (r == n - 1) return n;
  size_t w = r - 1;
  while (r < n - 1 && w < n - 1) {
    if (x[w] == x[r] && y[w] == y[r] && y[w] == 0.0) {
      if (w > 0 && x[w] - x[w - 1] == x[r + 1] - x[w])
        ++r;
      else
        x[r] = x[r + 1] - kTinyValue;
    }
    x[w + 1] = x[r];
    y[w + 1] = y[r];
    ++w;
    ++r;
  }
  // The last point is carried too, so a spectrum without repeats keeps its count.
  if (r == n - 1 && w < n - 1) {
    x[w + 1] = x[r];
    y[w + 1] = y[r];
    ++w;
  }
  return w + 1;
}

double LowestValue(const double* y, size_t n) {
  // Independent minima over interleaved points, so no comparison waits on the one before.
  constexpr size_t kLanes = 4;
  double lane[kLanes];
  for (double& v : lane) v = HUGE_VAL;
  size_t i = 0;
#if defined(__SSE2__)
  // minpd keeps its second operand unless the first is lower, as the walk does (a NaN is passed over); four
  // accumulators of two points each.
  __m128d least[4];
  for (__m128d& v : least) v = _mm_set1_pd(HUGE_VAL);
  for (; i + 8 <= n; i += 8)
    for (size_t k = 0; k < 4; ++k) least[k] = _mm_min_pd(_mm_loadu_pd(y + i + 2 * k), least[k]);
  _mm_storeu_pd(lane, _mm_min_pd(least[0], least[1]));
  _mm_storeu_pd(lane + 2, _mm_min_pd(least[2], least[3]));
#else
  for (; i + kLanes <= n; i += kLanes)
    for (size_t k = 0; k < kLanes; ++k) lane[k] = y[i + k] < lane[k] ? y[i + k] : lane[k];
#endif
  for (; i < n; ++i)
    if (y[i] < lane[0]) lane[0] = y[i];
  double low = lane[0];
  for (size_t k = 1; k < kLanes; ++k)
    if (lane[k] < low) low = lane[k];
  // Equal minima differ only as zeros of either sign; the walk in order keeps the first.
  if (low == 0.0)
    for (i = 0; i < n; ++i)
      if (y[i] == 0.0) return y[i];
  return low;
}

size_t HighestIndex(const double* y, size_t n) {
  // The largest number first, over independent lanes (maxpd keeps its second operand unless the first is
  // higher, as the walk does, so a NaN is passed over); then the first point equal to it, which is where the
  // walk in order took it (of equal zeros, the first).
  double top = -HUGE_VAL;
  size_t i = 0;
#if defined(__SSE2__)
  __m128d most[4];
  for (__m128d& v : most) v = _mm_set1_pd(-HUGE_VAL);
  for (; i + 8 <= n; i += 8)
    for (size_t k = 0; k < 4; ++k) most[k] = _mm_max_pd(_mm_loadu_pd(y + i + 2 * k), most[k]);
  double pair[2];
  _mm_storeu_pd(pair, _mm_max_pd(_mm_max_pd(most[0], most[1]), _mm_max_pd(most[2], most[3])));
  top = pair[0] > pair[1] ? pair[0] : pair[1];
#endif
  for (; i < n; ++i)
    if (y[i] > top) top = y[i];
  if (!(top > -HUGE_VAL)) return n;
  i = 0;
#if defined(__SSE2__)
  const __m128d wanted = _mm_set1_pd(top);
  for (; i + 8 <= n; i += 8) {
    __m128d equal = _mm_setzero_pd();
    for (size_t k = 0; k < 8; k += 2) equal = _mm_or_pd(equal, _mm_cmpeq_pd(_mm_loadu_pd(y + i + k), wanted));
    if (_mm_movemask_pd(equal)) break;
  }
#endif
  while (y[i] != top) ++i;
  return i;
}

namespace {

// A count divided by the share of shots not lost to the counts before it (at least a tenth).
double CorrectedFromSum(double sum, double count, double shots) {
  double f = 1.0 - (sum + count * 0.5) / shots;
  if (!(f >= 0.1)) f = 0.1;
  return count / f;
}

// Whether the times never decrease (a NaN among them does not).
bool Ascending(const double* t, size_t n) {
  size_t i = 1;
#if defined(__SSE2__)
  __m128d falling = _mm_setzero_pd();
  for (; i + 2 <= n; i += 2) falling = _mm_or_pd(falling, _mm_cmpnge_pd(_mm_loadu_pd(t + i), _mm_loadu_pd(t + i - 1)));
  if (_mm_movemask_pd(falling)) return false;
#endif
  bool ascending = true;
  for (; i < n; ++i) ascending &= t[i] >= t[i - 1];
  return ascending;
}

// The running sums of whole counts (a detector's) whose every sum is exact in a double, so that a window's sum is
// the same number whatever order it is added in; false, with `running` (n + 1 sums) unspecified, for any other
// counts.
bool WholeCountRunningSums(const double* y, size_t n, double* running) {
  // A magnitude below 2^52 is whole exactly when adding 2^52 to it rounds nothing away.
  constexpr double kTwo52 = 0x1p52;
  size_t i = 0;
  bool whole = true;
#if defined(__SSE2__)
  const __m128d two52 = _mm_set1_pd(kTwo52), sign = _mm_set1_pd(-0.0);
  __m128d bad = _mm_setzero_pd();
  for (; i + 2 <= n; i += 2) {
    const __m128d a = _mm_andnot_pd(sign, _mm_loadu_pd(y + i));
    const __m128d large = _mm_cmpnlt_pd(a, two52);  // a NaN too
    bad = _mm_or_pd(bad, _mm_or_pd(large, _mm_cmpneq_pd(_mm_sub_pd(_mm_add_pd(a, two52), two52), a)));
  }
  whole = _mm_movemask_pd(bad) == 0;
#endif
  for (; i < n; ++i) {
    const double a = std::fabs(y[i]);
    whole &= (a < kTwo52) & ((a + kTwo52) - kTwo52 == a);
  }
  if (!whole) return false;
  // Summed as integers: each sum is then one addition behind the last, not one rounding step.
  running[0] = 0.0;
  int64_t sum = 0;
  uint64_t magnitude = 0;
  for (size_t i = 0; i < n; ++i) {
    const int64_t v = static_cast<int64_t>(y[i]);
    sum += v;
    // Each count is below 2^52: the total is looked at before it could wrap.
    magnitude += static_cast<uint64_t>(v < 0 ? -v : v);
    if (magnitude >= uint64_t{1} << 53) return false;
    running[i + 1] = static_cast<double>(sum);
  }
  return true;
}

}  // namespace

// A loop of its own, which this file's optimisation makes two divisions an instruction.
void SecondsToMinutes(const float* seconds, size_t n, double* minutes) {
  for (size_t i = 0; i < n; ++i) minutes[i] = static_cast<double>(seconds[i]) / 60.0;
}

void CorrectSaturation(const double* t, double* y, size_t n, int deadTime, int binSize, double shots) {
  if (n < 2) return;
  const double dead = deadTime;
  const bool ascending = Ascending(t, n);
  // With ascending times every point of a window lies within the dead time, so whole counts (a detector's) take
  // their window's sum as a difference of running sums: the same number, without adding the window up again.
  std::unique_ptr<double[]> running;
  if (ascending) {
    running.reset(new double[n + 1]);  // every sum is written before it is read
    if (!WholeCountRunningSums(y, n, running.get())) running.reset();
  }
  // With ascending times the points within the dead time form a run that only moves down as i does, so each
  // point sums only its own window, also when the bin size gives no estimate.
  const bool estimated = binSize > 0 && deadTime >= 0;
  const size_t reach = estimated ? static_cast<size_t>(deadTime / binSize) : n;
  size_t low = n - 1;
  if (running) {
    for (size_t i = n - 1; i >= 1; --i) {
      if (low > i) low = i;
      while (low > 0 && t[i] - t[low - 1] <= dead) --low;
      const size_t j0 = std::max(low, i > reach ? i - reach : 0);
      running[i] -= running[j0];  // j0 <= i, points taken from the last: what later ones read is untouched
    }
    // The corrections in a pass of their own, which this file's optimisation makes two at a time.
    for (size_t i = 1; i < n; ++i) y[i] = CorrectedFromSum(running[i], y[i], shots);
    return;
  }
  for (size_t i = n - 1; i >= 1; --i) {
    size_t j0 = i > reach ? i - reach : 0;
    if (ascending) {
      if (low > i) low = i;
      while (low > 0 && t[i] - t[low - 1] <= dead) --low;
      if (low > j0) j0 = low;
    }
    y[i] = CorrectedCount(t, y, i, j0, dead, shots);
  }
}

double CorrectedCount(const double* t, const double* y, size_t i, size_t j0, double dead, double shots) {
  double sum = 0.0;
  for (size_t j = j0; j < i; ++j)
    if (t[i] - t[j] <= dead) sum += y[j];
  return CorrectedFromSum(sum, y[i], shots);
}

double SumCorrectedInRange(double low, double high, const double* t, const double* y, size_t n, int deadTime,
                           int binSize, double shots) {
  bool ascending = true;
  for (size_t i = 1; i < n && ascending; ++i) ascending = t[i] >= t[i - 1];
  return SumCorrectedInRange(low, high, t, y, n, deadTime, binSize, shots, ascending);
}

double SumCorrectedInRange(double low, double high, const double* t, const double* y, size_t n, int deadTime,
                           int binSize, double shots, bool ascending) {
  if (n < 2) return SumIntensityInRange(low, high, t, y, n);
  return SumCorrectedFrom(static_cast<size_t>(NearestIndex(t, n, low)), high, t, y, n, deadTime, binSize, shots,
                          ascending);
}

double SumCorrectedFrom(size_t start, double high, const double* t, const double* y, size_t n, int deadTime,
                        int binSize, double shots, bool ascending) {
  if (n < 2) return SumIntensityFrom(start, high, t, y, n);
  const double dead = deadTime;
  double sum = 0.0;
  for (size_t i = start; i < n && t[i] <= high; ++i) {
    if (i == 0) {
      sum += y[0];
      continue;
    }
    // The window CorrectSaturation gives point i: from the bin-size estimate, and with ascending times from the
    // first point within the dead time.
    size_t j0 = 0;
    if (binSize > 0 && deadTime >= 0) {
      const size_t reach = static_cast<size_t>(deadTime / binSize);
      j0 = i > reach ? i - reach : 0;
    }
    if (ascending) {
      size_t first = i;
      while (first > 0 && t[i] - t[first - 1] <= dead) --first;
      if (first > j0) j0 = first;
    }
    sum += CorrectedCount(t, y, i, j0, dead, shots);
  }
  return sum;
}
