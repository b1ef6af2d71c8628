/*
 * Estimates noise and filters signals by splitting them into wavelet bands, each half as long as
 * the one before. Signals are first extended by mirroring to a power of two, so that every pass
 * can halve the length. The estimators run a Haar pyramid on a copy and judge the spread of its
 * coefficients. The two noise-subtracting filters turn those estimates into thresholds for the
 * levels of a TwoPhase object, whose Reconstruct writes over the caller's data. SmoothBaseline
 * instead uses a longer extension and a plain forward and inverse pyramid.
 */
#include "peakutil/VXWaveletAnalysis.h"

#include "platform/spl/Daubechies.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <limits>
#include <memory>

namespace {

// Sorts ascending with NaN last, so that damaged data cannot break the sort.
template <typename It>
void SortWithNanLast(It first, It last) {
  const It mid = std::partition(first, last, [](auto v) { return !std::isnan(v); });
  std::sort(first, mid);
}

// The n points followed by the start of the signal reversed, f values in all.
template <typename T>
std::vector<T> MirrorExtend(const T* data, uint32_t n, uint32_t f) {
  // Needs f - n <= n, which ExtendedLength ensures. With n = 5 and f = 8 the result is d0 d1 d2 d3
  // d4 d2 d1 d0.
  std::vector<T> v(f);
  std::copy(data, data + n, v.begin());
  for (uint32_t k = 0; k < f - n; ++k) v[f - 1 - k] = data[k];
  return v;
}

template <typename T>
void HaarPyramid(std::vector<T>& v) {
  // Each pass touches only the first h values, so the upper half of the pass before stays as a
  // finished band. Length 16 leaves bands at 8-15, 4-7 and 2-3, plus two coarsest values at 0 and
  // 1.
  for (uint32_t h = static_cast<uint32_t>(v.size()); h >= 4; h /= 2)
    spl::waveletStep(spl::daubechiesCoefficients(2), 2, v.data(), h, 1, 0);
}

uint32_t Log2(uint32_t f) {
  uint32_t p = 0;
  while ((1u << p) < f) ++p;
  return p;
}

// The histogram-shape estimate over an ascending array: the tails of a normal distribution fall off as
// exp(-x^2 / 2 sigma^2), so the log of the counts in steps of equal width is a line in the square of the step.
template <typename T>
T ShapeSigma(const std::vector<T>& v, T best, T sigma, T* bestOut = nullptr) {
  const int64_t f = static_cast<int64_t>(v.size());
  int64_t A = 0, Z = f - 1;
  for (int64_t i = 0; i < f; ++i)
    if (v[i] >= 0) {
      A = i;
      break;
    }
  for (int64_t i = f - 1; i >= 0; --i)
    if (v[i] <= 0) {
      Z = i;
      break;
    }
  // C is the index where the sorted values cross zero: -2, -1, 0, 0, 3 gives A = 2, Z = 3 and C =
  // 2. If all values have one strict sign, A and Z keep their starting values or meet them, and C
  // is the middle.
  const int64_t C = (A + Z) / 2;
  for (int P = 0; P <= 95; P += 5) {
    // Each round drops more values from both ends, so outliers stop setting the step width s. With
    // f = 1024, P = 5 skips 25 values at each end.
    const int64_t i0 = static_cast<int64_t>(P * (f - 1) * 0.5 * 0.01);
    const T s = static_cast<T>(0.2) * std::max(std::fabs(v[i0]), std::fabs(v[f - 1 - i0]));
    int64_t count[10] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    int64_t a = i0;
    for (int t = 0; t < 5; ++t) {
      // A step starts at the first value the previous one did not take and reaches s above it,
      // which is why the array must be ascending.
      int64_t k = a;
      if (a < C)
        while (k < C && v[k] <= v[a] + s) ++k;
      count[t] = k - a + 1;
      a = k;
    }
    a = C + 1;
    const int64_t L = f - i0;
    for (int t = 0; t < 5; ++t) {
      int64_t k = a;
      if (a < L)
        while (k < L && v[k] <= v[a] + s) ++k;
      // At the end of the array only the values left are counted; steps not reached stay 0 and
      // enter the fit as log 1 = 0.
      if (k >= f) {
        count[5 + t] = k - a;
        break;
      }
      count[5 + t] = k - a + 1;
      a = k;
    }
    T sx = 0, sy = 0, sxx = 0, sxy = 0, syy = 0;
    for (int t = 0; t < 10; ++t) {
      // The distance from the centre runs 5 to 1 and then 1 to 5, so the sums over x are the same
      // every round: sx = 110, sxx = 1958 and delta = 7480.
      const T K = static_cast<T>(t < 5 ? 5 - t : t - 4);
      const T px = K * K;
      const T py = std::log(static_cast<T>(count[t] == 0 ? 1 : count[t]));
      sx += px;
      sy += py;
      sxx += px * px;
      sxy += px * py;
      syy += py * py;
    }
    T delta = 10 * sxx - sx * sx;
    if (delta == 0) delta = std::numeric_limits<T>::min();
    const T b = (10 * sxy - sx * sy) / delta;
    const T a0 = (sxx * sy - sx * sxy) / delta;
    const T r2 = 1 - (syy - a0 * sy - b * sxy) / (syy - sy * sy / 10);
    // Only a falling line describes a bell shape, and -1 / b needs b < 0. If no round beats the
    // starting best, the caller's sigma comes back unchanged.
    if (r2 > best && b < 0) {
      best = r2;
      sigma = static_cast<T>(0.625) * s * std::sqrt(-1 / b);
    }
    if (r2 > static_cast<T>(0.985)) break;
  }
  if (bestOut) *bestOut = best;
  return sigma;
}

template <typename T>
double WhiteNoise(const T* data, uint32_t n) {
  if (data == nullptr || n < 4) return 0.0;
  const uint32_t f = VXWaveletAnalysis::ExtendedLength(n);
  if (f == 0) return 0.0;
  std::vector<T> v = MirrorExtend(data, n, f);
  HaarPyramid(v);
  SortWithNanLast(v.begin(), v.end());
  // The fallback estimate uses the middle of the sorted coefficients: f = 16 takes indexes 1 to
  // 14, leaving out the extremes.
  const int64_t lo = static_cast<int64_t>(std::floor(0.1 * f)), hi = static_cast<int64_t>(std::ceil(0.9 * f));
  T sigma80 = std::numeric_limits<T>::min();
  if (lo < hi) {
    const int64_t m = hi - lo;
    T S = 0, Q = 0;
    for (int64_t i = lo; i < hi; ++i) {
      S += v[i];
      Q += v[i] * v[i];
    }
    sigma80 = std::sqrt((Q - S * S / static_cast<T>(m + 1)) / static_cast<T>(m));
  }
  T best = 0;
  T sigma = ShapeSigma<T>(v, 0, 1, &best);
  // A poor fit says little about the width, so the trimmed deviation replaces it.
  if (best < static_cast<T>(0.8)) sigma = sigma80;
  return static_cast<double>(sigma);
}

// The undecimated two-phase decomposition used by the shrinkage filters; each level holds 2f floats.
class TwoPhase {
 public:
  TwoPhase(const double* data, uint32_t n, int K)
      : n_(n), f_(VXWaveletAnalysis::ExtendedLength(n)), c_(VXWaveletAnalysis::Coefficients(K)), K_(K) {
    const uint32_t L = Log2(f_);
    // f = 16 gives three levels, with transforms of 16, 8 and 4 values.
    levels_.resize(L >= 2 ? L - 1 : 0);
    if (levels_.empty()) return;
    const std::vector<double> ext = MirrorExtend(data, n, f_);
    std::vector<float>& l0 = levels_[0];
    l0.resize(2 * f_);
    for (uint32_t i = 0; i < f_; ++i) l0[i] = l0[f_ + i] = static_cast<float>(ext[i]);
    spl::waveletStep(c_, K_, l0.data(), f_, 1, 0);
    spl::waveletStep(c_, K_, l0.data() + f_, f_, 1, 1);
    for (size_t j = 1; j < levels_.size(); ++j) {
      const std::vector<float>& prev = levels_[j - 1];
      std::vector<float>& cur = levels_[j];
      cur.resize(2 * f_);
      // The first half of each parent block is its smooth part. It is copied twice and transformed
      // with shift 0 and shift 1, so no level depends on one alignment of the signal.
      const uint32_t parent = f_ >> (j - 1), half = parent / 2;
      for (uint32_t o = 0; o < 2 * f_; o += parent) {
        std::copy(prev.begin() + o, prev.begin() + o + half, cur.begin() + o);
        std::copy(prev.begin() + o, prev.begin() + o + half, cur.begin() + o + half);
        spl::waveletStep(c_, K_, cur.data() + o, half, 1, 0);
        spl::waveletStep(c_, K_, cur.data() + o + half, half, 1, 1);
      }
    }
  }

