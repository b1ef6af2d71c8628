/*
 * Gathers peaks from successive peak lists into a mass-ordered store and later picks from it the
 * precursor masses for each fraction. AddData files the cluster heads of one list per call;
 * SelectPrecursorMassData then runs either the plain or the ICAT selection, and both end in
 * AssignSpots, whose records become the caller's array. Selecting from an empty store yields an
 * error, so data must be added first, and ClearData starts a new run. The store and the fraction
 * counter are shared by these calls and guarded by dataLock_, which the private selection steps
 * expect to be held already.
 */
#include "NQSpl/CNQLCMSPrecursorPicker.h"

#include "NQParamLib/RTLog.h"
#include "NQSpl/INQSpl.h"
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
#include <map>

using korvane::com::Bstr;
using korvane::com::ComPtr;
using korvane::com::Variant;
using nqspl::LCMSPeak;

namespace {

using nqspl::IsPresent;
using nqspl::ReadBool;

constexpr const char* kPath = "NQSpl\\NQLCMSPrecursorPicker";
// AddData takes this code from ReadLong as a request for the default value; other failures end the
// call.
constexpr HRESULT kNotFound = static_cast<HRESULT>(0xE0040203u);
constexpr DWORD kTableLevel = 0x80;
// Fixed gap used while peaks are filed. The gap used during selection is a separate value, read
// from SPLOptimPrecPickMaxFractionGap.
constexpr LONG kBuildFractionGap = 2;

#define TRACE_HR(hr) SPL_TRACE_HR((hr), kPath)
#define TRACE_NAMED(hr) SPL_TRACE_NAMED((hr), kPath)

// Passes a failure on with its trace.
#define RETURN_TRACED(expr)     \
  do {                          \
    const HRESULT hr_ = (expr); \
    if (FAILED(hr_)) {          \
      TRACE_HR(hr_);            \
      return hr_;               \
    }                           \
  } while (0)

// Optional lists: every failure is traced; a refused element type only for the integer lists.
HRESULT ReadDoubleArrayParam(const char* name, INQParameterSet* set, std::vector<double>& out) {
  return nqspl::ReadListParam(
      set, name, out, [](HRESULT hr) { TRACE_HR(hr); }, [] {});
}
HRESULT ReadLongArrayParam(const char* name, INQParameterSet* set, std::vector<LONG>& out) {
  return nqspl::ReadListParam(
      set, name, out, [](HRESULT hr) { TRACE_HR(hr); }, [] { TRACE_NAMED(E_INVALIDARG); });
}

// Both ends are inclusive: fractions 3 to 5 and 5 to 7 overlap, 3 to 5 and 6 to 7 do not.
bool Overlap(const LCMSPeak& p, const LCMSPeak& q) {
  return p.m_lStartFraction <= q.m_lEndFraction && p.m_lEndFraction >= q.m_lStartFraction;
}
// The difference is taken in 64 bits, since two LONG fractions far apart could overflow a LONG.
bool ApexWithin(const LCMSPeak& p, const LCMSPeak& q, LONG gap) {
  return std::llabs(static_cast<long long>(p.m_lApexFraction) - q.m_lApexFraction) <= gap;
}
// The tolerances are absolute, in mass units, and belong to the mass at the same index. ReadCommon
// guarantees that both lists have the same length, without which exclusionTols[k] could run past
// the end.
bool Excluded(double mass, const CNQLCMSPrecursorPicker::Common& c) {
  for (size_t k = 0; k < c.exclusionMasses.size(); ++k)
    if (std::fabs(mass - c.exclusionMasses[k]) <= c.exclusionTols[k]) return true;
  return false;
}

// Gives each apex fraction at most the per-spot number of the candidates (height order), skipping a repeat of
// the mass just taken there, and writes the records by ascending fraction.
HRESULT AssignSpots(const std::vector<const LCMSPeak*>& byHeight, const CNQLCMSPrecursorPicker::Common& c, LONG type,
                    CNQLCMSPrecursorPicker::Records& records) {
  std::map<LONG, std::vector<const LCMSPeak*>> spots;
  LONG selected = 0;
  for (const LCMSPeak* p : byHeight) {
    auto& list = spots[p->m_lApexFraction];
    // The count is compared unsigned: a perSpot of 0 takes nothing, while -1 turns into the
    // largest ULONG and so sets no practical limit. Only the last mass taken is compared, so 800,
    // 800 keeps one peak but 800, 900, 800 keeps three.
    if (static_cast<ULONG>(list.size()) < static_cast<ULONG>(c.perSpot) &&
        (list.empty() || list.back()->m_dMass != p->m_dMass)) {
      list.push_back(p);
      ++selected;
    }
  }
  nqspl::RTLogTrace("%ld LC/MS peaks selected for MS/MS.\n", static_cast<long>(selected));
  if (selected == 0) {
    TRACE_NAMED(SPL_E_NO_PASSING_ODEALG_PEAKS);
    return SPL_E_NO_PASSING_ODEALG_PEAKS;
  }
  for (auto& [fraction, list] : spots) {
    // The choice is already made with the tallest first, so this changes only the order of the
    // records within a fraction, not which peaks are in it.
    if (!c.largestFirst) std::reverse(list.begin(), list.end());
    for (const LCMSPeak* p : list) {
      NQPrecPickerMultiPkListsPrecursorMassDataStruct r{};
      ResetPrecursorRecord(r);
      // The mass reported is the one at the apex, whereas repeats were judged by m_dMass.
      r.m_dPrecMass = p->m_dApexMass;
      r.m_lPeakMassType = type;
      r.m_uiPeakIdx = static_cast<ULONG>(p->m_lPeakIdx);
      r.m_uiSpotIdx = static_cast<ULONG>(p->m_lSpotIdx);
      // Each record gets its own id value. SelectPrecursorMassData clears the ids of all records
      // on its way out, also when this function fails halfway.
      RETURN_TRACED(VariantChangeType(&r.m_varPkListId, &p->m_varPkListId, 0, VT_DECIMAL));
      r.m_lFractionNum = p->m_lApexFraction;
      records.push_back(r);
      nqspl::RTLogTrace("Precursor %.4lf, fraction %ld, spot index %ld, peak index in peak list %ld.\n", r.m_dPrecMass,
                        static_cast<long>(r.m_lFractionNum), static_cast<long>(r.m_uiSpotIdx),
                        static_cast<long>(r.m_uiPeakIdx));
    }
  }
  return S_OK;
}

// A light and a heavy peak matched to each other. Both pointers lead into the candidate vector of
// SelectICATPrecursors, so a pair is valid only while that vector lives and does not grow. m_lType
// is 1 if the light peak is the stronger and 2 if the heavy one is, plus 4 once the pair is
// accepted, so finished pairs carry 5 or 6. m_lNumTags is the multiple of the tag difference
// without its sign.
struct ICATPair {
  LCMSPeak* m_pMostIntense;
  LCMSPeak* m_pOther;
  LONG m_lType;
  double m_dRatio;
  LONG m_lNumTags;
};

// Most bins a histogram may ask for: two arrays and a count per bin are made, so a count near 2^31 would claim
// gigabytes for a plot.
constexpr LONG kMaxHistogramBins = 32767;

// Bins of the ln ratios; when every ratio is the same, all of them count in the first bin.
HRESULT BuildICATHistogram(const std::vector<ICATPair>& pairs, LONG n, INQParameterSet* set) {
  if (!set) return E_POINTER;
  if (pairs.empty()) return S_OK;
  if (n <= 0 || n > kMaxHistogramBins) return E_INVALIDARG;
  double lowest = pairs[0].m_dRatio, highest = pairs[0].m_dRatio;
  for (const ICATPair& p : pairs) {
    lowest = std::min(lowest, p.m_dRatio);
    highest = std::max(highest, p.m_dRatio);
  }
  const double lo = std::log(lowest);
  // The extra 1 percent keeps the highest ratio inside the last bin. With ratios from 1 to e and
  // 20 bins, w is 0.0505 and the highest falls at 1 / 0.0505 = 19.8, so in bin 19; without the
  // factor it would land on 20, outside the array.
  const double w = (std::log(highest) - lo) / n * 1.01;
  std::vector<double> counts(static_cast<size_t>(n), 0.0);
  for (const ICATPair& p : pairs) {
    const double k = w > 0 ? std::trunc((std::log(p.m_dRatio) - lo) / w) : 0.0;
    if (k >= 0 && k < n) counts[static_cast<size_t>(k)] += 1.0;
  }
  Variant xs, ys;
  xs.parray = SafeArrayCreateVector(VT_R8, 0, static_cast<ULONG>(n));
  ys.parray = SafeArrayCreateVector(VT_R8, 0, static_cast<ULONG>(n));
  // The Variants do not have their array type yet, so an array that was made has to be destroyed
  // by hand here. The type is set only once both exist.
  if (!xs.parray || !ys.parray) {
    if (xs.parray) SafeArrayDestroy(xs.parray);
    if (ys.parray) SafeArrayDestroy(ys.parray);
    xs.parray = ys.parray = nullptr;
    TRACE_NAMED(E_OUTOFMEMORY);
    return E_OUTOFMEMORY;
  }
  xs.vt = ys.vt = VT_ARRAY | VT_R8;
  nqspl::RTLogTrace("Histogram Output.\n");
  for (LONG k = 0; k < n; ++k) {
    // x is the lower edge of the bin, turned back from the logarithm into a ratio, so bin 0 starts
    // at the lowest ratio found.
    double x = std::exp(k * w + lo), y = counts[static_cast<size_t>(k)];
    RETURN_TRACED(SafeArrayPutElement(xs.parray, &k, &x));
    RETURN_TRACED(SafeArrayPutElement(ys.parray, &k, &y));
    nqspl::RTLogTrace("(%lf,%lf)\n", x, y);
  }
  Bstr xName("SPLICATHistogramXvals"), yName("SPLICATHistogramYvals");
  RETURN_TRACED(set->InsertParameter(&xName, &xs));
  RETURN_TRACED(set->InsertParameter(&yName, &ys));
  return S_OK;
}

}  // namespace

