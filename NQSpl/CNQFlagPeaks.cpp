/*
 * Annotates a peak list in two stages: charge states first, then monoisotopic flags and cluster
 * areas from an isotope model, optionally followed by a rescaling of S/N that also filters the
 * list. The stages hand results on through the list itself: a stage copies the records out, edits
 * the copy and sets it back, and the monoisotopic stage then groups peaks by the charge it finds
 * there. Both rely on one element table shared by the process, loaded under a lock when an object
 * is created and read without the lock afterwards. Parameter validation is a separate path that
 * touches no peaks and reports failures into a second parameter set.
 */
#include "NQSpl/CNQFlagPeaks.h"

#include "NQSpl/SplAlloc.h"
#include "NQSpl/SplArrays.h"
#include "NQSpl/SplNamedParams.h"
#include "NQSpl/SplParams.h"
#include "NQSpl/SplRecords.h"
#include "platform/com/Bstr.h"
#include "platform/com/ComPtr.h"
#include "platform/com/Variant.h"
#include "platform/core/Registry.h"
#include "toolkit/core/KernelLimits.h"
#include "toolkit_client/CZTElementIO.h"
#include "toolkit_client/CZTElementIniFile.h"
#include "toolkit_client/CZTFormulaData.h"
#include "toolkit_client/CZTFormulaParser.h"
#include "toolkit_client/CZTMSDeisotope.h"
#include "toolkit_client/CZTMassSpectrum.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

using korvane::com::Bstr;
using korvane::com::ComPtr;
using korvane::com::Variant;
using nqspl::ReadDouble;
using nqspl::ReadLong;
using nqspl::ReadString;