  std::vector<std::vector<float>>& Levels() { return levels_; }

  void Reconstruct(double* data) {
    if (levels_.empty()) return;
    for (size_t s = levels_.size() - 1; s >= 1; --s) {
      std::vector<float>& cur = levels_[s];
      std::vector<float>& parentLevel = levels_[s - 1];
      const uint32_t parent = f_ >> (s - 1), half = parent / 2;
      for (uint32_t o = 0; o < 2 * f_; o += parent) {
        spl::waveletStep(c_, K_, cur.data() + o, half, -1, 0);
        spl::waveletStep(c_, K_, cur.data() + o + half, half, -1, 1);
        // Averaging the two phases overwrites only the smooth half of the parent, whose detail
        // half keeps the filter's changes. The deepest level must therefore be undone first.
        for (uint32_t i = 0; i < half; ++i) parentLevel[o + i] = (cur[o + i] + cur[o + half + i]) * 0.5f;
      }
    }
    std::vector<float>& l0 = levels_[0];
    spl::waveletStep(c_, K_, l0.data(), f_, -1, 0);
    spl::waveletStep(c_, K_, l0.data() + f_, f_, -1, 1);
    for (uint32_t k = 0; k < n_; ++k) data[k] = (static_cast<double>(l0[k]) + l0[f_ + k]) * 0.5;
  }

