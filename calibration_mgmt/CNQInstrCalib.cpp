/*
 * Turns a parameter set into a computed instrument calibration and passes the results on. Both
 * setters drop the old model, read the identity values into members, build a model from them, and
 * then run set, validate and calculate in that order; a failure at any of these stages leaves no
 * model. The getters need a model and return E_FAIL without one. GetCalObject and Copy build a
 * second object by feeding it parameter sets taken from the model, so they share no model state
 * with this one.
 */
#include "calibration_mgmt/CNQInstrCalib.h"

#include "calibration_mgmt/CNQCalibration.h"

#include "calibration_mgmt/CNQCalModelSets.h"
#include "platform/com/ComApi.h"
#include "platform/com/ComPtr.h"
#include "platform/com/Variant.h"

using korvane::com::Bstr;
using korvane::com::ComPtr;
using korvane::com::Variant;

const korvane::com::DispatchTable& CNQInstrCalib::Dispatch() {
  using D = korvane::com::DispatchBuilder<INQInstrCalib>;
  // Built once, on the first call. The numbers are the dispatch ids that late-bound clients use,
  // so an existing one must keep its method; here they run 1 to 10 in the order of the interface's
  // methods.
  static const korvane::com::DispatchTable table{
      D::Method("SetParams", 1, &INQInstrCalib::SetParams).Optional(1),
      D::Method("GetParams", 2, &INQInstrCalib::GetParams).Retval(),
      D::Method("GetDelayTimes", 3, &INQInstrCalib::GetDelayTimes).Retval(),
      D::Method("GetCalObject", 4, &INQInstrCalib::GetCalObject).Retval(),
      D::Method("Copy", 5, &INQInstrCalib::Copy).Retval(),
      D::Method("GetCoefficients", 6, &INQInstrCalib::GetCoefficients).Retval(),
      D::Method("SetReadOnly", 7, &INQInstrCalib::SetReadOnly),
      D::PropGet("IsReadOnly", 8, &INQInstrCalib::get_IsReadOnly).Returns(VT_BOOL),
      D::Method("GetInterimParamSet", 9, &INQInstrCalib::GetInterimParamSet).Retval(),
      D::Method("SetParams2", 10, &INQInstrCalib::SetParams2),
  };
  return table;
}

// Drops the model and every value read from a parameter set. The read-only flag is not touched, so
// a reset cannot unlock an object.
void CNQInstrCalib::ResetInstrCalib() {
  m_model.reset();
  m_missingNames.clear();
  m_tofHardwareConfigurationId = m_calibrationModelId = m_ionAnalysisMode = m_equationHint = 0;
  m_serialNumber = Bstr();
}

// Clears the results of an earlier read first, so a value absent from this set cannot survive from
// the last one. Fields read before a failure stay in the members.
HRESULT CNQInstrCalib::ReadInstrConfiguration(INQParameterSet* set, INQParameterSet* errorSet, bool collect) {
  m_tofHardwareConfigurationId = m_calibrationModelId = m_ionAnalysisMode = m_equationHint = 0;
  m_serialNumber = Bstr();
  m_missingNames.clear();
  struct Field {
    const char* name;
    // A null target marks the one text field, the serial number; the others are converted to LONG
    // and stored through the pointer.
    LONG* target;
  } fields[] = {{"IRCInstrumentSerialNumber", nullptr},
                {"IRCTOFHardwareConfigurationId", &m_tofHardwareConfigurationId},
                {"IRCCalibrationModelId", &m_calibrationModelId},
                {"IRCIonAnalysisMode", &m_ionAnalysisMode}};
  for (const Field& f : fields) {
    Bstr n(f.name);
    Variant v;
    // A value that is present but cannot be converted counts as missing too.
    const bool ok =
        SUCCEEDED(set->get_Value(&n, &v)) && SUCCEEDED(VariantChangeType(&v, &v, 0, f.target ? VT_I4 : VT_BSTR));
    if (ok) {
      if (f.target)
        *f.target = v.lVal;
      else
        m_serialNumber = Bstr::Copy(v.bstrVal);
      continue;
    }
    if (!collect) return E_FAIL;
    m_missingNames.push_back(f.name);
  }
  if (m_missingNames.empty()) return S_OK;
  // Without an error set the names remain in m_missingNames only, and the caller just sees E_FAIL.
  if (!errorSet) return E_FAIL;
  for (const std::string& name : m_missingNames) {
    Bstr n(name);
    // Each missing name is entered with an empty value. If only IRCIonAnalysisMode is absent, the
    // error set gains that single entry and the call still ends in E_FAIL.
    Variant empty;
    const HRESULT hr = errorSet->InsertParameter(&n, &empty);
    if (FAILED(hr)) return hr;
  }
  return E_FAIL;
}

