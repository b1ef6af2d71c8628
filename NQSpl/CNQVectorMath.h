// NQVectorMath: element-wise arithmetic on real and complex vectors (complex ones as real and imaginary arrays
// of VT_R8 or VT_R4). Stateless. Empty arrays, a negative threshold, and threshold 0 with a zero element are
// refused with E_INVALIDARG, the arrays unchanged.
#pragma once

#include "NQSpl/INQSpl.h"
#include "platform/com/Dispatch.h"

class CNQVectorMath : public korvane::com::DispatchObject<CNQVectorMath, INQVectorMath> {
 public:
  static constexpr bool kAggregatable = true;
  static const korvane::com::DispatchTable& Dispatch();

  HRESULT InverseThreshold(VARIANT* pArray, double threshold) override;
  HRESULT InverseThresholdComplex(VARIANT* real, VARIANT* imaginary, double threshold) override;
  HRESULT Multiply2Complex(VARIANT* realSrc, VARIANT* imaginarySrc, VARIANT* realDest, VARIANT* imaginaryDest) override;
  HRESULT CartesianToPolar(VARIANT* real, VARIANT* imaginary, VARIANT* magnitude, VARIANT* phase) override;
  HRESULT PolarToCartesian(VARIANT* magnitude, VARIANT* phase, VARIANT* real, VARIANT* imaginary) override;

 private:
  enum class Conversion { ToPolar, ToCartesian };
  HRESULT Convert(VARIANT* first, VARIANT* second, VARIANT* out1, VARIANT* out2, Conversion conversion);
};
