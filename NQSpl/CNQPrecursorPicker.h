// NQPrecursorPicker: chooses the MS/MS precursors of one characterised peak list: the monoisotopic peaks above an
// S/N floor, without adducts of stronger peaks, the inclusion-list matches always, exclusion-list matches and
// peaks too close to a chosen or stronger one never, then a requested run of the rest by cluster area. Stateless.
#pragma once

#include "NQSpl/INQPrecursorPicker.h"
#include "platform/com/Dispatch.h"

class CNQPrecursorPicker : public korvane::com::DispatchObject<CNQPrecursorPicker, INQPrecursorPicker> {
 public:
  static constexpr bool kAggregatable = true;
  static const korvane::com::DispatchTable& Dispatch();

  HRESULT SelectMasses(INQParameterSet* pParams, INQPeakList* pPeakList, INQCalibration* pCal,
                       VARIANT* masses) override;
  HRESULT ValidateSelectMasses(INQParameterSet* pParams, INQParameterSet* pInvalidParamSet) override;
};