const korvane::com::DispatchTable& CNQLCMSPrecursorPicker::Dispatch() {
  using D = korvane::com::DispatchBuilder<INQLCMSPrecursorPicker>;
  using I = INQLCMSPrecursorPicker;
  static const korvane::com::DispatchTable table{
      D::Method("AddData", 1, &I::AddData).Params({"pParams", "pPeakList", "pCal"}),
      D::Method("SelectPrecursorMassData", 2, &I::SelectPrecursorMassData)
          .Params({"pParams", "pPrecMassesDataVar", "ppOutParams"}),
      D::Method("ClearData", 3, &I::ClearData),
      D::Method("ValidateParams", 4, &I::ValidateParams).Params({"pParams", "pInvalidParamSet"}),
  };
  return table;
}

HRESULT CNQLCMSPrecursorPicker::InterfaceSupportsErrorInfo(REFIID riid) {
  return riid == IID_INQLCMSPrecursorPicker ? S_OK : S_FALSE;
}

// Null passes the check and is handed on as it is; a pointer that is not null must belong to a
// live log. The log is held by nqspl, not by this object.
HRESULT CNQLCMSPrecursorPicker::SetRTLogPtr(RTLog* pRTLog) {
  if (pRTLog && !RTLog::IsLive(pRTLog)) return E_INVALIDARG;
  nqspl::SetRTLog(pRTLog);
  nqspl::RTLogTrace("RTLog initialized for DLL NQSPL interface INQLCMSPrecursorPicker.\n");
  return S_OK;
}

