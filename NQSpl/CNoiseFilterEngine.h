// The worker behind every smoothing and noise operation of the server: Savitzky-Golay, Gaussian and median
// filters and the wavelet and standard-deviation noise estimates, one operation per sample type (Double, Float,
// ShortCore = signed 16-bit, Short = unsigned 16-bit, Long = signed 32-bit). Every operation works in place and
// holds nothing between calls; a failed call leaves the data as they were.
#pragma once

#include "NQSpl/CGaussianKernel.h"
#include "NQSpl/CSavitzkyGolayKernel.h"
#include "platform/com/HResult.h"

#include <cstdint>

class CNoiseFilterEngine {
 public:
  CNoiseFilterEngine();
  virtual ~CNoiseFilterEngine() = default;

  // Savitzky-Golay: the value at t becomes sum over k = -nLeft .. nRight of c_k data[t + k], samples beyond the
  // ends counting as 0. 16-bit results saturate (derivatives of unsigned data are stored as signed 16-bit).
  HRESULT SmoothSGDouble(double* data, unsigned long n, long nLeft, long nRight, long deriv, long order);
  HRESULT SmoothSGFloat(float* data, unsigned long n, long nLeft, long nRight, long deriv, long order);
  HRESULT SmoothSGShortCore(int16_t* data, unsigned long n, long nLeft, long nRight, long deriv, long order);
  HRESULT SmoothSGShort(uint16_t* data, unsigned long n, long nLeft, long nRight, long deriv, long order);
  HRESULT SmoothSGLong(int32_t* data, unsigned long n, long nLeft, long nRight, long deriv, long order);

  // Gaussian window of width taps aligned on tap width / 2; E_FAIL for a width below 2, E_INVALIDARG above 32767.
  HRESULT GaussianFilterDouble(double* data, unsigned long n, long width);
  HRESULT GaussianFilterFloat(float* data, unsigned long n, long width);
  HRESULT GaussianFilterShortCore(int16_t* data, unsigned long n, long width);
  HRESULT GaussianFilterShort(uint16_t* data, unsigned long n, long width);
  HRESULT GaussianFilterLong(int32_t* data, unsigned long n, long width);

  // Running median (see spl::runningMedian); a mask of 1 or less changes nothing.
  HRESULT MedianFilterDouble(double* data, unsigned long n, short width);
  HRESULT MedianFilterFloat(float* data, unsigned long n, short width);
  HRESULT MedianFilterShortCore(int16_t* data, unsigned long n, short width);
  HRESULT MedianFilterShort(uint16_t* data, unsigned long n, short width);
  HRESULT MedianFilterLong(int32_t* data, unsigned long n, short width);

  // Noise from the order-2 wavelet details (robust mean, refined by a histogram fit).
  HRESULT CalcWaveletNoiseDouble(const double* data, unsigned long n, double* noise);
  HRESULT CalcWaveletNoiseFloat(const float* data, unsigned long n, double* noise);
  HRESULT CalcWaveletNoiseShortCore(const int16_t* data, unsigned long n, double* noise);
  HRESULT CalcWaveletNoiseShort(const uint16_t* data, unsigned long n, double* noise);
  HRESULT CalcWaveletNoiseLong(const int32_t* data, unsigned long n, double* noise);

  // Wavelet threshold denoising on single precision: every coefficient (approximation too) of the decomposition
  // with bands rescaled to the data's scale is cut to 0 when |c| <= T, and shrunk by T when soft. The automatic
  // form (order 8) takes T = snThreshold times the estimated noise, the fixed form (order 6) T = noiseLevel.
  // Fewer than 4 samples are left as they are. Integer results are rounded and saturated.
  HRESULT WaveletDenoiseAutoFloat(float* data, unsigned long n, double snThreshold, bool soft);
  HRESULT WaveletDenoiseAutoDouble(double* data, unsigned long n, double snThreshold, bool soft);
  HRESULT WaveletDenoiseAutoShort(int16_t* data, unsigned long n, double snThreshold, bool soft);
  HRESULT WaveletDenoiseAutoUShort(uint16_t* data, unsigned long n, double snThreshold, bool soft);
  HRESULT WaveletDenoiseAutoLong(int32_t* data, unsigned long n, double snThreshold, bool soft);
  HRESULT WaveletDenoiseFixedFloat(float* data, unsigned long n, double noiseLevel, bool soft);
  HRESULT WaveletDenoiseFixedDouble(double* data, unsigned long n, double noiseLevel, bool soft);
  HRESULT WaveletDenoiseFixedShort(int16_t* data, unsigned long n, double noiseLevel, bool soft);
  HRESULT WaveletDenoiseFixedUShort(uint16_t* data, unsigned long n, double noiseLevel, bool soft);
  HRESULT WaveletDenoiseFixedLong(int32_t* data, unsigned long n, double noiseLevel, bool soft);

  // Wavelet band filter (order 6): keeps the detail levels whose feature size 2^(l-1) samples, and the
  // approximation whose feature size is 2^(j-1), lies within [minFeature, maxFeature]; the rest is zeroed.
  HRESULT WaveletNotchFloat(float* data, unsigned long n, unsigned long minFeature, unsigned long maxFeature);
  HRESULT WaveletNotchDouble(double* data, unsigned long n, unsigned long minFeature, unsigned long maxFeature);
  HRESULT WaveletNotchShort(int16_t* data, unsigned long n, unsigned long minFeature, unsigned long maxFeature);
  HRESULT WaveletNotchUShort(uint16_t* data, unsigned long n, unsigned long minFeature, unsigned long maxFeature);
  HRESULT WaveletNotchLong(int32_t* data, unsigned long n, unsigned long minFeature, unsigned long maxFeature);

  CGaussianKernel gaussianKernel;
  CSavitzkyGolayKernel sgKernel;
};

// The width of the Gaussian whose logarithm fits the right half of a nine-bin histogram of coef / sigma,
// divided by the fit quality (stored in quality); 0 when the fit is rejected.
double FitNoiseHistogram(const float* coef, unsigned long count, float sigma, double* quality);

// Sample standard deviation (divisor n - 1) of the samples; 0 below two samples. The 16-bit form is rounded.
HRESULT CalcRMSNoiseDouble(const double* data, unsigned long n, double* noise);
HRESULT CalcRMSNoiseFloat(const float* data, unsigned long n, double* noise);
HRESULT CalcRMSNoiseShort(const int16_t* data, unsigned long n, double* noise);
HRESULT CalcRMSNoiseUShort(const uint16_t* data, unsigned long n, double* noise);
HRESULT CalcRMSNoiseLong(const int32_t* data, unsigned long n, double* noise);