namespace {

// The process-wide element table. It is never deleted: its toolkit object may outlive the toolkit server at
// process exit, and it stays reachable until then.
struct ElementTableState {
  // Held while loading or forgetting the table; readers do not take it.
  std::mutex lock;
  CZTElementIO* table = nullptr;
  // Set after the table has been filled, so a reader that sees true without the lock also sees the
  // complete table.
  std::atomic<bool> loaded{false};
  std::atomic<long> attempts{0};
};
// The local static is initialised once even when the first callers arrive on several threads.
ElementTableState& State() {
  static ElementTableState* state = new ElementTableState;
  return *state;
}

constexpr char kKeyPath[] = "HKEY_LOCAL_MACHINE\\SOFTWARE\\Dunmere\\NQSPL";
constexpr double kIsotopeSpacing = 1.007825;  // the mass of 1H, as the other spacing searches of the system
constexpr LONG kHighestChargeTried = 100;     // bounds the work of a charge trial per seed
// Peaks with a higher charge have their flag and cluster area cleared by the monoisotopic step but
// get no model of their own.
constexpr LONG kHighestChargeGroup = 10;

// Matches exactly, including case; an unknown name gives null, which the caller turns into E_FAIL.
HKEY HiveByName(const std::string& name) {
  if (name == "HKEY_LOCAL_MACHINE") return HKEY_LOCAL_MACHINE;
  if (name == "HKEY_CLASSES_ROOT") return HKEY_CLASSES_ROOT;
  if (name == "HKEY_CURRENT_USER") return HKEY_CURRENT_USER;
  if (name == "HKEY_USERS") return HKEY_USERS;
  if (name == "HKEY_CURRENT_CONFIG") return HKEY_CURRENT_CONFIG;
  if (name == "HKEY_DYN_DATA") return HKEY_DYN_DATA;
  return nullptr;
}

// The element file named in the registry; E_FAIL when the key or the value will not do.
HRESULT ElementFilePath(std::string& path) {
  const std::string key = kKeyPath;
  // The first backslash separates the hive name from the subkey: HKEY_LOCAL_MACHINE goes to
  // HiveByName, and the rest, starting at SOFTWARE, is opened beneath it.
  const size_t slash = key.find('\\');
  if (slash == std::string::npos || slash + 1 >= key.size()) return E_FAIL;
  const HKEY hive = HiveByName(key.substr(0, slash));
  if (!hive) return E_FAIL;
  HKEY opened = nullptr;
  if (RegOpenKeyExA(hive, key.substr(slash + 1).c_str(), 0, KEY_READ, &opened) != ERROR_SUCCESS) return E_FAIL;
  char buffer[1024] = {};
  DWORD size = sizeof buffer, type = 0;
  const LONG rc =
      RegQueryValueExA(opened, "ElementalDictionary", nullptr, &type, reinterpret_cast<BYTE*>(buffer), &size);
  // Closed before the result is examined, so the key is released on the failing path too.
  RegCloseKey(opened);
  if (rc != ERROR_SUCCESS || type != REG_SZ) return E_FAIL;
  // The registry does not guarantee a terminating zero, so the length is bounded by the bytes
  // returned. A value longer than the buffer has already failed with a code other than
  // ERROR_SUCCESS.
  path.assign(buffer, strnlen(buffer, std::min<size_t>(size, sizeof buffer)));
  return S_OK;
}

// The list's records, copied out with GetData and locked; written back with SetData.
class Records {
 public:
  // The type is checked before the data is cast to records. On success the array stays locked and
  // the pointer from Peaks() is usable until WriteBack; edits reach the list only through
  // WriteBack.
  HRESULT Read(INQPeakList* list) {
    HRESULT hr = list->GetData(nullptr, &data_);
    if (FAILED(hr)) return hr;
    if ((data_.vt & VT_TYPEMASK) != VT_RECORD || !(data_.vt & VT_ARRAY)) return E_INVALIDARG;
    if (FAILED(hr = array_.GetCount(1, &count_))) return hr;
    void* raw = nullptr;
    if (FAILED(hr = array_.AccessData(&raw))) return hr;
    peaks_ = static_cast<NQPeakListPeakStr*>(raw);
    return S_OK;
  }
  // The lock is released before the array is handed over, and the pointer is cleared because it is
  // no longer valid. Call this last.
  HRESULT WriteBack(INQPeakList* list) {
    array_.UnaccessData();
    peaks_ = nullptr;
    return list->SetData(&data_);
  }
  NQPeakListPeakStr* Peaks() const { return peaks_; }
  // Takes the smaller of the array's size and the count the list reported, with negatives as zero,
  // so a loop stays inside both. An array of 12 with a list count of 10 gives 10.
  LONG Count(LONG listCount) const { return std::min(std::max<LONG>(count_, 0), std::max<LONG>(listCount, 0)); }

 private:
  Variant data_;
  // Built over data_, so data_ has to be declared first; it is then also destroyed last.
  CVariantArray array_{&data_};
  NQPeakListPeakStr* peaks_ = nullptr;
  LONG count_ = 0;
};

// The peaks kept as cluster heads: not dominated by a much larger point just below or just above.
std::vector<std::pair<double, double>> ClusterHeads(const CZTMassSpectrum& ms, LONG z) {
  const LONG m = ms.GetCount();
  std::vector<std::pair<double, double>> points(static_cast<size_t>(std::max<LONG>(m, 0))), heads;
  for (LONG k = 0; k < m; ++k) points[k] = {ms.GetMass(k), ms.GetIntensity(k)};
  // Compares against the full set of points, so a point that was itself dropped can still suppress
  // its neighbours. The scans stop at the first point outside the window, which requires ascending
  // masses.
  for (LONG k = 0; k < m; ++k) {
    const auto [mk, ik] = points[k];
    bool dominated = false;
    // The window below is twice as wide as the one above and needs a smaller ratio. At z = 2 it
    // reaches 0.75 down and 0.375 up: a point of intensity 10 is dropped by one of 45 lying 0.5
    // below it, while a point above must exceed 80.
    for (LONG j = k - 1; j >= 0 && mk - points[j].first <= 1.5 / z && !dominated; --j)
      dominated = points[j].second > 4 * ik;
    for (LONG j = k + 1; j < m && points[j].first - mk <= 0.75 / z && !dominated; ++j)
      dominated = points[j].second > 8 * ik;
    if (!dominated) heads.push_back(points[k]);
  }
  return heads;
}

}  // namespace

