/*
 * Runs the processing chain for a spectrum or a ready peak list by passing working copies through
 * five helper components created once at construction. A spectrum is optionally smoothed and
 * baseline corrected, then its peaks are detected; from there both paths optionally characterize
 * the peaks. Calibration wraps around this in two halves: CalibrateBefore prepares the calibration
 * and fills a CalibrationState, and CalibrateAfter uses that state to finish the calibration and
 * label the peak list. Results reach the caller only when every step has succeeded, and a
 * calibration that could not be applied is reported as a success code with a warning. The
 * validation methods check the parameters of the steps that are switched on.
 */
#include "NQSpl/CNQProcessMgr.h"

#include "NQSpl/INQSpl.h"
#include "NQSpl/RawDataClient.h"
#include "NQSpl/SplNamedParams.h"
#include "platform/com/Bstr.h"
#include "platform/com/ComApi.h"
#include "platform/com/Variant.h"

#include <array>
#include <cmath>

using korvane::com::Bstr;
using korvane::com::ComPtr;
using korvane::com::Variant;

namespace {

constexpr const char* kCalibOperation = "SPLProcMgrCalibOperation";
constexpr const char* kSmooth = "SPLProcMgrSmoothData";
constexpr const char* kBaseline = "SPLProcMgrBaselineCorrect";
constexpr const char* kCharacterize = "SPLProcMgrCharacterizePeaks";
constexpr const char* kMinNoiseLimit = "SPLPeakDetectMinNoiseLimit";

// A reference handed back with success must be there.
template <class I>
HRESULT Got(HRESULT hr, const ComPtr<I>& p) {
  // Success codes other than S_OK pass through unchanged. A success with a null reference becomes
  // E_POINTER, so callers can use the reference after one check.
  if (FAILED(hr)) return hr;
  return p ? hr : E_POINTER;
}

HRESULT IsPresent(INQParameterSet* set, const char* name, bool* present) {
  Bstr n(name);
  // The answer starts as false, so a failed query reports the parameter as not present along with
  // its error.
  VARIANT_BOOL answer = VARIANT_FALSE;
  const HRESULT hr = set->get_IsPresent(&n, &answer);
  *present = SUCCEEDED(hr) && answer == VARIANT_TRUE;
  return hr;
}

// A switch that is absent counts as off.
HRESULT SwitchOn(INQParameterSet* set, const char* name, bool* on) {
  *on = false;
  bool present = false;
  HRESULT hr = IsPresent(set, name, &present);
  // An absent switch returns the success of the query with on still false; only a switch that is
  // present is read, and its read errors reach the caller.
  if (FAILED(hr) || !present) return hr;
  Bstr n(name);
  return GetBoolParam(set, &n, on);
}

// The calibration operation, 3 when absent; E_INVALIDARG outside 0 to 3.
HRESULT ReadOperation(INQParameterSet* set, LONG* operation) {
  *operation = splProcMgrNoCalibrate;
  bool present = false;
  HRESULT hr = IsPresent(set, kCalibOperation, &present);
  if (FAILED(hr)) return hr;
  // When the parameter is absent the preset value, no calibration, stays. One that is present but
  // cannot be read is an error, not a reason to fall back on the default.
  if (present && FAILED(hr = nqspl::ReadLong(set, kCalibOperation, operation))) return hr;
  // The range test relies on the four operations being consecutive, with the default calibration
  // lowest and no calibration highest.
  return *operation < splProcMgrDefaultCal || *operation > splProcMgrNoCalibrate ? E_INVALIDARG : S_OK;
}

// Creates a helper component and asks for the wanted interface directly, so one result covers both
// a failed creation and an unsupported interface.
template <class I>
HRESULT CreateSub(REFCLSID clsid, ComPtr<I>& out) {
  return Got(CoCreateInstance(clsid, nullptr, CLSCTX_ALL, I::iid, out.ReleaseAndGetVoidAddress()), out);
}

}  // namespace

