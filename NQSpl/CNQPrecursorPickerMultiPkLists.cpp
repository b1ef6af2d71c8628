/*
 * Turns a series of peak lists into one list of MS/MS precursors. Each AddData call filters one
 * list down to its eligible peaks, makes single-peak or pair candidates of them and appends these
 * to the store. SelectPrecursorMassData then builds a working list from the store, groups it,
 * optimises it, sorts it and returns it as an array of records. The first AddData fixes the
 * algorithm and the eligibility settings until ClearData, and a selection must name that same
 * algorithm, so lists have to be added before selecting. ValidateParams checks a parameter set on
 * its own, without touching the store.
 */
#include "NQSpl/CNQPrecursorPickerMultiPkLists.h"

#include "NQParamLib/RTLog.h"
#include "NQSpl/INQSpl.h"
#include "NQSpl/PrecursorPick.h"
#include "NQSpl/SplAlloc.h"
#include "NQSpl/SplArrays.h"
#include "NQSpl/SplListParams.h"
#include "NQSpl/SplLog.h"
#include "NQSpl/SplNamedParams.h"
#include "platform/com/Bstr.h"
#include "platform/com/ComApi.h"
#include "platform/com/ComPtr.h"
#include "platform/com/Variant.h"

#include <algorithm>
#include <cmath>

using korvane::com::Bstr;
using korvane::com::ComPtr;
using korvane::com::Variant;
using nqspl::IsPresent;
using namespace nqspl::multipick;

namespace {

// The top bit is set, so FAILED() holds for it: ValidateParams can both record this code and
// return it.
constexpr HRESULT kNotFound = static_cast<HRESULT>(0xE0040203u);
// Upper limit of SPLICATExprDiff, shared by ReadSelectParams and ValidateParams so that both
// refuse the same values. It equals the centre default below in value only; the two are used
// independently.
constexpr double kMaxExprDiff = 0.66;
constexpr double kDefaultGaussCenter = 0.66;
// Serves only as the default that ValidateParams reports. A selection without the parameter keeps
// the bin count that SelectSettings starts with.
constexpr LONG kDefaultHistBins = 10;

// The picker writes nothing to the run-time log when a read fails.
HRESULT ReadDoubleListParam(const char* name, INQParameterSet* set, std::vector<double>& out) {
  return nqspl::ReadListParam(
      set, name, out, [](HRESULT) {}, [] {});
}
HRESULT ReadLongListParam(const char* name, INQParameterSet* set, std::vector<LONG>& out) {
  return nqspl::ReadListParam(
      set, name, out, [](HRESULT) {}, [] {});
}

// GetULongParam is given the address of the name, so the Bstr has to be a named local that lives
// through the call.
HRESULT ReadULong(INQParameterSet* set, const char* name, ULONG* out) {
  Bstr n(name);
  return GetULongParam(set, &n, out);
}

// The peak records of a list, held open while they are read.
class PeakRecords {
 public:
  // The destructor body runs before the members are destroyed, so the array is unlocked before
  // data_ frees it; a locked SAFEARRAY refuses to be destroyed. peaks_ is set only after a
  // successful lock, so a failed Open leaves nothing to undo here.
  ~PeakRecords() {
    if (peaks_) SafeArrayUnaccessData(data_.parray);
  }
  HRESULT Open(INQPeakList* list) {
    HRESULT hr = list->GetData(nullptr, &data_);
    if (FAILED(hr)) return hr;
    // The data is read through a plain cast to NQPeakListPeakStr, so the element size must match
    // the structure exactly. With any other size every record after the first would be read from
    // the wrong offset.
    if (data_.vt != (VT_ARRAY | VT_RECORD) || !data_.parray || SafeArrayGetDim(data_.parray) != 1 ||
        SafeArrayGetElemsize(data_.parray) != sizeof(NQPeakListPeakStr))
      return E_INVALIDARG;
    LONG lo = 0, hi = -1;
    if (FAILED(hr = SafeArrayGetLBound(data_.parray, 1, &lo)) || FAILED(hr = SafeArrayGetUBound(data_.parray, 1, &hi)))
      return hr;
    void* raw = nullptr;
    if (FAILED(hr = SafeArrayAccessData(data_.parray, &raw))) return hr;
    peaks_ = static_cast<const NQPeakListPeakStr*>(raw);
    // Bounds are inclusive: 0 to 4 gives 5 records, and the empty array's 0 to -1 gives 0. The max
    // keeps odd bounds from producing a negative count.
    count_ = std::max<LONG>(hi - lo + 1, 0);
    return S_OK;
  }
  const NQPeakListPeakStr* Data() const { return peaks_; }
  // Counts from the first record whatever the array's lower bound is, and does no range check: the
  // index must lie in 0 to Count() - 1.
  const NQPeakListPeakStr& operator[](LONG i) const { return peaks_[i]; }
  LONG Count() const { return count_; }