// Answers S_OK for every set and writes nothing to the second one; values are checked when the
// other methods read them.
HRESULT CNQLCMSPrecursorPicker::ValidateParams(INQParameterSet*, INQParameterSet*) { return S_OK; }

// Counter and store are reset under one lock, so no AddData can see one without the other. The
// next list without a fraction number becomes fraction 0 again.
HRESULT CNQLCMSPrecursorPicker::ClearData() {
  std::lock_guard<std::mutex> lock(dataLock_);
  fractionsAdded_ = 0;
  massBins_.Clear();
  return S_OK;
}

// Fetches and checks the list before taking the lock, then files its peaks as single-fraction
// entries. The list must deliver an array of records laid out as NQPeakListPeakStr.
HRESULT CNQLCMSPrecursorPicker::AddData(INQParameterSet* pParams, INQPeakList* pPeakList, INQCalibration*) {
  if (!pParams || !pPeakList) {
    TRACE_NAMED(E_POINTER);
    return E_POINTER;
  }
  LONG count = 0;
  RETURN_TRACED(pPeakList->GetPeakCount(&count));
  // An empty list returns before the counter moves, so it uses up no default fraction number; a
  // caller who wants the gap kept has to pass SPLFractionNum.
  if (count < 1) {
    TRACE_NAMED(S_FALSE);
    return S_FALSE;
  }
  Variant data, id;
  RETURN_TRACED(pPeakList->GetData(nullptr, &data));
  RETURN_TRACED(pPeakList->get_PeakListId(&id));
  // Brought to one type here, since the id is copied into every peak of this list and goes out as
  // VT_DECIMAL in the records.
  RETURN_TRACED(VariantChangeType(&id, &id, 0, VT_DECIMAL));
  if ((data.vt & VT_TYPEMASK) != VT_RECORD || !(data.vt & VT_ARRAY)) {
    TRACE_NAMED(E_INVALIDARG);
    return E_INVALIDARG;
  }
  CVariantArray records(&data);
  LONG recordCount = 0;
  void* raw = nullptr;
  RETURN_TRACED(records.GetCount(1, &recordCount));
  RETURN_TRACED(records.AccessData(&raw));
  // Points straight into the array held by data, so data and records must both outlive the loop
  // below.
  const auto* peaks = static_cast<const NQPeakListPeakStr*>(raw);
  // The list's own count and the array length come from two calls; the smaller one keeps the loop
  // inside the array.
  count = std::min(count, recordCount);

  std::lock_guard<std::mutex> lock(dataLock_);
  LONG fraction = 0, spot = 0;
  // Without a number the fraction is the count of lists added so far: 0 for the first call, 1 for
  // the second. The spot index in turn falls back to the fraction.
  HRESULT hr = nqspl::ReadLong(pParams, "SPLFractionNum", &fraction);
  if (hr == kNotFound)
    fraction = fractionsAdded_;
  else
    RETURN_TRACED(hr);
  hr = nqspl::ReadLong(pParams, "SPLSpotIDIndex", &spot);
  if (hr == kNotFound)
    spot = fraction;
  else
    RETURN_TRACED(hr);
  nqspl::RTLogTrace("NQLCMSPrecursorPicker.AddData() peaklist index %ld of fraction %ld has %ld peaks\n",
                    static_cast<long>(spot), static_cast<long>(fraction), static_cast<long>(count));
  double ppm = 0;
  // Unlike the fraction and spot, the tolerance has no default: a missing one ends the call before
  // any peak is filed.
  RETURN_TRACED(nqspl::ReadDouble(pParams, "SPLOptimPrecPickPrecursorGap", &ppm));
  nqspl::RTLogTrace("NQLCMSPrecursorPicker.AddData() precursor tolerance of %lf ppm and %ld max fraction gap\n", ppm,
                    static_cast<long>(kBuildFractionGap));
  hr = nqspl::Guarded([&] {
    for (LONG i = 0; i < count; ++i) {
      const NQPeakListPeakStr& r = peaks[i];
      // Only cluster heads count; a peak without finite values could neither be filed nor compared.
      if (!(r.clusterArea > 0.0f) || !std::isfinite(r.clusterArea) || !std::isfinite(r.centroidCoordinate) ||
          !std::isfinite(r.signalToNoise))
        continue;
      LCMSPeak p;
      p.m_dMass = p.m_dApexMass = r.centroidCoordinate;
      // Seen in one fraction so far, so start, end and apex coincide; height and area likewise
      // both begin as the cluster area.
      p.m_lStartFraction = p.m_lEndFraction = p.m_lApexFraction = fraction;
      p.m_dSignalToNoise = r.signalToNoise;
      p.m_dHeight = p.m_dArea = r.clusterArea;
      p.m_lSpotIdx = spot;
      // The index counts skipped peaks too, so it still points to the right entry of the original
      // list.
      p.m_lPeakIdx = i;
      p.m_varPkListId = id;
      p.m_contributions.push_back({spot, fraction, r.clusterArea});
      // Parts per million of this peak's own mass: 20 ppm at mass 1500 gives 0.03.
      const double tol = static_cast<double>(r.centroidCoordinate) * ppm * 1e-6;
      massBins_.Add(std::move(p), tol, kBuildFractionGap);
    }
    return S_OK;
  });
  RETURN_TRACED(hr);
  // Moves only after the whole list went in, so a failed call does not advance the default
  // fraction. It counts calls, not distinct fractions: two lists sent with the same SPLFractionNum
  // add 2.
  ++fractionsAdded_;
  nqspl::RTLogTrace("NQLCMSPrecursorPicker.AddData() has added %ld fractions.\n", static_cast<long>(fractionsAdded_));
  return S_OK;
}

