/*
 * Carries values between parameter sets and a calibration model, in two intakes that share the
 * same readers. In the first, SetParams fills the model's lists and starts the record of the
 * input, ValidateParams checks the values and Calc fills the coefficient, delay and intermediate
 * sets. The second takes the same path through SetParams2, ValidateParams2 and Calc2, but records
 * nothing and makes no delay set. The steps belong in that order, because each works on what the
 * one before left in the model.
 */
#include "calibration_mgmt/CNQCalModelSets.h"

#include "calibration_mgmt/CNQCalEquation.h"
#include "calibration_mgmt/INQCalibration.h"
#include "NQParamLib/GetDoubleParam.h"
#include "platform/com/Bstr.h"
#include "platform/com/ComApi.h"
#include "platform/com/Variant.h"

#include <algorithm>

using korvane::com::Bstr;
using korvane::com::Variant;

namespace {

// Name and value are copied into locals because InsertParameter takes both by address, which the
// const references cannot supply.
HRESULT Insert(INQParameterSet* set, const std::string& name, const VARIANT& value) {
  Bstr n(name);
  Variant v(value);
  return set->InsertParameter(&n, &v);
}

// The parameter's value, and Info the code that explains the report.
HRESULT InsertParamWithInfo(INQParameterSet* set, const std::string& name, LONG info, const VARIANT& value) {
  // The value has to go in first, since the info code is attached to an entry by its name.
  if (FAILED(Insert(set, name, value))) return E_FAIL;
  Bstr n(name);
  Variant code(static_cast<int32_t>(info));
  return set->put_Info(&n, &code);
}

}  // namespace

HRESULT CNQCalModelSets::NewSet(INQParameterSet** set) {
  return CoCreateInstance(CLSID_NQParameterSet, nullptr, CLSCTX_ALL, IID_INQParameterSet,
                          reinterpret_cast<void**>(set));
}

// A set that was not built yet and a copy that failed both give E_FAIL, so callers cannot tell the
// two apart.
HRESULT CNQCalModelSets::CopyOut(const SetPtr& set, INQParameterSet** out) {
  if (!out) return E_POINTER;
  if (!set) return E_FAIL;
  return FAILED(set->Copy(out)) ? E_FAIL : S_OK;
}

// The caller must bring an existing set, and SetParams must have got as far as BuildParamsSet.
HRESULT CNQCalModelSets::GetParams(INQParameterSet** inOut) {
  if (!inOut) return E_POINTER;
  if (!*inOut || !m_paramsSet) return E_FAIL;
  return FAILED((*inOut)->AddParameters(m_paramsSet.Get())) ? E_FAIL : S_OK;
}

// Goes on after a failed name, so one pass can note all the gaps of a list. The values array needs
// room for as many entries as the list has names; an entry that cannot be read keeps its earlier
// value.
HRESULT CNQCalModelSets::ReadDoubleParams(INQParameterSet* set, int list, double* values, bool report) {
  if (!set) return E_POINTER;
  HRESULT result = S_OK;
  const auto& names = m_model->NameList(list);
  for (size_t i = 0; i < names.size(); ++i) {
    Bstr n(names[i]);
    double value = 0.0;
    if (SUCCEEDED(GetDoubleParam(set, &n, &value))) {
      values[i] = value;
    } else {
      if (report) m_model->NoteMissing(names[i]);
      result = E_FAIL;
    }
  }
  return result;
}

// Stores the value as a double, a boolean as 1.0 or 0.0, so vt has to be VT_BOOL or VT_R8. When
// the value is missing or cannot be converted, out is left alone and the caller's preset acts as
// the default.
HRESULT CNQCalModelSets::ReadRecorded(INQParameterSet* set, INQParameterSet* errors, const char* name, VARTYPE vt,
                                      double* out, bool optional, bool record) {
  Bstr n(name);
  Variant read;
  const HRESULT got = set->get_Value(&n, &read);
  Variant coerced;
  if (SUCCEEDED(got) && SUCCEEDED(VariantChangeType(&coerced, &read, 0, vt))) {
    *out = vt == VT_BOOL ? (coerced.boolVal != 0 ? 1.0 : 0.0) : coerced.dblVal;
    // The converted value is recorded, so the record has the type the model works with and not the
    // one the caller happened to use.
    if (record && m_paramsSet) Insert(m_paramsSet.Get(), name, coerced);
    return S_OK;
  }
  if (optional) return S_CAL_OPTIONAL_MISSING;
  if (errors) {
    // The report gets the value as it was read, which shows the caller what could not be
    // converted.
    const HRESULT hr = Insert(errors, name, read);
    if (FAILED(hr)) return hr;
  }
  return E_FAIL;
}

