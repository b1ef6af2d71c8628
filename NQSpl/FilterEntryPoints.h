// The filter engine's operations driven by a parameter set: each reads its algorithm's parameters (stopping at
// the first that is missing or does not convert, and returning that failure with the data untouched), runs the
// engine operation for its sample type in place and returns its result.
#pragma once

#include "NQParamLib/INQParameterSet.h"

#include <cstdint>

// "SPLSGPointsLeft", "SPLSGPointsRight", "SPLSGPolyOrder", "SPLSGDeriv".
HRESULT SmoothSGDoubleFromParams(INQParameterSet* params, double* data, unsigned long n);

// "SPLWaveletSoftThreshold", "SPLWaveletAutoCalcNoise", then "SPLWaveletSNThreshold" for the automatic noise
// or "SPLWaveletDenoiseNoiseLevel" for a given one; the other is not read.
HRESULT WaveletThresholdDoubleFromParams(INQParameterSet* params, double* data, unsigned long n);
HRESULT WaveletThresholdFloatFromParams(INQParameterSet* params, float* data, unsigned long n);
HRESULT WaveletThresholdShortFromParams(INQParameterSet* params, int16_t* data, unsigned long n);
HRESULT WaveletThresholdUShortFromParams(INQParameterSet* params, uint16_t* data, unsigned long n);
HRESULT WaveletThresholdLongFromParams(INQParameterSet* params, int32_t* data, unsigned long n);

// "SPLWaveletNotchMinFeature", "SPLWaveletNotchMaxFeature".
HRESULT WaveletNotchDoubleFromParams(INQParameterSet* params, double* data, unsigned long n);
HRESULT WaveletNotchFloatFromParams(INQParameterSet* params, float* data, unsigned long n);
HRESULT WaveletNotchShortFromParams(INQParameterSet* params, int16_t* data, unsigned long n);
HRESULT WaveletNotchUShortFromParams(INQParameterSet* params, uint16_t* data, unsigned long n);
HRESULT WaveletNotchLongFromParams(INQParameterSet* params, int32_t* data, unsigned long n);

// "SPLMedianFilterWidth"; a width above 32767 is refused with E_INVALIDARG.
HRESULT MedianFilterDoubleFromParams(INQParameterSet* params, double* data, unsigned long n);
HRESULT MedianFilterFloatFromParams(INQParameterSet* params, float* data, unsigned long n);
HRESULT MedianFilterShortFromParams(INQParameterSet* params, int16_t* data, unsigned long n);
HRESULT MedianFilterLongFromParams(INQParameterSet* params, int32_t* data, unsigned long n);

namespace nqspl {

// The Savitzky-Golay window as read from a parameter set. The unsigned values reach the engine as 32-bit
// signed integers, so 0xFFFFFFFF arrives as -1 and is refused there.
struct SGWindow {
  LONG left = 0, right = 0, order = 0, deriv = 0;
};
HRESULT ReadSGWindow(INQParameterSet* params, SGWindow* window);
// "SPLGaussFilterWidth" and "SPLMedianFilterWidth", unsigned; the engine refuses widths above 32767.
HRESULT ReadGaussWidth(INQParameterSet* params, ULONG* width);
HRESULT ReadMedianWidth(INQParameterSet* params, ULONG* width);
// The median's mask for a width read above: E_INVALIDARG above 32767 rather than cutting it to 16 bits.
HRESULT MedianMask(ULONG width, short* mask);

}  // namespace nqspl