namespace nqspl {

// A failed load leaves loaded false, so ElementTable() keeps returning null and the next call
// tries again from the start.
HRESULT LoadElementTable() {
  ElementTableState& state = State();
  std::lock_guard guard(state.lock);
  if (state.loaded) return S_OK;
  // Counts calls that get past the loaded check, including those that then fail.
  ++state.attempts;
  // Allocated before the old table is deleted, so running out of memory leaves the state
  // unchanged.
  auto* table = new (std::nothrow) CZTElementIO();
  if (!table) return E_OUTOFMEMORY;
  delete state.table;  // left by a failed attempt; nothing reads it while not loaded
  state.table = table;
  std::string path;
  if (FAILED(ElementFilePath(path))) return E_FAIL;
  const bool ok = CZTElementIniFile::Read(path.c_str(), "Element Table", *table);
  state.loaded = ok;
  return ok ? S_OK : E_FAIL;
}

// The state keeps ownership. The pointer holds until the table is forgotten and loaded again, so
// callers must not delete it.
const CZTElementIO* ElementTable() {
  ElementTableState& state = State();
  return state.loaded ? state.table : nullptr;
}

long ElementTableLoadAttempts() { return State().attempts; }

void ForgetElementTable() {
  ElementTableState& state = State();
  std::lock_guard guard(state.lock);
  state.loaded = false;  // the next load replaces the table
}

// Greedy assignment: a seed tries charges 1 to zMax, and the charge whose isotope series collects
// the greatest total height claims the peaks of that series. Peaks must be in ascending centroid
// order because the searches walk outwards by index. A chargeState of 0 means unassigned during
// the run, hence the reset at the start, which happens even when zMax is below 1.
void AssignChargesFromSpacing(NQPeakListPeakStr* peaks, LONG n, const LONG* order, LONG zMax, double tol) {
  for (LONG i = 0; i < n; ++i) peaks[i].chargeState = 0;
  if (zMax < 1) return;
  zMax = std::min(zMax, kHighestChargeTried);
  auto centroid = [&](LONG i) { return static_cast<double>(peaks[i].centroidCoordinate); };
  std::vector<LONG> cluster, best;
  auto inCluster = [&](LONG j) { return std::find(cluster.begin(), cluster.end(), j) != cluster.end(); };
  // The most intense unassigned peak of the window around target not yet in the cluster, scanning from `from`
  // in direction step; -1 when there is none. from moves past peaks that no later window can reach.
  auto isotope = [&](double target, LONG& from, LONG step) {
    // Successive targets move away from the seed, so a peak already behind this window is behind
    // the later ones too and can be skipped for good.
    if (step > 0)
      while (from < n && centroid(from) - target < -tol) ++from;
    else
      while (from >= 0 && target - centroid(from) < -tol) --from;
    LONG found = -1;
    for (LONG j = from; j >= 0 && j < n; j += step) {
      // The distance is signed along the direction of travel: beyond tol the remaining peaks are
      // farther still and the scan ends, while a value below -tol is merely not a match.
      const double d = step > 0 ? centroid(j) - target : target - centroid(j);
      if (d > tol) break;
      // With a wide tolerance neighbouring windows overlap: at z = 9 the spacing is about 0.112,
      // less than the 0.2 width of a window with tol 0.1. Excluding cluster members keeps a peak
      // from being counted twice and guarantees that the unbounded isotope loop ends, since a hit
      // always adds a new peak.
      if (std::fabs(d) <= tol && peaks[j].chargeState == 0 && !inCluster(j) &&
          (found < 0 || peaks[j].height > peaks[found].height))
        found = j;
    }
    return found;
  };
  for (LONG k = 0; k < n; ++k) {
    const LONG s = order[k];
    if (peaks[s].chargeState >= 1) continue;
    // A seed whose trials never give a positive sum keeps these defaults: charge 1 and a cluster
    // of itself alone.
    double bestSum = 0;
    LONG bestCharge = 1;
    best.assign(1, s);
    for (LONG z = 1; z <= zMax; ++z) {
      cluster.assign(1, s);
      double sum = peaks[s].height;
      const double spacing = kIsotopeSpacing / z;
      for (LONG step : {1, -1}) {
        LONG from = s + step;
        // Walks one spacing at a time and stops at the first gap, so a series with a missing
        // isotope ends there. A seed at 500.0 with z = 2 looks near 500.504, then 501.008, and
        // afterwards downwards from 499.496.
        for (LONG i = 1;; ++i) {
          const LONG hit = isotope(centroid(s) + step * i * spacing, from, step);
          if (hit < 0) break;
          sum += peaks[hit].height;
          cluster.push_back(hit);
        }
      }
      // Strictly greater, so ties go to the lower charge and an isolated peak gets 1. With heights
      // 100, 60 and 30 at 500.000, 500.504 and 501.008 and tol 0.01, z = 1 collects 130 and z = 2
      // collects 190, so the charge is 2.
      if (sum > bestSum) {
        bestSum = sum;
        bestCharge = z;
        best = cluster;
      }
    }
    // Charges are written after the trials, so they do not influence one another. The claimed
    // peaks are then closed to later seeds and their windows.
    for (LONG i : best) peaks[i].chargeState = bestCharge;
  }
}

}  // namespace nqspl

