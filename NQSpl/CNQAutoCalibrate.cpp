/*
 * Recalibrates a peak list against known reference masses. Both entry points pair peaks with
 * references inside a mass window, then fit, test the recalibrated matches and refit until no
 * match is removed. AutoCalibrate fits a new calibration and moves masses through times;
 * AutoCalibrateGeneric fits a polynomial in mass instead. The surviving matches supply reference
 * masses for a new peak list that holds the shifted positions. Matches carries the state between
 * steps: matching fills the pairs, and ReadFitSettings must add the weights before a fit can run.
 */
#include "NQSpl/CNQAutoCalibrate.h"

#include "NQParamLib/INQParameterSet.h"
#include "NQSpl/SplArrays.h"
#include "NQSpl/SplNumeric.h"
#include "NQSpl/SplParams.h"
#include "calibration_mgmt/INQCalibration.h"
#include "peaklist/INQPeakList.h"
#include "platform/com/Bstr.h"
#include "platform/com/CVariantArray.h"
#include "platform/com/ComApi.h"
#include "platform/com/ComPtr.h"
#include "platform/com/Variant.h"

#include <algorithm>
#include <cmath>
#include <new>

namespace nqspl {

// Fits y as a polynomial in x, trying fewer terms when the data cannot support them: three terms
// from 4 points up, two for 3 points, one below that. The result has 1 to 3 coefficients, lowest
// power first, and coeffs is written only on success.
HRESULT FitWeightedPolynomial(const std::vector<double>& x, const std::vector<double>& y,
                              const std::vector<double>& weights, std::vector<double>* coeffs) {
  const size_t n = x.size();
  if (n == 0 || y.size() != n || weights.size() != n) return E_INVALIDARG;
  long terms = n >= 4 ? 3 : n == 3 ? 2 : 1;
  try {
    const long m = static_cast<long>(n);
    std::vector<double> sig(n);
    // A weight w becomes the deviation 1 / sqrt(w), so weight 4 gives 0.5. Weights must be above
    // zero.
    for (size_t i = 0; i < n; ++i) sig[i] = 1.0 / std::sqrt(weights[i]);
    for (; terms > 0; --terms) {
      spl::IndexVector<double> a(1, terms), w(1, terms);
      spl::IndexMatrix<double> u(1, m, 1, terms), v(1, terms, 1, terms);
      double chi = 0;
      long zeroed = 0;
      const HRESULT hr =
          ToHResult(spl::SvdFitPolynomial(x.data(), y.data(), sig.data(), m, a, terms, u, v, w, chi, 1e-5, &zeroed));
      if (FAILED(hr)) return hr;
      // A zeroed singular value means the terms are not independent for these x. Four points at
      // one mass support only a constant, so the fits with three and two terms are refused and one
      // term is used.
      if (zeroed == 0) {
        coeffs->assign(a.data(), a.data() + terms);
        return S_OK;
      }
    }
  } catch (const std::bad_alloc&) {
    return E_OUTOFMEMORY;
  }
  return E_FAIL;
}

// Replaces a float by the polynomial at that value, summing in double and rounding once at the
// end. With {0.5, 1, 0} a value of 100 becomes 100.5; an empty coefficient list gives 0.
void EvaluatePolynomial(const std::vector<double>& coeffs, float* value) {
  const double x = *value;
  double sum = 0.0, power = 1.0;
  for (double c : coeffs) {
    sum += c * power;
    power *= x;
  }
  *value = static_cast<float>(sum);
}

}  // namespace nqspl