 private:
  Variant data_;
  const NQPeakListPeakStr* peaks_ = nullptr;
  LONG count_ = 0;
};

// Packs indices into the VT_I4 array form that the peak list takes as a subset. On failure out is
// left empty, because it is cleared first and filled last.
HRESULT MakeIndexArray(const std::vector<LONG>& indices, Variant& out) {
  out.Clear();
  SAFEARRAY* sa = SafeArrayCreateVector(VT_I4, 0, static_cast<ULONG>(indices.size()));
  if (!sa) return E_OUTOFMEMORY;
  // An empty vector still gives a valid array of no elements; there is just nothing to lock or
  // copy.
  if (!indices.empty()) {
    void* data = nullptr;
    const HRESULT hr = SafeArrayAccessData(sa, &data);
    if (FAILED(hr)) {
      // Nobody owns the array yet at this point, so it has to be destroyed by hand.
      SafeArrayDestroy(sa);
      return hr;
    }
    std::copy(indices.begin(), indices.end(), static_cast<LONG*>(data));
    SafeArrayUnaccessData(sa);
  }
  // From here the Variant owns the array and frees it. It is handed over only once filled and
  // unlocked.
  out.vt = VT_ARRAY | VT_I4;
  out.parray = sa;
  return S_OK;
}

// Records a problem in the invalid-parameter set; the set's own failures change nothing here.
void Record(INQParameterSet* invalid, const char* name, const Variant& value, HRESULT info,
            const Variant* def = nullptr, const Variant* min = nullptr, const Variant* max = nullptr) {
  Bstr n(name);
  // Working copies, since AddInvalidParam takes addresses of non-const values while the arguments
  // here are const.
  Variant v(value), d, lo, hi;
  if (def) d = *def;
  if (min) lo = *min;
  if (max) hi = *max;
  // A default or limit that was not given goes in as a null pointer, not as an empty Variant, so
  // that "none" differs from a value that is empty.
  AddInvalidParam(invalid, &n, &v, info, def ? &d : nullptr, min ? &lo : nullptr, max ? &hi : nullptr);
}
void RecordMissing(INQParameterSet* invalid, const char* name) {
  // There is no value to report, so the value slot carries a text instead.
  Record(invalid, name, Variant("Parameter not found"), kNotFound);
}

// The value of a parameter as the set holds it (empty when it cannot be had).
Variant ValueOf(INQParameterSet* set, const char* name) {
  Bstr n(name);
  Variant v;
  set->get_Value(&n, &v);
  return v;
}

// The element count and element type of a list parameter that is present.
HRESULT ListShape(INQParameterSet* set, const char* name, LONG* count, VARTYPE* vt) {
  // Looks at the shape alone, so ValidateParams can compare list lengths and types without
  // converting elements. The local value must outlive the array wrapper, which is built on its
  // address. When the count fails, *vt is not written.
  Variant value = ValueOf(set, name);
  CVariantArray array(&value);
  const HRESULT hr = array.GetCount(1, count);
  if (FAILED(hr)) return hr;
  *vt = nqspl::ElementType(array);
  return S_OK;
}

}  // namespace

const korvane::com::DispatchTable& CNQPrecursorPickerMultiPkLists::Dispatch() {
  using D = korvane::com::DispatchBuilder<INQPrecursorPickerMultiPkLists>;
  using I = INQPrecursorPickerMultiPkLists;
  // Built once, on the first call; C++ makes the initialisation of a local static thread-safe.
  // Late-bound clients may hold on to the numbers 1 to 4, so an existing method must keep its
  // number. SetRTLogPtr and InterfaceSupportsErrorInfo are not in the table and are reached
  // through the interfaces only.
  static const korvane::com::DispatchTable table{
      D::Method("AddData", 1, &I::AddData).Params({"pParams", "pPeakList", "pCal"}),
      D::Method("SelectPrecursorMassData", 2, &I::SelectPrecursorMassData)
          .Params({"pParams", "pPrecMassesDataVar", "ppOutParams"}),
      D::Method("ClearData", 3, &I::ClearData),
      D::Method("ValidateParams", 4, &I::ValidateParams).Params({"pParams", "pInvalidParamSet"}),
  };
  return table;
}

HRESULT CNQPrecursorPickerMultiPkLists::InterfaceSupportsErrorInfo(REFIID riid) {
  // S_FALSE is a success code, so a caller has to compare with S_OK; SUCCEEDED() would hold for
  // both answers.
  return riid == IID_INQPrecursorPickerMultiPkLists ? S_OK : S_FALSE;
}

HRESULT CNQPrecursorPickerMultiPkLists::SetRTLogPtr(RTLog* pRTLog) {
  // A null pointer passes and is handed on as it is; a non-null one must be known to RTLog as
  // live. The log is set for nqspl and not kept in this object.
  if (pRTLog && !RTLog::IsLive(pRTLog)) return E_INVALIDARG;
  nqspl::SetRTLog(pRTLog);
  nqspl::RTLogTrace("RTLog initialized for DLL NQSPL interface INQPrecursorPickerMultiPkLists  \n");
  return S_OK;
}

HRESULT CNQPrecursorPickerMultiPkLists::ClearData() {
  // The mutex is not recursive, so ClearData must not be called from code that already holds
  // dataLock_, such as the body of AddData.
  std::lock_guard<std::mutex> lock(dataLock_);
  m_candidates.clear();
  m_icatSinglets.clear();
  m_lAlgorithm = splNotSet;
  // Clearing the two flags is what discards the settings: the old tolerances, mass lists and pair
  // definitions stay in their members until the next AddData reads them anew. The group statistics
  // are likewise left, since each selection computes its own.
  m_bPickParamsRead = false;
  m_bICATParamsRead = false;
  return S_OK;
}

