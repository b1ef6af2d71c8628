/*
 * Detects peaks in a profile, given as X and Y arrays or as raw data with a calibration, and
 * returns them as a peak list. Both paths estimate the noise on a private copy of the intensities,
 * smooth that copy, find the peaks on it and measure the half-height widths on the caller's
 * samples. Positions stay sample indices until then; the array path looks them up in X, the raw
 * path turns them into times and then masses. Record makes the last selection and adds the peaks
 * to the list. The validators at the end check the same parameters without detecting anything.
 */
#include "NQSpl/CNQPeakDetect.h"

#include "NQSpl/PeakDetectOps.h"
#include "NQSpl/RawDataClient.h"
#include "NQSpl/SplAlloc.h"
#include "NQSpl/SplArrays.h"
#include "NQSpl/SplNamedParams.h"
#include "NQSpl/SplParams.h"
#include "calibration_mgmt/INQCalibration.h"
#include "platform/com/Bstr.h"
#include "platform/com/ComApi.h"
#include "platform/com/ComPtr.h"
#include "platform/com/Variant.h"

#include <cfloat>
#include <cmath>
#include <new>
#include <vector>

using korvane::com::Bstr;
using korvane::com::ComPtr;
using korvane::com::Variant;
using nqspl::ReadDouble;
using nqspl::ReadLong;
using namespace nqspl;

