// Taps of the normalised Gaussian smoothing window: the end taps are e^-1 of the centre before normalising, so
// the Gaussian's standard deviation is (width - 1) / (2 sqrt 2) samples.
#pragma once

#include <cstdint>

class CGaussianKernel {
 public:
  virtual ~CGaussianKernel() = default;

  // Fill width taps adding up to 1; false for a null buffer or a width below 2.
  bool BuildKernelDouble(double* taps, short width) const;
  bool BuildKernelFloat(float* taps, short width) const;
  // 16-bit taps adding up to 2^m_scaleShift within truncation, for a convolution scaled by that power. Returns
  // m_scaleShift, or 0 for a null buffer, a width below 2 or an exponent outside 1 .. 30.
  short BuildKernelShort(int16_t* taps, short width) const;

  short m_scaleShift = 14;
};
