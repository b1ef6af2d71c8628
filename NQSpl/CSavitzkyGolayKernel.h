// Savitzky-Golay coefficients: for a window of nLeft points before and nRight after, coef[k + nLeft] weights the
// sample at offset k in the least-squares polynomial of the given order; the result is that polynomial's
// deriv-th coefficient (the derivative over deriv!). Odd derivatives are stored negated, for a convolution that
// runs the kernel mirrored.
#pragma once

#include "platform/com/HResult.h"

#include <cstdint>

class CSavitzkyGolayKernel {
 public:
  virtual ~CSavitzkyGolayKernel() = default;

  // E_INVALIDARG for np below nLeft + nRight + 1, a negative or over-long side (above 32767), a negative
  // derivative, a derivative above the order, an order above 32 or fewer points than the order; E_FAIL when the normal matrix has a
  // zero row; E_OUTOFMEMORY. Nothing is written on failure.
  HRESULT MakeKernelDouble(double* coef, long np, long nLeft, long nRight, long deriv, long order) const;
  HRESULT MakeKernelFloat(float* coef, long np, long nLeft, long nRight, long deriv, long order) const;
  // Taps scaled by 2^exponent and truncated: for deriv 0 normalised to add up to 2^exponent.
  HRESULT MakeKernelShort(int16_t* coef, long np, long nLeft, long nRight, long deriv, long order) const;

  short exponent = 14;
};

namespace nqspl {
// The widest side the engine accepts, the range the parameters are validated against.
inline constexpr long kMaxFilterSide = 32767;
// The highest polynomial order: up to it every power sum k^(2 order) over the widest window stays finite in
// double, and the normal matrix stays small.
inline constexpr long kMaxFilterOrder = 32;
}  // namespace nqspl