namespace {

// The result list and its record type. The list is made first: the peak-list library registers its record
// types when it makes its first list in the process.
struct Output {
  // Holds the only reference until HandOver, so an early return releases the list and whatever was
  // added to it.
  ComPtr<INQPeakList> list;
  ComPtr<IRecordInfo> info;
  HRESULT Make() {
    HRESULT hr = ::CoCreateInstance(CLSID_NQPeakList, nullptr, CLSCTX_ALL, IID_INQPeakList,
                                    reinterpret_cast<void**>(list.GetAddressOf()));
    if (FAILED(hr)) return hr;
    return GetRecordInfoFromGuids(LIBID_NQPEAKLISTLIBLib, 1, 0, 0, GUID_NQPeakListPeakStr, info.GetAddressOf());
  }
  // Detach passes the reference on without releasing it. Call this last: the list is gone from
  // here afterwards, and callers that return earlier leave the null they stored at the start.
  HRESULT HandOver(INQPeakList** out) {
    *out = list.Detach();
    return S_OK;
  }
};

// An optional parameter: its value when the set holds it, else the default. A failed question is returned.
template <class T, class Reader>
HRESULT ReadOptional(INQParameterSet* set, const char* name, T def, Reader read, T* out) {
  *out = def;
  bool present = false;
  HRESULT hr = IsPresent(set, name, &present);
  // One return serves two cases: a failed question gives its error, an absent parameter gives
  // success with the default already in place.
  if (FAILED(hr) || !present) return hr;
  Bstr n(name);
  // A parameter that is present but cannot be read is an error; the default does not stand in for
  // it.
  return read(set, &n, out);
}

HRESULT ReadTofFlag(INQParameterSet* set, bool* tof) {
  return ReadOptional(set, "SPLPeakDetectTOFScaleSigToNoiseThreshold", false, &GetBoolParam, tof);
}

HRESULT ReadMinNoise(INQParameterSet* set, double* limit) {
  return ReadOptional(set, "SPLPeakDetectMinNoiseLimit", 1.0, &GetDoubleParam, limit);
}

// Smoothing of the copy, the algorithm check, the scan on the copy and the half-height crossings on the
// caller's samples.
template <class T>
HRESULT SmoothAndFind(INQParameterSet* params, T* copy, const T* original, LONG n, double threshold,
                      const NoiseWindows& windows, const NoiseLevels& levels, const WidthSegments& segments,
                      DetectedPeaks& peaks) {
  // The noise levels must be computed before this call, since smoothing overwrites the copy they
  // are taken from.
  HRESULT hr = SmoothSegments(copy, n, segments);
  if (FAILED(hr)) return hr;
  LONG algorithm = -1;
  if (FAILED(hr = ReadLong(params, "SPLPeakDetectAlgorithm", &algorithm))) return hr;
  if (algorithm != splFirstDerivative) return E_INVALIDARG;
  if (FAILED(hr = FindPeaks(params, copy, n, threshold, windows, levels, segments, peaks))) return hr;
  // Smoothing broadens peaks, so the widths come from the unsmoothed samples. The original must
  // have the same n samples as the copy, because the peak positions index both.
  HalfHeightWidth(original, n, peaks);
  return S_OK;
}

// A peak's positions as X values (or masses).
struct Positions {
  // Filled by position in two places, so a change of this order has to be made in both push_back
  // calls as well.
  double centroid, apex, leftEdge, rightEdge, leftHalf, rightHalf;
};

// X at a fractional position: (floor(p) + 1 - p) X[floor(p)] + (p - floor(p)) X[floor(p) + 1]; nothing beyond
// the last sample is read.
template <class X>
double XAt(const X* x, LONG n, double p) {
  // Written as a negation so that NaN goes to the first sample along with zero and negative
  // positions; the cast to LONG below would be undefined for it. n must be at least 1.
  if (!(p > 0)) return x[0];
  const double f = std::floor(p);
  if (f >= n - 1) return x[n - 1];
  const LONG i = static_cast<LONG>(f);
  // For p = 2.25 with x[2] = 10 and x[3] = 14 the fraction is 0.25, and the result is 0.75 * 10 +
  // 0.25 * 14 = 11.
  const double frac = p - f;
  if (frac == 0) return x[i];
  return (1 - frac) * x[i] + frac * static_cast<double>(x[i + 1]);
}

// For positions that lie on a sample: the fraction is cut off, not interpolated, and the index is
// held within 0 to n - 1.
template <class X>
double XAtSample(const X* x, LONG n, float p) {
  const LONG i = p > 0 ? static_cast<LONG>(p) : 0;
  return x[i < n ? i : n - 1];
}

// Drops the peaks that fail the last tests and adds the rest in their order. positions[i] must
// belong to peaks[i], and xLast is in the same unit as the positions.
HRESULT Record(Output& out, const DetectedPeaks& peaks, const std::vector<Positions>& positions, double xLast, bool tof,
               double threshold) {
  for (size_t i = 0; i < peaks.size(); ++i) {
    const DetectedPeak& p = peaks[i];
    const Positions& x = positions[i];
    const double width = x.rightHalf - x.leftHalf;
    // The centroid is a divisor below, so zero, negative and NaN values are dropped before it is
    // used.
    if (!(x.centroid > 0)) continue;
    // The demand rises towards low X: with threshold 4 and xLast 4000, a peak at 1000 needs 4 *
    // sqrt(4) = 8, while one at 4000 needs just 4.
    if (tof && p.signalToNoise < threshold * std::sqrt(xLast / x.centroid)) continue;
    // The negated comparisons drop NaN too. The width limit keeps the resolution from being
    // divided by zero or by a negative width.
    if (!(p.height > 0) || !(p.area > 0) || !(width >= FLT_MIN)) continue;
    NQPeakListPeakStr rec{};
    rec.centroidCoordinate = static_cast<float>(x.centroid);
    rec.apexCoordinate = static_cast<float>(x.apex);
    rec.height = p.height;
    rec.baseline = p.baseline;
    rec.area = p.area;
    rec.signalToNoise = p.signalToNoise;
    // Centroid over the full width at half height: 1000 with a width of 0.25 gives 4000.
    rec.resolution = static_cast<float>(x.centroid / width);
    rec.leftEdgeX = static_cast<float>(x.leftEdge);
    rec.leftEdgeY = p.leftEdgeY;
    rec.rightEdgeX = static_cast<float>(x.rightEdge);
    rec.rightEdgeY = p.rightEdgeY;
    VARIANT v;
    VariantInit(&v);
    v.vt = VT_RECORD;
    // The VARIANT borrows rec from the stack and the record info without a reference of its own,
    // so it must not go to VariantClear, which would release what it does not own.
    v.pvRecord = &rec;
    v.pRecInfo = out.info.Get();
    if (HRESULT hr = out.list->AddPeak(&v); FAILED(hr)) return hr;
  }
  return S_OK;
}

// Bad input the detection would turn into nonsense: X that falls, or values that are not numbers.
template <class T>
bool AllFinite(const T* v, LONG n) {
  // Integer samples have no NaN or infinity, so for them the loop is left out at compile time.
  if constexpr (std::is_floating_point_v<T>) {
    for (LONG i = 0; i < n; ++i)
      if (!std::isfinite(v[i])) return false;
  }
  return true;
}
template <class X>
bool Ascending(const X* x, LONG n) {
  // Equal neighbours are allowed. An array of no or one sample passes.
  for (LONG i = 1; i < n; ++i)
    if (!(x[i] >= x[i - 1])) return false;
  return true;
}

// The private copy of the intensities that smoothing and detection change.
template <class T>
HRESULT PrivateCopy(const T* y, LONG n, T** copy) {
  // The caller's samples stay untouched, as the half-height step needs them later. Callers declare
  // their ScratchCall before asking for the copy and keep it until they return; nothing here frees
  // the array.
  return nqspl::Guarded([&] {
    *copy = ScratchArray<T>(0, static_cast<size_t>(n));
    std::copy(y, y + n, *copy);
    return S_OK;
  });
}

// T is the intensity type and X the type of the X values. The result goes into out.list; an empty
// input or a profile without peaks is a success that leaves the list empty.
template <class T, class X>
HRESULT DetectOnArrays(INQParameterSet* params, const T* y, const X* x, LONG n, bool tof, Output& out) {
  if (!AllFinite(y, n) || !AllFinite(x, n) || !Ascending(x, n)) return E_INVALIDARG;
  // Has to come before the peak search and the use of x[n - 1], which need at least one sample.
  if (n == 0) return S_OK;
  const ScratchCall call;
  T* copy = nullptr;
  if (HRESULT hr = PrivateCopy(y, n, &copy); FAILED(hr)) return hr;
  double minNoise = 1.0, threshold = 0;
  LONG type = 0;
  HRESULT hr = ReadMinNoise(params, &minNoise);
  if (FAILED(hr)) return hr;
  if (FAILED(hr = ReadLong(params, "SPLPeakSNThresholdType", &type))) return hr;
  if (FAILED(hr = ReadDouble(params, "SPLPeakSNThreshold", &threshold))) return hr;
  NoiseSource source;
  source.x = x;
  // Tells the noise code which of the two X types source.x points at, so the two fields must be
  // set together.
  source.xIsDouble = std::is_same_v<X, double>;
  NoiseWindows windows;
  NoiseLevels levels;
  // Runs on the copy while it still holds the plain intensities; SmoothAndFind changes it
  // afterwards.
  if (FAILED(hr = NoiseLevelsFor(params, copy, n, source, minNoise, type, windows, levels))) return hr;
  LONG model = 0;
  WidthModel points;
  WidthSegments segments;
  if (FAILED(hr = ReadWidthModel(params, &model, points))) return hr;
  if (FAILED(hr = BuildWidthSegments(x, n, model, points, segments))) return hr;
  DetectedPeaks peaks;
  if (FAILED(hr = SmoothAndFind(params, copy, y, n, threshold, windows, levels, segments, peaks))) return hr;
  if (peaks.empty()) return S_OK;
  std::vector<Positions> positions;
  // The reserve is the one allocation for the positions, so the push_back calls below cannot throw
  // out of this method.
  try {
    positions.reserve(peaks.size());
  } catch (const std::bad_alloc&) {
    return E_OUTOFMEMORY;
  }
  // Centroid and half-height points fall between samples and are interpolated; apex and edges are
  // samples and are looked up.
  for (const DetectedPeak& p : peaks)
    positions.push_back({XAt(x, n, p.centroid), XAtSample(x, n, p.apex), XAtSample(x, n, p.leftEdge),
                         XAtSample(x, n, p.rightEdge), XAt(x, n, p.leftHalf), XAt(x, n, p.rightHalf)});
  // X was checked to be ascending, so its last value is the largest and the scaled threshold does
  // not fall below the plain one.
  return Record(out, peaks, positions, static_cast<double>(x[n - 1]), tof, threshold);
}

// Does the raw-data work that needs the lock and returns the peaks as sample positions. The caller
// holds the lock, releases it whatever this returns, and converts the positions afterwards.
template <class T>
HRESULT DetectOnRaw(INQParameterSet* params, RawDataAccess& access, INQCalibration* cal, LONG model, WidthModel& points,
                    LONG type, double threshold, DetectedPeaks& peaks) {
  const LONG n = access.Count();
  const T* samples = access.SamplesAs<T>();
  if (!AllFinite(samples, n)) return E_INVALIDARG;
  if (n == 0) return S_OK;
  const ScratchCall call;
  T* copy = nullptr;
  if (HRESULT hr = PrivateCopy(samples, n, &copy); FAILED(hr)) return hr;
  double minNoise = 1.0;
  HRESULT hr = ReadMinNoise(params, &minNoise);
  if (FAILED(hr)) return hr;
  NoiseSource source;
  // Raw data has no X array; sample i stands at time start + i * increment, and the calibration
  // relates times to masses.
  source.cal = cal;
  source.startTime = access.Start();
  source.increment = access.Increment();
  NoiseWindows windows;
  NoiseLevels levels;
  if (FAILED(hr = NoiseLevelsFor(params, copy, n, source, minNoise, type, windows, levels))) return hr;
  WidthSegments segments;
  if (FAILED(hr = BuildWidthSegmentsRawData(cal, n, access.Start(), access.Increment(), model, points, segments)))
    return hr;
  return SmoothAndFind(params, copy, samples, n, threshold, windows, levels, segments, peaks);
}

}  // namespace