// Chooses the algorithm, collects the records under the lock and turns them into the caller's
// array after releasing it. That is possible because the records hold values and ids of their own
// and no pointers into the store.
HRESULT CNQLCMSPrecursorPicker::SelectPrecursorMassData(INQParameterSet* pParams, VARIANT* pPrecMassesDataVar,
                                                        INQParameterSet** ppOutParams) {
  if (!pParams || !pPrecMassesDataVar || !ppOutParams) {
    TRACE_NAMED(E_POINTER);
    return E_POINTER;
  }
  LONG algorithm = 0;
  HRESULT hr = nqspl::ReadLong(pParams, "SPLPrecPickMultiPkListsAlgorithm", &algorithm);
  if (FAILED(hr)) return hr;
  if (algorithm != splPrecPickWithODE && algorithm != splICATPrecPickWithODE) {
    TRACE_NAMED(E_INVALIDARG);
    return E_INVALIDARG;
  }
  Records records;
  {
    // The store stays still until the records are made: adding or clearing waits.
    std::lock_guard<std::mutex> lock(dataLock_);
    hr = nqspl::Guarded([&] {
      return algorithm == splPrecPickWithODE ? SelectLCMSPrecursors(pParams, records, ppOutParams)
                                             : SelectICATPrecursors(pParams, records, ppOutParams);
    });
  }
  if (FAILED(hr)) {
    TRACE_HR(hr);
    // A failed selection may leave some records behind, each with an id to clear.
    for (auto& r : records) VariantClear(&r.m_varPkListId);
    return hr;
  }
  ComPtr<IRecordInfo> info;
  if (FAILED(hr = GetPrecursorRecordInfo(info.GetAddressOf()))) {
    nqspl::RTLogTrace("HRESULT: %s(0x%X) at %ld in %s\n", "GetRecordInfoFromGuids HRESULT", static_cast<unsigned>(hr),
                      static_cast<long>(__LINE__), kPath);
    for (auto& r : records) VariantClear(&r.m_varPkListId);
    return hr;
  }
  hr = BuildPrecursorArray(records, pPrecMassesDataVar);
  if (FAILED(hr)) TRACE_HR(hr);
  for (auto& r : records) VariantClear(&r.m_varPkListId);
  return hr;
}

// Reads the store without locking, so the caller must hold dataLock_; taking it here would
// deadlock, as std::mutex is not recursive.
void CNQLCMSPrecursorPicker::DumpStore() const {
  nqspl::RTLogTraceLevel(kTableLevel, "Mass\tStart Fraction\tEnd Fraction\tApex Fraction\tHeight\tS/N\tArea\n");
  // Without a log the walk over the whole store would produce nothing, so it is skipped.
  if (!nqspl::GetRTLog()) return;
  for (const auto& bin : massBins_.Bins())
    for (const LCMSPeak& p : bin)
      nqspl::RTLogTraceLevel(kTableLevel, "%g\t%ld\t%ld\t%ld\t%g\t%g\t%g\n", p.m_dApexMass,
                             static_cast<long>(p.m_lStartFraction), static_cast<long>(p.m_lEndFraction),
                             static_cast<long>(p.m_lApexFraction), p.m_dHeight, p.m_dSignalToNoise, p.m_dArea);
}

