// NQCalibration: one time-of-flight mass calibration (equation, default and current coefficients, instrument
// identity, state) that converts flight times to masses and back and recalibrates itself. Configuration enters
// and leaves through parameter sets. Only Copy locks; the other calls must not overlap with a recalibration.
#pragma once

#include "calibration_mgmt/CNQCalEquation.h"
#include "calibration_mgmt/INQCalibration.h"
#include "platform/com/Bstr.h"
#include "platform/com/Dispatch.h"
#include "platform/com/Variant.h"

#include <memory>
#include <mutex>
#include <string>
#include <vector>

class CNQCalibration : public korvane::com::DispatchObject<CNQCalibration, INQCalibration> {
 public:
  CNQCalibration();
  static const korvane::com::DispatchTable& Dispatch();

  HRESULT SetParams(INQParameterSet* pInSet, INQParameterSet* pErrorOutSet) override;
  HRESULT GetParams(INQParameterSet** pOutSet) override;
  HRESULT ExternalCal(INQParameterSet* pInSet) override;
  HRESULT InternalCal(VARIANT* pMassObs, VARIANT* pMassTheo, VARIANT* pWeights) override;
  HRESULT TimeToMass(double dblTime, double* dblMass) override;
  HRESULT TimeToMassArray(VARIANT* pValues, LONG pointsToUse) override;
  HRESULT TimeSeriesToMassArray(double dblStartTime, double dblIncrement, LONG lPointsNumber,
                                VARIANT* pMasses) override;
  HRESULT MassToTime(double dblMass, double* dblTime) override;
  HRESULT Copy(INQCalibration** pCopy) override;
  HRESULT MassToTimeArray(VARIANT* pValues, LONG pointsToUse) override;
  HRESULT RevertToDefaultCal() override;
  HRESULT SetReadOnly() override;
  HRESULT get_PeakListID(VARIANT* pVal) override;
  HRESULT put_PeakListID(VARIANT* newVal) override;
  HRESULT GetCurrentCoeffs(VARIANT* pCurCoeffs) override;
  HRESULT GetDefaultCoeffs(VARIANT* pDefCoeffs) override;
  HRESULT GetState(LONG* pState) override;
  HRESULT GetEquationId(LONG* EquationId) override;
  HRESULT GetInstrumentMode(LONG* InstrumentMode) override;
  HRESULT get_IsReadOnly(VARIANT_BOOL* pVal) override;

 private:
  HRESULT ReadCalibrationParams(INQParameterSet* set, INQParameterSet* errorSet);
  HRESULT BuildOutParSet(INQParameterSet* set);
  HRESULT AddOutputParamSet(INQParameterSet* set);
  void ResetCalibration();
  // Converts the first pointsToUse (all when not positive) elements of a VT_R8 or VT_R4 array in place.
  HRESULT ConvertArray(VARIANT* values, LONG pointsToUse, bool toMass);

  std::vector<std::string> m_missingNames;
  std::unique_ptr<nqcal::CNQCalEquation> m_equation;
  VARIANT_BOOL m_readOnly = VARIANT_FALSE;
  bool m_initialised = false;
  korvane::com::Bstr m_serialNumber;
  LONG m_instrumentMode = 2;
  LONG m_equationId = 10;
  LONG m_state = 0;
  korvane::com::Variant m_peakListId;
  std::mutex m_copyLock;
};
