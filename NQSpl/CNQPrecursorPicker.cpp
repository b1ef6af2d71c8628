/*
 * Turns a peak list into an ordered array of masses to acquire, and checks the settings that steer
 * that choice. Selection narrows index lists rather than peaks: the peak list filters and sorts
 * indices, and local steps then drop adducts, excluded masses and unresolved neighbours before a
 * window of the remainder follows the inclusion matches. The order of these steps decides the
 * result, since each one sees what the last one left. The validating path reads the same settings
 * but no peaks, stops at the first problem and may describe it in a second parameter set. Nothing
 * is kept between calls.
 */
#include "NQSpl/CNQPrecursorPicker.h"

#include "NQSpl/INQSpl.h"
#include "NQSpl/PrecursorPick.h"
#include "NQSpl/SplAlloc.h"
#include "NQSpl/SplArrays.h"
#include "NQSpl/SplNamedParams.h"
#include "platform/com/Bstr.h"
#include "platform/com/Variant.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <vector>

using korvane::com::Bstr;
using korvane::com::Variant;

namespace {

using nqspl::IsPresent;
using nqspl::ReadBool;

// The severity bit is set, so FAILED is true for this code. It is compared with what the readers
// return to tell a missing setting from a bad one, and is also the reason recorded for a missing
// setting.
constexpr HRESULT kNotFound = static_cast<HRESULT>(0xE0040203u);

// An optional setting: its default when the set has no such name, any other failure returned.
template <class T, class Reader>
HRESULT ReadOptional(INQParameterSet* set, const char* name, T def, Reader read, T* out) {
  const HRESULT hr = read(set, name, out);
  if (hr == kNotFound) {
    *out = def;
    // The miss becomes success, so callers can test with FAILED and carry on with the default. A
    // setting that is there but unreadable still fails.
    return S_OK;
  }
  return hr;
}

// A mass list setting: a vector of R8 or R4 values, E_INVALIDARG for anything else.
HRESULT ReadMasses(INQParameterSet* set, const char* name, std::vector<double>* out) {
  Bstr n(name);
  // Declared before the array wrapper that points at it, so it is destroyed after the wrapper.
  Variant value;
  HRESULT hr = set->get_Value(&n, &value);
  if (FAILED(hr)) return hr;
  CVariantArray array(&value);
  hr = nqspl::ReadRealVector(array, *out);
  // E_FAIL from the conversion is reported as a bad argument; other codes pass through unchanged.
  return hr == E_FAIL ? E_INVALIDARG : hr;
}

// A list of masses with one tolerance each; counts that differ are E_INVALIDARG.
HRESULT ReadMassesWithTolerances(INQParameterSet* set, const char* massName, const char* tolName,
                                 std::vector<double>* masses, std::vector<double>* tols) {
  HRESULT hr = ReadMasses(set, massName, masses);
  if (SUCCEEDED(hr)) hr = ReadMasses(set, tolName, tols);
  // Sizes are compared only after both reads succeed, so an earlier error is not overwritten. Two
  // empty lists pass; three masses with two tolerances do not.
  if (SUCCEEDED(hr) && masses->size() != tols->size()) hr = E_INVALIDARG;
  return hr;
}

// Writes one entry of the invalid set: the value, then (when given) the default and the limits, then the reason.
// A failed write ends the entry.
void Record(INQParameterSet* invalid, const char* name, const Variant& value, HRESULT info, const Variant* def,
            const Variant* min = nullptr, const Variant* max = nullptr) {
  // Returns nothing, so a failure to write the entry never changes the result the validator gives
  // its caller.
  Bstr n(name);
  // The setters take non-const pointers, so they are handed copies and the caller's values stay
  // untouched.
  Variant v(value);
  if (FAILED(invalid->InsertParameter(&n, &v))) return;
  if (def) {
    Variant d(*def);
    if (FAILED(invalid->put_Default(&n, &d))) return;
  }
  // Limits are written only as a pair; the two further arguments are passed as missing.
  if (min && max) {
    Variant lo(*min), hi(*max), strings = Variant::Missing(), values = Variant::Missing();
    if (FAILED(invalid->put_Limits(&n, &lo, &hi, &strings, &values))) return;
  }
  // The code is stored as a signed number: E_INVALIDARG, 0x80070057, is written as -2147024809.
  Variant reason(static_cast<int32_t>(info));
  invalid->put_Info(&n, &reason);
}

// The value of a mass list setting, with its element count and whether it holds reals.
struct ArrayValue {
  // Kept whole so that it can still be recorded when a later check on it fails.
  Variant value;
  LONG count = 0;
  bool real = false;
};
HRESULT ReadArrayValue(INQParameterSet* set, const char* name, ArrayValue* out) {
  Bstr n(name);
  // Reads straight into the result, so the value is already there for the caller if counting the
  // elements fails next. The elements themselves are not converted here.
  HRESULT hr = set->get_Value(&n, &out->value);
  if (FAILED(hr)) return hr;
  CVariantArray array(&out->value);
  if (FAILED(hr = array.GetCount(1, &out->count))) return hr;
  out->real = nqspl::IsRealType(nqspl::ElementType(array));
  return S_OK;
}

// The tolerances of a mass list: readable, as many as the masses, reals; nothing is recorded for them.
HRESULT CheckTolerances(INQParameterSet* set, const char* name, LONG massCount) {
  ArrayValue tols;
  const HRESULT hr = ReadArrayValue(set, name, &tols);
  if (FAILED(hr)) return hr;
  if (tols.count != massCount || !tols.real) return E_INVALIDARG;
  return S_OK;
}

}  // namespace