const korvane::com::DispatchTable& CNQFlagPeaks::Dispatch() {
  using D = korvane::com::DispatchBuilder<INQFlagPeaks>;
  // Clients may hold on to the numeric ids, so 1 and 2 must stay with their methods.
  static const korvane::com::DispatchTable table{
      D::Method("CharacterizePeaks", 1, &INQFlagPeaks::CharacterizePeaks).Params({"pParams", "pPeakList"}),
      D::Method("Validate", 2, &INQFlagPeaks::Validate).Params({"pInputParamSet", "pInvalidParamSet"}),
  };
  return table;
}

// Once the table is loaded this costs a lock and a test.
HRESULT CNQFlagPeaks::FinalConstruct() { return nqspl::LoadElementTable(); }

HRESULT CNQFlagPeaks::CharacterizePeaks(INQParameterSet* pParams, INQPeakList* pPeakList) {
  if (!pParams || !pPeakList) return E_POINTER;
  if (!nqspl::ElementTable()) return E_FAIL;
  LONG n = 0;
  HRESULT hr = pPeakList->GetPeakCount(&n);
  if (FAILED(hr)) return hr;
  // An empty list succeeds before the parameters are read, so bad settings go unreported here.
  if (n < 1) return S_OK;
  LONG algorithm = 0;
  if (FAILED(hr = ReadLong(pParams, "SPLFlagPeaksChargeStateAlgorithm", &algorithm))) return hr;
  switch (algorithm) {
    // Charges already in the list are kept and used as they are by the monoisotopic step.
    case splDoNotCalcCharge:
      break;
    case splSetChargeState:
      hr = SetChargeState(pParams, pPeakList);
      break;
    case splChargeFromIsotopeSpacing:
      hr = ChargeFromIsotopeSpacing(pParams, pPeakList);
      break;
    default:
      return E_INVALIDARG;
  }
  if (FAILED(hr)) return hr;
  // The charge step has already written its result by now, so a failure from here on leaves the
  // list with its new charges.
  if (FAILED(hr = ReadLong(pParams, "SPLFlagPeaksMonoIsotopicAlgorithm", &algorithm))) return hr;
  if (algorithm == splDoNotFindMonoIsotopic) return S_OK;
  if (algorithm == splMonoFromElementalComposition) return MonoFromElementalComposition(pParams, pPeakList);
  return E_INVALIDARG;
}