// Writes straight into the members, so a failure can leave them half updated. That does no harm
// because AddData sets m_bPickParamsRead only after success, and the next call starts the reading
// over.
HRESULT CNQPrecursorPickerMultiPkLists::ReadPickParams(INQParameterSet* params) {
  HRESULT hr = nqspl::ReadDouble(params, "SPLPrecPickMinSigToNoise", &m_dMinSigToNoise);
  if (FAILED(hr)) return hr;
  // The tolerance is read only when there are adduct differences, so it is reset here; otherwise
  // one from an earlier set would linger.
  m_dAdductMassTol = 0;
  if (FAILED(hr = ReadDoubleListParam("SPLPrecPickAdductMassDiffs", params, m_adductMassDiffs))) return hr;
  if (!m_adductMassDiffs.empty() &&
      FAILED(hr = nqspl::ReadDouble(params, "SPLPrecPickAdductMassTol", &m_dAdductMassTol)))
    return hr;
  m_exclusionMassTols.clear();
  if (FAILED(hr = ReadDoubleListParam("SPLPrecPickExclusionMasses", params, m_exclusionMasses))) return hr;
  if (!m_exclusionMasses.empty()) {
    if (FAILED(hr = ReadDoubleListParam("SPLPrecPickExclusionMassTolerances", params, m_exclusionMassTols))) return hr;
    // Tolerances belong to masses by position, the first to the first and so on. Three masses with
    // two tolerances are therefore refused, not padded.
    if (m_exclusionMassTols.size() != m_exclusionMasses.size()) return SPL_E_NUM_TOLER_VALS_NOTEQ_NUM_MASSES;
  }
  return S_OK;
}

// Collects the parallel lists in locals, checks that they have equal lengths and only then
// replaces m_pairDefs. A failure anywhere leaves the previous definitions whole.
HRESULT CNQPrecursorPickerMultiPkLists::ReadICATPairParams(INQParameterSet* params) {
  std::vector<double> deltas, tols, ratios, ratioTols;
  std::vector<LONG> multipliers;
  HRESULT hr = ReadDoubleListParam("SPLICATPairMassDelta", params, deltas);
  if (FAILED(hr)) return hr;
  const size_t n = deltas.size();
  if (n > 0) {
    if (FAILED(hr = ReadDoubleListParam("SPLICATPairMassDeltaTol", params, tols))) return hr;
    if (tols.size() != n) return SPL_E_NUM_TOLER_VALS_NOTEQ_NUM_MASSES;
  }
  // The expected ratio is optional, but once given it needs its own tolerances and one entry per
  // mass difference.
  bool present = false;
  if (FAILED(hr = IsPresent(params, "SPLICATPairIntensityRatio", &present))) return hr;
  if (present) {
    if (FAILED(hr = ReadDoubleListParam("SPLICATPairIntensityRatio", params, ratios))) return hr;
    if (!ratios.empty()) {
      if (FAILED(hr = ReadDoubleListParam("SPLICATPairIntensityRatioTol", params, ratioTols))) return hr;
      if (ratioTols.size() != ratios.size()) return SPL_E_NUM_TOLER_VALS_NOTEQ_NUM_MASSES;
    }
    // Also catches a ratio list that is present but empty while there are mass differences.
    if (ratios.size() != n) return E_INVALIDARG;
  } else {
    // The open window 0.003 to 300.
    ratios.assign(n, 150.0015);
    ratioTols.assign(n, 149.9985);
  }
  if (FAILED(hr = ReadLongListParam("SPLICATPairMassDeltaMultiplier", params, multipliers))) return hr;
  if (multipliers.size() != n) return E_INVALIDARG;
  std::vector<PairDefinition> defs;
  for (size_t i = 0; i < n; ++i) {
    if (multipliers[i] < 1) return SPL_E_PARAM_NOT_POSITIVE;
    defs.push_back({deltas[i], tols[i], ratios[i], ratioTols[i], multipliers[i]});
  }
  // Entry i of each list has become one definition, so from here on the lists cannot get out of
  // step.
  m_pairDefs = std::move(defs);
  return S_OK;
}

// Narrows the list step by step: monoisotopic peaks, S/N floor, sorting by area, then removal of
// adducts and of excluded masses. The sorting must come before the adduct test, which relies on
// stronger peaks standing first. Adducts go before exclusions, so a strong excluded peak still
// takes its adducts with it: with a difference of 22, a weaker peak at 1022 is dropped even if the
// one at 1000 is excluded.
HRESULT CNQPrecursorPickerMultiPkLists::FindEligiblePeaks(INQPeakList* list, const NQPeakListPeakStr* peaks, LONG count,
                                                          std::vector<LONG>& indices) const {
  Variant mono, passing, sorted;
  HRESULT hr = list->SelectPeakIndices(plIsotopicFlag, Variant(int32_t{1}), plEqual, nullptr, &mono);
  if (FAILED(hr)) return hr;
  VARIANT* subset = &mono;
  // A floor of 0 or less switches the filter off. The test is strict: with a floor of 10, a peak
  // at exactly 10 does not pass.
  if (m_dMinSigToNoise > 0) {
    if (FAILED(hr =
                   list->SelectPeakIndices(plSignalToNoise, Variant(m_dMinSigToNoise), plGreaterThan, &mono, &passing)))
      return hr;
    subset = &passing;
  }
  if (FAILED(hr = list->SortPeakIndices(plClusterArea, plDescending, subset, &sorted))) return hr;
  // The peak count goes along because the indices that come back are used directly on peaks[]
  // below.
  if (FAILED(hr = nqspl::ReadIndexVector(&sorted, count, &indices))) return hr;
  // A peak without a finite mass, area or S/N can be neither ranked nor paired: it is never eligible.
  std::erase_if(indices, [&](LONG i) {
    const NQPeakListPeakStr& p = peaks[i];
    return !std::isfinite(p.centroidCoordinate) || !std::isfinite(p.clusterArea) || !std::isfinite(p.signalToNoise);
  });
  // Made afresh for each filter, because the flags a filter returns are matched to indices by
  // position. Masses taken before the adduct removal would be out of step with the shortened list.
  const auto massesOf = [&] {
    std::vector<double> m(indices.size());
    for (size_t k = 0; k < indices.size(); ++k) m[k] = peaks[indices[k]].centroidCoordinate;
    return m;
  };
  // An adduct lies one difference above a peak of larger cluster area, which comes earlier in this order.
  if (!m_adductMassDiffs.empty())
    nqspl::RemoveFlagged(indices, nqspl::AdductsOfStronger(massesOf(), m_adductMassDiffs, m_dAdductMassTol));
  if (!m_exclusionMasses.empty())
    nqspl::RemoveFlagged(indices, nqspl::MatchesAny(massesOf(), m_exclusionMasses, m_exclusionMassTols));
  return S_OK;
}

