// NQInstrCalib: picks the instrument calibration model by its id, feeds it the instrument's parameters, runs its
// validation and computation, and hands out its results as parameter sets or as a ready calibration object.
// No call takes a lock: calls on one object must not overlap.
#pragma once

#include "calibration_mgmt/CNQCalModelSets.h"
#include "calibration_mgmt/INQCalibration.h"
#include "platform/com/Bstr.h"
#include "platform/com/Dispatch.h"

#include <memory>
#include <string>
#include <vector>

class CNQInstrCalib : public korvane::com::DispatchObject<CNQInstrCalib, INQInstrCalib> {
 public:
  static const korvane::com::DispatchTable& Dispatch();

  HRESULT SetParams(INQParameterSet* pInSet, INQParameterSet* pErrorOutSet) override;
  HRESULT GetParams(INQParameterSet** pOutSet) override;
  HRESULT GetDelayTimes(INQParameterSet** pOutSet) override;
  HRESULT GetCalObject(INQCalibration** pOutCalibLight) override;
  HRESULT Copy(INQInstrCalib** pCopy) override;
  HRESULT GetCoefficients(INQParameterSet** pOutSet) override;
  HRESULT SetReadOnly() override;
  HRESULT get_IsReadOnly(VARIANT_BOOL* pVal) override;
  HRESULT GetInterimParamSet(INQParameterSet** pOutSet) override;
  HRESULT SetParams2(INQParameterSet* pInSet) override;

 private:
  // Reads the four configuration values; with collect, every missing one is noted (and reported), otherwise the
  // first missing one ends the read.
  HRESULT ReadInstrConfiguration(INQParameterSet* set, INQParameterSet* errorSet, bool collect);
  void ResetInstrCalib();
  // Creates and feeds the model of calibrationModelId; false for an unknown id.
  bool CreateModel();
  template <class Getter>
  HRESULT CopyGetter(INQParameterSet** out, Getter getter);

  std::vector<std::string> m_missingNames;
  std::unique_ptr<CNQCalModelSets> m_model;
  LONG m_tofHardwareConfigurationId = 0;
  LONG m_calibrationModelId = 0;
  LONG m_ionAnalysisMode = 0;
  LONG m_equationHint = 0;
  korvane::com::Bstr m_serialNumber;
  VARIANT_BOOL m_readOnly = VARIANT_FALSE;
  bool m_initialised = false;
};