const korvane::com::DispatchTable& CNQProcessMgr::Dispatch() {
  using D = korvane::com::DispatchBuilder<INQProcessMgr>;
  // Built on the first call and shared by all instances. The numbers 1 to 4 are the dispatch
  // identifiers that late-bound clients may have stored, so existing ones must keep their meaning.
  static const korvane::com::DispatchTable table{
      D::Method("SpectrumProcessing", 1, &INQProcessMgr::SpectrumProcessing)
          .Optional(5)
          .Params({"pParams", "pSpectrum", "processedIntensities", "resultPeakList", "resultCalibration",
                   "pExternalCalibration"}),
      D::Method("PeakListProcessing", 2, &INQProcessMgr::PeakListProcessing)
          .Optional(5)
          .Params(
              {"pParams", "pSourcePeaks", "pSourceCal", "resultPeakList", "resultCalibration", "pExternalCalibration"}),
      D::Method("ValidatePeakProcessing", 3, &INQProcessMgr::ValidatePeakProcessing)
          .Params({"pParams", "pInvalidParamSet"}),
      D::Method("ValidateSpectrumProcessing", 4, &INQProcessMgr::ValidateSpectrumProcessing)
          .Params({"pParams", "pInvalidParamSet"}),
  };
  return table;
}

// Stops at the first helper that cannot be created. The processing and validation methods use
// these references without checking them, so they depend on this having succeeded.
HRESULT CNQProcessMgr::FinalConstruct() {
  HRESULT hr = CreateSub(CLSID_NQAutoCalibrate, m_autoCalibrate);
  if (SUCCEEDED(hr)) hr = CreateSub(CLSID_NQBaselineCorrection, m_baseline);
  if (SUCCEEDED(hr)) hr = CreateSub(CLSID_NQFlagPeaks, m_flagPeaks);
  if (SUCCEEDED(hr)) hr = CreateSub(CLSID_NQNoiseTools, m_noiseTools);
  if (SUCCEEDED(hr)) hr = CreateSub(CLSID_NQPeakDetect, m_peakDetect);
  return FAILED(hr) ? hr : S_OK;
}

// Runs before peak detection, because the peaks are computed with the work calibration. It changes
// that calibration only for the default and external operations; automatic calibration needs the
// finished peaks and is left to CalibrateAfter.
HRESULT CNQProcessMgr::CalibrateBefore(INQParameterSet* params, INQCalibration* work, INQCalibration* external,
                                       CalibrationState* state) {
  HRESULT hr = ReadOperation(params, &state->operation);
  if (FAILED(hr)) return hr;
  // Identifier 0 is what CalibrateAfter writes into the list for the default calibration, which
  // has no source list.
  state->sourceId = Variant(int32_t{0});
  state->externalApplied = false;
  if (state->operation == splProcMgrDefaultCal) {
    work->RevertToDefaultCal();
    return S_OK;
  }
  if (state->operation != splProcMgrExternalCal) return S_OK;
  // The source starts as the list the work calibration came from and is replaced only once the
  // external one has been applied. So it stays right when no external calibration is given or it
  // is refused.
  if (FAILED(hr = work->get_PeakListID(state->sourceId.Out()))) return hr;
  if (!external) return S_OK;
  ComPtr<INQParameterSet> externalParams, ownParams;
  if (FAILED(hr = Got(external->GetParams(&externalParams), externalParams))) return hr;
  // The work calibration's own parameters are fetched before the attempt, since afterwards they
  // may already be altered.
  if (FAILED(hr = Got(work->GetParams(&ownParams), ownParams))) return hr;
  if (SUCCEEDED(work->ExternalCal(externalParams))) {
    if (FAILED(hr = external->get_PeakListID(state->sourceId.Out()))) return hr;
    state->externalApplied = true;
    return S_OK;
  }
  // A refused external calibration may have left the work calibration half changed: restore it.
  return work->SetParams(ownParams, nullptr);
}