namespace {

using korvane::com::Bstr;
using korvane::com::ComPtr;
using korvane::com::Variant;
using namespace nqspl;

HRESULT ReadLong(INQParameterSet* params, const char* name, LONG* out) {
  Bstr n(name);
  return GetLongParam(params, &n, out);
}
HRESULT ReadDouble(INQParameterSet* params, const char* name, double* out) {
  Bstr n(name);
  return GetDoubleParam(params, &n, out);
}
HRESULT ReadBool(INQParameterSet* params, const char* name, bool* out) {
  Bstr n(name);
  return GetBoolParam(params, &n, out);
}

// All peaks of a list as its records, checked to be what they claim before they are read or rewritten.
class PeakRecords {
 public:
  // Fetches all records in one call and keeps the array open until Release. Type, dimension and
  // element size are tested first because operator[] steps through the storage by
  // sizeof(NQPeakListPeakStr).
  HRESULT Load(INQPeakList* list) {
    HRESULT hr = list->GetData(nullptr, &value_);
    if (FAILED(hr)) return hr;
    if (value_.vt != (VT_ARRAY | VT_RECORD) || !value_.parray || SafeArrayGetDim(value_.parray) != 1 ||
        SafeArrayGetElemsize(value_.parray) != sizeof(NQPeakListPeakStr))
      return E_INVALIDARG;
    LONG lo = 0, hi = -1;
    if (FAILED(hr = SafeArrayGetLBound(value_.parray, 1, &lo)) ||
        FAILED(hr = SafeArrayGetUBound(value_.parray, 1, &hi)))
      return hr;
    count_ = static_cast<long>(hi) - lo + 1;
    void* data = nullptr;
    if (FAILED(hr = SafeArrayAccessData(value_.parray, &data))) return hr;
    records_ = static_cast<NQPeakListPeakStr*>(data);
    // Set before the last check, so the destructor ends the access even when that check rejects
    // the data.
    accessed_ = true;
    return count_ == 0 || records_ ? S_OK : E_INVALIDARG;
  }
  ~PeakRecords() { Release(); }
  // Ends the access once; further calls do nothing. Records must not be indexed afterwards, though
  // Count stays valid. The destructor runs this before value_ goes, since a locked SAFEARRAY
  // cannot be destroyed.
  void Release() {
    if (accessed_) SafeArrayUnaccessData(value_.parray);
    accessed_ = false;
  }
  long Count() const { return count_; }
  NQPeakListPeakStr& operator[](long i) { return records_[i]; }
  // Hands the records to another list (access ended first).
  HRESULT StoreIn(INQPeakList* list) {
    Release();
    return list->SetData(&value_);
  }