// Sorts twice on purpose: FindEligiblePeaks needs area order for its adduct test, while the
// callers need mass order. The eligible indices go back to the list as a subset for the second
// sort.
HRESULT CNQPrecursorPickerMultiPkLists::EligibleByMass(INQPeakList* list, bool ascending,
                                                       std::vector<EligiblePeak>& out) const {
  PeakRecords peaks;
  HRESULT hr = peaks.Open(list);
  if (FAILED(hr)) return hr;
  std::vector<LONG> eligible, ordered;
  if (FAILED(hr = FindEligiblePeaks(list, peaks.Data(), peaks.Count(), eligible))) return hr;
  out.clear();
  // No eligible peak is a normal outcome, not an error; the caller then gets an empty list and
  // S_OK.
  if (eligible.empty()) return S_OK;
  Variant subset, sorted;
  if (FAILED(hr = MakeIndexArray(eligible, subset))) return hr;
  if (FAILED(hr =
                 list->SortPeakIndices(plCentroidCoordinate, ascending ? plAscending : plDescending, &subset, &sorted)))
    return hr;
  if (FAILED(hr = nqspl::ReadIndexVector(&sorted, peaks.Count(), &ordered))) return hr;
  if (ordered.size() != eligible.size()) return E_INVALIDARG;  // not the subset it was given
  for (LONG i : ordered) {
    const NQPeakListPeakStr& p = peaks[i];
    // Keeps the peak's index in the original list along with copies of its figures, so the result
    // stays usable after the records are unlocked on return.
    out.push_back({static_cast<ULONG>(i), p.centroidCoordinate, p.clusterArea, p.signalToNoise});
  }
  return S_OK;
}

// Treats each eligible peak as a singlet with a label difference of 0, which lets both algorithms
// share one candidate form. Peaks come in descending mass here, unlike in AddICATCandidates.
HRESULT CNQPrecursorPickerMultiPkLists::AddSinglePeakCandidates(INQPeakList* list, ULONG spot, LONG fraction,
                                                                Candidates& out) const {
  std::vector<EligiblePeak> peaks;
  HRESULT hr = EligibleByMass(list, false, peaks);
  if (FAILED(hr)) return hr;
  Variant id;
  if (FAILED(hr = list->get_PeakListId(&id))) return hr;
  out.clear();
  // Single peaks keep the identifier as the list gives it.
  MakeICATSinglets(peaks, 0.0, id, fraction, spot, out);
  return S_OK;
}

// Forms pairs and singlets from the same eligible peaks, taken in ascending mass. Both outputs are
// local to the caller, so a failure here adds nothing to the store.
HRESULT CNQPrecursorPickerMultiPkLists::AddICATCandidates(INQPeakList* list, ULONG spot, LONG fraction,
                                                          Candidates& pairs, Candidates& singlets) const {
  std::vector<EligiblePeak> peaks;
  HRESULT hr = EligibleByMass(list, true, peaks);
  if (FAILED(hr)) return hr;
  Variant id;
  if (FAILED(hr = list->get_PeakListId(&id))) return hr;
  VariantChangeType(&id, &id, 0, VT_DECIMAL);  // an identifier that does not convert stays as it is
  // Ascending order makes this last minus first, the largest distance two peaks of this list can
  // have: masses from 800 to 3500 give 2700. It goes to ExpandDefinitions, so the number of
  // entries depends on the list as well as on the definitions.
  const double span = peaks.empty() ? 0.0 : peaks.back().mass - peaks.front().mass;
  pairs.clear();
  const std::vector<PairEntry> entries = ExpandDefinitions(m_pairDefs, span);
  // Tested before pairing starts, so an oversized expansion costs no pair search.
  if (entries.size() > kMaxPairEntries) return E_INVALIDARG;
  FindICATPairs(peaks, entries, id, fraction, spot, pairs);
  singlets.clear();
  // Without any definition the singlets have no label difference.
  MakeICATSinglets(peaks, m_pairDefs.empty() ? 0.0 : m_pairDefs[0].massDelta, id, fraction, spot, singlets);
  // Singlets are compared with the full pair list, before chained pairs are taken out of it. The
  // other way round, the peaks of a removed pair could stay behind as singlets.
  RemovePairedSinglets(pairs, singlets);
  RemoveChainedPairs(pairs);
  return S_OK;
}