 private:
  uint32_t n_, f_;
  const double* c_;
  unsigned K_;
  std::vector<std::vector<float>> levels_;
};

// With T = 1, 0.5 becomes 0, 3 becomes 2 and -3 becomes -2. T = 0 changes nothing.
void SoftShrink(std::vector<float>& v, float T) {
  for (float& x : v) {
    if (std::fabs(x) < T)
      x = 0.0f;
    else
      x += x > 0 ? -T : T;
  }
}

}  // namespace

uint32_t VXWaveletAnalysis::ExtendedLength(uint32_t n) {
  // Above 2^31 the next power of two does not fit 32 bits; callers take 0 as a refusal.
  if (n > (1u << 31)) return 0;
  uint32_t f = 1;
  while (f < n) f <<= 1;
  return f;
}

// The peak library's steps use these counts only; the shared kernel knows more (the 16-tap filter of the
// noise filters), which the library refuses like any other count.
const double* VXWaveletAnalysis::Coefficients(int count) {
  switch (count) {
    case 2:
    case 4:
    case 6:
    case 12:
    case 20:
      return spl::daubechiesCoefficients(count);
    default:
      return nullptr;
  }
}

BOOL VXWaveletAnalysis::DaubTransform(int coefficients, double* data, uint32_t n, int direction, int shift) {
  const double* c = Coefficients(coefficients);
  if (c == nullptr) return FALSE;
  spl::waveletStep(c, static_cast<unsigned>(coefficients), data, n, direction, shift);
  return TRUE;
}

BOOL VXWaveletAnalysis::DaubTransform(int coefficients, float* data, uint32_t n, int direction, int shift) {
  const double* c = Coefficients(coefficients);
  if (c == nullptr) return FALSE;
  spl::waveletStep(c, static_cast<unsigned>(coefficients), data, n, direction, shift);
  return TRUE;
}