HRESULT CNQFlagPeaks::SetChargeState(INQParameterSet* params, INQPeakList* list) {
  if (!params || !list) return E_POINTER;
  LONG n = 0, charge = 0;
  HRESULT hr = list->GetPeakCount(&n);
  if (FAILED(hr)) return hr;
  Records records;
  if (FAILED(hr = records.Read(list))) return hr;
  // Read before the loop, so a missing parameter fails with the list unchanged.
  if (FAILED(hr = ReadLong(params, "SPLFlagPeaksChargeState", &charge))) return hr;
  for (LONG i = 0; i < records.Count(n); ++i) records.Peaks()[i].chargeState = charge;
  return records.WriteBack(list);
}

HRESULT CNQFlagPeaks::ChargeFromIsotopeSpacing(INQParameterSet* params, INQPeakList* list) {
  if (!params || !list) return E_POINTER;
  LONG n = 0;
  HRESULT hr = list->GetPeakCount(&n);
  if (FAILED(hr)) return hr;
  Variant orderValue;
  // Supplies the seed order. The indices are used directly on the copied records, so both must
  // refer to the same peak positions.
  if (FAILED(hr = list->SortPeakIndices(plHeight, plDescending, nullptr, &orderValue))) return hr;
  CVariantArray orderArray(&orderValue);
  LONG orderCount = 0;
  void* orderData = nullptr;
  // Checked before the data is read as LONG values.
  if ((orderValue.vt & VT_TYPEMASK) != VT_I4) return E_INVALIDARG;
  if (FAILED(hr = nqspl::OpenVector(orderArray, &orderCount, &orderData))) return hr;
  Records records;
  if (FAILED(hr = records.Read(list))) return hr;
  LONG zMax = 0;
  double tol = 0;
  if (FAILED(hr = ReadLong(params, "SPLFlagPeaksMaxChargeState", &zMax))) return hr;
  if (FAILED(hr = ReadDouble(params, "SPLFlagPeaksIsotopeSpacingTolerance", &tol))) return hr;
  const LONG count = records.Count(n);
  // Seeds in the list's height order; an index the list does not hold is bad data.
  std::vector<LONG> order(static_cast<const LONG*>(orderData), static_cast<const LONG*>(orderData) + orderCount);
  // Indices go into the record array unchecked later on, so a wrong count or an index out of range
  // is refused here.
  if (static_cast<LONG>(order.size()) != count ||
      std::any_of(order.begin(), order.end(), [&](LONG i) { return i < 0 || i >= count; }))
    return E_INVALIDARG;
  // The charge step grows vectors and can therefore throw.
  hr = nqspl::Guarded([&] {
    nqspl::AssignChargesFromSpacing(records.Peaks(), count, order.data(), zMax, tol);
    return S_OK;
  });
  if (FAILED(hr)) return hr;
  return records.WriteBack(list);
}