// Works on local candidate lists and appends them to the store as the last step. The lock covers
// the whole call, so lists added from several threads go in one after another.
HRESULT CNQPrecursorPickerMultiPkLists::AddData(INQParameterSet* pParams, INQPeakList* pPeakList, INQCalibration*) {
  if (!pParams || !pPeakList) return E_POINTER;
  std::lock_guard<std::mutex> lock(dataLock_);
  return nqspl::Guarded([&]() -> HRESULT {
    HRESULT hr = S_OK;
    // Read from the first list's parameters only. Different eligibility settings passed with later
    // lists have no effect until ClearData, which keeps all candidates in the store under the same
    // rules.
    if (!m_bPickParamsRead) {
      if (FAILED(hr = ReadPickParams(pParams))) return hr;
      m_bPickParamsRead = true;
    }
    LONG algorithm = 0;
    if (FAILED(hr = nqspl::ReadLong(pParams, "SPLPrecPickMultiPkListsAlgorithm", &algorithm))) return hr;
    if (m_lAlgorithm == splNotSet)
      m_lAlgorithm = algorithm;
    else if (algorithm != m_lAlgorithm)
      return SPL_E_INCONSISTENT_ALG_CODE;
    // Unlike the eligibility settings, spot and fraction are read on each call, since they say
    // where this particular list comes from.
    ULONG spot = 0;
    LONG fraction = 0;
    if (FAILED(hr = ReadULong(pParams, "SPLSpotIDIndex", &spot))) return hr;
    if (FAILED(hr = nqspl::ReadLong(pParams, "SPLFractionNum", &fraction))) return hr;
    // The caller's list is only read, never changed, so it serves as it is.
    Candidates pairs, singlets;
    if (algorithm == splPrecPickWithODE) {
      if (FAILED(hr = AddSinglePeakCandidates(pPeakList, spot, fraction, pairs))) return hr;
    } else if (algorithm == splICATPrecPickWithODE) {
      // Pair definitions are also read once, under their own flag, because the single-peak
      // algorithm does not need them.
      if (!m_bICATParamsRead) {
        if (FAILED(hr = ReadICATPairParams(pParams))) return hr;
        m_bICATParamsRead = true;
      }
      if (FAILED(hr = AddICATCandidates(pPeakList, spot, fraction, pairs, singlets))) {
        // Definitions that need too many multiples for this list are read again, as failed definitions are.
        m_bICATParamsRead = false;
        return hr;
      }
    } else {
      return E_INVALIDARG;
    }
    // Reached only when the list has passed all steps, so a list that fails contributes no
    // candidates. With single peaks the singlet list is empty and only m_candidates grows.
    std::move(pairs.begin(), pairs.end(), std::back_inserter(m_candidates));
    std::move(singlets.begin(), singlets.end(), std::back_inserter(m_icatSinglets));
    return S_OK;
  });
}

// Starts from the defaults of SelectSettings and overwrites what the parameters give. The pair
// settings at the end are read only for a pair type, so single-peak callers need not supply them.
HRESULT CNQPrecursorPickerMultiPkLists::ReadSelectParams(INQParameterSet* params, SelectSettings& s) const {
  s = SelectSettings{};
  bool present = false;
  HRESULT hr = IsPresent(params, "SPLICATPkType", &present);
  if (FAILED(hr)) return hr;
  if (present && FAILED(hr = nqspl::ReadLong(params, "SPLICATPkType", &s.pkType))) return hr;
  // A store filled by the single-peak algorithm holds neither pairs nor label singlets, so a pair
  // type has nothing to choose from.
  if (m_lAlgorithm == splPrecPickWithODE && s.pkType != splNotICAT) return SPL_E_BAD_ICATPKTYPE_PARAM;
  if (FAILED(hr = nqspl::ReadLong(params, "SPLOptimPrecPickNumPksPerSpot", &s.perSpot)) ||
      FAILED(hr = nqspl::ReadLong(params, "SPLOptimPrecPickMaxFractionGap", &s.maxFractionGap)) ||
      FAILED(hr = nqspl::ReadDouble(params, "SPLOptimPrecPickPrecursorGap", &s.precursorGapPPM)) ||
      FAILED(hr = nqspl::ReadLong(params, "SPLOptimPrecPickOptimLevel", &s.optimLevel)) ||
      FAILED(hr = nqspl::ReadDouble(params, "SPLOptimPrecPickFinalSNR", &s.finalSNR)) ||
      FAILED(hr = nqspl::ReadBool(params, "SPLPrecPickAcquireLargestFirst", &s.largestFirst)))
    return hr;
  if (s.pkType == splNotICAT) return S_OK;
  if (FAILED(hr = nqspl::ReadBool(params, "SPLICATIsExprDependent", &s.exprDependent)) ||
      FAILED(hr = nqspl::ReadDouble(params, "SPLICATExprDiff", &s.exprDiff)))
    return hr;
  // Written as a negated comparison so that NaN is refused too: 0.66 passes, 0.67 and NaN do not.
  if (!(s.exprDiff <= kMaxExprDiff)) return E_INVALIDARG;
  if (FAILED(hr = IsPresent(params, "SPLICATGaussCenter", &present))) return hr;
  if (present) {
    if (FAILED(hr = nqspl::ReadDouble(params, "SPLICATGaussCenter", &s.gaussCenter))) return hr;
    // A centre outside 0.33 to 0.9 is quietly replaced, so 1.2 becomes 0.66 and the selection goes
    // on. ValidateParams is stricter and reports the same value as an error.
    if (!(s.gaussCenter >= 0.33 && s.gaussCenter <= 0.9)) s.gaussCenter = kDefaultGaussCenter;
  }
  if (FAILED(hr = IsPresent(params, "SPLICATDistribHistBinNum", &present))) return hr;
  if (present) {
    if (FAILED(hr = nqspl::ReadLong(params, "SPLICATDistribHistBinNum", &s.histBinNum))) return hr;
    if (s.histBinNum <= 0) return E_INVALIDARG;
  }
  return S_OK;
}