const korvane::com::DispatchTable& CNQPeakDetect::Dispatch() {
  using D = korvane::com::DispatchBuilder<INQPeakDetect>;
  static const korvane::com::DispatchTable table{
      D::Method("DetectPeaksSA", 1, &INQPeakDetect::DetectPeaksSA).Retval().Params({"pParams", "pX", "pY"}),
      D::Method("DetectPeaks", 2, &INQPeakDetect::DetectPeaks).Retval().Params({"pParams", "pY", "pCal"}),
      D::Method("Validate", 3, &INQPeakDetect::Validate).Params({"pInputParamSet", "pInvalidParamSet"}),
  };
  return table;
}

HRESULT CNQPeakDetect::DetectPeaksSA(INQParameterSet* pParams, VARIANT* pX, VARIANT* pY, INQPeakList** pPeakList) {
  if (!pPeakList) return E_POINTER;
  *pPeakList = nullptr;
  if (!pY || !pX || !pParams) return E_POINTER;
  Output out;
  HRESULT hr = out.Make();
  if (FAILED(hr)) return hr;
  bool tof = false;
  if (FAILED(hr = ReadTofFlag(pParams, &tof))) return hr;

  CVariantArray ys(pY), xs(pX);
  const VARTYPE yt = ElementType(ys), xt = ElementType(xs);
  // Intensities may be double, float or 16-bit integers, X double or float. Any other type must
  // stop here, because the choice of template below takes whatever is left for int16_t or float.
  if ((yt != VT_R8 && yt != VT_R4 && yt != VT_I2) || !IsRealType(xt) || !HasOneDimension(ys) || !HasOneDimension(xs) ||
      FAILED(ys.CheckElementType()) || FAILED(xs.CheckElementType()))
    return E_INVALIDARG;
  LONG n = 0, nx = 0;
  if (FAILED(hr = ys.GetCount(1, &n))) return hr;
  // Every sample needs its X value, so a different count is bad input even if X is longer.
  if (FAILED(xs.GetCount(1, &nx)) || nx != n) return E_INVALIDARG;
  void *y = nullptr, *x = nullptr;
  if (FAILED(hr = ys.AccessData(&y)) || FAILED(hr = xs.AccessData(&x))) return hr;

  // The argument's type fixes the intensity type and xt the X type, so the three calls below cover
  // all six combinations.
  auto run = [&](auto* yv) {
    return xt == VT_R8 ? DetectOnArrays(pParams, yv, static_cast<const double*>(x), n, tof, out)
                       : DetectOnArrays(pParams, yv, static_cast<const float*>(x), n, tof, out);
  };
  if (yt == VT_R8)
    hr = run(static_cast<const double*>(y));
  else if (yt == VT_R4)
    hr = run(static_cast<const float*>(y));
  else
    hr = run(static_cast<const int16_t*>(y));
  if (FAILED(hr)) return hr;
  return out.HandOver(pPeakList);
}