// Uses the members filled by ReadInstrConfiguration, so that must succeed first. Ids 1 to 3 are
// accepted; 0 or 4 returns false before anything is allocated.
bool CNQInstrCalib::CreateModel() {
  if (m_calibrationModelId < 1 || m_calibrationModelId > 3) return false;
  auto model = std::make_unique<CNQCalModel>(m_calibrationModelId);
  model->SetTOFHardwareConfigurationId(m_tofHardwareConfigurationId);
  model->SetCalibrationModelId(m_calibrationModelId);
  model->SetInstrumentSerialNumber(std::u16string(m_serialNumber.View()));
  model->SetIonAnalysisMode(m_ionAnalysisMode);
  model->SelectEquation(m_equationHint);
  model->Init();
  // Ownership moves to the wrapper, and m_model is set only after the model has its values and
  // Init has run.
  m_model = std::make_unique<CNQCalModelSets>(std::move(model));
  return true;
}

HRESULT CNQInstrCalib::SetParams(INQParameterSet* pInSet, INQParameterSet* pErrorOutSet) {
  if (!pInSet) return E_POINTER;
  if (m_readOnly == VARIANT_TRUE) return E_CAL_READ_ONLY;
  if (m_initialised) ResetInstrCalib();
  // From here the previous calibration is gone, even if the new parameters turn out to be
  // unusable. The null and read-only checks above return before that point and leave it intact.
  m_model.reset();
  HRESULT hr = ReadInstrConfiguration(pInSet, pErrorOutSet, true);
  if (FAILED(hr)) return hr;
  if (!CreateModel()) {
    ResetInstrCalib();
    return E_FAIL;
  }
  // The short-circuit keeps the order: validation sees only parameters that were accepted, and the
  // calculation runs only on validated ones. Whichever step fails, the caller gets E_INVALIDARG,
  // and details can come only through the error set.
  if (FAILED(m_model->SetParams(pInSet, pErrorOutSet)) || FAILED(m_model->ValidateParams(pErrorOutSet)) ||
      FAILED(m_model->Calc(pErrorOutSet))) {
    ResetInstrCalib();
    return E_INVALIDARG;
  }
  m_initialised = true;
  return S_OK;
}

// Variant without an error set: the read stops at the first missing value, and only model id 1 is
// accepted.
HRESULT CNQInstrCalib::SetParams2(INQParameterSet* pInSet) {
  if (!pInSet) return E_POINTER;
  if (m_readOnly == VARIANT_TRUE) return E_CAL_READ_ONLY;
  if (m_initialised) ResetInstrCalib();
  m_model.reset();
  if (FAILED(ReadInstrConfiguration(pInSet, nullptr, false))) return E_FAIL;
  if (m_calibrationModelId != 1 || !CreateModel()) {
    ResetInstrCalib();
    return E_FAIL;
  }
  if (FAILED(m_model->SetParams2(pInSet)) || FAILED(m_model->ValidateParams2()) || FAILED(m_model->Calc2())) {
    ResetInstrCalib();
    return E_INVALIDARG;
  }
  m_initialised = true;
  return S_OK;
}