void VXWaveletAnalysis::UserTransform(const double* c, unsigned count, double* data, uint32_t n, int direction,
                                      int shift) {
  spl::waveletStep(c, count, data, n, direction, shift);
}

void VXWaveletAnalysis::UserTransform(const double* c, unsigned count, float* data, uint32_t n, int direction,
                                      int shift) {
  spl::waveletStep(c, count, data, n, direction, shift);
}

double VXWaveletAnalysis::CalcNoiseLevel(const double* data, uint32_t n) {
  if (data == nullptr || n < 2) return 0.0;
  auto pairSigma = [](double a, double b) {
    // The sample deviation of two values: 1 and 3 give 1 + 9 - 8 = 2, so about 1.41. The clamp
    // below catches a slightly negative rounding result.
    const double v = a * a + b * b - (a + b) * (a + b) / 2.0;
    return std::sqrt(v > 0.0 ? v : 0.0);
  };
  if (n == 2) return pairSigma(data[0], data[1]);
  const uint32_t f = ExtendedLength(n);
  if (f == 0) return 0.0;
  std::vector<double> v = MirrorExtend(data, n, f);
  HaarPyramid(v);
  if (f == 4) return pairSigma(v[2], v[3]);
  std::vector<double> d(v.begin() + 2, v.end());
  auto meanAbs = [](const std::vector<double>& values) {
    double s = 0.0;
    for (double x : values) s += std::fabs(x);
    return s / values.size();
  };
  auto kept = [&](double sigma) {
    std::vector<double> k;
    for (double x : d)
      if (std::fabs(x) < 3.0 * sigma) k.push_back(x);
    return k;
  };
  // For normally distributed values the deviation is about 1.25 times the mean absolute value.
  // This first guess only sets the cut at three sigma.
  double sigma = 1.25 * meanAbs(d);
  std::vector<double> k = kept(sigma);
  if (k.size() < 2) return sigma;
  sigma = 1.25 * meanAbs(k);
  double next = sigma;
  // Cuts and measures again until a pass shrinks sigma by less than 5 percent, at most five times.
  // A sigma of 0 keeps no values and is returned as it is.
  for (int pass = 0; pass < 5; ++pass) {
    k = kept(sigma);
    if (k.size() < 2) return sigma;
    double mean = 0.0;
    for (double x : k) mean += x;
    mean /= k.size();
    double q = 0.0;
    for (double x : k) q += (x - mean) * (x - mean);
    next = std::sqrt(q / (k.size() - 1));
    if (next / sigma > 0.95) return next;
    sigma = next;
  }
  return next;
}

double VXWaveletAnalysis::CalcWhiteNoiseLevel(const double* data, uint32_t n) { return WhiteNoise(data, n); }
double VXWaveletAnalysis::CalcWhiteNoiseLevel(const float* data, uint32_t n) { return WhiteNoise(data, n); }

int32_t VXWaveletAnalysis::CalcWhiteNoiseLevels(const double* data, uint32_t n, std::vector<double>& levels) {
  std::vector<double>().swap(levels);
  if (data == nullptr || n < 4) return 0;
  const uint32_t f = ExtendedLength(n);
  if (f == 0) return 0;
  std::vector<double> v = MirrorExtend(data, n, f);
  HaarPyramid(v);
  for (uint32_t h = f; h >= 4; h /= 2) {
    std::vector<double> band(v.begin() + h / 2, v.begin() + h);
    SortWithNanLast(band.begin(), band.end());
    // Finest band first, the same order as the TwoPhase levels. A band whose fit does not exceed
    // 0.8 reports 0, so SubtractColoredNoise leaves it unshrunk.
    levels.push_back(ShapeSigma<double>(band, 0.8, 0.0));
  }
  return static_cast<int32_t>(levels.size());
}

