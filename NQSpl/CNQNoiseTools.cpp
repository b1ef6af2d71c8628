/*
 * Smooths samples in place or estimates their noise, with the algorithm chosen by a parameter set.
 * Each entry point reduces its input, a SAFEARRAY or a locked raw-data object, to an untyped
 * pointer, a count and a Kind; Smooth or Noise then picks the algorithm, and a switch on Kind
 * picks the routine for the sample type. Raw data has to be locked before its samples are used and
 * unlocked afterwards, also when the work fails. The validators check the same parameters
 * beforehand and list bad ones in a second set.
 */
#include "NQSpl/CNQNoiseTools.h"

#include "NQSpl/CNoiseFilterEngine.h"
#include "NQSpl/CSavitzkyGolayKernel.h"
#include "NQSpl/FilterEntryPoints.h"
#include "NQSpl/RawDataClient.h"
#include "NQSpl/SplArrays.h"
#include "NQSpl/SplParams.h"
#include "platform/com/Bstr.h"
#include "platform/com/Variant.h"

#include <algorithm>
#include <cfloat>
#include <cstdint>

using korvane::com::Bstr;
using nqspl::ElementType;

namespace {

// The sample types the tools filter: VT_R8, VT_R4 and VT_I2 arrays, and the four raw-data types.
enum class Kind { Double, Float, Short, UShort, Long };

// Whatever is neither VT_R8 nor VT_R4 counts as Short, so the caller must have refused other types
// first, as OpenSamples does.
Kind KindOfArray(VARTYPE vt) { return vt == VT_R8 ? Kind::Double : vt == VT_R4 ? Kind::Float : Kind::Short; }

Kind KindOfRaw(LONG type) {
  switch (type) {
    case NQRawDataUShort:
      return Kind::UShort;
    case NQRawDataLong:
      return Kind::Long;
    case NQRawDataFloat:
      return Kind::Float;
    default:
      return Kind::Double;
  }
}

HRESULT ReadLong(INQParameterSet* params, const char* name, LONG* value) {
  Bstr key(name);
  return GetLongParam(params, &key, value);
}

// The pointer is cast on the word of kind alone, so kind must describe the real element type and n
// must count elements, not bytes. Doubles go to an entry point that takes the parameter set
// itself; for the other types the window is read here and passed to the engine.
HRESULT SmoothSG(INQParameterSet* params, Kind kind, void* p, unsigned long n) {
  if (kind == Kind::Double) return SmoothSGDoubleFromParams(params, static_cast<double*>(p), n);
  nqspl::SGWindow w;
  if (HRESULT hr = nqspl::ReadSGWindow(params, &w); FAILED(hr)) return hr;
  CNoiseFilterEngine engine;
  switch (kind) {
    case Kind::Float:
      return engine.SmoothSGFloat(static_cast<float*>(p), n, w.left, w.right, w.deriv, w.order);
    case Kind::Short:
      // Mind the engine's names: the routines ending in ShortCore take signed 16-bit samples,
      // while those ending in plain Short take unsigned ones. The same holds for the Gaussian and
      // the wavelet noise calls below.
      return engine.SmoothSGShortCore(static_cast<int16_t*>(p), n, w.left, w.right, w.deriv, w.order);
    case Kind::UShort:
      return engine.SmoothSGShort(static_cast<uint16_t*>(p), n, w.left, w.right, w.deriv, w.order);
    default:
      return engine.SmoothSGLong(static_cast<int32_t*>(p), n, w.left, w.right, w.deriv, w.order);
  }
}

// Here the width is read once for all five kinds, and the engine has one routine per sample type.
HRESULT Gaussian(INQParameterSet* params, Kind kind, void* p, unsigned long n) {
  ULONG width = 0;
  if (HRESULT hr = nqspl::ReadGaussWidth(params, &width); FAILED(hr)) return hr;
  CNoiseFilterEngine engine;
  const long w = static_cast<long>(width);  // unsigned: a huge width is refused, not taken as negative
  switch (kind) {
    case Kind::Double:
      return engine.GaussianFilterDouble(static_cast<double*>(p), n, w);
    case Kind::Float:
      return engine.GaussianFilterFloat(static_cast<float*>(p), n, w);
    case Kind::Short:
      return engine.GaussianFilterShortCore(static_cast<int16_t*>(p), n, w);
    case Kind::UShort:
      return engine.GaussianFilterShort(static_cast<uint16_t*>(p), n, w);
    default:
      return engine.GaussianFilterLong(static_cast<int32_t*>(p), n, w);
  }
}

HRESULT Median(INQParameterSet* params, Kind kind, void* p, unsigned long n) {
  switch (kind) {
    case Kind::Double:
      return MedianFilterDoubleFromParams(params, static_cast<double*>(p), n);
    case Kind::Float:
      return MedianFilterFloatFromParams(params, static_cast<float*>(p), n);
    case Kind::Short:
      return MedianFilterShortFromParams(params, static_cast<int16_t*>(p), n);
    case Kind::Long:
      return MedianFilterLongFromParams(params, static_cast<int32_t*>(p), n);
    // The default case is UShort here, whereas the other switches on Kind leave Long to it. This
    // type has no entry point taking the parameter set, so the width is read and turned into the
    // engine's mask on the spot.
    default: {
      ULONG width = 0;
      short mask = 0;
      HRESULT hr = nqspl::ReadMedianWidth(params, &width);
      if (SUCCEEDED(hr)) hr = nqspl::MedianMask(width, &mask);
      if (FAILED(hr)) return hr;
      CNoiseFilterEngine engine;
      return engine.MedianFilterShort(static_cast<uint16_t*>(p), n, mask);
    }
  }
}

// Every kind has an entry point that takes the parameter set, so nothing is read here and a
// parameter error comes back from the chosen routine. WaveletNotch works the same way.
HRESULT WaveletThreshold(INQParameterSet* params, Kind kind, void* p, unsigned long n) {
  switch (kind) {
    case Kind::Double:
      return WaveletThresholdDoubleFromParams(params, static_cast<double*>(p), n);
    case Kind::Float:
      return WaveletThresholdFloatFromParams(params, static_cast<float*>(p), n);
    case Kind::Short:
      return WaveletThresholdShortFromParams(params, static_cast<int16_t*>(p), n);
    case Kind::UShort:
      return WaveletThresholdUShortFromParams(params, static_cast<uint16_t*>(p), n);
    default:
      return WaveletThresholdLongFromParams(params, static_cast<int32_t*>(p), n);
  }
}

HRESULT WaveletNotch(INQParameterSet* params, Kind kind, void* p, unsigned long n) {
  switch (kind) {
    case Kind::Double:
      return WaveletNotchDoubleFromParams(params, static_cast<double*>(p), n);
    case Kind::Float:
      return WaveletNotchFloatFromParams(params, static_cast<float*>(p), n);
    case Kind::Short:
      return WaveletNotchShortFromParams(params, static_cast<int16_t*>(p), n);
    case Kind::UShort:
      return WaveletNotchUShortFromParams(params, static_cast<uint16_t*>(p), n);
    default:
      return WaveletNotchLongFromParams(params, static_cast<int32_t*>(p), n);
  }
}

// Reads "SPLSmoothAlgorithm"; a value outside the five algorithms is E_INVALIDARG.
HRESULT ReadSmoothAlgorithm(INQParameterSet* params, LONG* algorithm) {
  HRESULT hr = ReadLong(params, "SPLSmoothAlgorithm", algorithm);
  if (FAILED(hr)) return hr;
  // The range test relies on splSavitzkyGolay being the lowest and splWaveletNotchFilter the
  // highest of the algorithm values.
  return *algorithm < splSavitzkyGolay || *algorithm > splWaveletNotchFilter ? E_INVALIDARG : S_OK;
}

// The default case matters for Filter, which reads the algorithm without the range check that
// FilterSA makes; an unknown value ends there as E_INVALIDARG before a sample is touched.
HRESULT Smooth(INQParameterSet* params, LONG algorithm, Kind kind, void* p, unsigned long n) {
  switch (algorithm) {
    case splSavitzkyGolay:
      return SmoothSG(params, kind, p, n);
    case splGaussian:
      return Gaussian(params, kind, p, n);
    case splMedianFilter:
      return Median(params, kind, p, n);
    case splWaveletThreshold:
      return WaveletThreshold(params, kind, p, n);
    case splWaveletNotchFilter:
      return WaveletNotch(params, kind, p, n);
    default:
      return E_INVALIDARG;
  }
}

// The offset counts elements of T: first = 10 moves a float pointer by 40 bytes. The cast
// therefore has to come before the addition.
template <class T>
const T* At(const void* p, LONG first) {
  return static_cast<const T*>(p) + first;
}

// n is the length of the range that starts at first, not of the whole array, so first + n must
// stay within the samples; ClampRange sees to that. An unknown algorithm returns E_INVALIDARG and
// leaves *noise as it was.
HRESULT Noise(LONG algorithm, Kind kind, const void* p, LONG first, unsigned long n, double* noise) {
  if (algorithm == splWaveletNoiseEstimation) {
    CNoiseFilterEngine engine;
    switch (kind) {
      case Kind::Double:
        return engine.CalcWaveletNoiseDouble(At<double>(p, first), n, noise);
      case Kind::Float:
        return engine.CalcWaveletNoiseFloat(At<float>(p, first), n, noise);
      case Kind::Short:
        return engine.CalcWaveletNoiseShortCore(At<int16_t>(p, first), n, noise);
      case Kind::UShort:
        return engine.CalcWaveletNoiseShort(At<uint16_t>(p, first), n, noise);
      default:
        return engine.CalcWaveletNoiseLong(At<int32_t>(p, first), n, noise);
    }
  }
  if (algorithm == splCalcRMSNoise) {
    switch (kind) {
      case Kind::Double:
        return CalcRMSNoiseDouble(At<double>(p, first), n, noise);
      case Kind::Float:
        return CalcRMSNoiseFloat(At<float>(p, first), n, noise);
      case Kind::Short:
        return CalcRMSNoiseShort(At<int16_t>(p, first), n, noise);
      case Kind::UShort:
        return CalcRMSNoiseUShort(At<uint16_t>(p, first), n, noise);
      default:
        return CalcRMSNoiseLong(At<int32_t>(p, first), n, noise);
    }
  }
  return E_INVALIDARG;
}

// The range as the parameter set gives it: zero-based, both ends included and not yet checked
// against the sample count.
struct NoiseSettings {
  LONG algorithm = 0, start = 0, end = 0;
};

// All three parameters are required. Reading stops at the first failure and returns its code, so
// the settings may then be partly filled.
HRESULT ReadNoiseSettings(INQParameterSet* params, NoiseSettings* s) {
  HRESULT hr = ReadLong(params, "SPLNoiseCalcAlgorithm", &s->algorithm);
  if (SUCCEEDED(hr)) hr = ReadLong(params, "SPLNoiseCalcRangeStartIndex", &s->start);
  if (SUCCEEDED(hr)) hr = ReadLong(params, "SPLNoiseCalcRangeEndIndex", &s->end);
  return hr;
}

// The range of the noise estimate over n samples: an end at or beyond the last sample means the last (compared
// unsigned on the array path, so a negative end too), a start below 1 means 0, and fewer than 32 points mean the
// whole array.
void ClampRange(const NoiseSettings& s, LONG n, bool unsignedEnd, LONG* first, LONG* count) {
  // The 64-bit copies keep end - start from overflowing when the parameters lie near the limits of
  // LONG.
  int64_t start = s.start, end = s.end;
  // With n = 100, start = 50 and end = -1, the unsigned comparison sees 4294967295 and takes the
  // end as 99, giving samples 50 to 99. The signed comparison leaves -1, the range is then too
  // short, and the whole array is used.
  const bool beyond = unsignedEnd ? static_cast<ULONG>(s.end) >= static_cast<ULONG>(n) : s.end >= n;
  if (beyond) end = int64_t{n} - 1;
  if (start < 1) start = 0;
  // Both ends are included, so a difference of 31 is 32 points: 10 to 41 is kept, 10 to 40 becomes
  // the whole array. A start beyond the end falls in here too, which keeps the result inside the
  // array. With n = 0 this gives first 0 and count 0.
  if (end - start < 31) start = 0, end = int64_t{n} - 1;
  *first = static_cast<LONG>(start);
  *count = static_cast<LONG>(end - start + 1);
}

// Checks the array argument of the array methods and opens it.
HRESULT OpenSamples(CVariantArray& array, Kind* kind, LONG* count, void** data) {
  // The type has to be settled before KindOfArray, which would take any other type for Short. Both
  // callers keep the CVariantArray in scope until they have finished with the data pointer.
  const VARTYPE vt = ElementType(array);
  if ((vt != VT_R8 && vt != VT_R4 && vt != VT_I2) || !nqspl::HasOneDimension(array)) return E_INVALIDARG;
  *kind = KindOfArray(vt);
  return nqspl::OpenVector(array, count, data);
}

// Lists a value that breaks a rule between several parameters, which a range check of one
// parameter cannot see. The order after the name is value, default, minimum, maximum, and all four
// go out as VT_I4.
HRESULT Record(INQParameterSet* invalid, const char* name, LONG value, LONG def, LONG min, LONG max) {
  Bstr key(name);
  korvane::com::Variant v, d, lo, hi;
  v.vt = d.vt = lo.vt = hi.vt = VT_I4;
  v.lVal = value, d.lVal = def, lo.lVal = min, hi.lVal = max;
  return AddInvalidParam(invalid, &key, &v, E_INVALID_PARAMETER_VALUE, &d, &lo, &hi);
}

HRESULT CheckLong(INQParameterSet* in, INQParameterSet* invalid, const char* name, LONG def, LONG min, LONG max) {
  Bstr key(name);
  return ValidateLongParam(in, invalid, &key, def, &min, &max);
}

// Accepts zero up to the largest float, although the parameter itself is a double.
HRESULT CheckDouble(INQParameterSet* in, INQParameterSet* invalid, const char* name, double def) {
  Bstr key(name);
  const double min = 0, max = FLT_MAX;
  return ValidateDoubleParam(in, invalid, &key, def, &min, &max);
}

// Flags are checked as shorts with the VARIANT_BOOL values, -1 for true and 0 for false; the
// default offered is true.
HRESULT CheckFlag(INQParameterSet* in, INQParameterSet* invalid, const char* name) {
  static const SHORT values[] = {-1, 0};
  static const char* const names[] = {"-1", "0"};
  Bstr key(name);
  return ValidateShortParamInList(in, invalid, &key, -1, values, names);
}

// Works in two stages: first each parameter against its own range, then the rules that tie window,
// order and derivative together. A parameter can therefore be listed for either reason.
HRESULT ValidateSG(INQParameterSet* in, INQParameterSet* invalid) {
  bool ok = true;
  // The &= does not short-circuit, so all four checks run and one call lists every value that is
  // out of range.
  ok &= SUCCEEDED(CheckLong(in, invalid, "SPLSGPointsLeft", 3, 0, nqspl::kMaxFilterSide));
  ok &= SUCCEEDED(CheckLong(in, invalid, "SPLSGPointsRight", 3, 0, nqspl::kMaxFilterSide));
  ok &= SUCCEEDED(CheckLong(in, invalid, "SPLSGPolyOrder", 4, 0, 6));
  ok &= SUCCEEDED(CheckLong(in, invalid, "SPLSGDeriv", 0, 0, 6));
  if (!ok) return E_FAIL;
  nqspl::SGWindow w;
  HRESULT hr = nqspl::ReadSGWindow(in, &w);
  if (FAILED(hr)) return hr;
  const LONG left = w.left, right = w.right, order = w.order, deriv = w.deriv;
  bool refused = false;
  if (left + right <= order + deriv) {
    // Too short a window: both sides are listed with a default that would do.
    const LONG def = (order + deriv) / 2 + 1;
    // With order 4 and derivative 1 the default is 5 / 2 + 1 = 3 a side, and 3 + 3 exceeds 5 as
    // required. The default is also the minimum listed, since twice that number is more than order
    // + derivative whether the sum is odd or even.
    hr = Record(invalid, "SPLSGPointsLeft", left, def, def, nqspl::kMaxFilterSide);
    if (SUCCEEDED(hr)) hr = Record(invalid, "SPLSGPointsRight", right, def, def, nqspl::kMaxFilterSide);
    if (FAILED(hr)) return hr;
    // The window has left + right + 1 points and the polynomial order + 1 coefficients. Sides of 2
    // with order 4 and derivative 0 give five of each, so the sides are listed but the result
    // stays S_OK; sides of 1 and 2 give four points and are refused.
    refused = left + right < order;  // fewer points than unknowns: the engine refuses it
  }
  // A polynomial has no derivative above its order other than zero. The listed maximum is the
  // order in use, not the general limit of 6 checked above.
  if (deriv > order) {
    hr = Record(invalid, "SPLSGDeriv", deriv, 0, 0, order);
    if (FAILED(hr)) return hr;
    refused = true;
  }
  return refused ? E_FAIL : S_OK;
}

HRESULT ValidateWaveletThreshold(INQParameterSet* in, INQParameterSet* invalid) {
  bool ok = SUCCEEDED(CheckFlag(in, invalid, "SPLWaveletSoftThreshold"));
  const bool autoValid = SUCCEEDED(CheckFlag(in, invalid, "SPLWaveletAutoCalcNoise"));
  ok &= autoValid;
  // Which level applies depends on this flag: the signal-to-noise threshold when the noise is
  // calculated, the noise level when it is given. If the flag itself is bad, neither is checked,
  // as the choice would be arbitrary.
  if (autoValid) {
    bool autoNoise = false;
    Bstr key("SPLWaveletAutoCalcNoise");
    if (FAILED(GetBoolParam(in, &key, &autoNoise))) return E_FAIL;
    ok &= SUCCEEDED(autoNoise ? CheckDouble(in, invalid, "SPLWaveletSNThreshold", 2.0)
                              : CheckDouble(in, invalid, "SPLWaveletDenoiseNoiseLevel", 1.0));
  }
  return ok ? S_OK : E_FAIL;
}

}  // namespace

