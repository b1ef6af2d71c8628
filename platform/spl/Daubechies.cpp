/*
 * One periodic filter step does the work here, and the pyramid routines apply it to prefixes of a
 * single buffer. A step derives its high-pass filter from the low-pass taps, so the tables hold
 * only the latter. The forward step gathers each output from K inputs; the inverse scatters each
 * coefficient pair back over the same K points, which undoes it because the filters are
 * orthonormal. Decomposition filters and then scales, from long prefixes to short; reconstruction
 * has to mirror that, scaling first and going from short to long.
 */
#include "platform/spl/Daubechies.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

namespace spl {

namespace {

const double kHaar[2] = {0.70710678118655, 0.70710678118655};
const double kDaub4[4] = {0.482962913144534143375, 0.836516303737807905575, 0.224143868042013381026,
                          -0.129409522551260381174};
const double kDaub6[6] = {0.332670552950082615999,  0.806891509311092576494,   0.459877502118491570095,
                          -0.135011020010254588696, -0.0854412738820266616928, 0.0352262918857095366027};
const double kDaub12[12] = {0.111540743350109463621,    0.494623890398453085677,   0.751133908021095350679,
                            0.315250351709197629086,    -0.226264693965439820076,  -0.129766867567261935562,
                            0.0975016055873230491023,   0.0275228655303057286255,  -0.0315820393174860295651,
                            0.000553842201161496139252, 0.00477725751094551063964, -0.00107730108530847956485};
const double kDaub16[16] = {
    0.054415842243103904052,   0.31287159091429933566,     0.67563073629728853664,    0.58535468365420595394,
    -0.015829105256348778574,  -0.28401554296154590817,    0.00047248457391371105445, 0.12874742662047866659,
    -0.017369301001807137957,  -0.044088253930794484015,   0.013981027917398317073,   0.00874609404740578876,
    -0.0048703529934515507258, -0.00039174037337694379715, 0.00067544940645056824723, -0.00011747678412476919596};
const double kDaub20[20] = {0.026670057901,  0.188176800078,  0.527201188932,  0.688459039454,  0.281172343661,
                            -0.249846424327, -0.195946274377, 0.127369340336,  0.093057364604,  -0.071394147166,
                            -0.029457536822, 0.033212674059,  0.003606553567,  -0.010733175483, 0.001395351747,
                            0.001992405295,  -0.000685856695, -0.000116466855, 0.000093588670,  -0.000013264203};

template <typename T>
void step(const double* c, unsigned K, T* x, uint32_t n, int direction, int shift) {
  if (c == nullptr || x == nullptr || K % 2 != 0 || K == 0 || n < 4) return;
  const uint32_t half = n / 2;
  std::vector<long double> r(K);
  // For four taps r is {c[3], -c[2], c[1], -c[0]}: the reversal with alternating signs makes it
  // orthogonal to c and to c moved by any even number of points.
  for (unsigned k = 0; k < K; ++k) r[k] = ((k % 2) ? -1.0L : 1.0L) * c[K - 1 - k];
  // Point (2m + k + 2 - K/2) mod n; the offset is reduced once, so each step only wraps at the end.
  int64_t offset = (2 - static_cast<int64_t>(K / 2)) % static_cast<int64_t>(n);
  // A C++ remainder keeps the sign of the dividend, so a negative offset is lifted into 0 .. n -
  // 1. With K = 12 and n = 8, 2 - 6 = -4 becomes 4, and the window for m = 3 starts at (6 + 4) mod
  // 8 = 2.
  if (offset < 0) offset += n;
  auto first = [&](uint32_t m) { return static_cast<uint32_t>((2 * static_cast<int64_t>(m) + offset) % n); };
  if (direction >= 0) {
    // Sums in extended precision, each written once: the output needs no clearing.
    const std::unique_ptr<T[]> out = std::make_unique_for_overwrite<T[]>(n);
    if (shift) std::rotate(x, x + 1, x + n);
    for (uint32_t m = 0; m < half; ++m) {
      long double s = 0.0L, d = 0.0L;
      uint32_t j = first(m);
      for (unsigned k = 0; k < K; ++k, ++j) {
        // Tested at every tap, because a long filter may circle a short signal more than once: 20
        // taps over 4 points go round five times.
        if (j >= n) j -= n;
        const long double v = static_cast<long double>(x[j]);
        s += c[k] * v;
        d += r[k] * v;
      }
      out[m] = static_cast<T>(s);
      out[half + m] = static_cast<T>(d);
    }
    // x is replaced only now, since later windows still read the old samples, the wrapped ones at
    // the front included.
    std::copy(out.get(), out.get() + n, x);
  } else {
    // Here a point collects contributions from several m, so the sums must start at zero and are
    // rounded to T only when complete.
    std::vector<long double> out(n, 0.0L);
    for (uint32_t m = 0; m < half; ++m) {
      const long double s = x[m], d = x[half + m];
      uint32_t j = first(m);
      for (unsigned k = 0; k < K; ++k, ++j) {
        if (j >= n) j -= n;
        out[j] += c[k] * s + r[k] * d;
      }
    }
    for (uint32_t i = 0; i < n; ++i) x[i] = static_cast<T>(out[i]);
    if (shift) std::rotate(x, x + n - 1, x + n);
  }
}

// The lower bound also excludes 0, which would pass the bit test.
bool isPowerOfTwo(std::size_t n) { return n >= 4 && (n & (n - 1)) == 0; }

}  // namespace

const double* daubechiesCoefficients(int count) {
  switch (count) {
    case 2:
      return kHaar;
    case 4:
      return kDaub4;
    case 6:
      return kDaub6;
    case 12:
      return kDaub12;
    case 16:
      return kDaub16;
    case 20:
      return kDaub20;
    default:
      return nullptr;
  }
}

void waveletStep(const double* c, unsigned count, double* x, uint32_t n, int direction, int shift) {
  step(c, count, x, n, direction, shift);
}

void waveletStep(const double* c, unsigned count, float* x, uint32_t n, int direction, int shift) {
  step(c, count, x, n, direction, shift);
}

bool waveletDecompose(int order, std::span<const float> in, std::span<float> out) {
  const double* c = order > 0 ? daubechiesCoefficients(2 * order) : nullptr;
  const std::size_t n = in.size();
  if (c == nullptr || !isPowerOfTwo(n) || out.size() != n || n > UINT32_MAX) return false;
  if (out.data() != in.data()) std::copy(in.begin(), in.end(), out.begin());
  const float norm = static_cast<float>(1.0 / std::sqrt(2.0));
  // Each pass splits the approximation left in the front half and leaves the details behind it
  // alone. For n = 8 the passes take 8 and then 4 points, so the details end up in out[4..7] and
  // out[2..3].
  for (std::size_t len = n; len >= 4; len /= 2) {
    step(c, static_cast<unsigned>(2 * order), out.data(), static_cast<uint32_t>(len), 1, 0);
    for (std::size_t i = 0; i < len; ++i) out[i] *= norm;
  }
  return true;
}

bool waveletReconstruct(int order, std::span<const float> in, std::span<float> out) {
  const double* c = order > 0 ? daubechiesCoefficients(2 * order) : nullptr;
  const std::size_t n = in.size();
  if (c == nullptr || !isPowerOfTwo(n) || out.size() != n || n > UINT32_MAX) return false;
  if (out.data() != in.data()) std::copy(in.begin(), in.end(), out.begin());
  const float gain = static_cast<float>(std::sqrt(2.0));
  // The four values rebuilt by the first pass are the approximation half of the eight-point pass,
  // hence the growing lengths. The gain covers that half again because decomposition scaled it
  // once per level.
  for (std::size_t len = 4; len <= n; len *= 2) {
    for (std::size_t i = 0; i < len; ++i) out[i] *= gain;
    step(c, static_cast<unsigned>(2 * order), out.data(), static_cast<uint32_t>(len), -1, 0);
  }
  return true;
}

}  // namespace spl