// Runs with dataLock_ held by its caller, as it reads the store and writes m_groupStats. The
// identifiers in records are left for the caller to clear.
HRESULT CNQPrecursorPickerMultiPkLists::SelectPrecursors(
    INQParameterSet* params, std::vector<NQPrecPickerMultiPkListsPrecursorMassDataStruct>& records,
    INQParameterSet** ppOutParams) {
  records.clear();
  if (*ppOutParams) (*ppOutParams)->Release();
  *ppOutParams = nullptr;
  SelectSettings s;
  HRESULT hr = ReadSelectParams(params, s);
  if (FAILED(hr)) return hr;
  const bool icat = s.pkType != splNotICAT;
  // The output set exists for pair types only; a selection without one leaves *ppOutParams null.
  if (icat && FAILED(hr = CoCreateInstance(CLSID_NQParameterSet, nullptr, CLSCTX_INPROC_SERVER, IID_INQParameterSet,
                                           reinterpret_cast<void**>(ppOutParams))))
    return hr;
  Candidates working;
  if (FAILED(hr = BuildWorkingList(s.pkType == splICATSinglet ? m_icatSinglets : m_candidates, working))) return hr;
  if (icat) {
    // Taken before grouping, so the histogram describes the working list as it was built, while
    // the statistics further down see it grouped.
    const Histogram h = BuildRatioHistogram(working, s.histBinNum);
    const std::pair<const char*, const std::vector<double>*> columns[] = {
        {"SPLICATHistogramXvals", &h.x}, {"SPLICATHistogramYvals", &h.y}, {"SPLICATHistogramYvalsInten", &h.yInten}};
    for (const auto& [name, values] : columns) {
      Variant v;
      v.parray = SafeArrayCreateVector(VT_R8, 0, static_cast<ULONG>(values->size()));
      if (!v.parray) return E_OUTOFMEMORY;
      // The type is set only after the null check. From here v owns the array and frees it on each
      // return below.
      v.vt = VT_ARRAY | VT_R8;
      void* data = nullptr;
      if (FAILED(hr = SafeArrayAccessData(v.parray, &data))) return hr;
      std::copy(values->begin(), values->end(), static_cast<double*>(data));
      // Unlocked before the set receives it and before v is destroyed, since a locked array cannot
      // be freed.
      SafeArrayUnaccessData(v.parray);
      Bstr n(name);
      if (FAILED(hr = (*ppOutParams)->InsertParameter(&n, &v))) return hr;
    }
  }
  // Comes before both sets of statistics and the optimisation, which work on the groups it forms.
  GroupCandidates(working, s.precursorGapPPM, s.maxFractionGap);
  if (icat) {
    const ICATStatistics st = ComputeICATStatistics(working, s.gaussCenter);
    const std::pair<const char*, Variant> stats[] = {
        {"SPLICATOutputMedian", Variant(st.median)},
        {"SPLICATOutputCenteredMean", Variant(st.centeredMean)},
        {"SPLICATOutputCenteredStdDev", Variant(st.centeredStdDev)},
        {"SPLICATOutputTotalMean", Variant(st.totalMean)},
        {"SPLICATOutputTotalStdDev", Variant(st.totalStdDev)},
        {"SPLICATOutputTotalNumOfPairs", Variant(static_cast<int32_t>(st.count))}};
    for (const auto& [name, value] : stats) {
      Bstr n(name);
      // The table entries are const and InsertParameter takes an address, so each value is copied
      // first.
      Variant v(value);
      (*ppOutParams)->InsertParameter(&n, &v);  // a statistic that cannot be inserted is left out
    }
  }
  // Computed while the list is still in its grouped state; the optimisation and the sorting come
  // after. FillPrecursorRecords receives the result at the end.
  ComputeGroupStatistics(working, m_groupStats);
  OptimizeWithDynamicExclusion(working, s.pkType, s.perSpot, s.optimLevel);
  SortForSelection(working, s.pkType, s.largestFirst);
  records = FillPrecursorRecords(working, s, m_groupStats);
  // An empty result is reported by its own code, so S_OK implies at least one record.
  return records.empty() ? SPL_E_NO_PASSING_ODEALG_PEAKS : S_OK;
}

HRESULT CNQPrecursorPickerMultiPkLists::SelectPrecursorMassData(INQParameterSet* pParams, VARIANT* pPrecMassesDataVar,
                                                                INQParameterSet** ppOutParams) {
  if (!pParams || !pPrecMassesDataVar || !ppOutParams) return E_POINTER;
  // The pointer counts as in/out: whatever is not null gets released. The caller must therefore
  // pass either null or a set whose reference it gives up, not an uninitialised pointer.
  if (*ppOutParams) (*ppOutParams)->Release();
  *ppOutParams = nullptr;
  LONG algorithm = 0;
  HRESULT hr = nqspl::ReadLong(pParams, "SPLPrecPickMultiPkListsAlgorithm", &algorithm);
  if (FAILED(hr)) return hr;
  // The store stays still until the records are made: adding or clearing waits.
  std::unique_lock<std::mutex> lock(dataLock_);
  // Also turns away a selection made before any list was added or right after ClearData, when the
  // stored algorithm is still splNotSet.
  if (algorithm != m_lAlgorithm) return SPL_E_INCONSISTENT_ALG_CODE;
  if (algorithm != splPrecPickWithODE && algorithm != splICATPrecPickWithODE) return E_INVALIDARG;
  std::vector<NQPrecPickerMultiPkListsPrecursorMassDataStruct> records;
  // The record is a plain structure whose identifier is a raw VARIANT without a destructor, so the
  // identifiers are cleared by hand, after success and failure alike.
  const auto release = [&records] {
    for (auto& r : records) VariantClear(&r.m_varPkListId);
  };
  hr = nqspl::Guarded([&] { return SelectPrecursors(pParams, records, ppOutParams); });
  // The records are local from here on, so building the output array need not hold up other
  // threads.
  lock.unlock();
  if (SUCCEEDED(hr)) hr = BuildPrecursorArray(records, pPrecMassesDataVar);
  release();
  return hr;
}