// Keeps two results apart: the return value stops the processing, while status carries a success
// code telling the caller that a calibration was not applied. Both work and list may be replaced
// by new objects, so callers must go on with the references they passed in.
HRESULT CNQProcessMgr::CalibrateAfter(INQParameterSet* params, const CalibrationState& state,
                                      ComPtr<INQCalibration>& work, ComPtr<INQPeakList>& list, HRESULT* status) {
  *status = S_OK;
  HRESULT hr = S_OK;
  // Copies the calibration's state into the list, so that both tell the same story about how the
  // masses were calibrated.
  const auto stateIntoList = [&]() {
    LONG calState = 0;
    HRESULT r = work->GetState(&calState);
    return FAILED(r) ? r : list->put_CalType(calState);
  };
  switch (state.operation) {
    case splProcMgrAutoIntCal: {
      ComPtr<INQCalibration> newCal;
      ComPtr<INQPeakList> newList;
      // The results go into new references, so a failed attempt leaves the current list and
      // calibration in place for the fallback.
      const HRESULT calibrated = m_autoCalibrate->AutoCalibrate(params, work, list, &newCal, &newList);
      // Both objects are needed: a new list with the old calibration, or the reverse, would not
      // fit together.
      if (SUCCEEDED(calibrated) && newCal && newList) {
        list = newList;
        work = newCal;
        return list->put_CalType(1);
      }
      *status = SPL_S_PROCMGR_AUTOCAL_FAILED;
      // A failed automatic calibration does not fail the processing. The uncalibrated peaks are
      // still returned, marked with the state of the calibration they were computed with.
      return stateIntoList();
    }
    case splProcMgrExternalCal:
      if (FAILED(hr = stateIntoList())) return hr;
      // Covers both a missing and a refused external calibration, as each leaves externalApplied
      // false.
      if (!state.externalApplied) *status = SPL_S_PROCMGR_EXTCAL_NOT_APPLIED;
      break;
    case splProcMgrDefaultCal:
      break;
    // Without calibration the list is left exactly as it came, including its source identifier.
    default:
      return S_OK;
  }
  // The setter takes a pointer to a changeable value while state is const, so it gets a copy.
  Variant id(state.sourceId);
  return list->put_SourceCalPeakListId(&id);
}

