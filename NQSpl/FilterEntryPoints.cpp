/*
 * Connects parameter sets to the noise filter engine. The exported wavelet and median functions
 * choose the engine member for their sample type and pass it to a template, which reads the
 * parameters and calls the member on a local engine, so no engine outlives a call. The
 * Savitzky-Golay function does the same directly, through ReadSGWindow. The width and window
 * readers sit in the named namespace, where other code can use them without running a filter.
 */
#include "NQSpl/FilterEntryPoints.h"

#include "NQSpl/CNoiseFilterEngine.h"
#include "NQSpl/CSavitzkyGolayKernel.h"
#include "NQSpl/SplParams.h"
#include "platform/com/Bstr.h"

namespace nqspl {

namespace {

// The key is a local whose address goes to the getter, so it lasts just for that call. The
// getter's result is returned unchanged, which lets callers chain reads with SUCCEEDED and report
// the first failure.
HRESULT ReadULong(INQParameterSet* params, const char* name, ULONG* value) {
  korvane::com::Bstr key(name);
  return GetULongParam(params, &key, value);
}

HRESULT ReadBool(INQParameterSet* params, const char* name, bool* value) {
  korvane::com::Bstr key(name);
  return GetBoolParam(params, &key, value);
}

HRESULT ReadDouble(INQParameterSet* params, const char* name, double* value) {
  korvane::com::Bstr key(name);
  return GetDoubleParam(params, &key, value);
}

// Reads the wavelet threshold parameters and runs the automatic or the fixed variant.
template <class T, class Auto, class Fixed>
HRESULT Threshold(INQParameterSet* params, T* data, unsigned long n, Auto automatic, Fixed fixed) {
  bool soft = false, autoNoise = false;
  HRESULT hr = ReadBool(params, "SPLWaveletSoftThreshold", &soft);
  if (SUCCEEDED(hr)) hr = ReadBool(params, "SPLWaveletAutoCalcNoise", &autoNoise);
  if (FAILED(hr)) return hr;
  double level = 0;
  // One variable carries either quantity. The flag that picks the key here must also pick the
  // member below, or a signal-to-noise threshold would be taken as a noise level.
  hr = ReadDouble(params, autoNoise ? "SPLWaveletSNThreshold" : "SPLWaveletDenoiseNoiseLevel", &level);
  if (FAILED(hr)) return hr;
  CNoiseFilterEngine engine;
  // Both members are called with the same arguments and must return the same type for the
  // conditional to compile.
  return autoNoise ? (engine.*automatic)(data, n, level, soft) : (engine.*fixed)(data, n, level, soft);
}

// Both limits are read before the engine exists, so a failed second read leaves the data alone.
// They are passed on as read, lower limit first, with no reordering here.
template <class T, class Op>
HRESULT Notch(INQParameterSet* params, T* data, unsigned long n, Op op) {
  ULONG lo = 0, hi = 0;
  HRESULT hr = ReadULong(params, "SPLWaveletNotchMinFeature", &lo);
  if (SUCCEEDED(hr)) hr = ReadULong(params, "SPLWaveletNotchMaxFeature", &hi);
  if (FAILED(hr)) return hr;
  CNoiseFilterEngine engine;
  return (engine.*op)(data, n, lo, hi);
}

// The width goes through MedianMask before the engine sees it, because the member takes a 16-bit
// mask while the parameter is a 32-bit unsigned value.
template <class T, class Op>
HRESULT Median(INQParameterSet* params, T* data, unsigned long n, Op op) {
  ULONG width = 0;
  short mask = 0;
  HRESULT hr = ReadMedianWidth(params, &width);
  if (SUCCEEDED(hr)) hr = MedianMask(width, &mask);
  if (FAILED(hr)) return hr;
  CNoiseFilterEngine engine;
  return (engine.*op)(data, n, mask);
}

}  // namespace

// The four values are gathered in locals and assigned together, so on failure the caller's window
// keeps what it held. Ranges are not checked here; a value above 0x7FFFFFFF turns negative in the
// cast.
HRESULT ReadSGWindow(INQParameterSet* params, SGWindow* window) {
  if (!window) return E_POINTER;
  ULONG left = 0, right = 0, order = 0, deriv = 0;
  HRESULT hr = ReadULong(params, "SPLSGPointsLeft", &left);
  if (SUCCEEDED(hr)) hr = ReadULong(params, "SPLSGPointsRight", &right);
  if (SUCCEEDED(hr)) hr = ReadULong(params, "SPLSGPolyOrder", &order);
  if (SUCCEEDED(hr)) hr = ReadULong(params, "SPLSGDeriv", &deriv);
  // Nothing may be stored before this check: a failed read leaves the later values at their
  // initial zeros, which could pass for real settings.
  if (FAILED(hr)) return hr;
  *window = {static_cast<LONG>(left), static_cast<LONG>(right), static_cast<LONG>(order), static_cast<LONG>(deriv)};
  return S_OK;
}

// Returns the raw unsigned value; a caller that narrows it has to check the range first.
HRESULT ReadGaussWidth(INQParameterSet* params, ULONG* width) {
  return ReadULong(params, "SPLGaussFilterWidth", width);
}

// Shared by the Median template and outside callers, so the key is spelled in one place. The upper
// limit is applied by MedianMask, not here.
HRESULT ReadMedianWidth(INQParameterSet* params, ULONG* width) {
  return ReadULong(params, "SPLMedianFilterWidth", width);
}

// Compares while still unsigned, before narrowing: 40000 is refused here, whereas a bare cast to
// short would make it -25536. Zero passes through as 0. The mask must not be null, and it is left
// unwritten on refusal.
HRESULT MedianMask(ULONG width, short* mask) {
  if (width > static_cast<ULONG>(kMaxFilterSide)) return E_INVALIDARG;
  *mask = static_cast<short>(width);
  return S_OK;
}

}  // namespace nqspl

