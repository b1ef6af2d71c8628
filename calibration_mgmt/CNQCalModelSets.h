// The parameter-set side of an instrument calibration model: reads the model's parameters from a set (recording
// what it read), reports missing or invalid ones into the caller's error set, and keeps the output sets of the
// computation (coefficients, delay times, intermediate values, the record of the input).
#pragma once

#include "calibration_mgmt/CNQCalModel.h"
#include "NQParamLib/INQParameterSet.h"
#include "platform/com/ComPtr.h"

#include <memory>

class CNQCalModelSets {
 public:
  explicit CNQCalModelSets(std::unique_ptr<CNQCalModel> model) : m_model(std::move(model)) {}

  CNQCalModel& Model() { return *m_model; }

  // The first intake: parameters, validation and the full computation.
  HRESULT SetParams(INQParameterSet* in, INQParameterSet* errors);
  HRESULT ValidateParams(INQParameterSet* errors);
  HRESULT Calc(INQParameterSet* errors);
  // The second intake: coefficients only, nothing recorded or reported.
  HRESULT SetParams2(INQParameterSet* in);
  HRESULT ValidateParams2();
  HRESULT Calc2();

  // Copies of the output sets; E_FAIL while a set does not exist.
  HRESULT GetCoefficients(INQParameterSet** out) { return CopyOut(m_coefficientSet, out); }
  HRESULT GetDelayTimes(INQParameterSet** out) { return CopyOut(m_delaysSet, out); }
  HRESULT GetInterimParamSet(INQParameterSet** out) { return CopyOut(m_interimSet, out); }
  // Adds the recorded input parameters to an existing set.
  HRESULT GetParams(INQParameterSet** inOut);

  // A new, empty parameter set, created by class id.
  static HRESULT NewSet(INQParameterSet** set);

 private:
  using SetPtr = korvane::com::ComPtr<INQParameterSet>;

  static HRESULT CopyOut(const SetPtr& set, INQParameterSet** out);
  HRESULT ReadDoubleParams(INQParameterSet* set, int list, double* values, bool record);
  HRESULT ReadRecorded(INQParameterSet* set, INQParameterSet* errors, const char* name, VARTYPE vt, double* out,
                       bool optional, bool record);
  HRESULT ReadModelParams(INQParameterSet* in, INQParameterSet* errors, bool record);
  HRESULT BuildParamsSet();
  HRESULT FillCoefficients();
  HRESULT FillDelayTimes();
  HRESULT FillInterimParamSet();
  HRESULT ReportComputationFailure(INQParameterSet* errors, HRESULT failure);

  std::unique_ptr<CNQCalModel> m_model;
  SetPtr m_coefficientSet, m_delaysSet, m_paramsSet, m_interimSet;
};