const korvane::com::DispatchTable& CNQNoiseTools::Dispatch() {
  using D = korvane::com::DispatchBuilder<INQNoiseTools>;
  static const korvane::com::DispatchTable table{
      D::Method("FilterSA", 1, &INQNoiseTools::FilterSA),
      D::Method("Filter", 2, &INQNoiseTools::Filter),
      D::Method("CalcNoise", 3, &INQNoiseTools::CalcNoise).Retval(),
      D::Method("CalcNoiseSA", 4, &INQNoiseTools::CalcNoiseSA).Retval(),
      D::Method("ValidateCalcNoise", 5, &INQNoiseTools::ValidateCalcNoise),
      D::Method("ValidateFilter", 6, &INQNoiseTools::ValidateFilter),
  };
  return table;
}

// Errors surface in a fixed order: null pointers, then the array, then the algorithm, then the
// parameters of that algorithm. The samples are changed in the caller's array, so there is no
// separate result.
HRESULT CNQNoiseTools::FilterSA(INQParameterSet* pParams, VARIANT* pY) {
  if (!pParams || !pY) return E_POINTER;
  CVariantArray array(pY);
  Kind kind = Kind::Double;
  LONG count = 0;
  void* data = nullptr;
  HRESULT hr = OpenSamples(array, &kind, &count, &data);
  if (FAILED(hr)) return hr;
  LONG algorithm = 0;
  hr = ReadSmoothAlgorithm(pParams, &algorithm);
  if (FAILED(hr)) return hr;
  return Smooth(pParams, algorithm, kind, data, static_cast<unsigned long>(count));
}