// Groups peaks by charge, deisotopes a spectrum of their areas, and matches the surviving cluster
// heads back to the peaks by mass. Work is done on the copy, so an error before the final SetData
// leaves the list as it was.
HRESULT CNQFlagPeaks::MonoFromElementalComposition(INQParameterSet* params, INQPeakList* list) {
  if (!params || !list) return E_POINTER;
  const CZTElementIO* table = nqspl::ElementTable();
  if (!table) return E_FAIL;
  LONG n = 0;
  HRESULT hr = list->GetPeakCount(&n);
  if (FAILED(hr)) return hr;
  if (n == 0) return S_OK;
  Records records;
  if (FAILED(hr = records.Read(list))) return hr;
  std::string formula, adduct;
  if (FAILED(hr = ReadString(params, "SPLFlagPeaksAverageMolecularFormula", &formula))) return hr;
  if (FAILED(hr = ReadString(params, "SPLFlagPeaksAverageMolecularAdduct", &adduct))) return hr;
  NQPeakListPeakStr* peaks = records.Peaks();
  const LONG count = records.Count(n);
  LONG zMax = 0;
  // Clears results of an earlier run and finds the highest charge in the same pass.
  for (LONG i = 0; i < count; ++i) {
    peaks[i].isotopicFlag = 0;
    peaks[i].clusterArea = 0;
    zMax = std::max(zMax, peaks[i].chargeState);
  }
  zMax = std::min(zMax, kHighestChargeGroup);
  bool passedOver = false;
  // Runs at least once, even if no peak has a charge: the first round selects charges up to and
  // including 1, so peaks at 0 are modelled as singly charged.
  for (LONG z = 1; z <= std::max<LONG>(zMax, 1); ++z) {
    Variant selected;
    Variant value(int32_t{z});
    // The selection runs on the list, not the copy; the two agree because this method does not
    // change chargeState.
    if (FAILED(hr = list->SelectPeakIndices(plChargeState, value, z == 1 ? plLessThanOrEqual : plEqual, nullptr,
                                            &selected)))
      return hr;
    CVariantArray indexArray(&selected);
    LONG groupCount = 0;
    void* indexData = nullptr;
    if ((selected.vt & VT_TYPEMASK) != VT_I4) return E_INVALIDARG;
    if (FAILED(hr = nqspl::OpenVector(indexArray, &groupCount, &indexData))) return hr;
    // Peaks without a usable mass or area cannot head a cluster and are left out of the model spectrum.
    std::vector<LONG> group;
    std::vector<double> masses;
    std::vector<float> intensities;
    hr = nqspl::Guarded([&] {
      for (LONG g = 0; g < groupCount; ++g) {
        const LONG i = static_cast<const LONG*>(indexData)[g];
        if (i < 0 || i >= count) continue;
        if (!std::isfinite(peaks[i].centroidCoordinate) || !std::isfinite(peaks[i].area)) continue;
        // No isotope model is built beyond any molecule's mass (a miscalibrated axis): such peaks are passed over.
        if (static_cast<double>(peaks[i].centroidCoordinate) * z > ztlimits::kMaxModelMass) {
          passedOver = true;
          continue;
        }
        // The three vectors grow together, so group[k] is the record behind masses[k].
        group.push_back(i);
        masses.push_back(peaks[i].centroidCoordinate);
        intensities.push_back(peaks[i].area);
      }
      return S_OK;
    });
    if (FAILED(hr)) return hr;
    // A charge with no usable peaks is skipped before a spectrum is built.
    if (group.empty()) continue;
    CZTMassSpectrum ms;
    if (!ms.SetCount(static_cast<LONG>(group.size())) || !ms.SetMassArray(masses.data()) ||
        !ms.SetIntensityArray(intensities.data()))
      return E_OUTOFMEMORY;
    CZTMSDeisotope deisotope(*table);
    // The spectrum goes in with the measured areas and is read again afterwards for cluster masses
    // and areas.
    if (!deisotope.DeisotopeCharged(adduct.c_str(), formula.c_str(), z, ms, 0.1, true)) return E_FAIL;
    const auto heads = ClusterHeads(ms, z);
    size_t c = 0, s = 0;
    // Merges two lists in ascending mass; the lower side advances when masses differ by more than
    // 0.01. Heads 500.000 and 502.010 against peaks 500.004, 501.000 and 502.012 match the first
    // pair, skip 501.000, then match the last.
    while (c < heads.size() && s < group.size()) {
      NQPeakListPeakStr& p = peaks[group[s]];
      const double mc = heads[c].first, ic = heads[c].second;
      if (std::fabs(mc - p.centroidCoordinate) <= 0.01) {
        // The cluster must hold at least half of the peak's own area: a peak of 200 needs 100 or
        // more. A pair that fails is still consumed, so neither side is tried again.
        if (0.5 * p.area <= ic) {
          p.isotopicFlag = 1;
          p.clusterArea = static_cast<float>(ic);
        }
        ++c;
        ++s;
      } else if (p.centroidCoordinate <= mc) {
        ++s;
      } else {
        ++c;
      }
    }
  }
  bool present = false, option = false;
  {
    Bstr name("SPLFlagPeaksCalcSNFromClusterArea");
    VARIANT_BOOL answer = VARIANT_FALSE;
    // Presence is asked first because the option may be absent, which counts as false rather than
    // as an error.
    if (FAILED(hr = params->get_IsPresent(&name, &answer))) return hr;
    present = answer == VARIANT_TRUE;
    if (present && FAILED(hr = GetBoolParam(params, &name, &option))) return hr;
  }
  // S_FALSE tells the caller that peaks were passed over; the list is written as for S_OK.
  const HRESULT done = passedOver ? S_FALSE : S_OK;
  if (!option) {
    hr = records.WriteBack(list);
    return FAILED(hr) ? hr : done;
  }

  ComPtr<IRecordInfo> info;
  // The record description is needed to create an array of records; the library version and GUID
  // must match the registered type library.
  if (FAILED(hr = GetRecordInfoFromGuids(LIBID_NQPEAKLISTLIBLib, 1, 0, 0, GUID_NQPeakListPeakStr, info.GetAddressOf())))
    return hr;
  double threshold = 0;
  if (FAILED(hr = ReadDouble(params, "SPLFlagPeaksSNFromClusterAreaThreshold", &threshold))) return hr;
  std::vector<NQPeakListPeakStr> kept;
  hr = nqspl::Guarded([&] {
    for (LONG i = 0; i < count; ++i) {
      NQPeakListPeakStr& p = peaks[i];
      // A flagged peak without a positive area has no ratio to scale by and keeps its S/N.
      if (p.isotopicFlag != 0 && p.area > 0) {
        // S/N grows with the square root of the area gained: area 100, cluster area 225 and S/N 4
        // give 1.5 * 4 = 6. A result too large for a float is discarded and the old value stays.
        const double scaled = std::sqrt(static_cast<double>(p.clusterArea) / p.area) * p.signalToNoise;
        if (std::isfinite(static_cast<float>(scaled))) p.signalToNoise = static_cast<float>(scaled);
      }
      // The threshold applies to unflagged peaks as well, with their S/N unscaled. A NaN fails the
      // comparison and is dropped.
      if (p.signalToNoise >= threshold) kept.push_back(p);
    }
    return S_OK;
  });
  if (FAILED(hr)) return hr;
  // The kept records replace the list in one step, so a failure leaves it as it was.
  SAFEARRAYBOUND bound{static_cast<ULONG>(kept.size()), 0};
  Variant keptValue;
  // With nothing kept this creates an array of zero elements, so the list is set to empty rather
  // than left alone.
  keptValue.parray = SafeArrayCreateEx(VT_RECORD, 1, &bound, info.Get());
  if (!keptValue.parray) return E_OUTOFMEMORY;
  // Set once the array exists, so a failed creation does not leave a variant claiming to hold one.
  keptValue.vt = VT_ARRAY | VT_RECORD;
  for (size_t i = 0; i < kept.size(); ++i) {
    LONG index = static_cast<LONG>(i);
    // Copies the record into the array, so kept can be released independently.
    if (FAILED(hr = SafeArrayPutElement(keptValue.parray, &index, &kept[i]))) return hr;
  }
  hr = list->SetData(&keptValue);
  return FAILED(hr) ? hr : done;
}

