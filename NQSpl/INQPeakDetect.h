// The peak detector's, the peak characterisation's and the peak labeller's identities and interfaces, as clients
// of the signal-processing server see them.
#pragma once

#include "NQParamLib/INQParameterSet.h"
#include "NQSpl/INQRawData.h"
#include "peaklist/INQPeakList.h"
#include "platform/com/OleAuto.h"

// Each class id below is followed by the id of the interface it goes with. The interface ids are
// repeated as the static iid members, so code that has only the type can still find the id.
inline constexpr CLSID CLSID_NQPeakDetect{0xF5232BAA, 0x1670, 0x4775, {0x9C, 0x66, 0xD5, 0xE3, 0xEB, 0x3B, 0x25, 0x83}};
inline constexpr IID IID_INQPeakDetect{0x9A595FDB, 0x2F6A, 0x4B42, {0x98, 0x2E, 0xD7, 0xEA, 0x31, 0xBD, 0xB7, 0x7C}};
inline constexpr CLSID CLSID_NQLabelPeak{0x0DCB6B2A, 0xDBD2, 0x4374, {0x98, 0xC7, 0xEF, 0xE8, 0x19, 0xC1, 0xC3, 0x50}};
inline constexpr IID IID_INQLabelPeak{0xE0F6D294, 0x8B99, 0x496B, {0xBC, 0x08, 0x90, 0x81, 0x4A, 0x2A, 0x1D, 0xA6}};
inline constexpr CLSID CLSID_NQFlagPeaks{0x978DC202, 0x2CDC, 0x4BAF, {0x9A, 0x04, 0x5C, 0x0D, 0x5F, 0xF9, 0x01, 0x3B}};
inline constexpr IID IID_INQFlagPeaks{0x520F7887, 0xAADF, 0x4E4B, {0x86, 0x08, 0x16, 0xAC, 0x22, 0x19, 0xBC, 0x2C}};

// Zero is a real choice in these three enums, not an unset marker: a zeroed LONG reads as
// automatic threshold, constant width and first derivative.
enum SPLPeakSNThresholdTypeEnum : LONG { splAutoCalc = 0, splManualSet = 1, splSlidingWindow = 2 };
enum SPLPeakWidthModelEnum : LONG { splConstantWidth = 0, splLinearResolution = 1 };
enum SPLPeakDetectAlgorithmEnum : LONG { splFirstDerivative = 0 };

// Both detection methods hand back a new list pointer through the last argument; under COM rules
// the caller releases what it receives there.
struct INQPeakDetect : IDispatch {
  static constexpr IID iid = IID_INQPeakDetect;
  virtual HRESULT DetectPeaksSA(INQParameterSet* pParams, VARIANT* pX, VARIANT* pY, INQPeakList** pPeakList) = 0;
  // Here the x axis is not passed as an array; a calibration accompanies the raw data instead,
  // where the SA form takes pX.
  virtual HRESULT DetectPeaks(INQParameterSet* pParams, INQRawData* pY, INQCalibration* pCal,
                              INQPeakList** pPeakList) = 0;
  virtual HRESULT Validate(INQParameterSet* pInputParamSet, INQParameterSet* pInvalidParamSet) = 0;
};

// The two methods have identical parameter lists, so the compiler cannot tell a mixed-up call, nor
// swapped arrays, as all four arguments are VARIANT pointers. Inputs come first and matches last.
struct INQLabelPeak : IDispatch {
  static constexpr IID iid = IID_INQLabelPeak;
  virtual HRESULT MatchAbsoluteMasses(VARIANT* peakMasses, VARIANT* labelMasses, VARIANT* labelMatchTols,
                                      VARIANT* matches) = 0;
  virtual HRESULT MatchRelativeMasses(VARIANT* peakMasses, VARIANT* labelMasses, VARIANT* labelMatchTols,
                                      VARIANT* matches) = 0;
};

// Charge and monoisotopic handling are separate enums, each with 0 for leaving the step out, so
// one can be switched off without the other.
enum SPLFlagPeaksChargeStateAlgorithmEnum : LONG {
  splDoNotCalcCharge = 0,
  splSetChargeState = 1,
  splChargeFromIsotopeSpacing = 2
};
enum SPLFlagPeaksMonoIsotopicAlgorithmEnum : LONG { splDoNotFindMonoIsotopic = 0, splMonoFromElementalComposition = 1 };

struct INQFlagPeaks : IDispatch {
  static constexpr IID iid = IID_INQFlagPeaks;
  // The list is the only object besides the parameters and there is no output pointer, so results
  // can reach the caller only through pPeakList itself.
  virtual HRESULT CharacterizePeaks(INQParameterSet* pParams, INQPeakList* pPeakList) = 0;
  virtual HRESULT Validate(INQParameterSet* pInputParamSet, INQParameterSet* pInvalidParamSet) = 0;
};