// Reads the settings that both selections share. The numbers and the flag are required, the
// exclusion masses are optional, and their tolerances are asked for only when there are masses.
// mismatchLine merely adds a plain trace line on unequal lengths; the error is returned either
// way.
HRESULT CNQLCMSPrecursorPicker::ReadCommon(INQParameterSet* params, Common* c, bool mismatchLine) {
  RETURN_TRACED(nqspl::ReadLong(params, "SPLOptimPrecPickNumPksPerSpot", &c->perSpot));
  nqspl::RTLogTrace("Max peaks per spot is %ld.\n", static_cast<long>(c->perSpot));
  RETURN_TRACED(nqspl::ReadLong(params, "SPLOptimPrecPickMaxFractionGap", &c->maxFractionGap));
  nqspl::RTLogTrace("Max fraction gap is %ld.\n", static_cast<long>(c->maxFractionGap));
  RETURN_TRACED(nqspl::ReadDouble(params, "SPLOptimPrecPickPrecursorGap", &c->precursorGap));
  nqspl::RTLogTrace("Precursor Tolerance is %lf.\n", c->precursorGap);
  RETURN_TRACED(nqspl::ReadDouble(params, "SPLOptimPrecPickFinalSNR", &c->snr));
  nqspl::RTLogTrace("Signal to noise threshold is %lf.\n", c->snr);
  RETURN_TRACED(ReadBool(params, "SPLPrecPickAcquireLargestFirst", &c->largestFirst));
  nqspl::RTLogTrace("Acquire strongest first? =  %ld.\n", c->largestFirst ? 1L : 0L);
  RETURN_TRACED(ReadDoubleArrayParam("SPLPrecPickExclusionMasses", params, c->exclusionMasses));
  if (!c->exclusionMasses.empty()) {
    RETURN_TRACED(ReadDoubleArrayParam("SPLPrecPickExclusionMassTolerances", params, c->exclusionTols));
    if (c->exclusionTols.size() != c->exclusionMasses.size()) {
      if (mismatchLine) nqspl::RTLogTrace("Missmatch between number of exclusion masses and tolerances.\n");
      TRACE_NAMED(SPL_E_NUM_TOLER_VALS_NOTEQ_NUM_MASSES);
      return SPL_E_NUM_TOLER_VALS_NOTEQ_NUM_MASSES;
    }
  }
  return S_OK;
}

// Narrows the store step by step: signal to noise, adducts, excluded masses, then the tallest few
// per fraction. The caller must hold dataLock_, since the candidates are pointers into the store
// itself.
HRESULT CNQLCMSPrecursorPicker::SelectLCMSPrecursors(INQParameterSet* params, Records& records, INQParameterSet** out) {
  nqspl::RTLogTrace("Entering NQLCMSPrecursorPicker.SelectLCMSPrecursors()\n");
  if (!params || !out) {
    TRACE_NAMED(E_POINTER);
    return E_POINTER;
  }
  DumpStore();
  Common c;
  HRESULT hr = ReadCommon(params, &c, true);
  if (FAILED(hr)) return hr;
  records.clear();
  // *out must come in as null or as a valid interface, because a non-null one is released. This
  // selection has no output parameters, so it stays null; a failure in ReadCommon returns earlier
  // and leaves it untouched.
  if (*out) (*out)->Release();
  *out = nullptr;

  // Candidates in store order, so by ascending mass.
  std::vector<const LCMSPeak*> candidates;
  for (const auto& bin : massBins_.Bins())
    for (const LCMSPeak& p : bin)
      if (p.m_dSignalToNoise > c.snr) candidates.push_back(&p);
  nqspl::RTLogTrace("%ld LC/MS peaks above signal to noise threshold.\n", static_cast<long>(candidates.size()));

  bool present = false;
  RETURN_TRACED(IsPresent(params, "SPLPrecPickAdductMassDiffs", &present));
  if (present) {
    double tol = 0;
    std::vector<double> diffs;
    RETURN_TRACED(nqspl::ReadDouble(params, "SPLPrecPickAdductMassTol", &tol));
    if (FAILED(hr = ReadDoubleArrayParam("SPLPrecPickAdductMassDiffs", params, diffs))) return hr;
    // From the heaviest down: a weaker peak one difference above a lighter candidate that elutes with it goes.
    // The lighter ones within a difference are found by bisection over the ascending masses; every one of them
    // is looked at, since a candidate too close to be the parent may lie between the parent and its adduct.
    std::vector<bool> adduct(candidates.size(), false);
    // Runs from the last index down to 1, as candidate 0 has nothing lighter to be an adduct of.
    // With zero or one candidate the body never runs.
    for (size_t i = candidates.size(); i-- > 1;) {
      const LCMSPeak& p = *candidates[i];
      for (size_t k = 0; k < diffs.size() && !adduct[i]; ++k) {
        const double d = diffs[k];
        const auto begin = candidates.begin(), end = candidates.begin() + static_cast<long>(i);
        // The mass difference falls as the candidates get heavier, so each test flips once and can
        // be bisected. For p at 1022, a difference of 22 and a tolerance of 0.5, first is the
        // first candidate from 999.5 up and last the first one beyond 1000.5.
        const auto first =
            std::partition_point(begin, end, [&](const LCMSPeak* q) { return !(p.m_dMass - q->m_dMass <= d + tol); });
        const auto last =
            std::partition_point(first, end, [&](const LCMSPeak* q) { return d - tol <= p.m_dMass - q->m_dMass; });
        for (auto it = last; it != first && !adduct[i];) {
          const LCMSPeak& q = **--it;
          // Peaks are only marked here, so one that is itself an adduct can still serve as the
          // parent of a heavier one. Equal areas do not count as weaker.
          adduct[i] = Overlap(p, q) && p.m_dArea < q.m_dArea && ApexWithin(p, q, c.maxFractionGap);
        }
      }
    }
    // Closes the gaps in place after all marks are set; removing peaks during the search would
    // shift the indices that adduct relies on.
    size_t kept = 0;
    for (size_t i = 0; i < candidates.size(); ++i)
      if (!adduct[i]) candidates[kept++] = candidates[i];
    candidates.resize(kept);
  }
  nqspl::RTLogTrace("%ld LC/MS peaks after removal of adducts.\n", static_cast<long>(candidates.size()));
  // Comes after the adduct step, so an excluded mass can still expose its own adducts before it
  // goes.
  std::erase_if(candidates, [&](const LCMSPeak* p) { return Excluded(p->m_dMass, c); });
  nqspl::RTLogTrace("%ld LC/MS peaks after removal of exclusion masses.\n", static_cast<long>(candidates.size()));
  // AssignSpots fills each fraction in the order it is given, so this sort is what makes it keep
  // the tallest.
  nqspl::SortByHeight(candidates);
  return AssignSpots(candidates, c, splNotICAT, records);
}