// Both parameters are checked even if the first fails, so one call reports both. The parse result
// is discarded; the parse serves as the test.
HRESULT CNQFlagPeaks::ValidateAverageFormulaParams(INQParameterSet* input, INQParameterSet* invalid) {
  if (!input || !invalid) return E_POINTER;
  const CZTElementIO* table = nqspl::ElementTable();
  bool allPassed = true;
  const std::pair<const char*, const char*> params[] = {{"SPLFlagPeaksAverageMolecularFormula", "C6H5NO"},
                                                        {"SPLFlagPeaksAverageMolecularAdduct", "H"}};
  for (const auto& [name, def] : params) {
    Bstr n(name);
    Variant defValue(def), value;
    if (FAILED(input->get_Value(&n, &value))) {
      // A missing parameter has no value to report, so the default stands in for it as well as
      // being the suggestion.
      AddInvalidParam(invalid, &n, &defValue, E_PARAMETER_NOT_FOUND, &defValue, nullptr, nullptr);
      allPassed = false;
      continue;
    }
    Variant text;
    CZTFormulaData parsed;
    // The conversion to text comes first, and the table is tested before it is dereferenced;
    // without a table a present value is reported as invalid.
    const bool ok = SUCCEEDED(VariantChangeType(&text, &value, 0, VT_BSTR)) && table &&
                    CZTFormulaParser::Parse(*table, Bstr(text.bstrVal).ToAnsi().c_str(), '|', '|', parsed);
    if (!ok) {
      AddInvalidParam(invalid, &n, &value, E_INVALID_PARAMETER_VALUE, &defValue, nullptr, nullptr);
      allPassed = false;
    }
  }
  return allPassed ? S_OK : E_FAIL;
}