HRESULT CNQProcessMgr::SpectrumProcessing(INQParameterSet* pParams, INQSpectrum* pSpectrum,
                                          INQRawData** processedIntensities, INQPeakList** resultPeakList,
                                          INQCalibration** resultCalibration, INQCalibration* pExternalCalibration) {
  // pExternalCalibration is the one argument that may be null; CalibrateBefore handles that.
  if (!pParams || !pSpectrum || !processedIntensities || !resultPeakList || !resultCalibration) return E_POINTER;
  // The service must be open before the intensities can be copied below, so a failure here ends
  // the call before any work is done.
  nqspl::RawDataService service;
  HRESULT hr = service.Open();
  if (FAILED(hr)) return hr;

  ComPtr<INQParameterSet> set;
  ComPtr<INQCalibration> spectrumCal, cal;
  ComPtr<INQRawData> y, intensities;
  // A noise limit may be added to the parameters further down, so the steps get a copy and the
  // caller's set stays as it was.
  if (FAILED(hr = Got(pParams->Copy(&set), set))) return hr;
  if (FAILED(hr = Got(pSpectrum->GetCalibration(&spectrumCal), spectrumCal))) return hr;
  // Calibrating changes the object in place; the copy keeps the spectrum's own calibration
  // unchanged.
  if (FAILED(hr = Got(spectrumCal->Copy(&cal), cal))) return hr;
  if (FAILED(hr = Got(pSpectrum->GetYData(&y), y))) return hr;
  // Smoothing and baseline correction work directly on this float copy, which is also returned as
  // the processed intensities. The spectrum's own data is not touched.
  if (FAILED(hr = Got(service.CopyAsType(y, NQRawDataFloat, &intensities), intensities))) return hr;

  CalibrationState calibration;
  if (FAILED(hr = CalibrateBefore(set, cal, pExternalCalibration, &calibration))) return hr;

  bool on = false;
  if (FAILED(hr = SwitchOn(set, kSmooth, &on))) return hr;
  // Smoothing comes before the baseline, and both before detection, since each works on what the
  // previous one left in intensities. The helper's own error is replaced by a code that names the
  // failed step.
  if (on && FAILED(m_noiseTools->Filter(set, intensities))) return SPL_E_PROCMGR_SMOOTH_FAILED;
  if (FAILED(hr = SwitchOn(set, kBaseline, &on))) return hr;
  if (on && FAILED(m_baseline->CorrectBaseline(set, intensities))) return SPL_E_PROCMGR_BASELINE_FAILED;

  bool hasLimit = false;
  if (FAILED(hr = IsPresent(set, kMinNoiseLimit, &hasLimit))) return hr;
  // A limit given by the caller wins; one is computed only when it is absent.
  if (!hasLimit) {
    ComPtr<INQParameterSet> info;
    LONG shots = 0;
    if (FAILED(hr = Got(pSpectrum->GetInfo(&info), info))) return hr;
    if (FAILED(hr = nqspl::ReadLong(info, "SPCTotalShots", &shots))) return hr;
    // Zero or negative shots would give no usable root, so then no limit is set. The limit falls
    // with the root of the shots: 100 shots give 10000 / (10 * 255), about 3.92, and 400 shots
    // half of that, about 1.96.
    if (shots > 0) {
      // The scale factor is a single-precision constant widened, as the limit has always been computed.
      const double limit = static_cast<double>(0.1f) * 100000.0 / (std::sqrt(static_cast<double>(shots)) * 255.0);
      Bstr name(kMinNoiseLimit);
      Variant value(static_cast<float>(limit));
      set->InsertParameter(&name, &value);
    }
  }

  ComPtr<INQPeakList> list;
  if (FAILED(Got(m_peakDetect->DetectPeaks(set, intensities, cal, &list), list))) return SPL_E_PROCMGR_DETECT_FAILED;
  if (FAILED(hr = SwitchOn(set, kCharacterize, &on))) return hr;
  // Characterizing comes before CalibrateAfter, so automatic calibration already receives the
  // flagged peaks.
  if (on && FAILED(m_flagPeaks->CharacterizePeaks(set, list))) return SPL_E_PROCMGR_CHARACTERIZE_FAILED;

  HRESULT status = S_OK;
  // This is the last step that can fail. The output pointers are written after it, so on an error
  // the caller's pointers are unchanged and the local references release everything.
  if (FAILED(hr = CalibrateAfter(set, calibration, cal, list, &status))) return hr;
  *processedIntensities = intensities.Detach();
  *resultPeakList = list.Detach();
  *resultCalibration = cal.Detach();
  // May be a warning rather than S_OK, so callers should test for success and not for equality
  // with S_OK.
  return status;
}

// The counterpart of SpectrumProcessing for peaks that already exist: no raw data, filtering or
// detection. The peaks are put into a new list, so characterizing and calibrating do not change
// the source list.
HRESULT CNQProcessMgr::PeakListProcessing(INQParameterSet* pParams, INQPeakList* pSourcePeaks,
                                          INQCalibration* pSourceCal, INQPeakList** resultPeakList,
                                          INQCalibration** resultCalibration, INQCalibration* pExternalCalibration) {
  if (!pParams || !pSourcePeaks || !pSourceCal || !resultPeakList || !resultCalibration) return E_POINTER;
  ComPtr<INQCalibration> cal;
  ComPtr<INQPeakList> list;
  HRESULT hr = Got(pSourceCal->Copy(&cal), cal);
  if (FAILED(hr)) return hr;
  if (FAILED(hr = CreateSub(CLSID_NQPeakList, list))) return hr;
  Variant peaks, calId, listId;
  if (FAILED(hr = pSourcePeaks->GetData(nullptr, &peaks))) return hr;
  if (FAILED(hr = list->SetData(&peaks))) return hr;
  // The new list records where its calibration and its peaks came from. For the default and
  // external operations CalibrateAfter later overwrites the calibration's identifier.
  if (FAILED(hr = pSourceCal->get_PeakListID(&calId))) return hr;
  if (FAILED(hr = list->put_SourceCalPeakListId(&calId))) return hr;
  if (FAILED(hr = pSourcePeaks->get_PeakListId(&listId))) return hr;
  if (FAILED(hr = list->put_SourcePeakListId(&listId))) return hr;

  CalibrationState calibration;
  // The caller's parameters are used directly here, since this path adds none to them.
  if (FAILED(hr = CalibrateBefore(pParams, cal, pExternalCalibration, &calibration))) return hr;
  bool on = false;
  if (FAILED(hr = SwitchOn(pParams, kCharacterize, &on))) return hr;
  if (on && FAILED(m_flagPeaks->CharacterizePeaks(pParams, list))) return SPL_E_PROCMGR_CHARACTERIZE_FAILED;
  HRESULT status = S_OK;
  if (FAILED(hr = CalibrateAfter(pParams, calibration, cal, list, &status))) return hr;
  *resultPeakList = list.Detach();
  *resultCalibration = cal.Detach();
  return status;
}