void VXWaveletAnalysis::SmoothBaseline(double* data, uint32_t n, double width) {
  // A width of 0 or less (or none at all) keeps no band: leave the data alone.
  if (data == nullptr || n < 4 || !(width > 0.0)) return;
  const uint32_t f = ExtendedLength(n);
  if (f == 0 || f > (1u << 30)) return;
  const uint32_t g = 2 * f;
  std::vector<double> w(g);
  std::copy(data, data + n, w.begin());
  for (uint32_t k = n; k < f; ++k) w[k] = data[n - 1 - (k - n)];
  // The second half mirrors the first, so the doubled signal starts and ends on the same value and
  // has no jump where it wraps.
  for (uint32_t k = 0; k < f; ++k) w[g - 1 - k] = w[k];
  for (uint32_t h = g; h >= 4; h /= 2) spl::waveletStep(spl::daubechiesCoefficients(20), 20, w.data(), h, 1, 0);
  // The number of finest bands to keep. With n = 1000, g is 2048 and a width of 64 gives log2(32)
  // = 5: coefficients from 64 upward stay, all below are cleared. The limit of 64 makes an
  // infinite quotient convertible.
  const double keepD = std::trunc(std::log2(g / width) + 0.5);
  const int64_t keep = keepD < 0 ? 0 : static_cast<int64_t>(std::min(keepD, 64.0));
  int64_t band = 0;
  for (uint32_t h = g; h >= 4; h /= 2, ++band)
    if (band >= keep) std::fill(w.begin() + h / 2, w.begin() + h, 0.0);
  w[0] = w[1] = 0.0;
  for (uint32_t h = 4; h <= g; h *= 2) spl::waveletStep(spl::daubechiesCoefficients(20), 20, w.data(), h, -1, 0);
  std::copy(w.begin(), w.begin() + n, data);
  // Sorting destroys the signal order, so the result is copied out first. A low-ranked value then
  // becomes the new zero.
  SortWithNanLast(w.begin(), w.end());
  const double offset = w[n / 10];
  for (uint32_t k = 0; k < n; ++k) data[k] -= offset;
}

void VXWaveletAnalysis::SubtractNoise(double* data, uint32_t n, double factor) {
  if (data == nullptr || n < 4) return;
  const double sigma = CalcWhiteNoiseLevel(data, n);
  TwoPhase d(data, n, 6);
  auto& levels = d.Levels();
  for (size_t j = 0; j < levels.size(); ++j) {
    // Finer levels are cut harder: sigma 0.5 and factor 2 give thresholds 2, 1.5 and then 1.
    const double scale = j == 0 ? 2.0 : j == 1 ? 1.5 : 1.0;
    SoftShrink(levels[j], static_cast<float>(sigma * factor * scale));
  }
  d.Reconstruct(data);
}

BOOL VXWaveletAnalysis::NotchFilter(double* data, uint32_t n, uint32_t low, uint32_t high) {
  if (data == nullptr || n < 4 || low == 0 || high == 0 || low > high) return FALSE;
  // Levels lo to hi are kept and the others cleared, with the limits rounded outward: low 3 and
  // high 5 keep levels 1 to 3.
  const int64_t lo = static_cast<int64_t>(std::floor(std::log2(static_cast<double>(low))));
  const int64_t hi = static_cast<int64_t>(std::ceil(std::log2(static_cast<double>(high))));
  TwoPhase d(data, n, 4);
  auto& levels = d.Levels();
  for (size_t j = 0; j < levels.size(); ++j)
    if (static_cast<int64_t>(j) < lo || static_cast<int64_t>(j) > hi)
      std::fill(levels[j].begin(), levels[j].end(), 0.0f);
  d.Reconstruct(data);
  return TRUE;
}

void VXWaveletAnalysis::SubtractColoredNoise(double* data, uint32_t n, double factor) {
  if (data == nullptr || n < 4) return;
  std::vector<double> noise;
  // Measured before Reconstruct overwrites the data.
  CalcWhiteNoiseLevels(data, n, noise);
  TwoPhase d(data, n, 20);
  auto& levels = d.Levels();
  for (size_t j = 0; j < levels.size() && j < noise.size(); ++j)
    SoftShrink(levels[j], static_cast<float>(factor * noise[j]));
  d.Reconstruct(data);
}