HRESULT CNQInstrCalib::GetParams(INQParameterSet** pOutSet) {
  // The caller's pointer must be null on entry; overwriting a live one would lose the reference it
  // holds.
  if (!pOutSet || *pOutSet) return E_POINTER;
  if (!m_model) return E_FAIL;
  ComPtr<INQParameterSet> set;
  HRESULT hr = CNQCalModelSets::NewSet(&set);
  if (FAILED(hr)) return hr;
  // The model gets the address of a pointer to an existing set, and that same set is handed out
  // below, so the model has to fill it rather than supply another.
  INQParameterSet* raw = set.Get();
  hr = m_model->GetParams(&raw);
  if (FAILED(hr)) return hr;
  *pOutSet = set.Detach();
  return S_OK;
}

// Shared checks for the getters that forward to the model; the getter argument is a pointer to the
// CNQCalModelSets member to call.
template <class Getter>
HRESULT CNQInstrCalib::CopyGetter(INQParameterSet** out, Getter getter) {
  if (!out || *out) return E_POINTER;
  if (!m_model) return E_FAIL;
  return ((*m_model).*getter)(out);
}

HRESULT CNQInstrCalib::GetDelayTimes(INQParameterSet** pOutSet) {
  return CopyGetter(pOutSet, &CNQCalModelSets::GetDelayTimes);
}
HRESULT CNQInstrCalib::GetCoefficients(INQParameterSet** pOutSet) {
  return CopyGetter(pOutSet, &CNQCalModelSets::GetCoefficients);
}
HRESULT CNQInstrCalib::GetInterimParamSet(INQParameterSet** pOutSet) {
  return CopyGetter(pOutSet, &CNQCalModelSets::GetInterimParamSet);
}

HRESULT CNQInstrCalib::GetCalObject(INQCalibration** pOutCalibLight) {
  if (!pOutCalibLight || *pOutCalibLight) return E_POINTER;
  if (!m_model) return E_FAIL;
  ComPtr<INQCalibration> calibration;
  HRESULT hr = CNQCalibration::CreateInstance(&calibration);
  if (FAILED(hr)) return hr;
  ComPtr<INQParameterSet> coefficients, errors;
  hr = m_model->GetCoefficients(&coefficients);
  if (SUCCEEDED(hr)) hr = CNQCalModelSets::NewSet(&errors);
  // The new calibration is configured from the coefficients alone. Its error set is local and
  // discarded, and a success code other than S_OK is reported as S_OK.
  if (SUCCEEDED(hr)) hr = calibration->SetParams(coefficients.Get(), errors.Get());
  if (FAILED(hr)) return hr;
  *pOutCalibLight = calibration.Detach();
  return S_OK;
}

// Replays the model's parameters through SetParams on a new object, which therefore computes its
// own results. The read-only flag is not carried over: a copy of a locked object can be changed.
HRESULT CNQInstrCalib::Copy(INQInstrCalib** pCopy) {
  if (!pCopy || *pCopy) return E_POINTER;
  // Without a model there is nothing to copy: fail without handing out an object.
  if (!m_model) return E_FAIL;
  ComPtr<INQInstrCalib> copy;
  HRESULT hr = CreateInstance(&copy);
  if (FAILED(hr)) return hr;
  ComPtr<INQParameterSet> input, errors;
  hr = CNQCalModelSets::NewSet(&input);
  if (SUCCEEDED(hr)) {
    INQParameterSet* raw = input.Get();
    hr = m_model->GetParams(&raw);
  }
  if (SUCCEEDED(hr)) hr = CNQCalModelSets::NewSet(&errors);
  if (SUCCEEDED(hr)) hr = copy->SetParams(input.Get(), errors.Get());
  if (FAILED(hr)) return hr;
  *pCopy = copy.Detach();
  return S_OK;
}

HRESULT CNQInstrCalib::SetReadOnly() {
  m_readOnly = VARIANT_TRUE;
  return S_OK;
}

HRESULT CNQInstrCalib::get_IsReadOnly(VARIANT_BOOL* pVal) {
  if (!pVal) return E_POINTER;
  *pVal = m_readOnly;
  return S_OK;
}