// Both checks run even if the first one fails, so that one call collects the problems of both in
// pInvalidParamSet. Only a switch that cannot be read ends the call early, with its own error.
HRESULT CNQProcessMgr::ValidatePeakProcessing(INQParameterSet* pParams, INQParameterSet* pInvalidParamSet) {
  if (!pParams || !pInvalidParamSet) return E_POINTER;
  bool on = false;
  HRESULT hr = SwitchOn(pParams, kCharacterize, &on);
  if (FAILED(hr)) return hr;
  const HRESULT characterize = on ? m_flagPeaks->Validate(pParams, pInvalidParamSet) : S_OK;

  // The two arrays belong together by position, so a new operation needs an entry at the same
  // place in each.
  static constexpr std::array<LONG, 4> kValues{splProcMgrDefaultCal, splProcMgrAutoIntCal, splProcMgrExternalCal,
                                               splProcMgrNoCalibrate};
  static constexpr std::array<const char*, 4> kNames{"splProcMgrDefaultCal", "splProcMgrAutoIntCal",
                                                     "splProcMgrExternalCal", "splProcMgrNoCalibrate"};
  Bstr name(kCalibOperation);
  HRESULT calibrate = ValidateLongParamInList(pParams, pInvalidParamSet, &name, 0, kValues, kNames);
  if (SUCCEEDED(calibrate)) {
    LONG operation = 0;
    calibrate = GetLongParam(pParams, &name, &operation);
    // The automatic calibration's own parameters matter only when that operation is chosen;
    // otherwise they are not checked and cannot make the set invalid.
    if (SUCCEEDED(calibrate) && operation == splProcMgrAutoIntCal)
      calibrate = m_autoCalibrate->ValidateParams(pParams, pInvalidParamSet);
  }
  // The single results are reduced to E_FAIL; the details are to be found in pInvalidParamSet.
  return SUCCEEDED(characterize) && SUCCEEDED(calibrate) ? S_OK : E_FAIL;
}

HRESULT CNQProcessMgr::ValidateSpectrumProcessing(INQParameterSet* pParams, INQParameterSet* pInvalidParamSet) {
  if (!pParams || !pInvalidParamSet) return E_POINTER;
  bool on = false;
  HRESULT hr = SwitchOn(pParams, kSmooth, &on);
  if (FAILED(hr)) return hr;
  const HRESULT smooth = on ? m_noiseTools->ValidateFilter(pParams, pInvalidParamSet) : S_OK;
  if (FAILED(hr = SwitchOn(pParams, kBaseline, &on))) return hr;
  const HRESULT baseline = on ? m_baseline->Validate(pParams, pInvalidParamSet) : S_OK;
  // Detection has no switch and is part of every spectrum run, so its parameters are always
  // checked.
  const HRESULT detect = m_peakDetect->Validate(pParams, pInvalidParamSet);
  // Covers the steps shared with peak list processing. All four results are stored before they are
  // combined, because calling the checks inside the condition would skip the rest after the first
  // failure.
  const HRESULT peaks = ValidatePeakProcessing(pParams, pInvalidParamSet);
  return SUCCEEDED(smooth) && SUCCEEDED(baseline) && SUCCEEDED(detect) && SUCCEEDED(peaks) ? S_OK : E_FAIL;
}