// Pairs light and heavy forms of the same peptide by mass difference, normalizes their ratios by
// the median, and selects either pairs on one side of the expression cutoffs or the peaks left
// without a partner. It needs dataLock_ held. The median ratio and the histogram go into a new
// parameter set in *out.
HRESULT CNQLCMSPrecursorPicker::SelectICATPrecursors(INQParameterSet* params, Records& records, INQParameterSet** out) {
  nqspl::RTLogTrace("Entering NQLCMSPrecursorPicker.SelectICATPrecursors\n");
  if (!params || !out) {
    TRACE_NAMED(E_POINTER);
    return E_POINTER;
  }
  DumpStore();
  Common c;
  HRESULT hr = ReadCommon(params, &c, false);
  if (FAILED(hr)) return hr;
  bool present = false;
  // 20 bins unless the caller gives a number; BuildICATHistogram checks its range.
  LONG binCount = 20, pkType = 0;
  if (FAILED(hr = IsPresent(params, "SPLICATDistribHistBinNum", &present))) return hr;
  if (present) RETURN_TRACED(nqspl::ReadLong(params, "SPLICATDistribHistBinNum", &binCount));
  RETURN_TRACED(nqspl::ReadLong(params, "SPLICATPkType", &pkType));
  nqspl::RTLogTrace("SPLICATPkType = %ld\n", static_cast<long>(pkType));

  std::vector<double> deltas, deltaTols;
  std::vector<LONG> multipliers;
  if (FAILED(hr = ReadDoubleArrayParam("SPLICATPairMassDelta", params, deltas))) return hr;
  if (!deltas.empty()) {
    if (FAILED(hr = ReadDoubleArrayParam("SPLICATPairMassDeltaTol", params, deltaTols))) return hr;
    if (deltaTols.size() != deltas.size()) {
      nqspl::RTLogTrace("Missmatch between number of mass tags and their tolerances.\n");
      TRACE_NAMED(SPL_E_NUM_TOLER_VALS_NOTEQ_NUM_MASSES);
      return SPL_E_NUM_TOLER_VALS_NOTEQ_NUM_MASSES;
    }
  }
  if (FAILED(hr = ReadLongArrayParam("SPLICATPairMassDeltaMultiplier", params, multipliers))) return hr;
  // Checked even when there are no differences, so multipliers on their own are refused. With both
  // lists empty no pair can form and only unpaired peaks remain.
  if (multipliers.size() != deltas.size()) {
    SPL_TRACE_MSG("Missmatch between number of tags and their multipliers.\n", kPath);
    return E_INVALIDARG;
  }
  for (size_t i = 0; i < deltas.size(); ++i)
    nqspl::RTLogTrace("ICAT Mass %lf +/- %lf, multiple limit = %ld\n", deltas[i], deltaTols[i],
                      static_cast<long>(multipliers[i]));

  double adductTol = 0, exprDiff = 0;
  bool adducts = false, exprDependent = false;
  std::vector<double> adductDiffs;
  if (FAILED(hr = IsPresent(params, "SPLPrecPickAdductMassDiffs", &adducts))) return hr;
  if (adducts) {
    RETURN_TRACED(nqspl::ReadDouble(params, "SPLPrecPickAdductMassTol", &adductTol));
    if (FAILED(hr = ReadDoubleArrayParam("SPLPrecPickAdductMassDiffs", params, adductDiffs))) return hr;
  }
  RETURN_TRACED(IsPresent(params, "SPLICATIsExprDependent", &present));
  if (present) RETURN_TRACED(ReadBool(params, "SPLICATIsExprDependent", &exprDependent));
  RETURN_TRACED(nqspl::ReadDouble(params, "SPLICATExprDiff", &exprDiff));

  // Everything up to here only reads parameters, so a missing or mismatched one returns with
  // records and *out as the caller had them.
  records.clear();
  if (*out) (*out)->Release();
  *out = nullptr;
  RETURN_TRACED(CoCreateInstance(CLSID_NQParameterSet, nullptr, CLSCTX_INPROC_SERVER, IID_INQParameterSet,
                                 reinterpret_cast<void**>(out)));

  // Copies of the candidates, heaviest first; the store's own peaks stay as they are.
  std::vector<LCMSPeak> candidates;
  const auto& bins = massBins_.Bins();
  // Both loops count down over the mass-ordered bins, testing before the decrement takes effect,
  // which also ends them properly for an empty bin.
  for (size_t b = bins.size(); b-- > 0;)
    for (size_t k = bins[b].size(); k-- > 0;) {
      const LCMSPeak& p = bins[b][k];
      // A fixed floor that does not depend on c.snr. With a threshold of 10, a peak at 8 stays a
      // candidate: it cannot start a pair search, but a stronger peak can still find it as its
      // partner.
      if (p.m_dSignalToNoise < 6.0 || p.m_dArea < 500.0) continue;
      bool adduct = false;
      // Only peaks above the threshold are tested as adducts. The parent is looked up in the whole
      // store, so it may be a peak that is not a candidate itself.
      if (p.m_dSignalToNoise > c.snr)
        for (double d : adductDiffs) {
          massBins_.ForEachInMassRange(p.m_dMass - d - adductTol, p.m_dMass - d + adductTol, [&](const LCMSPeak& q) {
            // The visitor has no way to stop the walk, so a hit found earlier is carried along and
            // skips the remaining comparisons.
            adduct = adduct || (Overlap(p, q) && q.m_dArea > p.m_dArea && ApexWithin(p, q, c.maxFractionGap));
          });
          if (adduct) break;
        }
      if (adduct || Excluded(p.m_dMass, c)) continue;
      // Copied because the pair search sets m_bPaired; marks left in the store would spoil the
      // next selection.
      candidates.push_back(p);
    }
  std::vector<LCMSPeak*> byHeight, byApexMass;
  // Pointers are taken only now that the vector is complete, since growing it would move the
  // peaks. Height order decides who looks for a partner first, apex mass order serves the
  // bisection.
  for (LCMSPeak& p : candidates) byHeight.push_back(&p);
  byApexMass = byHeight;
  nqspl::SortByHeight(byHeight);
  nqspl::SortByApexMass(byApexMass);

  // Pair search: for each unpaired candidate, the partner within a multiple of a tag difference that elutes with
  // it and gives a plausible ratio; the tallest such partner wins.
  std::vector<ICATPair> pairs;
  std::vector<LCMSPeak*> singletons;
  std::vector<double> ratios;
  double pairCount = 0, logSum = 0;
  for (LCMSPeak* p : byHeight) {
    // A peak already taken as a partner is not searched again. Those below the threshold are
    // dropped without being listed as singletons.
    if (p->m_bPaired || p->m_dSignalToNoise < c.snr) continue;
    bool found = false;
    ICATPair best{};
    // Declared outside the loops over differences and multiples, so the best partner is kept
    // across all of them and not found anew for each.
    const LCMSPeak* partner = nullptr;
    for (size_t i = 0; i < deltas.size(); ++i) {
      const double D = deltas[i], t = deltaTols[i];
      const long long limit = multipliers[i];
      long long mLo = -limit, mHi = limit;
      // Only multiples whose target lies among the candidates' apex masses can match; a zero or undefined
      // difference gives every multiple the same target, so one pass finds all it can.
      const double a = (p->m_dApexMass - byApexMass.back()->m_dApexMass - t) / D;
      const double b = (p->m_dApexMass - byApexMass.front()->m_dApexMass + t) / D;
      if (std::isfinite(a) && std::isfinite(b) && D != 0) {
        const double cap = static_cast<double>(limit) + 1;
        // min and max put the bounds in order when D is negative. The clamp keeps a quotient made
        // huge by a tiny D within the range of long long before the cast.
        mLo = std::max(mLo, static_cast<long long>(std::floor(std::clamp(std::min(a, b), -cap, cap))));
        mHi = std::min(mHi, static_cast<long long>(std::ceil(std::clamp(std::max(a, b), -cap, cap))));
      } else {
        mHi = std::min(mHi, mLo);
      }
      for (long long m = mLo; m <= mHi; ++m) {
        // Multiple 0 would mean equal masses, which is no tag difference.
        if (m == 0) continue;
        const double target = p->m_dApexMass - static_cast<double>(m) * D;
        // Ordered and searched by apex mass, the key of the target.
        auto it = std::partition_point(byApexMass.begin(), byApexMass.end(),
                                       [&](const LCMSPeak* q) { return q->m_dApexMass < target - t; });
        for (; it != byApexMass.end() && (*it)->m_dApexMass <= target + t; ++it) {
          LCMSPeak* q = *it;
          if (q == p || q->m_bPaired || !Overlap(*p, *q) || !ApexWithin(*p, *q, c.maxFractionGap)) continue;
          // Only a strictly taller peak replaces the partner, so of two equally tall ones the
          // first found stays.
          if (partner && !(partner->m_dHeight < q->m_dHeight)) continue;
          LCMSPeak* light = p->m_dApexMass >= q->m_dApexMass ? q : p;
          LCMSPeak* heavy = light == q ? p : q;
          const double ratio = nqspl::ComputeICATRatio(*heavy, *light);
          // Written as a negation so that a NaN ratio is refused as well. The bounds also keep the
          // later logarithms finite and the median away from zero.
          if (!(ratio >= 0.01 && ratio <= 100.0)) continue;
          // The stronger peak is decided by the ratio, not by m_dHeight; at exactly 1.0 the light
          // one counts as the stronger.
          LCMSPeak* most = ratio > 1.0 ? heavy : light;
          LCMSPeak* other = most == heavy ? light : heavy;
          best = {most, other, ratio > 1.0 ? 2 : 1, ratio, static_cast<LONG>(std::llabs(m))};
          nqspl::RTLogTraceLevel(kTableLevel,
                                 "%sMatch found:  mass  = %lf, second mass = %lf, numTags = %ld, fraction = %ld\n",
                                 partner ? "BETTER " : "", most->m_dApexMass, other->m_dApexMass,
                                 static_cast<long>(best.m_lNumTags), static_cast<long>(most->m_lApexFraction));
          partner = q;
          found = true;
        }
      }
    }
    if (!found) {
      singletons.push_back(p);
      continue;
    }
    pairCount += 1;
    logSum += std::log(best.m_dRatio);
    ratios.push_back(best.m_dRatio);
    // Marking both peaks takes them out of all later searches, so a peak belongs to at most one
    // pair, and taller peaks get the first choice.
    best.m_pMostIntense->m_bPaired = true;
    best.m_pOther->m_bPaired = true;
    best.m_lType |= 4;
    pairs.push_back(best);
  }

  bool gaussPresent = false;
  RETURN_TRACED(IsPresent(params, "SPLICATGaussCenter", &gaussPresent));
  if (gaussPresent) {
    double centre = 0;
    RETURN_TRACED(nqspl::ReadDouble(params, "SPLICATGaussCenter", &centre));
  }
  double correction = 1.0;
  // Without pairs the correction stays 1, and the median written out below is then 1 too.
  if (!ratios.empty()) {
    std::sort(ratios.begin(), ratios.end());
    // For an even count this is the upper of the two middle values: 0.8, 1.0, 1.5, 2.0 gives 1.5
    // and a correction of about 0.667.
    const double median = ratios[ratios.size() / 2];
    nqspl::RTLogTrace("Median ICAT ratio found is %lf\n", median);
    // The mean is taken over logarithms, so it is the geometric one: ratios 0.5 and 2 average to
    // 1.
    nqspl::RTLogTrace("Average found is %lf\n", std::exp(logSum / pairCount));
    correction = 1.0 / median;
    nqspl::RTLogTrace("ICAT normalization correction multiplier = %lf\n", correction);
  }
  Bstr medianName("SPLICATOutputMedian");
  Variant medianValue(1.0 / correction);
  RETURN_TRACED((*out)->InsertParameter(&medianName, &medianValue));
  // exprDiff is a percentage, and the cutoffs are reciprocal so that a rise and an equal fall
  // count alike: 50 gives 1.5 and about 0.667.
  const double high = 1.0 + 0.01 * exprDiff, low = 1.0 / high;
  nqspl::RTLogTrace("ICAT pair low cutoff ratio is %lf\n", low);
  nqspl::RTLogTrace("ICAT pair high cutoff ratio is %lf\n", high);

  std::vector<const LCMSPeak*> selection;
  LONG type = splICATMostIntense;
  if (pkType == splICATLite || pkType == splICATHeavy || pkType == splICATMostIntense) {
    nqspl::RTLogTraceLevel(
        kTableLevel, exprDependent ? "Differentially Expressed Pairs.\n" : "Non-Differentially Expressed Pairs.\n");
    for (const ICATPair& pair : pairs) {
      const double corrected = correction * pair.m_dRatio;
      const bool differential = corrected > high || corrected < low;
      // Keeps one side only: the changed pairs if exprDependent is set, the unchanged ones
      // otherwise. With a median of 1.5 and cutoffs of 1.5 and 0.667, a ratio of 3.0 is corrected
      // to 2.0 and counts as changed, a ratio of 1.5 becomes 1.0 and does not.
      if (differential != exprDependent) continue;
      nqspl::RTLogTraceLevel(kTableLevel,
                             "Mass = %lf, fraction = %ld, type = %ld, numTags = %ld, uncorrected ratio = %lf, "
                             "corrected ratio = %lf, other peak mass = %lf\n ",
                             pair.m_pMostIntense->m_dApexMass, static_cast<long>(pair.m_pMostIntense->m_lApexFraction),
                             static_cast<long>(pair.m_lType), static_cast<long>(pair.m_lNumTags), pair.m_dRatio,
                             corrected, pair.m_pOther->m_dApexMass);
      selection.push_back(pair.m_pMostIntense);
    }
  } else if (pkType == splICATSinglet) {
    type = splICATSinglet;
    nqspl::RTLogTraceLevel(kTableLevel, "Singletons\n");
    for (const LCMSPeak* s : singletons) {
      // m_bPaired is asked again because the list was filled while pairing was still going on. The
      // threshold is strict here, so a peak exactly on it is left out although it could start a
      // pair.
      if (!(s->m_dSignalToNoise > c.snr) || s->m_bPaired) continue;
      nqspl::RTLogTraceLevel(kTableLevel, "Mass = %lf, fraction %ld\n", s->m_dApexMass,
                             static_cast<long>(s->m_lApexFraction));
      selection.push_back(s);
    }
  } else {
    TRACE_NAMED(E_FAIL);
    return E_FAIL;
  }
  nqspl::SortByHeight(selection);
  nqspl::RTLogTrace("Number of ICAT precursors before assigning to spots for aquisition: %ld\n",
                    static_cast<long>(selection.size()));
  // An empty selection ends here with an error, before any histogram is made.
  if (FAILED(hr = AssignSpots(selection, c, type, records))) return hr;
  // The histogram covers all pairs with their uncorrected ratios, not just the selected ones. If
  // it fails the whole call fails, and the caller clears the records already made.
  return BuildICATHistogram(pairs, binCount, *out);
}
