// The noise tools' identities, enumerations and interface, as the server's clients see them.
#pragma once

#include "NQParamLib/INQParameterSet.h"
#include "NQSpl/INQRawData.h"
#include "platform/com/OleAuto.h"

// The class id selects the object to create and the interface id the view to query for. Both are
// binary contract: a changed byte cuts off clients already built.
inline constexpr CLSID CLSID_NQNoiseTools{0x2612DBD5, 0x319F, 0x4893, {0x83, 0x56, 0xC9, 0xA1, 0x71, 0x59, 0xE3, 0x9A}};
inline constexpr IID IID_INQNoiseTools{0x1ED1230F, 0xF292, 0x4EA7, {0x88, 0x28, 0xDE, 0x8F, 0x39, 0x1E, 0xA2, 0xD3}};

// Clients may have these numbers compiled in, so new algorithms take new values and existing ones
// are not renumbered.
enum SPLSmoothAlgorithmEnum : LONG {
  splSavitzkyGolay = 0,
  splGaussian = 1,
  splMedianFilter = 2,
  splWaveletThreshold = 3,
  splWaveletNotchFilter = 4,
};

enum SPLNoiseCalcAlgorithmEnum : LONG {
  splWaveletNoiseEstimation = 0,
  splCalcRMSNoise = 1,
};

// Method order fixes the vtable slots after those of IDispatch; inserting or reordering methods
// breaks built clients.
struct INQNoiseTools : IDispatch {
  static constexpr IID iid = IID_INQNoiseTools;
  // There is no separate output argument, so filtered samples can come back only through pY.
  virtual HRESULT FilterSA(INQParameterSet* pParams, VARIANT* pY) = 0;
  virtual HRESULT Filter(INQParameterSet* pParams, INQRawData* pY) = 0;
  virtual HRESULT CalcNoise(INQParameterSet* pParams, INQRawData* pY, double* noise) = 0;
  // Takes an x array beside y, whereas an INQRawData can report its own start and increment
  // through GetParams.
  virtual HRESULT CalcNoiseSA(INQParameterSet* pParams, VARIANT* pX, VARIANT* pY, double* noise) = 0;
  virtual HRESULT ValidateCalcNoise(INQParameterSet* pInputParamSet, INQParameterSet* pInvalidParamSet) = 0;
  virtual HRESULT ValidateFilter(INQParameterSet* pInputParamSet, INQParameterSet* pInvalidParamSet) = 0;
};