 private:
  Variant value_;
  NQPeakListPeakStr* records_ = nullptr;
  long count_ = 0;
  bool accessed_ = false;
};

// The matches: one entry per (peak, reference mass) pair, in four parallel lists.
struct Matches {
  // Entry k of each list describes the same match. The weight list stays empty until
  // ReadFitSettings fills it, which is why erase tests its size.
  std::vector<double> observed, reference, weight;
  std::vector<ULONG> peak;
  size_t size() const { return observed.size(); }
  void erase(size_t k) {
    observed.erase(observed.begin() + static_cast<long>(k));
    reference.erase(reference.begin() + static_cast<long>(k));
    peak.erase(peak.begin() + static_cast<long>(k));
    if (k < weight.size()) weight.erase(weight.begin() + static_cast<long>(k));
  }
};

// Appends the elements of a reference-mass parameter value (1-D R8 or R4 array) as doubles.
HRESULT AppendMasses(VARIANT* value, std::vector<double>* masses) {
  CVariantArray array(value);
  const VARTYPE vt = ElementType(array);
  if (!IsRealType(vt)) return E_INVALIDARG;
  if ((array.GetVarType() & VT_ARRAY) && !HasOneDimension(array)) return E_INVALIDARG;
  LONG n = 0;
  void* data = nullptr;
  HRESULT hr = OpenVector(array, &n, &data);
  if (FAILED(hr)) return hr;
  for (LONG i = 0; i < n; ++i)
    masses->push_back(vt == VT_R8 ? static_cast<const double*>(data)[i] : static_cast<const float*>(data)[i]);
  return S_OK;
}

HRESULT ReadValue(INQParameterSet* params, const char* name, Variant* value) {
  Bstr n(name);
  return params->get_Value(&n, value);
}

// Lists the peak and reference pairs that agree within the tolerance. One reference can claim
// several peaks, and one peak can appear under several references when their windows overlap. An
// empty peak list gives S_OK with no matches, leaving the minimum count in ReadFitSettings to
// decide.
HRESULT MatchReferenceMasses(INQParameterSet* params, INQPeakList* list, Matches* matches) {
  *matches = Matches{};
  LONG count = 0;
  HRESULT hr = list->GetPeakCount(&count);
  if (FAILED(hr)) return hr;
  if (count == 0) return S_OK;
  double minSN = 0;
  bool mono = false;
  if (FAILED(hr = ReadDouble(params, "SPLAutoCalMinSN", &minSN))) return hr;
  if (FAILED(hr = ReadBool(params, "SPLAutoCalSelectMono", &mono))) return hr;
  PeakRecords records;
  if (FAILED(hr = records.Load(list))) return hr;
  // The masses are copied so that the array can be closed before the list is queried; returned
  // indices are looked up in this copy.
  std::vector<double> peakMass(static_cast<size_t>(records.Count()));
  for (long i = 0; i < records.Count(); ++i) peakMass[static_cast<size_t>(i)] = records[i].centroidCoordinate;
  records.Release();

  std::vector<double> refs;
  Variant value;
  if (FAILED(hr = ReadValue(params, "SPLAutoCalRefMasses", &value))) return hr;
  if (FAILED(hr = AppendMasses(&value, &refs))) return hr;
  Variant more;
  // The second parameter is optional: a failed read is ignored, but a value that is present and
  // malformed fails the matching.
  if (SUCCEEDED(ReadValue(params, "SPLAutoCalRefMasses2", &more)) && FAILED(hr = AppendMasses(&more, &refs))) return hr;
  std::sort(refs.begin(), refs.end());
  // Sorting brings equal masses together for unique, so a mass given in both parameters does not
  // produce the same pair twice.
  refs.erase(std::unique(refs.begin(), refs.end()), refs.end());

  Variant candidates, sn;
  sn.vt = VT_R8;
  sn.dblVal = minSN;
  // These indices limit the isotopic selection and then each range search below.
  if (FAILED(hr = list->SelectPeakIndices(plSignalToNoise, sn, plEqualOrGreaterThan, nullptr, &candidates))) return hr;
  if (mono) {
    Variant one, monoOnly;
    one.vt = VT_I4;
    one.lVal = 1;
    if (FAILED(hr = list->SelectPeakIndices(plIsotopicFlag, one, plEqual, &candidates, &monoOnly))) return hr;
    candidates = std::move(monoOnly);
  }
  LONG units = 0;
  double tolerance = 0;
  if (FAILED(hr = ReadLong(params, "SPLAutoCalMatchTolUnits", &units))) return hr;
  if (FAILED(hr = ReadDouble(params, "SPLAutoCalMatchTolerance", &tolerance))) return hr;
  for (double r : refs) {
    // Half the window width. Mass 1000 with a tolerance of 50 ppm gives 0.05, so peaks from 999.95
    // to 1000.05 are requested. Any other unit code takes the tolerance as an absolute mass.
    const double h = units == splPlusOrMinusPPM ? r * tolerance * 1e-6 : tolerance;
    Variant indices;
    LONG found = 0;
    if (FAILED(hr = list->GetPeaksInRange(r - h, r + h, &indices, &candidates, &found))) return hr;
    if (found <= 0) continue;
    if (indices.vt != (VT_ARRAY | VT_I4) || !indices.parray) return E_FAIL;
    LONG lo = 0, hi = -1;
    SafeArrayGetLBound(indices.parray, 1, &lo);
    SafeArrayGetUBound(indices.parray, 1, &hi);
    void* data = nullptr;
    if (FAILED(hr = SafeArrayAccessData(indices.parray, &data))) return hr;
    const LONG* idx = static_cast<const LONG*>(data);
    // The smaller of the reported count and the array length, so a count that is too high cannot
    // carry the read past the end.
    const LONG n = std::min<LONG>(found, hi - lo + 1);
    for (LONG k = 0; k < n; ++k) {
      if (idx[k] < 0 || idx[k] >= static_cast<LONG>(peakMass.size())) continue;  // not a peak of this list
      matches->observed.push_back(peakMass[static_cast<size_t>(idx[k])]);
      matches->reference.push_back(r);
      matches->peak.push_back(static_cast<ULONG>(idx[k]));
    }
    SafeArrayUnaccessData(indices.parray);
  }
  return S_OK;
}

// The settings both fits read before their first pass: the least number of matches, the weights and the
// outlier tolerance.
struct FitSettings {
  LONG minPeaks = 0;
  LONG outlierUnits = 0;
  double outlierTolerance = 0;
};

// Adds one weight per match in match order, so it must run after matching and before the first
// fit. Too few matches are refused before the weights and outlier settings are read.
HRESULT ReadFitSettings(INQParameterSet* params, INQPeakList* list, Matches* matches, FitSettings* s) {
  HRESULT hr = ReadLong(params, "SPLAutoCalMinPeaks", &s->minPeaks);
  if (FAILED(hr)) return hr;
  if (static_cast<long long>(matches->size()) < s->minPeaks) return E_FAIL;
  LONG method = -1;
  if (FAILED(hr = ReadLong(params, "SPLAutoCalWeightsMethod", &method))) return hr;
  if (method == splEquallyWeighted) {
    matches->weight.assign(matches->size(), 1.0);
  } else if (method == splSNWeighted) {
    PeakRecords records;
    if (FAILED(hr = records.Load(list))) return hr;
    matches->weight.clear();
    for (ULONG p : matches->peak) {
      if (static_cast<long>(p) >= records.Count()) return E_FAIL;  // the list changed under us
      matches->weight.push_back(records[static_cast<long>(p)].signalToNoise);
    }
  } else {
    return E_INVALIDARG;  // no weights defined: refused before any fit
  }
  if (FAILED(hr = ReadLong(params, "SPLAutoCalOutlierToleranceUnits", &s->outlierUnits))) return hr;
  // Checked here because the later code tests only for ppm and would treat any other code as
  // daltons.
  if (s->outlierUnits != splPlusOrMinusDaltons && s->outlierUnits != splPlusOrMinusPPM) return E_INVALIDARG;
  return ReadDouble(params, "SPLAutoCalOutlierTolerance", &s->outlierTolerance);
}

// One outlier step on the recalibrated masses: removes the match with the largest error when it exceeds the
// tolerance, otherwise resolves neighbouring matches of the same peak. True when a match was removed.
bool RemoveOutliers(const FitSettings& s, Matches* m, std::vector<double>* recal) {
  double largest = 0.0;
  size_t worst = 0;
  bool found = false;
  // In ppm, an error of 0.01 at reference 1000 counts as 10. Among equal largest errors the first
  // is taken.
  for (size_t k = 0; k < m->size(); ++k) {
    double error = std::fabs((*recal)[k] - m->reference[k]);
    if (s.outlierUnits == splPlusOrMinusPPM) error = error / m->reference[k] * 1e6;
    if (error > largest) {
      largest = error;
      worst = k;
      found = true;
    }
  }
  // Only one match goes per pass: a bad match pulls the fit and inflates the errors of the others,
  // so they are judged again after a refit. An error equal to the tolerance stays.
  if (found && largest > s.outlierTolerance) {
    m->erase(worst);
    recal->erase(recal->begin() + static_cast<long>(worst));
    return true;
  }
  bool removed = false;
  // Runs downwards so that an erase does not disturb pairs still to be visited. Each erase also
  // takes the same index out of recal, which keeps it aligned with the matches.
  for (size_t k = m->size(); k-- > 1;) {
    if (k >= m->size() || m->observed[k] != m->observed[k - 1]) continue;
    const double later = std::fabs((*recal)[k] - m->reference[k]);
    const double earlier = std::fabs((*recal)[k - 1] - m->reference[k - 1]);
    const size_t drop = earlier >= later ? k : k - 1;
    m->erase(drop);
    recal->erase(recal->begin() + static_cast<long>(drop));
    removed = true;
  }
  return removed;
}

HRESULT MakeVector(const std::vector<double>& values, Variant* out) {
  CVariantArray array(out);
  HRESULT hr = array.CreateVector(VT_R8, 0, static_cast<ULONG>(values.size()));
  if (FAILED(hr)) return hr;
  void* data = nullptr;
  if (FAILED(hr = array.AccessData(&data))) return hr;
  std::copy(values.begin(), values.end(), static_cast<double*>(data));
  return S_OK;
}

HRESULT ReadVector(Variant& v, std::vector<double>* out) {
  CVariantArray array(&v);
  LONG n = 0;
  void* data = nullptr;
  if (ElementType(array) != VT_R8) return E_FAIL;
  HRESULT hr = OpenVector(array, &n, &data);
  if (FAILED(hr)) return hr;
  // Results are tied to their peaks by position alone, so a different number of values is refused.
  if (static_cast<size_t>(n) != out->size()) return E_FAIL;
  std::copy(static_cast<const double*>(data), static_cast<const double*>(data) + n, out->begin());
  return S_OK;
}

// Masses through the source calibration to times and back through the new one, in place.
HRESULT Recalibrate(INQCalibration* source, INQCalibration* fitted, std::vector<double>* masses) {
  if (masses->empty()) return S_OK;
  Variant v;
  HRESULT hr = MakeVector(*masses, &v);
  if (FAILED(hr)) return hr;
  // The source calibration recovers the times only if it produced these masses. The fitted one
  // then turns the same times into new masses.
  if (FAILED(hr = source->MassToTimeArray(&v, 0))) return hr;
  if (FAILED(hr = fitted->TimeToMassArray(&v, 0))) return hr;
  return ReadVector(v, masses);
}

// Fits a new calibration from the matches, repeating until RemoveOutliers changes nothing. Each
// further pass has at least one match fewer, so the loop ends. On success m holds exactly the
// matches the final fit used.
HRESULT FitCalibration(INQParameterSet* params, INQPeakList* list, INQCalibration* source, Matches* m,
                       ComPtr<INQCalibration>& result) {
  ComPtr<INQParameterSet> sourceSet;
  HRESULT hr = source->GetParams(sourceSet.GetAddressOf());
  if (FAILED(hr)) return hr;
  if (!sourceSet) return E_FAIL;
  ComPtr<INQCalibration> fitted;
  if (FAILED(hr = CoCreateInstance(CLSID_NQCalibration, nullptr, CLSCTX_ALL, IID_INQCalibration,
                                   reinterpret_cast<void**>(fitted.GetAddressOf()))))
    return hr;
  FitSettings s;
  if (FAILED(hr = ReadFitSettings(params, list, m, &s))) return hr;
  for (;;) {
    // Outlier removal may have taken the count below the minimum that ReadFitSettings checked.
    if (static_cast<long long>(m->size()) < s.minPeaks) return E_FAIL;
    Variant observed, reference, weights;
    if (FAILED(hr = MakeVector(m->observed, &observed)) || FAILED(hr = MakeVector(m->reference, &reference)) ||
        FAILED(hr = MakeVector(m->weight, &weights)))
      return hr;
    // Loaded again on each pass, so a refit starts from the source parameters and not from the
    // previous fit.
    if (FAILED(hr = fitted->SetParams(sourceSet.Get(), nullptr))) return hr;
    if (FAILED(hr = fitted->InternalCal(&observed, &reference, &weights))) return hr;
    std::vector<double> recal = m->observed;
    if (FAILED(hr = Recalibrate(source, fitted.Get(), &recal))) return hr;
    if (!RemoveOutliers(s, m, &recal)) break;
  }
  result = std::move(fitted);
  return S_OK;
}

// Follows the same loop as FitCalibration but needs no calibration object. Whichever branch runs,
// coeffs ends up as a polynomial that EvaluatePolynomial can apply directly to a mass.
HRESULT FitGenericCorrection(INQParameterSet* params, INQPeakList* list, Matches* m, std::vector<double>* coeffs) {
  FitSettings s;
  HRESULT hr = ReadFitSettings(params, list, m, &s);
  if (FAILED(hr)) return hr;
  for (;;) {
    if (static_cast<long long>(m->size()) < s.minPeaks) return E_FAIL;
    std::vector<double> fit;
    if (s.outlierUnits == splPlusOrMinusPPM) {
      // The ratio reference / observed as a polynomial in the mass: recalibrated = m (c0 + c1 m + c2 m^2).
      std::vector<double> ratio(m->size());
      for (size_t k = 0; k < m->size(); ++k) ratio[k] = m->reference[k] / m->observed[k];
      if (FAILED(hr = FitWeightedPolynomial(m->observed, ratio, m->weight, &fit))) return hr;
      // Multiplying the ratio polynomial by m raises each power by one, hence the leading zero. A
      // single ratio of 1.00001 becomes {0, 1.00001}, which takes 1000 to 1000.01.
      fit.insert(fit.begin(), 0.0);
    } else {
      if (FAILED(hr = FitWeightedPolynomial(m->observed, m->reference, m->weight, &fit))) return hr;
      if (fit.size() == 1) {
        // A constant would put every peak at one mass: one term is an offset instead, the weighted mean of
        // reference - observed.
        double sum = 0, weights = 0;
        // Weights 1 and 3 with differences 0.02 and 0.04 give 0.14 / 4 = 0.035, so the fit becomes
        // {0.035, 1, 0}.
        for (size_t k = 0; k < m->size(); ++k) {
          sum += m->weight[k] * (m->reference[k] - m->observed[k]);
          weights += m->weight[k];
        }
        fit = {sum / weights, 1.0, 0.0};
      }
    }
    std::vector<double> recal(m->size());
    // Evaluated in double, since the float result of EvaluatePolynomial would add rounding to the
    // errors being compared.
    for (size_t k = 0; k < m->size(); ++k) {
      double sum = 0.0, power = 1.0;
      for (double c : fit) {
        sum += c * power;
        power *= m->observed[k];
      }
      recal[k] = sum;
    }
    *coeffs = fit;
    if (!RemoveOutliers(s, m, &recal)) break;
  }
  return S_OK;
}

// Both entry points: the algorithm codes (the matching one checked before and the fit one after the matching),
// then the matches.
HRESULT MatchForFit(INQParameterSet* params, INQPeakList* list, Matches* m) {
  LONG matching = -1, fit = -1;
  HRESULT hr = ReadLong(params, "SPLAutoCalMatchingAlgorithm", &matching);
  if (FAILED(hr)) return hr;
  if (FAILED(hr = ReadLong(params, "SPLAutoCalFitAlgorithm", &fit))) return hr;
  // An unknown matching code stops before the peak list is touched. The fit code is judged last,
  // so an error from the matching is returned in preference to it.
  if (matching != splMatchMassTolerances) return E_INVALIDARG;
  if (FAILED(hr = MatchReferenceMasses(params, list, m))) return hr;
  return fit != splWeightedCalFit ? E_INVALIDARG : S_OK;
}

HRESULT NewPeakList(ComPtr<INQPeakList>& list) {
  return CoCreateInstance(CLSID_NQPeakList, nullptr, CLSCTX_ALL, IID_INQPeakList,
                          reinterpret_cast<void**>(list.GetAddressOf()));
}

// Codes and names are paired by position for ValidateParams. MatchForFit tests the same codes
// itself, so a new algorithm has to be added in both places.
const LONG kMatching[] = {splMatchMassTolerances};
const char* const kMatchingNames[] = {"splMatchMassTolerances"};
const LONG kFit[] = {splWeightedCalFit};
const char* const kFitNames[] = {"splWeightedCalFit"};

// The reference-mass parameter's check: S_OK for a 1-D R8 or R4 array; otherwise it is recorded with an empty
// value and the reason as its info, and the reason is returned. absentOk: a missing parameter passes.
HRESULT CheckMasses(INQParameterSet* params, INQParameterSet* invalid, const char* name, bool absentOk) {
  Variant value;
  HRESULT reason = ReadValue(params, name, &value);
  // Any failed read counts as absent here.
  if (FAILED(reason) && absentOk) return S_OK;
  if (SUCCEEDED(reason)) {
    const VARTYPE vt = value.vt & VT_TYPEMASK;
    reason = (value.vt & VT_ARRAY) && (vt == VT_R8 || vt == VT_R4) ? S_OK : E_INVALIDARG;
  }
  if (SUCCEEDED(reason)) return S_OK;
  Bstr n(name);
  Variant empty;
  // The outcome of recording is not checked; the caller gets the original reason either way.
  AddInvalidParam(invalid, &n, &empty, reason, nullptr, nullptr, nullptr);
  return reason;
}

}  // namespace

