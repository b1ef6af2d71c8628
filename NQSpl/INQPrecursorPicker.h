// The precursor pickers' identities and interfaces, as clients of the signal-processing server see them.
#pragma once

#include "NQParamLib/INQParameterSet.h"
#include "calibration_mgmt/INQCalibration.h"
#include "peaklist/INQPeakList.h"
#include "platform/com/OleAuto.h"

inline constexpr CLSID CLSID_NQPrecursorPicker{
    0xBA3EEE5D, 0x1291, 0x4BE4, {0xB7, 0xAA, 0x0F, 0xFD, 0x43, 0x27, 0x63, 0xFC}};
inline constexpr IID IID_INQPrecursorPicker{
    0x5A05C537, 0xDB38, 0x44A5, {0x8D, 0x5C, 0xEA, 0x76, 0x9E, 0x6C, 0x07, 0xCA}};

enum SPLPrecPickAlgorithmEnum : LONG { splPrePickIncludeListPlusGreatestAreas = 0 };

struct INQPrecursorPicker : IDispatch {
  static constexpr IID iid = IID_INQPrecursorPicker;
  virtual HRESULT SelectMasses(INQParameterSet* pParams, INQPeakList* pPeakList, INQCalibration* pCal,
                               VARIANT* masses) = 0;
  virtual HRESULT ValidateSelectMasses(INQParameterSet* pParams, INQParameterSet* pInvalidParamSet) = 0;
};