// Stops at the first problem, so one call records at most one parameter; a caller wanting the full
// list must correct and call again. Some checks return a code without recording anything, so the
// return value decides, not whether the invalid set is empty.
HRESULT CNQPrecursorPickerMultiPkLists::ValidateParams(INQParameterSet* pParams, INQParameterSet* pInvalidParamSet) {
  if (!pParams || !pInvalidParamSet) return E_POINTER;
  INQParameterSet* const set = pParams;
  INQParameterSet* const invalid = pInvalidParamSet;
  bool present = false;
  HRESULT hr = S_OK;
  // A required parameter: recorded when missing.
  const auto require = [&](const char* name) -> HRESULT {
    // Writes the shared present flag, so each use of that flag below refers to the latest test,
    // whether made here or directly.
    HRESULT r = IsPresent(set, name, &present);
    if (FAILED(r)) return r;
    if (!present) {
      RecordMissing(invalid, name);
      return kNotFound;
    }
    return S_OK;
  };

  LONG algorithm = 0;
  if (FAILED(hr = require("SPLPrecPickMultiPkListsAlgorithm"))) return hr;
  if (FAILED(hr = nqspl::ReadLong(set, "SPLPrecPickMultiPkListsAlgorithm", &algorithm))) return hr;
  if (algorithm != splPrecPickWithODE && algorithm != splICATPrecPickWithODE) {
    const Variant def(int32_t{splPrecPickWithODE});
    Record(invalid, "SPLPrecPickMultiPkListsAlgorithm", Variant(static_cast<int32_t>(algorithm)), E_INVALIDARG, &def);
    return E_INVALIDARG;
  }

  // Peak eligibility.
  double dummy = 0;
  bool flag = false;
  if (FAILED(hr = require("SPLPrecPickMinSigToNoise"))) return hr;
  // Only checks that the value can be read as a number; its size is not judged.
  if (FAILED(hr = nqspl::ReadDouble(set, "SPLPrecPickMinSigToNoise", &dummy))) return hr;
  if (FAILED(hr = require("SPLPrecPickAcquireLargestFirst"))) return hr;
  if (FAILED(hr = nqspl::ReadBool(set, "SPLPrecPickAcquireLargestFirst", &flag))) return hr;
  LONG count = 0, tolCount = 0;
  VARTYPE vt = VT_EMPTY;
  if (FAILED(hr = IsPresent(set, "SPLPrecPickAdductMassDiffs", &present))) return hr;
  if (present) {
    if (FAILED(hr = ListShape(set, "SPLPrecPickAdductMassDiffs", &count, &vt))) return hr;
    if (!nqspl::IsRealType(vt)) return E_INVALIDARG;
    // The tolerance becomes required once adduct differences are present, just as ReadPickParams
    // reads it only for a list that is not empty.
    if (FAILED(hr = require("SPLPrecPickAdductMassTol"))) return hr;
    if (FAILED(hr = nqspl::ReadDouble(set, "SPLPrecPickAdductMassTol", &dummy))) {
      const Variant def(0.03);
      Record(invalid, "SPLPrecPickAdductMassTol", ValueOf(set, "SPLPrecPickAdductMassTol"), hr, &def);
      return hr;
    }
  }
  if (FAILED(hr = IsPresent(set, "SPLPrecPickExclusionMasses", &present))) return hr;
  if (present) {
    if (FAILED(hr = ListShape(set, "SPLPrecPickExclusionMasses", &count, &vt))) {
      Record(invalid, "SPLPrecPickExclusionMasses", Variant(), hr);
      return hr;
    }
    if (!nqspl::IsRealType(vt)) return E_INVALIDARG;
    if (FAILED(hr = IsPresent(set, "SPLPrecPickExclusionMassTolerances", &present))) return hr;
    if (!present) return kNotFound;
    if (FAILED(hr = ListShape(set, "SPLPrecPickExclusionMassTolerances", &tolCount, &vt))) return hr;
    // Same rule as in ReadPickParams: four masses need four tolerances.
    if (tolCount != count) return SPL_E_NUM_TOLER_VALS_NOTEQ_NUM_MASSES;
    if (!nqspl::IsRealType(vt)) return E_INVALIDARG;
  }

  // Optimisation settings: each present and above 0.
  const std::pair<const char*, bool> optim[] = {{"SPLOptimPrecPickNumPksPerSpot", true},
                                                {"SPLOptimPrecPickMaxFractionGap", true},
                                                {"SPLOptimPrecPickOptimLevel", true},
                                                {"SPLOptimPrecPickPrecursorGap", false},
                                                {"SPLOptimPrecPickFinalSNR", false}};
  // The flag beside each name picks the integer or the real reader. A good value moves on to the
  // next name; the first bad one falls through to the record below.
  for (const auto& [name, integer] : optim) {
    if (FAILED(hr = require(name))) return hr;
    Variant value;
    if (integer) {
      LONG v = 0;
      if (FAILED(hr = nqspl::ReadLong(set, name, &v))) return hr;
      if (v > 0) continue;
      value = Variant(static_cast<int32_t>(v));
    } else {
      double v = 0;
      if (FAILED(hr = nqspl::ReadDouble(set, name, &v))) return hr;
      // NaN fails this comparison as well and is reported as not positive.
      if (v > 0) continue;
      value = Variant(v);
    }
    Record(invalid, name, value, SPL_E_PARAM_NOT_POSITIVE);
    return SPL_E_PARAM_NOT_POSITIVE;
  }

  LONG pkType = splNotICAT;
  if (FAILED(hr = IsPresent(set, "SPLICATPkType", &present))) return hr;
  if (present && FAILED(hr = nqspl::ReadLong(set, "SPLICATPkType", &pkType))) return hr;
  if (algorithm == splPrecPickWithODE) {
    // The selection refuses a pair type with single peaks.
    if (pkType != splNotICAT) {
      Record(invalid, "SPLICATPkType", Variant(static_cast<int32_t>(pkType)), SPL_E_BAD_ICATPKTYPE_PARAM);
      return SPL_E_BAD_ICATPKTYPE_PARAM;
    }
    return S_OK;
  }

  // Pair settings.
  if (pkType == splNotICAT) {
    // Here present still stems from the test of SPLICATPkType, as nothing has overwritten it
    // since. It separates a type that was given as splNotICAT from one that is missing; both are
    // refused.
    Record(invalid, "SPLICATPkType", present ? Variant(static_cast<int32_t>(pkType)) : Variant("Parameter not found"),
           SPL_E_BAD_ICATPKTYPE_PARAM);
    return SPL_E_BAD_ICATPKTYPE_PARAM;
  }
  LONG deltas = 0, ratios = 0;
  if (FAILED(hr = require("SPLICATPairMassDelta"))) return hr;
  if (FAILED(hr = ListShape(set, "SPLICATPairMassDelta", &deltas, &vt))) return hr;
  if (!nqspl::IsRealType(vt)) return SPL_E_INVALIDARGTYPE;
  if (FAILED(hr = require("SPLICATPairMassDeltaTol"))) return hr;
  if (FAILED(hr = ListShape(set, "SPLICATPairMassDeltaTol", &count, &vt))) return hr;
  if (count != deltas) return SPL_E_NUM_TOLER_VALS_NOTEQ_NUM_MASSES;
  if (!nqspl::IsRealType(vt)) return SPL_E_INVALIDARGTYPE;
  if (FAILED(hr = IsPresent(set, "SPLICATPairIntensityRatio", &present))) return hr;
  // Without the ratio nothing more is asked for, because ReadICATPairParams then fills in its open
  // window.
  if (present) {
    if (FAILED(hr = ListShape(set, "SPLICATPairIntensityRatio", &ratios, &vt))) return hr;
    if (ratios != deltas) return E_INVALIDARG;
    if (!nqspl::IsRealType(vt)) return SPL_E_INVALIDARGTYPE;
    if (FAILED(hr = require("SPLICATPairIntensityRatioTol"))) return hr;
    if (FAILED(hr = ListShape(set, "SPLICATPairIntensityRatioTol", &count, &vt))) return hr;
    if (count != ratios) return SPL_E_NUM_TOLER_VALS_NOTEQ_NUM_MASSES;
    if (!nqspl::IsRealType(vt)) return SPL_E_INVALIDARGTYPE;
  }
  if (FAILED(hr = require("SPLICATPairMassDeltaMultiplier"))) return hr;
  if (FAILED(hr = ListShape(set, "SPLICATPairMassDeltaMultiplier", &count, &vt))) return hr;
  if (count != deltas) return E_INVALIDARG;
  // Only 32-bit integers pass, so a list of reals is refused even if its values are whole.
  if (vt != VT_I4) return SPL_E_INVALIDARGTYPE;

  // Ratio window: the selection needs both settings whenever a pair type is set.
  double exprDiff = 0;
  if (FAILED(hr = require("SPLICATIsExprDependent"))) return hr;
  if (FAILED(hr = nqspl::ReadBool(set, "SPLICATIsExprDependent", &flag))) return hr;
  if (FAILED(hr = require("SPLICATExprDiff"))) return hr;
  if (FAILED(hr = nqspl::ReadDouble(set, "SPLICATExprDiff", &exprDiff))) return hr;
  // The same NaN-proof test as in ReadSelectParams, so a value accepted here is not refused there.
  if (!(exprDiff <= kMaxExprDiff)) {
    const Variant def(0.0);
    Record(invalid, "SPLICATExprDiff", Variant(exprDiff), E_INVALIDARG, &def);
    return E_INVALIDARG;
  }
  if (FAILED(hr = IsPresent(set, "SPLICATGaussCenter", &present))) return hr;
  if (present) {
    double centre = 0;
    if (FAILED(hr = nqspl::ReadDouble(set, "SPLICATGaussCenter", &centre))) return hr;
    // The record carries the default and both limits, so the caller can show the accepted range of
    // 0.33 to 0.9.
    if (!(centre >= 0.33 && centre <= 0.9)) {
      const Variant def(kDefaultGaussCenter), lo(0.33), hi(0.9);
      Record(invalid, "SPLICATGaussCenter", Variant(centre), E_INVALIDARG, &def, &lo, &hi);
      return E_INVALIDARG;
    }
  }
  if (FAILED(hr = IsPresent(set, "SPLICATDistribHistBinNum", &present))) return hr;
  if (present) {
    LONG bins = 0;
    if (FAILED(hr = nqspl::ReadLong(set, "SPLICATDistribHistBinNum", &bins))) return hr;
    if (bins <= 0) {
      const Variant def(int32_t{kDefaultHistBins});
      Record(invalid, "SPLICATDistribHistBinNum", Variant(static_cast<int32_t>(bins)), E_INVALIDARG, &def);
      return E_INVALIDARG;
    }
  }
  return S_OK;
}
