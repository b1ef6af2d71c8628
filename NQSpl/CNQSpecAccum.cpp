/*
 * Merges two spectra into a new one in a single pass through AccumulateSpectrum. The shot counts
 * are read first because they give the two weights that the later steps use, both for the averaged
 * statistics and for the samples. Parameters go into a fresh set, then both sample arrays are
 * locked, checked for a common grid and added into a third array at an index offset. The new
 * spectrum is built only after all three arrays are unlocked, and the caller's pointer is written
 * last, so a failure at any step leaves it untouched.
 */
#include "NQSpl/CNQSpecAccum.h"

#include "NQParamLib/INQParameterSet.h"
#include "NQSpl/RawDataClient.h"
#include "calibration_mgmt/INQCalibration.h"
#include "platform/com/Bstr.h"
#include "platform/com/ComApi.h"
#include "platform/com/ComPtr.h"
#include "platform/com/Variant.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>

using korvane::com::Bstr;
using korvane::com::ComPtr;
using korvane::com::Variant;

namespace nqspl {

// NaN follows the usual floating-point rule here, so two NaN stop codes count as different.
bool StopCodesEqual(const VARIANT& a, const VARIANT& b) {
  if (a.vt != b.vt) return false;
  switch (a.vt) {
    case VT_EMPTY:
    case VT_NULL:
      return true;
    case VT_I2:
      return a.iVal == b.iVal;
    case VT_BOOL:
      return a.boolVal == b.boolVal;
    case VT_I4:
      return a.lVal == b.lVal;
    case VT_ERROR:
      return a.scode == b.scode;
    case VT_UI1:
      return a.bVal == b.bVal;
    case VT_R4:
      return a.fltVal == b.fltVal;
    case VT_R8:
      return a.dblVal == b.dblVal;
    case VT_BSTR: {
      // SysStringByteLen gives 0 for a null BSTR, so null and empty strings compare equal and
      // memcmp is never handed a null pointer. Comparing byte lengths first also covers strings
      // with embedded zero characters.
      const UINT na = SysStringByteLen(a.bstrVal), nb = SysStringByteLen(b.bstrVal);
      return na == nb && (na == 0 || std::memcmp(a.bstrVal, b.bstrVal, na) == 0);
    }
    case VT_DISPATCH:
      return a.pdispVal == b.pdispVal;
    case VT_UNKNOWN:
      return a.punkVal == b.punkVal;
    default:
      return false;
  }
}

namespace {

// Min, Max and Sum apply to the VT_I4 rows. Weighted goes with VT_R8, where MergeStatistic chooses
// by type and does not look at this value.
enum class Combine { Min, Max, Sum, Weighted };

// vt is the type both sides are converted to before merging, and it also decides which VARIANT
// member is read afterwards. A new row therefore needs VT_I4 or VT_R8; an integer row marked
// Weighted would be summed.
struct Statistic {
  const char* name;
  VARTYPE vt;
  Combine how;
};

// Rows 2 to 15 of the merge; the shot count comes first and the stop code last.
constexpr Statistic kStatistics[] = {
    {"SPCLaserIntensityMin", VT_I4, Combine::Min},
    {"SPCLaserIntensityMax", VT_I4, Combine::Max},
    {"SPCLocationXMin", VT_I4, Combine::Min},
    {"SPCLocationXMax", VT_I4, Combine::Max},
    {"SPCLocationYMin", VT_I4, Combine::Min},
    {"SPCLocationYMax", VT_I4, Combine::Max},
    {"SPCTotalIONCount", VT_R8, Combine::Weighted},
    {"SPCTotalAccumulations", VT_I4, Combine::Sum},
    {"SPCSSPRejectedShots", VT_I4, Combine::Sum},
    {"SPCRejectedSubSpectrumCount", VT_I4, Combine::Sum},
    {"IRCSourceChamberPressureTORR", VT_R8, Combine::Weighted},
    {"IRCCollisionCellPressureTORR", VT_R8, Combine::Weighted},
    {"IRCMirrorChamberPressureTORR", VT_R8, Combine::Weighted},
    {"IRCForelinePressureTORR", VT_R8, Combine::Weighted},
};

// A failing result is how the callers tell that a parameter is absent, so it is passed on
// unchanged.
HRESULT ReadValue(INQParameterSet* set, const char* name, Variant* value) {
  Bstr n(name);
  return set->get_Value(&n, value);
}

HRESULT Insert(INQParameterSet* set, const char* name, Variant value) {
  Bstr n(name);
  return set->InsertParameter(&n, &value);
}

// The value converted to vt, or false when it is missing or does not convert.
bool Usable(bool present, const Variant& value, VARTYPE vt, Variant* converted) {
  return present && SUCCEEDED(VariantChangeType(converted, &value, 0, vt));
}

// Saturates instead of wrapping: two counts of 2,000,000,000 add up to 4,000,000,000 and are
// stored as 2,147,483,647.
int32_t ClampToLong(int64_t v) {
  return static_cast<int32_t>(
      std::clamp<int64_t>(v, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max()));
}

// A statistic usable on one side only takes that side's value as it is.
void MergeStatistic(INQParameterSet* first, INQParameterSet* second, INQParameterSet* result, const Statistic& s,
                    double w1, double w2) {
  // A statistic that is missing on both sides, or converts on neither, is left out of the result
  // and is not written as zero. A one-sided value is not scaled by its weight: a pressure of 8
  // known only to a spectrum of weight 0.25 stays 8.
  Variant a, b;
  const bool hasA = SUCCEEDED(ReadValue(first, s.name, &a));
  const bool hasB = SUCCEEDED(ReadValue(second, s.name, &b));
  if (!hasA && !hasB) return;
  Variant ca, cb;
  const bool okA = Usable(hasA, a, s.vt, &ca), okB = Usable(hasB, b, s.vt, &cb);
  if (!okA && !okB) return;
  if (!okA || !okB) {
    Insert(result, s.name, okA ? ca : cb);
    return;
  }
  if (s.vt == VT_R8) {
    Insert(result, s.name, Variant(w1 * ca.dblVal + w2 * cb.dblVal));
    return;
  }
  // Widened to 64 bits so that the sum of two 32-bit values cannot overflow before it is clamped.
  const int64_t x = ca.lVal, y = cb.lVal;
  int64_t v = 0;
  switch (s.how) {
    case Combine::Min:
      v = std::min(x, y);
      break;
    case Combine::Max:
      v = std::max(x, y);
      break;
    default:
      v = x + y;
  }
  Insert(result, s.name, Variant(ClampToLong(v)));
}

// The second pass adds to what the first stored, so integer samples truncate twice.
template <class T>
void Accumulate(T* r, const T* y1, LONG c1, const T* y2, LONG c2, int64_t offset, double w1, double w2) {
  // Integer samples drop their fraction toward zero. With weights 0.5 and 0.5 and samples 3 and 3,
  // the first pass stores 1 (from 1.5) and the second stores 2 (from 1.5 + 1).
  auto store = [](double v) {
    if constexpr (std::is_floating_point_v<T>)
      return static_cast<T>(v);
    else
      return static_cast<T>(std::trunc(v));
  };
  const T* a = y1;
  const T* b = y2;
  LONG ca = c1, cb = c2;
  double wa = w1, wb = w2;
  // A negative offset means the second spectrum starts earlier. Swapping data, count and weight
  // together makes a the earlier one, so that its samples begin at r[0] and the other's index
  // stays non-negative.
  if (offset < 0) {
    std::swap(a, b);
    std::swap(ca, cb);
    std::swap(wa, wb);
    offset = -offset;
  }
  for (LONG i = 0; i < ca; ++i) r[i] = store(wa * static_cast<double>(a[i]));
  T* rb = r + offset;
  // Where b reaches past the end of a, rb[i] is read without having been written by the first
  // loop, so r must arrive filled with zeros. Outside the overlap a sample keeps only its own
  // weighted share: 100 at weight 0.25 becomes 25.
  for (LONG i = 0; i < cb; ++i) rb[i] = store(wb * static_cast<double>(b[i]) + static_cast<double>(rb[i]));
}

// A reference handed back with success must be there.
template <class I>
HRESULT Got(HRESULT hr, const ComPtr<I>& p) {
  // On success the original code is returned, not a plain S_OK, so other success codes survive.
  if (FAILED(hr)) return hr;
  return p ? hr : E_POINTER;
}

}  // namespace

}  // namespace nqspl