HRESULT CNQNoiseTools::Filter(INQParameterSet* pParams, INQRawData* pY) {
  if (!pParams || !pY) return E_POINTER;
  bool readOnly = false;
  HRESULT hr = nqspl::IsRawDataReadOnly(pY, &readOnly);
  if (FAILED(hr)) return hr;
  // Filtering writes into the samples, so a read-only object is refused before the service is
  // opened or anything is locked. CalcNoise only reads and has no such test.
  if (readOnly) return E_INVALIDARG;
  nqspl::RawDataService service;
  hr = service.Open();
  if (FAILED(hr)) return hr;
  LONG algorithm = 0;
  // Read before the lock, so that a missing parameter can return without having to unlock.
  hr = ReadLong(pParams, "SPLSmoothAlgorithm", &algorithm);
  if (FAILED(hr)) return hr;
  nqspl::RawDataAccess access(service);
  hr = access.Lock(pY);
  if (FAILED(hr)) return hr;
  // The result is kept instead of returned, because the unlock below must follow a failed filter
  // as well. If both fail, the filter's error is the one reported.
  const HRESULT result = Smooth(pParams, algorithm, KindOfRaw(access.Type()), access.Samples(),
                                static_cast<unsigned long>(access.Count()));
  const HRESULT unlocked = access.Unlock();
  return FAILED(result) ? result : unlocked;
}