HRESULT CNQPeakDetect::DetectPeaks(INQParameterSet* pParams, INQRawData* pY, INQCalibration* pCal,
                                   INQPeakList** pPeakList) {
  if (!pPeakList) return E_POINTER;
  *pPeakList = nullptr;
  if (!pY || !pCal || !pParams) return E_POINTER;
  Output out;
  HRESULT hr = out.Make();
  if (FAILED(hr)) return hr;
  RawDataService service;
  if (FAILED(hr = service.Open())) return hr;
  bool tof = false;
  if (FAILED(hr = ReadTofFlag(pParams, &tof))) return hr;
  LONG model = 0, type = 0;
  WidthModel points;
  // Width model, threshold type and threshold are read before the lock, so a bad one can return
  // without an unlock.
  if (FAILED(hr = ReadWidthModel(pParams, &model, points))) return hr;
  double threshold = 0;
  if (FAILED(hr = ReadLong(pParams, "SPLPeakSNThresholdType", &type))) return hr;
  if (FAILED(hr = ReadDouble(pParams, "SPLPeakSNThreshold", &threshold))) return hr;

  RawDataAccess access(service);
  if (FAILED(hr = access.Lock(pY))) {
    // The access refuses an answer of an unknown sample type (and ends it again): bad input.
    return hr == E_FAIL && RawSampleSize(access.Type()) == 0 ? E_INVALIDARG : hr;
  }
  // Copied out while the data is locked, because the conversion to masses needs them after the
  // unlock.
  const LONG n = access.Count();
  const double start = access.Start(), increment = access.Increment();
  DetectedPeaks peaks;
  HRESULT found = S_OK;
  switch (access.Type()) {
    case NQRawDataUShort:
      found = DetectOnRaw<uint16_t>(pParams, access, pCal, model, points, type, threshold, peaks);
      break;
    case NQRawDataLong:
      found = DetectOnRaw<int32_t>(pParams, access, pCal, model, points, type, threshold, peaks);
      break;
    case NQRawDataFloat:
      found = DetectOnRaw<float>(pParams, access, pCal, model, points, type, threshold, peaks);
      break;
    default:
      found = DetectOnRaw<double>(pParams, access, pCal, model, points, type, threshold, peaks);
      break;
  }
  // Comes before either error is returned, so that a failed detection does not leave the data
  // locked. The detection's error takes precedence.
  const HRESULT unlocked = access.Unlock();
  if (FAILED(found)) return found;
  if (FAILED(unlocked)) return unlocked;
  if (peaks.empty()) return out.HandOver(pPeakList);

  // All positions become masses in one conversion.
  Variant times;
  CVariantArray ta(&times);
  double* t = nullptr;
  // Six values per peak in one vector: peak i owns elements 6i to 6i + 5, in the order of pos
  // below.
  if (FAILED(hr = ta.CreateVector(VT_R8, 0, static_cast<ULONG>(6 * peaks.size())))) return hr;
  if (FAILED(hr = ta.AccessData(reinterpret_cast<void**>(&t)))) return hr;
  for (size_t i = 0; i < peaks.size(); ++i) {
    const DetectedPeak& p = peaks[i];
    const double pos[6] = {p.apex, p.leftEdge, p.rightEdge, p.centroid, p.leftHalf, p.rightHalf};
    // With start 1000 and increment 0.5, position 10.5 becomes 1005.25. Fractions are kept, so
    // edges and centroid pass through the same formula.
    for (int f = 0; f < 6; ++f) t[6 * i + f] = pos[f] * increment + start;
  }
  // The lock on the array is given up before the calibration works on it, since a locked SAFEARRAY
  // cannot be resized or destroyed.
  ta.UnaccessData();
  if (FAILED(hr = pCal->TimeToMassArray(&times, 0))) return hr;
  std::vector<Positions> positions;
  try {
    positions.reserve(peaks.size());
  } catch (const std::bad_alloc&) {
    return E_OUTOFMEMORY;
  }
  // The masses are now in the same VARIANT. The pointer is fetched anew because the old one lost
  // its validity with the unaccess.
  if (FAILED(hr = ta.AccessData(reinterpret_cast<void**>(&t)))) return hr;
  for (size_t i = 0; i < peaks.size(); ++i) {
    const double* m = t + 6 * i;
    // The vector starts with apex and edges, Positions with the centroid, hence m[3] first.
    positions.push_back({m[3], m[0], m[1], m[2], m[4], m[5]});
  }
  ta.UnaccessData();
  double massLast = 0;
  // Sample n - 1 is the last one, and its mass is the reference for the scaled threshold. n is at
  // least 1 here, as an empty profile has no peaks and returned above.
  if (FAILED(hr = pCal->TimeToMass(start + (n - 1) * increment, &massLast))) return hr;
  if (FAILED(hr = Record(out, peaks, positions, massLast, tof, threshold))) return hr;
  return out.HandOver(pPeakList);
}

