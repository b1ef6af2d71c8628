// NQFourierTransform: the discrete Fourier transform of a complex sequence held as real and imaginary arrays,
// and the circular convolution of two real sequences by FFT. Stateless.
//
// Forward transforms are unscaled, inverse ones scaled by 1/n, so a round trip restores the input. VT_R4 data run
// through double copies and are rounded back.
#pragma once

#include "NQSpl/INQSpl.h"
#include "platform/com/Dispatch.h"

class CNQFourierTransform : public korvane::com::DispatchObject<CNQFourierTransform, INQFourierTransform> {
 public:
  static constexpr bool kAggregatable = true;
  static const korvane::com::DispatchTable& Dispatch();

  // Any direction other than splForwardTransform inverts.
  HRESULT DiscreteTransform(VARIANT* real, VARIANT* imaginary, LONG direction) override;
  // The circular convolution of length N, the smallest power of two not below the longer input; the shorter
  // input is padded with zeros. result receives N values of the inputs' type.
  HRESULT ConvolveFFT(VARIANT* firstVector, VARIANT* secondVector, VARIANT* result) override;
};
