/*
 * Full linear convolution, done either by direct sums or by FFT overlap-add. The real-valued entry
 * points share one routine that checks the sizes, returns on empty output and then picks the
 * method; the 16-bit one always sums directly in integers. The empty test has to come before
 * either method, because both compute lengths minus one in unsigned arithmetic.
 */
#include "platform/spl/LinearConvolution.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <type_traits>
#include <vector>

#include "platform/spl/CircularConvolution.h"
#include "platform/spl/FftBuffer.h"

namespace spl {

namespace {

void checkSizes(std::size_t nx, std::size_t nh, std::size_t ny) {
  // Four samples with a kernel of three give 6 outputs; an empty operand gives none, where the
  // plain formula would yield a wrong length or wrap around.
  const std::size_t want = (nx == 0 || nh == 0) ? 0 : nx + nh - 1;
  if (ny != want) throw std::invalid_argument("convolution output length must be x + h - 1");
}

// Direct sums; Acc is the accumulator type, so float data still sums in double.
template <class Acc, class T, class Out>
void direct(std::span<const T> x, std::span<const T> h, Out store) {
  const std::size_t nx = x.size(), nh = h.size(), ny = nx + nh - 1;
  for (std::size_t j = 0; j < ny; ++j) {
    // The bounds keep both h[i] and x[j - i] in range. With nx = 4 and nh = 3, j = 5 gives lo = hi
    // = 2, the single product h[2] * x[3]. Comparing before subtracting avoids an unsigned wrap.
    const std::size_t lo = j + 1 > nx ? j + 1 - nx : 0;
    const std::size_t hi = std::min(nh - 1, j);
    Acc s = 0;
    for (std::size_t i = lo; i <= hi; ++i) s += static_cast<Acc>(h[i]) * static_cast<Acc>(x[j - i]);
    store(j, s);
  }
}

// Overlap-add on blocks: each block is convolved circularly with the zero-padded kernel over a length that
// holds the whole linear result, so nothing wraps. Sums build up in double: in y itself for double output, in
// one accumulator rounded once for float.
template <class T>
void byFft(std::span<const T> x, std::span<const T> h, std::span<T> y) {
  const std::size_t nx = x.size(), nh = h.size();
  std::size_t len = 1;
  while (len < 4 * nh) len <<= 1;
  len = std::max<std::size_t>(len, 1024);
  // The largest block whose result still fits in len: a kernel of 100 gives len 1024 and block
  // 925, and 925 + 100 - 1 = 1024.
  const std::size_t block = len - nh + 1;
  std::vector<double> padded(len, 0.0);
  std::copy(h.begin(), h.end(), padded.begin());
  CircularConvolution conv(padded);
  FftBuffer<double> in(len, Uninitialized{}), out(len, Uninitialized{});
  std::vector<double> acc;
  std::span<double> sums;
  if constexpr (std::is_same_v<T, double>) {
    sums = y;
  } else {
    acc.resize(y.size());
    sums = acc;
  }
  // Blocks are added into the sums, so they start at zero. For double this clears y before x is
  // read, so the two must not overlap.
  std::fill(sums.begin(), sums.end(), 0.0);
  for (std::size_t start = 0; start < nx; start += block) {
    const std::size_t count = std::min(block, nx - start);
    for (std::size_t i = 0; i < count; ++i) in[i] = static_cast<double>(x[start + i]);
    std::fill(in.begin() + count, in.end(), 0.0);
    conv.convolve(std::span<const double>(in.data(), len), std::span<double>(out.data(), len));
    const std::size_t produced = count + nh - 1;
    // The last nh - 1 values of a full block fall into the range of the next one and are completed
    // there.
    for (std::size_t i = 0; i < produced; ++i) sums[start + i] += out[i];
  }
  if constexpr (!std::is_same_v<T, double>)
    for (std::size_t j = 0; j < y.size(); ++j) y[j] = static_cast<T>(acc[j]);
}

template <class T>
void convolveReal(std::span<const T> x, std::span<const T> h, std::span<T> y, int method) {
  checkSizes(x.size(), h.size(), y.size());
  if (y.empty()) return;
  // The FFT is chosen automatically only when both operands exceed the limit, since one short
  // operand keeps the direct sums cheap. Any method other than 0 or 2 means direct.
  const bool fft =
      method == 2 || (method == 0 && h.size() > kDirectConvolutionLimit && x.size() > kDirectConvolutionLimit);
  if (fft)
    byFft(x, h, y);
  else
    direct<double>(x, h, [&](std::size_t j, double s) { y[j] = static_cast<T>(s); });
}

}  // namespace

void convolveFull(std::span<const double> x, std::span<const double> h, std::span<double> y) {
  convolveReal(x, h, y, 0);
}

void convolveFull(std::span<const float> x, std::span<const float> h, std::span<float> y) { convolveReal(x, h, y, 0); }

void convolveFullWithMethod(std::span<const double> x, std::span<const double> h, std::span<double> y, int method) {
  convolveReal(x, h, y, method);
}

void convolveFullScaled(std::span<const int16_t> x, std::span<const int16_t> h, std::span<int16_t> y, int scale) {
  checkSizes(x.size(), h.size(), y.size());
  if (scale < 0 || scale > 30) throw std::invalid_argument("convolution scale out of range");
  if (y.empty()) return;
  const int64_t half = scale > 0 ? (int64_t{1} << (scale - 1)) : 0;
  // A product of two 16-bit values is at most 2^30 in magnitude, so a 64-bit sum has room for
  // billions of them.
  direct<int64_t>(x, h, [&](std::size_t j, int64_t s) {
    // Round the magnitude so halves go away from zero, then saturate.
    const int64_t mag = ((s < 0 ? -s : s) + half) >> scale;
    // With scale 2, a sum of -6 gives (6 + 2) >> 2 = 2 and so -2, mirroring +6; shifting the
    // signed value after adding half would give -1.
    const int64_t q = s < 0 ? -mag : mag;
    y[j] = static_cast<int16_t>(std::clamp<int64_t>(q, -32768, 32767));
  });
}

}  // namespace spl