namespace {

// Records a width-model array that cannot be used: its name, the value as read (or empty), and the reason.
void RecordModelEntry(INQParameterSet* invalid, const char* name, VARIANT* value, HRESULT info) {
  Bstr n(name);
  Variant empty;
  AddInvalidParam(invalid, &n, value ? value : &empty, info, nullptr, nullptr, nullptr);
}

// Checks the model, then reads both arrays, then their shapes, then their elements. Each stage
// relies on the one before, so a failure usually ends the check; the element values are the
// exception and are tested in both arrays.
HRESULT ValidateWidthModelParams(INQParameterSet* set, INQParameterSet* invalid) {
  static const LONG kModels[] = {splConstantWidth, splLinearResolution};
  static const char* const kModelNames[] = {"splConstantWidth", "splLinearResolution"};
  Bstr modelName("SPLPeakWidthModel");
  HRESULT hr = ValidateLongParamInList(set, invalid, &modelName, splLinearResolution, kModels, kModelNames);
  if (FAILED(hr)) return hr;
  LONG model = 0;
  if (FAILED(hr = GetLongParam(set, &modelName, &model))) return hr;
  if (model != splConstantWidth && model != splLinearResolution) return E_INVALIDARG;

  // Index 0 is the boundaries and index 1 their parameters, in this and in all the paired arrays
  // below.
  const char* const names[2] = {"SPLPeakWidthModelBoundaries", "SPLPeakWidthModelBoundaryParams"};
  Variant values[2];
  for (int i = 0; i < 2; ++i) {
    Bstr n(names[i]);
    if (FAILED(hr = set->get_Value(&n, &values[i]))) {
      RecordModelEntry(invalid, names[i], nullptr, hr);
      return hr;
    }
  }
  CVariantArray arrays[2] = {CVariantArray(&values[0]), CVariantArray(&values[1])};
  LONG counts[2] = {0, 0}, lows[2] = {0, 0};
  for (int i = 0; i < 2; ++i) {
    unsigned dims = 0;
    if (FAILED(arrays[i].GetDim(&dims)) || dims > 1 || FAILED(arrays[i].GetCount(1, &counts[i])) ||
        FAILED(arrays[i].GetLBound(1, &lows[i]))) {
      RecordModelEntry(invalid, names[i], nullptr, E_INVALIDARG);
      return E_INVALIDARG;
    }
  }
  // Boundary i goes with parameter i. A difference in length does not show which array is at
  // fault, so both are listed.
  if (counts[0] != counts[1]) {
    RecordModelEntry(invalid, names[1], nullptr, E_INVALIDARG);
    RecordModelEntry(invalid, names[0], nullptr, E_INVALIDARG);
    return E_INVALIDARG;
  }
  // Element i as a double; false when it cannot be read or converted. raw keeps what was read.
  auto element = [&](int a, LONG i, Variant& raw, double* out) {
    // i counts from zero, the array from its own lower bound: with a lower bound of 1, element 0
    // is read at index 1.
    LONG index = lows[a] + i;
    if (FAILED(arrays[a].GetElementVariant(&index, &raw))) return false;
    Variant d;
    if (FAILED(VariantChangeType(&d, &raw, 0, VT_R8))) return false;
    *out = d.dblVal;
    return true;
  };
  // Reads the first element of each array before judging any values, so an array whose elements do
  // not convert to a number ends the check and is listed without a value. An empty array is passed
  // over.
  for (int a = 0; a < 2; ++a) {
    Variant raw;
    double v = 0;
    if (counts[a] > 0 && !element(a, 0, raw, &v)) {
      RecordModelEntry(invalid, names[a], nullptr, E_INVALIDARG);
      return E_INVALIDARG;
    }
  }
  bool bad = false;
  for (int a = 0; a < 2; ++a) {
    for (LONG i = 0; i < counts[a]; ++i) {
      Variant raw;
      double v = 0;
      // The negation refuses zero, negative numbers and NaN alike.
      if (!element(a, i, raw, &v) || !(v > 0)) {
        RecordModelEntry(invalid, names[a], &raw, E_INVALIDARG);
        bad = true;
        // One entry per array is enough, so the scan goes on with the other array after the first
        // bad element, which is listed as it was read.
        break;
      }
    }
  }
  return bad ? E_INVALIDARG : S_OK;
}

// Checks the type, then the parameters which that type uses, then the threshold that all three
// share.
HRESULT ValidateSNThresholdParams(INQParameterSet* set, INQParameterSet* invalid) {
  static const LONG kTypes[] = {splManualSet, splAutoCalc, splSlidingWindow};
  static const char* const kTypeNames[] = {"splManualSet", "splAutoCalc", "splSlidingWindow"};
  Bstr typeName("SPLPeakSNThresholdType");
  HRESULT hr = ValidateLongParamInList(set, invalid, &typeName, splAutoCalc, kTypes, kTypeNames);
  if (FAILED(hr)) return hr;
  LONG type = 0;
  if (FAILED(hr = GetLongParam(set, &typeName, &type))) return hr;
  const double zero = 0.0, fltMax = FLT_MAX, minusFltMax = -FLT_MAX;
  auto check = [&](const char* name, double def, const double* min) {
    Bstr n(name);
    return ValidateDoubleParam(set, invalid, &n, def, min, &fltMax);
  };
  HRESULT first = S_OK;
  switch (type) {
    case splManualSet:
      first = check("SPLPeakThreshold", 1.0, &zero);
      break;
    case splSlidingWindow:
      // The lower limit is the most negative float, so a negative width passes here, unlike the
      // other values, which must not be below zero.
      first = check("SPLPeakNoiseWindowWidth", 0.0, &minusFltMax);
      break;
    case splAutoCalc:
      first = check("SPLPeakNoiseRangeStart", 0.0, &zero);
      // The end is checked even when the start has failed, so that both get listed; its error
      // replaces the start's, which is enough to mark the failure.
      if (HRESULT end = check("SPLPeakNoiseRangeEnd", 0.0, &zero); FAILED(end)) first = end;
      break;
    default:
      return E_INVALID_PARAMETER_VALUE;
  }
  // Every type needs the threshold itself.
  const HRESULT threshold = check("SPLPeakSNThreshold", 4.0, &zero);
  // For a manual threshold the result of its own check is passed on unchanged when the shared
  // threshold is good; in the other cases any failure becomes E_FAIL.
  if (type == splManualSet && SUCCEEDED(threshold)) return first;
  return FAILED(first) || FAILED(threshold) ? E_FAIL : S_OK;
}

// Algorithm and centroid method each allow the single value 0, and a failure there ends the check.
// Area and percentage do not depend on each other and are both checked before the result is
// formed.
HRESULT ValidateCentroidAreaParams(INQParameterSet* set, INQParameterSet* invalid) {
  static const LONG kZero[] = {0};
  static const char* const kAlgorithm[] = {"splFirstDerivative"};
  static const char* const kMethod[] = {"splWeightedAverage"};
  static const LONG kAreas[] = {0, 1};
  static const char* const kAreaNames[] = {"splValleyToBaseline", "splValleyToValley"};
  Bstr algorithm("SPLPeakDetectAlgorithm"), method("SPLPeakCentroidMethod"), area("SPLPeakAreaIntegration"),
      percent("SPLPeakCentroidPercent");
  LONG value = 0;
  HRESULT hr = ValidateLongParamInList(set, invalid, &algorithm, 0, kZero, kAlgorithm);
  if (FAILED(hr)) return hr;
  if (FAILED(hr = GetLongParam(set, &algorithm, &value))) return hr;
  if (value != 0) return E_FAIL;
  if (FAILED(hr = ValidateLongParamInList(set, invalid, &method, 0, kZero, kMethod))) return hr;
  if (FAILED(hr = GetLongParam(set, &method, &value))) return hr;
  if (value != 0) return E_FAIL;
  const HRESULT areaResult = ValidateLongParamInList(set, invalid, &area, 0, kAreas, kAreaNames);
  const float pMin = 0.0f, pMax = 100.0f;
  HRESULT percentResult = ValidateFloatParam(set, invalid, &percent, 50.0f, &pMin, &pMax);
  if (SUCCEEDED(percentResult)) {
    // The detection takes only values strictly between the limits.
    double p = 0;
    // Adds the strict limits to the range check: 0, 100 or NaN, had it passed there, is listed
    // here with the default of 50.
    if (SUCCEEDED(GetDoubleParam(set, &percent, &p)) && !(p > 0 && p < 100)) {
      Variant v, def, lo, hi;
      v.vt = VT_R4;
      v.fltVal = static_cast<float>(p);
      def.vt = lo.vt = hi.vt = VT_R4;
      def.fltVal = 50.0f;
      lo.fltVal = pMin;
      hi.fltVal = pMax;
      AddInvalidParam(invalid, &percent, &v, E_INVALID_PARAMETER_VALUE, &def, &lo, &hi);
      percentResult = E_INVALID_PARAMETER_VALUE;
    }
  }
  return SUCCEEDED(areaResult) && SUCCEEDED(percentResult) ? S_OK : E_FAIL;
}

}  // namespace