HRESULT CNQCalModelSets::SetParams(INQParameterSet* in, INQParameterSet* errors) {
  if (!in) return E_POINTER;
  CNQCalModel& m = *m_model;
  // Using |= instead of || makes all three lists be read even after a failure, so the error set
  // can name the gaps of every list at once.
  bool failed = FAILED(ReadDoubleParams(in, 1, m.listValues1.data(), true));
  failed |= FAILED(ReadDoubleParams(in, 2, m.listValues2.data(), true));
  failed |= FAILED(ReadDoubleParams(in, 3, m.listValues3.data(), true));
  if (failed) {
    if (!errors) return E_FAIL;
    for (const std::string& name : m.NameList(CNQCalBase::kMissingList)) {
      const HRESULT hr = Insert(errors, name, Variant());
      if (FAILED(hr)) return hr;
    }
    return E_INVALIDARG;
  }
  // The record must exist before ReadModelParams runs, which adds its own values to it.
  if (FAILED(BuildParamsSet())) return E_FAIL;
  return ReadModelParams(in, errors, true);
}

HRESULT CNQCalModelSets::SetParams2(INQParameterSet* in) {
  if (!in) return E_POINTER;
  CNQCalModel& m = *m_model;
  // Nothing is noted here, so reading can stop at the first incomplete list.
  if (FAILED(ReadDoubleParams(in, 1, m.listValues1.data(), false)) ||
      FAILED(ReadDoubleParams(in, 2, m.listValues2.data(), false)) ||
      FAILED(ReadDoubleParams(in, 3, m.listValues3.data(), false)))
    return E_INVALIDARG;
  return ReadModelParams(in, nullptr, false);
}

HRESULT CNQCalModelSets::ReadModelParams(INQParameterSet* in, INQParameterSet* errors, bool record) {
  CNQCalModel& m = *m_model;
  {
    Bstr n("IRCSpotCorrectionDistanceMM");
    Variant spot;
    // Entry 9 of list 3 is replaced only by a value that converts to a number; otherwise it keeps
    // what it held.
    if (SUCCEEDED(in->get_Value(&n, &spot)) && SUCCEEDED(VariantChangeType(&spot, &spot, 0, VT_R8))) {
      m.listValues3[9] = spot.dblVal;
      if (record && FAILED(Insert(m_paramsSet.Get(), "IRCSpotCorrectionDistanceMM", spot))) return E_FAIL;
    }
  }
  // The source delays: automatic unless a manual delay is given.
  double flag = 1.0, manual = 0.0;
  if (FAILED(ReadRecorded(in, errors, "IRCSource1AutoCalcDelayBoolean", VT_BOOL, &flag, false, record))) return E_FAIL;
  m.source1AutoDelay = flag != 0.0;
  if (!m.source1AutoDelay) {
    // Once the automatic delay is off, the manual one is mandatory. It is recorded before the
    // setter sees it, so the record holds the delay as given.
    const HRESULT hr = ReadRecorded(in, errors, "IRCSource1ManualDelayNS", VT_R8, &manual, false, record);
    if (FAILED(hr)) return hr;
    m.SetSource1ManualDelay(manual);
  }
  if (m.GetIonAnalysisMode() == 4) {
    // A missing flag is reported but keeps the automatic delay.
    flag = m.source2AutoDelay ? 1.0 : 0.0;
    ReadRecorded(in, errors, "IRCSource2AutoCalcDelayBoolean", VT_BOOL, &flag, false, record);
    m.source2AutoDelay = flag != 0.0;
    if (!m.source2AutoDelay) {
      const HRESULT hr = ReadRecorded(in, errors, "IRCSource2ManualDelayNS", VT_R8, &manual, false, record);
      if (FAILED(hr)) return hr;
      m.SetSource2ManualDelay(manual);
    }
  }
  // The optional delays, offsets and factors; the second intake does not take the a-factor.
  const auto& names = CNQCalModel::OptionalNames();
  // The second intake drops the a-factor by leaving out the last name, so that name must stay last
  // in OptionalNames. Name k goes to generalValues[2 + k], so the order of the names decides which
  // entry each one fills.
  const size_t count = record ? names.size() : names.size() - 1;
  for (size_t k = 0; k < count; ++k) {
    const HRESULT hr = ReadRecorded(in, errors, names[k].c_str(), VT_R8,
                                    &m.generalValues[CNQCalModel::kFirstOptional + k], true, record);
    if (FAILED(hr)) return E_FAIL;
  }
  return S_OK;
}

HRESULT CNQCalModelSets::BuildParamsSet() {
  HRESULT hr = NewSet(&m_paramsSet);
  if (FAILED(hr)) return hr;
  CNQCalModel& m = *m_model;
  const std::pair<const char*, Variant> identity[] = {
      {"IRCInstrumentSerialNumber", Variant(Bstr(m.GetInstrumentSerialNumber()))},
      {"IRCTOFHardwareConfigurationId", Variant(m.GetTOFHardwareConfigurationId())},
      {"IRCCalibrationModelId", Variant(m.GetCalibrationModelId())},
      {"IRCIonAnalysisMode", Variant(m.GetIonAnalysisMode())}};
  for (const auto& [name, value] : identity)
    if (FAILED(Insert(m_paramsSet.Get(), name, value))) return E_FAIL;
  // List numbers start at 1 and this array at 0, hence list - 1 below: list 3 is lists[2]. A
  // refused value does not stop the loop, but turns the result into E_INVALIDARG.
  const double* lists[] = {m.listValues1.data(), m.listValues2.data(), m.listValues3.data()};
  bool failed = false;
  for (int list = 1; list <= 3; ++list) {
    const auto& names = m.NameList(list);
    for (size_t i = 0; i < names.size(); ++i)
      failed |= FAILED(Insert(m_paramsSet.Get(), names[i], Variant(lists[list - 1][i])));
  }
  return failed ? E_INVALIDARG : S_OK;
}

