#include "NQSpl/CGaussianKernel.h"

#include <cmath>
#include <new>
#include <vector>

namespace {

// Unnormalised taps, returning their sum; the arithmetic runs in T as the precision of the kernel.
template <class T>
T RawTaps(T* taps, short width) {
  const T centre = static_cast<T>((width - 1) * 0.5);
  const int half = width / 2;
  T sum = 0;
  for (int i = 0; i < half; ++i) {
    const T x = (centre - static_cast<T>(i)) / centre;
    const T t = std::exp(-x * x);
    taps[i] = t;
    taps[width - 1 - i] = t;
    sum += 2 * t;
  }
  if (width % 2 != 0) {
    taps[half] = 1;
    sum += 1;
  }
  return sum;
}

template <class T>
bool Normalised(T* taps, short width) {
  if (taps == nullptr || width <= 1) return false;
  const T scale = 1 / RawTaps(taps, width);
  for (int i = 0; i < width; ++i) taps[i] *= scale;
  return true;
}

}  // namespace

bool CGaussianKernel::BuildKernelDouble(double* taps, short width) const { return Normalised(taps, width); }

bool CGaussianKernel::BuildKernelFloat(float* taps, short width) const { return Normalised(taps, width); }

short CGaussianKernel::BuildKernelShort(int16_t* taps, short width) const {
  if (taps == nullptr || width <= 1 || m_scaleShift < 1 || m_scaleShift > 30) return 0;
  std::vector<float> work;
  try {
    work.resize(static_cast<std::size_t>(width));
  } catch (const std::bad_alloc&) {
    return 0;
  }
  const float sum = RawTaps(work.data(), width);
  // Full scale 2^shift held in 32 bits, so the taps stay positive and the scaled convolution has unit gain.
  const float scale = static_cast<float>(int32_t{1} << m_scaleShift) / sum;
  for (int i = 0; i < width; ++i) taps[i] = static_cast<int16_t>(std::trunc(scale * work[static_cast<std::size_t>(i)]));
  return m_scaleShift;
}