// Runs all groups before combining their results, so one call can list faults from each of them.
// The caller gets E_FAIL for any fault and finds the details in the second set.
HRESULT CNQPeakDetect::Validate(INQParameterSet* pInputParamSet, INQParameterSet* pInvalidParamSet) {
  if (!pInputParamSet || !pInvalidParamSet) return E_POINTER;
  bool present = false;
  HRESULT hr = IsPresent(pInputParamSet, "SPLPeakDetectTOFScaleSigToNoiseThreshold", &present);
  if (FAILED(hr)) return hr;
  HRESULT tof = S_OK;
  // The flag is optional and detection takes false when it is absent, so absence is no fault; a
  // value that is present has to be -1 or 0.
  if (present) {
    static const SHORT kValues[] = {-1, 0};
    static const char* const kNames[] = {"-1", "0"};
    Bstr n("SPLPeakDetectTOFScaleSigToNoiseThreshold");
    tof = ValidateShortParamInList(pInputParamSet, pInvalidParamSet, &n, -1, kValues, kNames);
  }
  const HRESULT width = ValidateWidthModelParams(pInputParamSet, pInvalidParamSet);
  const HRESULT sn = ValidateSNThresholdParams(pInputParamSet, pInvalidParamSet);
  const HRESULT centroid = ValidateCentroidAreaParams(pInputParamSet, pInvalidParamSet);
  return SUCCEEDED(tof) && SUCCEEDED(width) && SUCCEEDED(sn) && SUCCEEDED(centroid) ? S_OK : E_FAIL;
}