const korvane::com::DispatchTable& CNQAutoCalibrate::Dispatch() {
  using D = korvane::com::DispatchBuilder<INQAutoCalibrate>;
  static const korvane::com::DispatchTable table{
      D::Method("AutoCalibrate", 1, &INQAutoCalibrate::AutoCalibrate),
      D::Method("ValidateParams", 2, &INQAutoCalibrate::ValidateParams),
      D::Method("AutoCalibrateGeneric", 3, &INQAutoCalibrate::AutoCalibrateGeneric),
  };
  return table;
}

// Both outputs are nulled first and filled at the very end, so a failing step hands back neither
// and the ComPtr locals release what was built.
HRESULT CNQAutoCalibrate::AutoCalibrate(INQParameterSet* pParams, INQCalibration* pSrcCal, INQPeakList* pSrcPeakList,
                                        INQCalibration** pResultCal, INQPeakList** pResultPeakList) {
  if (!pParams || !pSrcCal || !pSrcPeakList || !pResultCal || !pResultPeakList) return E_POINTER;
  *pResultCal = nullptr;
  *pResultPeakList = nullptr;
  Matches m;
  HRESULT hr = MatchForFit(pParams, pSrcPeakList, &m);
  if (FAILED(hr)) return hr;
  ComPtr<INQCalibration> cal;
  if (FAILED(hr = FitCalibration(pParams, pSrcPeakList, pSrcCal, &m, cal))) return hr;

  ComPtr<INQPeakList> list;
  if (FAILED(hr = NewPeakList(list))) return hr;
  PeakRecords records;
  if (FAILED(hr = records.Load(pSrcPeakList))) return hr;
  const long count = records.Count();
  std::vector<double> positions;
  try {
    // Four positions per peak go into one array, so a single Recalibrate call converts them all;
    // peak 2 uses elements 8 to 11.
    positions.resize(static_cast<size_t>(count) * 4);
  } catch (const std::bad_alloc&) {
    return E_OUTOFMEMORY;
  }
  for (long i = 0; i < count; ++i) {
    const NQPeakListPeakStr& p = records[i];
    const size_t at = static_cast<size_t>(i) * 4;
    positions[at] = p.apexCoordinate;
    positions[at + 1] = p.leftEdgeX;
    positions[at + 2] = p.rightEdgeX;
    positions[at + 3] = p.centroidCoordinate;
  }
  if (FAILED(hr = Recalibrate(pSrcCal, cal.Get(), &positions))) return hr;
  for (long i = 0; i < count; ++i) {
    NQPeakListPeakStr& p = records[i];
    // Unpacking has to follow the packing order above.
    const size_t at = static_cast<size_t>(i) * 4;
    p.apexCoordinate = static_cast<float>(positions[at]);
    p.leftEdgeX = static_cast<float>(positions[at + 1]);
    p.rightEdgeX = static_cast<float>(positions[at + 2]);
    p.centroidCoordinate = static_cast<float>(positions[at + 3]);
    // Cleared for each peak, so that only matches surviving the fit leave a reference mass.
    p.referenceMass = 0;
  }
  // The records were loaded again after matching, so each index is checked against the new count.
  // If a peak still has several matches, the last one is kept.
  for (size_t k = 0; k < m.size(); ++k)
    if (static_cast<long>(m.peak[k]) < count)
      records[static_cast<long>(m.peak[k])].referenceMass = static_cast<float>(m.reference[k]);
  if (FAILED(hr = records.StoreIn(list.Get()))) return hr;
  Variant calId, listId;
  // Links the new list to its origins: the peak list id held by the source calibration, then the
  // id of the source list.
  if (FAILED(hr = pSrcCal->get_PeakListID(&calId)) || FAILED(hr = list->put_SourceCalPeakListId(&calId))) return hr;
  if (FAILED(hr = pSrcPeakList->get_PeakListId(&listId)) || FAILED(hr = list->put_SourcePeakListId(&listId))) return hr;
  *pResultCal = cal.Detach();
  *pResultPeakList = list.Detach();
  return S_OK;
}