// Continues after a failure so that one call gathers as many problems as it can. Parameters
// belonging to an algorithm are checked only when that algorithm's own value passed and selects
// them.
HRESULT CNQFlagPeaks::Validate(INQParameterSet* pInputParamSet, INQParameterSet* pInvalidParamSet) {
  if (!pInputParamSet || !pInvalidParamSet) return E_POINTER;
  static const LONG kCharge[] = {0, 1, 2};
  // Parallel to kCharge: names and values must stay in the same order, as with the pair below.
  static const char* const kChargeNames[] = {"splDoNotCalcCharge", "splSetChargeState", "splChargeFromIsotopeSpacing"};
  static const LONG kMono[] = {0, 1};
  static const char* const kMonoNames[] = {"splDoNotFindMonoIsotopic", "splMonoFromElementalComposition"};
  bool passed = true;
  Bstr chargeName("SPLFlagPeaksChargeStateAlgorithm");
  if (FAILED(ValidateLongParamInList(pInputParamSet, pInvalidParamSet, &chargeName, 2, kCharge, kChargeNames))) {
    passed = false;
  } else {
    LONG algorithm = 0;
    // The value has just passed validation, so the result is not tested.
    GetLongParam(pInputParamSet, &chargeName, &algorithm);
    if (algorithm == splSetChargeState) {
      Bstr n("SPLFlagPeaksChargeState");
      if (FAILED(ValidateLongParam(pInputParamSet, pInvalidParamSet, &n, 1, nullptr, nullptr))) passed = false;
    } else if (algorithm == splChargeFromIsotopeSpacing) {
      // These limits apply to validation alone: the charge step uses the values as read, with its
      // own ceiling of 100 on the charges tried.
      const LONG zMin = 1, zMax = 9;
      const double tolMin = 0.001, tolMax = 0.1;
      Bstr z("SPLFlagPeaksMaxChargeState"), tol("SPLFlagPeaksIsotopeSpacingTolerance");
      // Both checks run before either result is tested, so a bad charge limit does not hide a bad
      // tolerance.
      const HRESULT zr = ValidateLongParam(pInputParamSet, pInvalidParamSet, &z, 1, &zMin, &zMax);
      const HRESULT tr = ValidateDoubleParam(pInputParamSet, pInvalidParamSet, &tol, 0.01, &tolMin, &tolMax);
      if (FAILED(zr) || FAILED(tr)) passed = false;
    }
  }
  Bstr monoName("SPLFlagPeaksMonoIsotopicAlgorithm");
  if (FAILED(ValidateLongParamInList(pInputParamSet, pInvalidParamSet, &monoName, 1, kMono, kMonoNames))) {
    passed = false;
  } else {
    LONG algorithm = 0;
    GetLongParam(pInputParamSet, &monoName, &algorithm);
    if (algorithm == splMonoFromElementalComposition &&
        FAILED(ValidateAverageFormulaParams(pInputParamSet, pInvalidParamSet)))
      passed = false;
  }
  return passed ? S_OK : E_FAIL;
}