const korvane::com::DispatchTable& CNQSpecAccum::Dispatch() {
  using D = korvane::com::DispatchBuilder<INQSpecAccum>;
  static const korvane::com::DispatchTable table{
      D::Method("AccumulateSpectrum", 1, &INQSpecAccum::AccumulateSpectrum),
  };
  return table;
}

HRESULT CNQSpecAccum::AccumulateSpectrum(INQSpectrum* pSpectrum1, INQSpectrum* pSpectrum2,
                                         INQSpectrum** ppResultSpectrum) {
  using namespace nqspl;
  if (!pSpectrum1 || !pSpectrum2 || !ppResultSpectrum) return E_POINTER;

  RawDataService service;
  HRESULT hr = service.Open();
  if (FAILED(hr)) return hr;
  ComPtr<INQRawData> y1, y2;
  ComPtr<INQParameterSet> info1, info2, result;
  if (FAILED(hr = Got(pSpectrum1->GetYData(&y1), y1))) return hr;
  if (FAILED(hr = Got(pSpectrum2->GetYData(&y2), y2))) return hr;
  if (FAILED(hr = Got(pSpectrum1->GetInfo(&info1), info1))) return hr;
  if (FAILED(hr = Got(pSpectrum2->GetInfo(&info2), info2))) return hr;
  if (FAILED(hr = CoCreateInstance(CLSID_NQParameterSet, nullptr, CLSCTX_ALL, IID_INQParameterSet,
                                   reinterpret_cast<void**>(&result))))
    return hr;

  // Shot counts: both required, neither negative (the weights stay within 0 to 1), and the total positive.
  constexpr const char* kShots = "SPCTotalShots";
  Variant k1, k2, k1Long, k2Long;
  if (FAILED(hr = ReadValue(info1, kShots, &k1))) return hr;
  if (FAILED(hr = VariantChangeType(&k1Long, &k1, 0, VT_I4))) return hr;
  if (FAILED(hr = ReadValue(info2, kShots, &k2))) return hr;
  if (FAILED(hr = VariantChangeType(&k2Long, &k2, 0, VT_I4))) return hr;
  // With 100 and 300 shots the total is 400 and the weights are 0.25 and 0.75. One spectrum may
  // have zero shots; it then gets weight 0 and still takes part in the grid and the statistics.
  const int64_t total = static_cast<int64_t>(k1Long.lVal) + k2Long.lVal;
  if (k1Long.lVal < 0 || k2Long.lVal < 0 || total <= 0) return E_FAIL;
  if (total > std::numeric_limits<int32_t>::max()) return E_INVALIDARG;
  const double w1 = static_cast<double>(k1Long.lVal) / static_cast<double>(total);
  const double w2 = static_cast<double>(k2Long.lVal) / static_cast<double>(total);
  if (FAILED(hr = Insert(result, kShots, Variant(static_cast<int32_t>(total))))) return hr;

  // Merging a statistic reports no error, so one that cannot be read, converted or inserted does
  // not stop the merge, unlike the shot count and the stop code.
  for (const auto& s : kStatistics) MergeStatistic(info1, info2, result, s, w1, w2);

  // A stop code on one side only counts as a disagreement.
  constexpr const char* kStopCode = "SPCStopCode";
  Variant stop1, stop2;
  const bool hasStop1 = SUCCEEDED(ReadValue(info1, kStopCode, &stop1));
  const bool hasStop2 = SUCCEEDED(ReadValue(info2, kStopCode, &stop2));
  if (hasStop1 || hasStop2) {
    Variant stop = hasStop1 && hasStop2 && StopCodesEqual(stop1, stop2)
                       ? stop1
                       : Variant(static_cast<int32_t>(kSpecAccumStopCodeMismatch));
    if (FAILED(hr = Insert(result, kStopCode, stop))) return hr;
  }

  // The result carries its own copy of the second spectrum's calibration; the first one's is not
  // consulted.
  ComPtr<INQCalibration> calibration, calibrationCopy;
  if (FAILED(hr = Got(pSpectrum2->GetCalibration(&calibration), calibration))) return hr;
  if (FAILED(hr = Got(calibration->Copy(&calibrationCopy), calibrationCopy))) return hr;

  RawDataAccess first(service), second(service), merged(service);
  if (FAILED(hr = first.Lock(y1))) return hr;
  if (FAILED(hr = second.Lock(y2))) return hr;
  const double d = first.Increment();
  const double s1 = first.Start(), s2 = second.Start();
  // Sample types and increments must match exactly, since samples are added index by index without
  // resampling or conversion.
  if (first.Type() != second.Type() || d != second.Increment() || RawSampleSize(first.Type()) == 0) return E_INVALIDARG;
  // Only a finite positive increment and finite starts give a grid; the result must stay addressable.
  if (!std::isfinite(d) || d <= 0.0 || !std::isfinite(s1) || !std::isfinite(s2)) return E_INVALIDARG;
  const LONG c1 = first.Count(), c2 = second.Count();
  const double start = std::min(s1, s2);
  const double end = std::max(s1 + c1 * d, s2 + c2 * d);
  // For starts 100 and 102.6, step 1 and 10 samples each, the end is 112.6 and the span is 12.6
  // rounded up to 13.
  const double span = std::ceil((end - start) / d);
  constexpr double kMaxCount = std::numeric_limits<int32_t>::max();
  // Truncation moves the later spectrum earlier by less than one step: a start difference of 2.6
  // steps gives offset 2, and -2.6 gives -2.
  const double offsetExact = std::trunc((s2 - s1) / d);
  // Written as negated comparisons so that NaN is refused too, along with an infinity from
  // overflow. This has to come before the casts to integer, which are undefined for such values.
  if (!(span <= kMaxCount) || !(std::fabs(offsetExact) <= kMaxCount)) return E_INVALIDARG;
  const int64_t offset = static_cast<int64_t>(offsetExact);
  // Rounding in the span must never leave a sample outside the buffer.
  const int64_t needed = offset >= 0 ? std::max<int64_t>(c1, offset + c2) : std::max<int64_t>(c2, c1 - offset);
  // The larger of the time span and the space the samples really need. In the example above that
  // is 13 against max(10, 2 + 10) = 12, so the last element receives no sample.
  const int64_t count = std::max<int64_t>(static_cast<int64_t>(std::max(span, 0.0)), needed);
  if (count > std::numeric_limits<int32_t>::max()) return E_INVALIDARG;

  ComPtr<INQRawData> resultY;
  if (FAILED(hr = merged.Create(first.Type(), static_cast<LONG>(count), start, d, &resultY))) return hr;
  switch (first.Type()) {
    case NQRawDataUShort:
      Accumulate(merged.SamplesAs<uint16_t>(), first.SamplesAs<uint16_t>(), c1, second.SamplesAs<uint16_t>(), c2,
                 offset, w1, w2);
      break;
    case NQRawDataLong:
      Accumulate(merged.SamplesAs<int32_t>(), first.SamplesAs<int32_t>(), c1, second.SamplesAs<int32_t>(), c2, offset,
                 w1, w2);
      break;
    case NQRawDataFloat:
      Accumulate(merged.SamplesAs<float>(), first.SamplesAs<float>(), c1, second.SamplesAs<float>(), c2, offset, w1,
                 w2);
      break;
    default:
      Accumulate(merged.SamplesAs<double>(), first.SamplesAs<double>(), c1, second.SamplesAs<double>(), c2, offset, w1,
                 w2);
  }
  // All three are unlocked before any result is tested, so one failure does not leave the others
  // locked.
  const HRESULT unlocked1 = first.Unlock();
  const HRESULT unlocked2 = second.Unlock();
  const HRESULT unlocked3 = merged.Unlock();
  for (HRESULT u : {unlocked1, unlocked2, unlocked3})
    if (FAILED(u)) return u;

  ComPtr<INQSpectrum> spectrum;
  if (FAILED(hr = Got(service.CreateSpectrum(result, resultY, calibrationCopy, &spectrum), spectrum))) return hr;
  VARIANT id;
  std::memset(&id, 0, sizeof id);  // a DECIMAL zero: scale, sign and digits 0
  // Set after the memset, which would otherwise wipe it: a DECIMAL shares its storage with the
  // VARIANT's type field.
  id.vt = VT_DECIMAL;
  // The ID is set while the spectrum is still held locally, so a failure here releases it and the
  // caller receives nothing.
  if (FAILED(hr = spectrum->SetID(&id))) return hr;
  *ppResultSpectrum = spectrum.Detach();
  return hr;
}