HRESULT CNQCalModelSets::ValidateParams(INQParameterSet* errors) {
  // This call also copies the values into the model's fields, so it is needed before Calc even if
  // nobody looks at the errors.
  const std::vector<std::string> failed = m_model->ValidateValues();
  // Each failed check is reported once per name: the error set takes a name only once.
  std::vector<std::string> reported;
  for (const std::string& name : failed) {
    if (!errors || std::find(reported.begin(), reported.end(), name) != reported.end()) continue;
    // The 0 is only a placeholder; the info code E_INVALIDARG is what marks the parameter as
    // invalid.
    const HRESULT hr = InsertParamWithInfo(errors, name, E_INVALIDARG, Variant(int32_t{0}));
    if (FAILED(hr)) return hr;
    reported.push_back(name);
  }
  return failed.empty() ? S_OK : E_INVALIDARG;
}

HRESULT CNQCalModelSets::ValidateParams2() { return m_model->ValidateValues2() ? S_OK : E_INVALIDARG; }

// Model 1 gets no entry in the error set. The failure code is returned unchanged in every case.
HRESULT CNQCalModelSets::ReportComputationFailure(INQParameterSet* errors, HRESULT failure) {
  if (errors && m_model->GetCalibrationModelId() != 1)
    InsertParamWithInfo(errors, "IRCCalibrationComputeFailed", failure,
                        Variant("Instrument timing cannot be computed with this combination of parameters"));
  return failure;
}

HRESULT CNQCalModelSets::Calc(INQParameterSet* errors) {
  m_model->CreateRegions();
  HRESULT hr = m_model->Compute();
  if (FAILED(hr)) return ReportComputationFailure(errors, hr);
  hr = FillCoefficients();
  if (FAILED(hr)) return hr;
  // The output sets are made one after another, so a failure here leaves the new coefficients in
  // place and the intermediate set as it was.
  hr = NewSet(&m_delaysSet);
  if (SUCCEEDED(hr)) hr = FillDelayTimes();
  if (FAILED(hr)) return hr;
  hr = NewSet(&m_interimSet);
  if (FAILED(hr)) return hr;
  return FillInterimParamSet();
}

// The delay set is not touched, so GetDelayTimes still gives what an earlier Calc left, or E_FAIL
// if there was none.
HRESULT CNQCalModelSets::Calc2() {
  HRESULT hr = m_model->CreateRegions();
  if (SUCCEEDED(hr)) hr = m_model->Compute2();
  if (SUCCEEDED(hr)) hr = FillCoefficients();
  if (SUCCEEDED(hr)) hr = NewSet(&m_interimSet);
  if (FAILED(hr)) return hr;
  return FillInterimParamSet();
}

// The four names inserted here are the ones CNQCalibration::ReadCalibrationParams demands.
// Dropping or renaming one would make CNQCalibration::SetParams refuse this set.
HRESULT CNQCalModelSets::FillCoefficients() {
  CNQCalModel& m = *m_model;
  HRESULT hr = NewSet(&m_coefficientSet);
  if (FAILED(hr)) return hr;
  hr = Insert(m_coefficientSet.Get(), "IRCInstrumentSerialNumber", Variant(Bstr(m.GetInstrumentSerialNumber())));
  if (FAILED(hr)) return hr;
  hr = Insert(m_coefficientSet.Get(), "IRCIonAnalysisMode", Variant(m.GetIonAnalysisMode()));
  if (FAILED(hr)) return hr;
  Variant packed;
  if (FAILED(nqcal::CArrayVectorHelper::PackArray(m.GetCoefficientCount(), m.Coefficients(), &packed))) return E_FAIL;
  hr = Insert(m_coefficientSet.Get(), "IRCCalibrationEquationId", Variant(m.GetCalibrationEquationId()));
  if (FAILED(hr)) return hr;
  return Insert(m_coefficientSet.Get(), "IRCDefaultCalibrationCoefficients", packed);
}

// Calc must have created m_delaysSet first; the first refused insert ends the loop and leaves the
// set partly filled.
HRESULT CNQCalModelSets::FillDelayTimes() {
  HRESULT hr = S_OK;
  for (const auto& [name, value] : m_model->DelayTimes()) {
    hr = Insert(m_delaysSet.Get(), name, Variant(value));
    if (FAILED(hr)) return hr;
  }
  return hr;
}

HRESULT CNQCalModelSets::FillInterimParamSet() {
  Variant packed;
  if (FAILED(nqcal::CArrayVectorHelper::PackArray(CNQCalModel::kInterimCount, m_model->Interim().data(), &packed)))
    return E_FAIL;
  return Insert(m_interimSet.Get(), "IRCIntermediateData", packed);
}