// Takes the same course as AutoCalibrate without calibrations: the polynomial is applied to each
// position directly, and the output is assigned only after everything has succeeded.
HRESULT CNQAutoCalibrate::AutoCalibrateGeneric(INQParameterSet* pParams, INQPeakList* pSrcPeakList,
                                               INQPeakList** pResultPeakList) {
  if (!pParams || !pSrcPeakList || !pResultPeakList) return E_POINTER;
  *pResultPeakList = nullptr;
  Matches m;
  HRESULT hr = MatchForFit(pParams, pSrcPeakList, &m);
  if (FAILED(hr)) return hr;
  std::vector<double> coeffs;
  if (FAILED(hr = FitGenericCorrection(pParams, pSrcPeakList, &m, &coeffs))) return hr;

  ComPtr<INQPeakList> list;
  if (FAILED(hr = NewPeakList(list))) return hr;
  PeakRecords records;
  if (FAILED(hr = records.Load(pSrcPeakList))) return hr;
  for (long i = 0; i < records.Count(); ++i) {
    NQPeakListPeakStr& p = records[i];
    EvaluatePolynomial(coeffs, &p.apexCoordinate);
    EvaluatePolynomial(coeffs, &p.leftEdgeX);
    EvaluatePolynomial(coeffs, &p.rightEdgeX);
    EvaluatePolynomial(coeffs, &p.centroidCoordinate);
  }
  for (size_t k = 0; k < m.size(); ++k)
    if (static_cast<long>(m.peak[k]) < records.Count())
      records[static_cast<long>(m.peak[k])].referenceMass = static_cast<float>(m.reference[k]);
  if (FAILED(hr = records.StoreIn(list.Get()))) return hr;
  Variant listId;
  // No calibration is involved, so only the source list's id is passed on.
  if (FAILED(hr = pSrcPeakList->get_PeakListId(&listId)) || FAILED(hr = list->put_SourcePeakListId(&listId))) return hr;
  *pResultPeakList = list.Detach();
  return S_OK;
}