using nqspl::Median;
using nqspl::Notch;
using nqspl::Threshold;
using E = CNoiseFilterEngine;

HRESULT SmoothSGDoubleFromParams(INQParameterSet* params, double* data, unsigned long n) {
  nqspl::SGWindow w;
  if (HRESULT hr = nqspl::ReadSGWindow(params, &w); FAILED(hr)) return hr;
  CNoiseFilterEngine engine;
  // The derivative comes before the order here, the reverse of their places in SGWindow. Both are
  // LONG, so a swap would compile without complaint.
  return engine.SmoothSGDouble(data, n, w.left, w.right, w.deriv, w.order);
}

// Threshold expects the automatic member first and the fixed one second. It calls both with the
// same arguments, so swapped pointers would still compile and run the wrong variant.
HRESULT WaveletThresholdDoubleFromParams(INQParameterSet* params, double* data, unsigned long n) {
  return Threshold(params, data, n, &E::WaveletDenoiseAutoDouble, &E::WaveletDenoiseFixedDouble);
}
HRESULT WaveletThresholdFloatFromParams(INQParameterSet* params, float* data, unsigned long n) {
  return Threshold(params, data, n, &E::WaveletDenoiseAutoFloat, &E::WaveletDenoiseFixedFloat);
}
HRESULT WaveletThresholdShortFromParams(INQParameterSet* params, int16_t* data, unsigned long n) {
  return Threshold(params, data, n, &E::WaveletDenoiseAutoShort, &E::WaveletDenoiseFixedShort);
}
HRESULT WaveletThresholdUShortFromParams(INQParameterSet* params, uint16_t* data, unsigned long n) {
  return Threshold(params, data, n, &E::WaveletDenoiseAutoUShort, &E::WaveletDenoiseFixedUShort);
}
// Long in these names means a 32-bit int32_t sample, whatever the width of the platform's long.
HRESULT WaveletThresholdLongFromParams(INQParameterSet* params, int32_t* data, unsigned long n) {
  return Threshold(params, data, n, &E::WaveletDenoiseAutoLong, &E::WaveletDenoiseFixedLong);
}

// The data pointer and the member are deduced separately by Notch, so a member for another sample
// type fails to compile when Notch calls it rather than converting the buffer.
HRESULT WaveletNotchDoubleFromParams(INQParameterSet* params, double* data, unsigned long n) {
  return Notch(params, data, n, &E::WaveletNotchDouble);
}
HRESULT WaveletNotchFloatFromParams(INQParameterSet* params, float* data, unsigned long n) {
  return Notch(params, data, n, &E::WaveletNotchFloat);
}
HRESULT WaveletNotchShortFromParams(INQParameterSet* params, int16_t* data, unsigned long n) {
  return Notch(params, data, n, &E::WaveletNotchShort);
}
HRESULT WaveletNotchUShortFromParams(INQParameterSet* params, uint16_t* data, unsigned long n) {
  return Notch(params, data, n, &E::WaveletNotchUShort);
}
HRESULT WaveletNotchLongFromParams(INQParameterSet* params, int32_t* data, unsigned long n) {
  return Notch(params, data, n, &E::WaveletNotchLong);
}

HRESULT MedianFilterDoubleFromParams(INQParameterSet* params, double* data, unsigned long n) {
  return Median(params, data, n, &E::MedianFilterDouble);
}
HRESULT MedianFilterFloatFromParams(INQParameterSet* params, float* data, unsigned long n) {
  return Median(params, data, n, &E::MedianFilterFloat);
}
// The member bound here is MedianFilterShortCore, which breaks the naming pattern of its siblings;
// it gets the same checked mask as they do.
HRESULT MedianFilterShortFromParams(INQParameterSet* params, int16_t* data, unsigned long n) {
  return Median(params, data, n, &E::MedianFilterShortCore);
}
HRESULT MedianFilterLongFromParams(INQParameterSet* params, int32_t* data, unsigned long n) {
  return Median(params, data, n, &E::MedianFilterLong);
}