// The table is a function-local static: it is built on the first call, with initialisation guarded
// by the language, and the returned reference stays valid afterwards.
const korvane::com::DispatchTable& CNQPrecursorPicker::Dispatch() {
  using D = korvane::com::DispatchBuilder<INQPrecursorPicker>;
  static const korvane::com::DispatchTable table{
      D::Method("SelectMasses", 1, &INQPrecursorPicker::SelectMasses).Retval().Params({"pParams", "pPeakList", "pCal"}),
      D::Method("ValidateSelectMasses", 2, &INQPrecursorPicker::ValidateSelectMasses)
          .Params({"pParams", "pInvalidParamSet"}),
  };
  return table;
}

HRESULT CNQPrecursorPicker::SelectMasses(INQParameterSet* pParams, INQPeakList* pPeakList, INQCalibration*,
                                         VARIANT* masses) {
  if (!pParams || !pPeakList || !masses) return E_POINTER;
  // The caller must pass an initialised VARIANT, since its old content is released here. From this
  // point a failure leaves it empty, because it is filled only at the very end.
  HRESULT hr = VariantClear(masses);
  if (FAILED(hr)) return hr;
  LONG algorithm = 0;
  if (FAILED(hr = nqspl::ReadLong(pParams, "SPLPrecPickAlgorithm", &algorithm))) return hr;
  if (algorithm != splPrePickIncludeListPlusGreatestAreas) return E_INVALIDARG;
  LONG peakCount = 0;
  if (FAILED(hr = pPeakList->GetPeakCount(&peakCount))) return hr;
  if (peakCount < 1) return SPL_E_PRECPICK_NO_PEAKS;

  Variant data;
  if (FAILED(hr = pPeakList->GetData(nullptr, &data))) return hr;
  // The mask strips the array flag before the type is compared: an array of records has type
  // 0x2024, which masks to 0x24, VT_RECORD. Both tests must hold because the data is read below as
  // an array of peak structures.
  if ((data.vt & VT_TYPEMASK) != VT_RECORD || !(data.vt & VT_ARRAY)) return E_INVALIDARG;
  CVariantArray records(&data);
  LONG recordCount = 0;
  if (FAILED(hr = records.GetCount(1, &recordCount))) return hr;
  // Indices are used against both the reported peaks and the record array, so the smaller count is
  // the limit.
  peakCount = std::min(peakCount, recordCount);
  void* raw = nullptr;
  if (FAILED(hr = records.AccessData(&raw))) return hr;
  const auto* peaks = static_cast<const NQPeakListPeakStr*>(raw);

  // Candidates: monoisotopic, S/N at least the floor, largest cluster area first.
  Variant mono, passing, sorted;
  Variant one(int32_t{1});
  // Each selection takes the index list from the one before, so the final sort sees only
  // monoisotopic peaks that passed the S/N floor. The descending order set there is relied on by
  // all later steps.
  if (FAILED(hr = pPeakList->SelectPeakIndices(plIsotopicFlag, one, plEqual, nullptr, &mono))) return hr;
  double minSN = 0, resolution = 0;
  if (FAILED(hr = nqspl::ReadDouble(pParams, "SPLPrecPickMinSigToNoise", &minSN))) return hr;
  Variant floor(minSN);
  if (FAILED(hr = pPeakList->SelectPeakIndices(plSignalToNoise, floor, plEqualOrGreaterThan, &mono, &passing)))
    return hr;
  if (FAILED(hr = nqspl::ReadDouble(pParams, "SPLPrecPickResolutionExclusion", &resolution))) return hr;
  if (FAILED(hr = pPeakList->SortPeakIndices(plClusterArea, plDescending, &passing, &sorted))) return hr;
  std::vector<LONG> candidates, included;
  if (FAILED(hr = nqspl::ReadIndexVector(&sorted, peakCount, &candidates))) return hr;

  std::vector<double> result;
  // A return inside this lambda leaves only the lambda, so its failures still reach the release of
  // the record data below.
  hr = nqspl::Guarded([&]() -> HRESULT {
    // A peak without a finite mass, S/N or cluster area cannot be ranked or compared: it is no candidate.
    std::erase_if(candidates, [&](LONG i) {
      const NQPeakListPeakStr& p = peaks[i];
      return !std::isfinite(p.centroidCoordinate) || !std::isfinite(p.signalToNoise) || !std::isfinite(p.clusterArea);
    });
    // Mass k belongs to list[k], so a position or flag computed on the masses maps straight back
    // to a peak index. The masses are rebuilt for each step because removals shift the positions.
    auto massesOf = [&](const std::vector<LONG>& list) {
      std::vector<double> m(list.size());
      for (size_t k = 0; k < list.size(); ++k) m[k] = peaks[list[k]].centroidCoordinate;
      return m;
    };
    HRESULT r = S_OK;
    bool present = false;
    if (FAILED(r = IsPresent(pParams, "SPLPrecPickAdductMassDiffs", &present))) return r;
    if (present) {
      double tol = 0;
      std::vector<double> diffs;
      if (FAILED(r = nqspl::ReadDouble(pParams, "SPLPrecPickAdductMassTol", &tol))) return r;
      if (FAILED(r = ReadMasses(pParams, "SPLPrecPickAdductMassDiffs", &diffs))) return r;
      // Adducts go before the inclusion list is matched, so a peak dropped here cannot be brought
      // back by an inclusion mass.
      nqspl::RemoveFlagged(candidates, nqspl::AdductsOfStronger(massesOf(candidates), diffs, tol));
    }
    if (candidates.empty()) return SPL_E_PRECPICK_NO_PEAKS;

    if (FAILED(r = IsPresent(pParams, "SPLPrecPickInclusionMasses", &present))) return r;
    if (present) {
      std::vector<double> targets, tols;
      if (FAILED(r = ReadMassesWithTolerances(pParams, "SPLPrecPickInclusionMasses",
                                              "SPLPrecPickInclusionMassTolerances", &targets, &tols)))
        return r;
      // Matches are copied out before exclusions apply, so a mass on both lists stays included.
      for (size_t pos : nqspl::MatchesInOrder(massesOf(candidates), targets, tols)) included.push_back(candidates[pos]);
    }
    if (FAILED(r = IsPresent(pParams, "SPLPrecPickExclusionMasses", &present))) return r;
    if (present) {
      std::vector<double> targets, tols;
      if (FAILED(r = ReadMassesWithTolerances(pParams, "SPLPrecPickExclusionMasses",
                                              "SPLPrecPickExclusionMassTolerances", &targets, &tols)))
        return r;
      nqspl::RemoveFlagged(candidates, nqspl::MatchesAny(massesOf(candidates), targets, tols));
    }
    // Included peaks leave the candidates, and so does every candidate too close to one of them.
    std::vector<bool> isIncluded(static_cast<size_t>(peakCount), false);
    for (LONG i : included) isIncluded[i] = true;
    std::erase_if(candidates, [&](LONG i) { return isIncluded[i]; });
    // Runs before the candidates are compared with one another, so a candidate lost to an included
    // peak no longer suppresses weaker neighbours.
    nqspl::RemoveFlagged(candidates, nqspl::UnresolvedFromFixed(massesOf(candidates), massesOf(included), resolution));
    // Only masses are passed, no areas: strength is conveyed by the order of the list, largest
    // cluster area first.
    nqspl::RemoveFlagged(candidates, nqspl::UnresolvedFromStronger(massesOf(candidates), resolution));
    if (included.empty() && candidates.empty()) return SPL_E_PRECPICK_NO_PEAKS;

    LONG howMany = 0, offset = 0;
    bool fromBottom = false, largestFirst = true;
    if (FAILED(r = nqspl::ReadLong(pParams, "SPLPrecPickHowManyPeaksToPick", &howMany))) return r;
    if (FAILED(r = ReadOptional(pParams, "SPLPrecPickOffsetOnPeaksToPick", LONG{0}, &nqspl::ReadLong, &offset)))
      return r;
    if (FAILED(r = ReadOptional(pParams, "SPLPrecPickGetPeakListFromBottomBool", false, &ReadBool, &fromBottom)))
      return r;
    if (FAILED(r = ReadBool(pParams, "SPLPrecPickAcquireLargestFirst", &largestFirst))) return r;

    // Included peaks come first and do not use up the requested number: two included peaks and a
    // request for five can give seven masses.
    std::vector<LONG> chosen = included;
    const long long n = static_cast<long long>(candidates.size());
    // The offset skips candidates at the end being picked from. With 10 candidates, offset 2 and 3
    // wanted, the window is 2 to 4 from the top, or 10 - 2 - 3 = 5 to 7 from the bottom. The
    // 64-bit count keeps the subtraction from overflowing.
    const long long first = fromBottom ? n - offset - howMany : offset;
    // The end is taken from the unclamped start, so a window that overhangs the list shrinks
    // instead of sliding. With 4 candidates, offset 2 and 3 wanted from the bottom, the start is
    // -1 and candidates 0 and 1 remain. A negative number wanted counts as zero.
    const long long lo = std::max(first, 0LL), hi = std::min(first + std::max<long long>(howMany, 0), n);
    // Both branches take the same window; the flag changes only the order in which it is appended,
    // and included peaks keep their place in front.
    if (largestFirst)
      for (long long k = lo; k < hi; ++k) chosen.push_back(candidates[static_cast<size_t>(k)]);
    else
      for (long long k = hi - 1; k >= lo; --k) chosen.push_back(candidates[static_cast<size_t>(k)]);
    // Reached with candidates left over when the window is empty, for example when the offset is
    // at or past their number and nothing was included.
    if (chosen.empty()) return SPL_E_PRECPICK_NO_PEAKS;
    for (LONG i : chosen) result.push_back(peaks[i].centroidCoordinate);
    return S_OK;
  });
  // Runs for success and failure of the lambda alike, before its result is examined.
  records.UnaccessData();
  if (FAILED(hr)) return hr;

  SAFEARRAY* out = SafeArrayCreateVector(VT_R8, 0, static_cast<ULONG>(result.size()));
  if (!out) return E_OUTOFMEMORY;
  void* values = nullptr;
  if (FAILED(hr = SafeArrayAccessData(out, &values))) {
    // The array is not yet attached to the output, so it must be destroyed here.
    SafeArrayDestroy(out);
    return hr;
  }
  std::copy(result.begin(), result.end(), static_cast<double*>(values));
  SafeArrayUnaccessData(out);
  // Attached only once the values are in place; the caller then owns the array and frees it by
  // clearing the VARIANT.
  masses->vt = VT_ARRAY | VT_R8;
  masses->parray = out;
  return S_OK;
}