HRESULT CNQNoiseTools::CalcNoise(INQParameterSet* pParams, INQRawData* pY, double* noise) {
  if (!pParams || !pY || !noise) return E_POINTER;
  nqspl::RawDataService service;
  HRESULT hr = service.Open();
  if (FAILED(hr)) return hr;
  NoiseSettings settings;
  hr = ReadNoiseSettings(pParams, &settings);
  if (FAILED(hr)) return hr;
  nqspl::RawDataAccess access(service);
  hr = access.Lock(pY);
  if (FAILED(hr)) return hr;
  LONG first = 0, count = 0;
  // Raw data compares the end signed, the array method unsigned, so a negative end can give
  // different ranges in the two.
  ClampRange(settings, access.Count(), false, &first, &count);
  const HRESULT result = Noise(settings.algorithm, KindOfRaw(access.Type()), access.Samples(), first,
                               static_cast<unsigned long>(count), noise);
  const HRESULT unlocked = access.Unlock();
  return FAILED(result) ? result : unlocked;
}

HRESULT CNQNoiseTools::CalcNoiseSA(INQParameterSet* pParams, VARIANT* pX, VARIANT* pY, double* noise) {
  if (!pParams || !pX || !pY || !noise) return E_POINTER;
  CVariantArray array(pY);
  Kind kind = Kind::Double;
  LONG n = 0;
  void* data = nullptr;
  HRESULT hr = OpenSamples(array, &kind, &n, &data);
  if (FAILED(hr)) return hr;
  NoiseSettings settings;
  hr = ReadNoiseSettings(pParams, &settings);
  if (FAILED(hr)) return hr;
  LONG first = 0, count = 0;
  // The range is clamped against the element count of pY, the array whose samples are measured.
  ClampRange(settings, n, true, &first, &count);
  return Noise(settings.algorithm, kind, data, first, static_cast<unsigned long>(count), noise);
}

