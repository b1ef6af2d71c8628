// NQPeakDetect: finds the peaks of one spectrum, given as X and Y arrays or as a calibrated raw time series, and
// returns them as a new peak list in ascending position. Stateless; calls may run on any threads at once.
#pragma once

#include "NQSpl/INQPeakDetect.h"
#include "platform/com/Dispatch.h"

class CNQPeakDetect : public korvane::com::DispatchObject<CNQPeakDetect, INQPeakDetect> {
 public:
  static constexpr bool kAggregatable = true;
  static const korvane::com::DispatchTable& Dispatch();

  HRESULT DetectPeaksSA(INQParameterSet* pParams, VARIANT* pX, VARIANT* pY, INQPeakList** pPeakList) override;
  HRESULT DetectPeaks(INQParameterSet* pParams, INQRawData* pY, INQCalibration* pCal, INQPeakList** pPeakList) override;
  HRESULT Validate(INQParameterSet* pInputParamSet, INQParameterSet* pInvalidParamSet) override;
};
