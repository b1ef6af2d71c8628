// NQNoiseTools: smooths a profile in place and estimates its noise, on a SAFEARRAY (VT_R8, VT_R4, VT_I2) or on a
// raw-data object's samples, by the algorithm its parameter set names; and checks those parameters. Stateless:
// every call builds its own filter engine.
#pragma once

#include "NQSpl/INQNoiseTools.h"
#include "platform/com/Dispatch.h"

class CNQNoiseTools : public korvane::com::DispatchObject<CNQNoiseTools, INQNoiseTools> {
 public:
  static constexpr bool kAggregatable = true;
  static const korvane::com::DispatchTable& Dispatch();

  HRESULT FilterSA(INQParameterSet* pParams, VARIANT* pY) override;
  HRESULT Filter(INQParameterSet* pParams, INQRawData* pY) override;
  HRESULT CalcNoise(INQParameterSet* pParams, INQRawData* pY, double* noise) override;
  HRESULT CalcNoiseSA(INQParameterSet* pParams, VARIANT* pX, VARIANT* pY, double* noise) override;
  HRESULT ValidateCalcNoise(INQParameterSet* pInputParamSet, INQParameterSet* pInvalidParamSet) override;
  HRESULT ValidateFilter(INQParameterSet* pInputParamSet, INQParameterSet* pInvalidParamSet) override;
};
