#include "platform/spl/Correlation.h"

#include <algorithm>
#include <cmath>
#include <complex>
#include <type_traits>
#include <vector>

#include "platform/spl/Fft.h"
#include "platform/spl/FftBuffer.h"

namespace spl {

namespace {

// The smallest power of two at or above n: few distinct lengths, so the plan cache mostly hits.
std::size_t fastLength(std::size_t n) {
  std::size_t len = 1;
  while (len < n) len <<= 1;
  return len;
}

// The lags lo .. hi (within the overlap of a and b) into acc[0 .. hi - lo].
template <class T>
void directSums(std::span<const T> a, std::span<const T> b, int64_t lo, int64_t hi, double* acc) {
  const int64_t na = static_cast<int64_t>(a.size()), nb = static_cast<int64_t>(b.size());
  for (int64_t l = lo; l <= hi; ++l) {
    const int64_t first = std::max<int64_t>(0, -l), last = std::min(nb, na - l);
    double s = 0.0;
    const T* pa = a.data() + l;
    for (int64_t j = first; j < last; ++j) s += static_cast<double>(pa[j]) * static_cast<double>(b[j]);
    acc[l - lo] = s;
  }
}

// FFT scratch kept per thread between calls: fresh multi-megabyte blocks cost more in page faults and zeroing
// than the transforms themselves. Kept up to kKeptLength points (8 MB for the four arrays); a longer correlation
// gets scratch of its own that goes when it ends.
constexpr std::size_t kKeptLength = std::size_t{1} << 18;
struct FftScratch {
  std::size_t len = 0;
  FftBuffer<double> pa, pb;
  FftBuffer<std::complex<double>> fa, fb;
  void reserve(std::size_t n) {
    if (n <= len) return;
    pa = FftBuffer<double>(n);
    pb = FftBuffer<double>(n);
    fa = FftBuffer<std::complex<double>>(n / 2 + 1);
    fb = FftBuffer<std::complex<double>>(n / 2 + 1);
    len = n;
  }
};

// Circular correlation over a length that holds every overlapping lag, so nothing wraps.
template <class T>
void fftSums(std::span<const T> a, std::span<const T> b, int64_t lo, int64_t hi, double* acc) {
  const std::size_t na = a.size(), nb = b.size();
  const std::size_t len = fastLength(na + nb - 1), bins = len / 2 + 1;
  thread_local FftScratch kept;
  FftScratch local;
  FftScratch& scratch = len <= kKeptLength ? kept : local;
  scratch.reserve(len);
  double* pa = scratch.pa.data();
  double* pb = scratch.pb.data();
  std::copy(a.begin(), a.end(), pa);
  std::fill(pa + na, pa + len, 0.0);
  std::copy(b.begin(), b.end(), pb);
  std::fill(pb + nb, pb + len, 0.0);
  const std::span fa(scratch.fa.data(), bins), fb(scratch.fb.data(), bins);
  Fft::forwardReal(std::span<const double>(pa, len), fa);
  Fft::forwardReal(std::span<const double>(pb, len), fb);
  for (std::size_t k = 0; k < bins; ++k) fa[k] *= std::conj(fb[k]);
  Fft::inverseRealOverwriting(fa, std::span(pa, len));
  const double scale = 1.0 / static_cast<double>(len);
  const int64_t n = static_cast<int64_t>(len);
  for (int64_t l = lo; l <= hi; ++l) acc[l - lo] = pa[static_cast<std::size_t>(((l % n) + n) % n)] * scale;
}

template <class T>
void correlate(std::span<const T> a, std::span<const T> b, int64_t minLag, std::span<T> out, int method) {
  std::fill(out.begin(), out.end(), T(0));
  if (a.empty() || b.empty() || out.empty()) return;
  const int64_t maxLag = minLag + static_cast<int64_t>(out.size()) - 1;
  const int64_t lo = std::max<int64_t>(minLag, 1 - static_cast<int64_t>(b.size()));
  const int64_t hi = std::min<int64_t>(maxLag, static_cast<int64_t>(a.size()) - 1);
  if (lo > hi) return;
  const std::size_t lags = static_cast<std::size_t>(hi - lo + 1);
  if (method == 0) {
    // Direct work is lags times the overlap; FFT work a few transforms of the padded length.
    const double overlap = static_cast<double>(std::min(a.size(), b.size()));
    const double len = static_cast<double>(a.size() + b.size());
    method = static_cast<double>(lags) * overlap <= 6.0 * len * std::log2(len) ? 1 : 2;
  }
  // Double results go straight into place; float ones are summed in double and rounded once.
  std::vector<double> acc(std::is_same_v<T, double> ? 0 : lags);
  double* dest;
  if constexpr (std::is_same_v<T, double>)
    dest = out.data() + (lo - minLag);
  else
    dest = acc.data();
  if (method == 1)
    directSums(a, b, lo, hi, dest);
  else
    fftSums(a, b, lo, hi, dest);
  if constexpr (!std::is_same_v<T, double>)
    for (std::size_t i = 0; i < lags; ++i) out[static_cast<std::size_t>(lo - minLag) + i] = static_cast<T>(acc[i]);
}

template <class T>
void autoCorrelateT(std::span<const T> x, std::span<T> r, int form) {
  const std::size_t lags = std::min(r.size(), x.size());
  correlate<T>(x, x, 0, r.first(lags), 0);
  const double n = static_cast<double>(x.size());
  if (form == 1)
    for (std::size_t k = 0; k < lags; ++k) r[k] = static_cast<T>(r[k] / n);
  else if (form == 2)
    for (std::size_t k = 0; k < lags; ++k) r[k] = static_cast<T>(r[k] / (n - static_cast<double>(k)));
}

}  // namespace

void autoCorrelate(std::span<const double> x, std::span<double> r, int form) { autoCorrelateT(x, r, form); }
void autoCorrelate(std::span<const float> x, std::span<float> r, int form) { autoCorrelateT(x, r, form); }

void crossCorrelate(std::span<const double> a, std::span<const double> b, int64_t minLag, std::span<double> out) {
  correlate(a, b, minLag, out, 0);
}
void crossCorrelate(std::span<const float> a, std::span<const float> b, int64_t minLag, std::span<float> out) {
  correlate(a, b, minLag, out, 0);
}
void crossCorrelateWithMethod(std::span<const double> a, std::span<const double> b, int64_t minLag,
                              std::span<double> out, int method) {
  correlate(a, b, minLag, out, method);
}

}  // namespace spl