// Each recorded problem is followed at once by a return, so one call adds at most one entry. Some
// failures come back as a code alone, with no entry.
HRESULT CNQPrecursorPicker::ValidateSelectMasses(INQParameterSet* pParams, INQParameterSet* pInvalidParamSet) {
  if (!pParams || !pInvalidParamSet) return E_POINTER;
  INQParameterSet* invalid = pInvalidParamSet;
  const Variant largestFloat(static_cast<double>(FLT_MAX), VT_R4);
  bool present = false;
  HRESULT hr = S_OK;

  // Presence of each required setting, and the one value the picker cannot work without: algorithm 0.
  struct Required {
    const char* name;
    // The default doubles as the recorded value when the setting is missing. The limits are there
    // to be reported; among these settings only the algorithm has its value compared.
    Variant def, min, max;
    VARTYPE vt;
    bool zeroOnly;
  };
  // Row order decides which missing or unreadable setting is reported first. In the boolean row -1
  // is VARIANT_TRUE, so the default is true and the limits run from false to true.
  const Required required[] = {
      {"SPLPrecPickAlgorithm", Variant(int32_t{0}), Variant(int32_t{0}), Variant(int32_t{0}), VT_I4, true},
      {"SPLPrecPickMinSigToNoise", Variant(20.0), Variant(0.0), largestFloat, VT_R8, false},
      {"SPLPrecPickHowManyPeaksToPick", Variant(int32_t{5}), Variant(int32_t{0}), Variant(int32_t{2147483647}), VT_I4,
       false},
      {"SPLPrecPickAcquireLargestFirst", Variant(int16_t{-1}), Variant(int16_t{0}), Variant(int16_t{-1}), VT_BOOL,
       false},
      {"SPLPrecPickResolutionExclusion", Variant(500.0), Variant(1.0), largestFloat, VT_R8, false},
  };
  for (const Required& r : required) {
    if (FAILED(hr = IsPresent(pParams, r.name, &present))) return hr;
    if (!present) {
      Record(invalid, r.name, r.def, kNotFound, &r.def, &r.min, &r.max);
      return kNotFound;
    }
    if (r.vt == VT_I4) {
      LONG value = 0;
      if (FAILED(hr = nqspl::ReadLong(pParams, r.name, &value))) return hr;
      if (r.zeroOnly && value != 0) {
        Record(invalid, r.name, Variant(static_cast<int32_t>(value)), E_INVALIDARG, &r.def, &r.min, &r.max);
        return E_INVALIDARG;
      }
    } else if (r.vt == VT_R8) {
      // Read only to prove that the setting converts to its type; the value is discarded.
      double value = 0;
      if (FAILED(hr = nqspl::ReadDouble(pParams, r.name, &value))) return hr;
    } else {
      bool value = false;
      if (FAILED(hr = ReadBool(pParams, r.name, &value))) return hr;
    }
  }

  if (FAILED(hr = IsPresent(pParams, "SPLPrecPickExclusionMasses", &present))) return hr;
  if (present) {
    ArrayValue masses;
    hr = ReadArrayValue(pParams, "SPLPrecPickExclusionMasses", &masses);
    // A read failure keeps its own code; the type is judged only when the read succeeded.
    if (SUCCEEDED(hr) && !masses.real) hr = E_INVALIDARG;
    if (FAILED(hr)) {
      // Recorded with what was found (an empty value when nothing could be read).
      Record(invalid, "SPLPrecPickExclusionMasses", masses.value, hr, nullptr);
      return hr;
    }
    if (FAILED(hr = CheckTolerances(pParams, "SPLPrecPickExclusionMassTolerances", masses.count))) return hr;
  }
  if (FAILED(hr = IsPresent(pParams, "SPLPrecPickInclusionMasses", &present))) return hr;
  if (present) {
    ArrayValue masses;
    // Unlike the exclusion list, a bad inclusion list is returned as a code without an entry.
    if (FAILED(hr = ReadArrayValue(pParams, "SPLPrecPickInclusionMasses", &masses))) return hr;
    if (!masses.real) return E_INVALIDARG;
    if (FAILED(hr = CheckTolerances(pParams, "SPLPrecPickInclusionMassTolerances", masses.count))) return hr;
  }
  if (FAILED(hr = IsPresent(pParams, "SPLPrecPickAdductMassDiffs", &present))) return hr;
  if (present) {
    ArrayValue diffs;
    if (FAILED(hr = ReadArrayValue(pParams, "SPLPrecPickAdductMassDiffs", &diffs))) return hr;
    if (!diffs.real) return E_INVALIDARG;
    // The tolerance is required only when mass differences are given, which is why it is not in
    // the table above.
    if (FAILED(hr = IsPresent(pParams, "SPLPrecPickAdductMassTol", &present))) return hr;
    if (!present) {
      // No usable value exists here, so a text takes its place in the entry, without default or
      // limits.
      Record(invalid, "SPLPrecPickAdductMassTol", Variant("Parameter not found"), kNotFound, nullptr);
      return kNotFound;
    }
    double tol = 0;
    if (FAILED(hr = nqspl::ReadDouble(pParams, "SPLPrecPickAdductMassTol", &tol))) {
      Bstr n("SPLPrecPickAdductMassTol");
      Variant found;
      // Fetched again in raw form, because the failed read yields no double to show; the entry
      // then carries what the set holds along with the default.
      pParams->get_Value(&n, &found);
      const Variant def(0.03);
      Record(invalid, "SPLPrecPickAdductMassTol", found, hr, &def);
      return hr;
    }
  }
  return S_OK;
}