// Bad algorithm codes give E_FAIL and leave the masses unexamined. Within each pair both checks
// run before either result is tested, so one call can report on both.
HRESULT CNQAutoCalibrate::ValidateParams(INQParameterSet* pParams, INQParameterSet* pInvalidParamSet) {
  if (!pParams || !pInvalidParamSet) return E_POINTER;
  Bstr matchingName("SPLAutoCalMatchingAlgorithm"), fitName("SPLAutoCalFitAlgorithm");
  const HRESULT matching =
      ValidateLongParamInList(pParams, pInvalidParamSet, &matchingName, 0, kMatching, kMatchingNames);
  const HRESULT fit = ValidateLongParamInList(pParams, pInvalidParamSet, &fitName, 0, kFit, kFitNames);
  if (FAILED(matching) || FAILED(fit)) return E_FAIL;
  const HRESULT masses = CheckMasses(pParams, pInvalidParamSet, "SPLAutoCalRefMasses", false);
  const HRESULT more = CheckMasses(pParams, pInvalidParamSet, "SPLAutoCalRefMasses2", true);
  // The required list returns its own failure reason and takes precedence; a bad optional list is
  // reduced to E_INVALIDARG.
  if (FAILED(masses)) return masses;
  return FAILED(more) ? E_INVALIDARG : S_OK;
}