// Checks the algorithm alone. Start and end need no limits here, because ClampRange turns any pair
// of values into a range inside the array.
HRESULT CNQNoiseTools::ValidateCalcNoise(INQParameterSet* pInputParamSet, INQParameterSet* pInvalidParamSet) {
  static const LONG values[] = {splCalcRMSNoise, splWaveletNoiseEstimation};
  static const char* const names[] = {"splCalcRMSNoise", "splWaveletNoiseEstimation"};
  Bstr key("SPLNoiseCalcAlgorithm");
  return ValidateLongParamInList(pInputParamSet, pInvalidParamSet, &key, splWaveletNoiseEstimation, values, names);
}

HRESULT CNQNoiseTools::ValidateFilter(INQParameterSet* pInputParamSet, INQParameterSet* pInvalidParamSet) {
  // Values and names are matched by position, so an algorithm added to one list needs its name at
  // the same place in the other.
  static const LONG values[] = {splSavitzkyGolay, splGaussian, splMedianFilter, splWaveletThreshold,
                                splWaveletNotchFilter};
  static const char* const names[] = {"splSavitzkyGolay", "splGaussian", "splMedianFilter", "splWaveletThreshold",
                                      "splWaveletNotchFilter"};
  Bstr key("SPLSmoothAlgorithm");
  HRESULT hr = ValidateLongParamInList(pInputParamSet, pInvalidParamSet, &key, splSavitzkyGolay, values, names);
  // Without a valid algorithm it is not known which other parameters apply, so checking stops
  // here.
  if (FAILED(hr)) return hr;
  LONG algorithm = 0;
  hr = ReadLong(pInputParamSet, "SPLSmoothAlgorithm", &algorithm);
  if (FAILED(hr)) return hr;
  switch (algorithm) {
    case splSavitzkyGolay:
      return ValidateSG(pInputParamSet, pInvalidParamSet);
    case splGaussian:
      return CheckLong(pInputParamSet, pInvalidParamSet, "SPLGaussFilterWidth", 3, 3, nqspl::kMaxFilterSide);
    case splMedianFilter:
      return CheckLong(pInputParamSet, pInvalidParamSet, "SPLMedianFilterWidth", 3, 3, nqspl::kMaxFilterSide);
    case splWaveletThreshold:
      return ValidateWaveletThreshold(pInputParamSet, pInvalidParamSet);
    case splWaveletNotchFilter: {
      // Both limits are checked before the results are combined, so that a bad minimum does not
      // hide a bad maximum.
      const bool lo =
          SUCCEEDED(CheckLong(pInputParamSet, pInvalidParamSet, "SPLWaveletNotchMinFeature", 0, 0, INT32_MAX));
      const bool hi =
          SUCCEEDED(CheckLong(pInputParamSet, pInvalidParamSet, "SPLWaveletNotchMaxFeature", INT32_MAX, 0, INT32_MAX));
      return lo && hi ? S_OK : E_FAIL;
    }
    default:
      return E_FAIL;
  }
}
