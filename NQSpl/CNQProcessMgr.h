// NQProcessMgr: one spectrum's whole processing in one call (smoothing, baseline correction, peak detection,
// characterisation and calibration, each as the parameter set asks), or the same for an existing peak list, and
// the checks of those parameters. It drives five sub-objects created with it and kept for its lifetime; every
// call works on its own copies, so it takes no lock.
#pragma once

#include "NQParamLib/INQParameterSet.h"
#include "NQSpl/INQNoiseTools.h"
#include "NQSpl/INQPeakDetect.h"
#include "NQSpl/INQRawData.h"
#include "NQSpl/INQSplAnalysis.h"
#include "calibration_mgmt/INQCalibration.h"
#include "peaklist/INQPeakList.h"
#include "platform/com/ComPtr.h"
#include "platform/com/Dispatch.h"

inline constexpr CLSID CLSID_NQProcessMgr{0x23451F57, 0x2C0D, 0x4BFF, {0x83, 0x2A, 0x0B, 0x06, 0xF6, 0xAF, 0xB0, 0xA9}};
inline constexpr IID IID_INQProcessMgr{0xDDC36B0E, 0x85F7, 0x4BCB, {0xB1, 0x3C, 0x3C, 0x17, 0x32, 0x7A, 0x65, 0xEA}};

enum SPLProcMgrCalibOperationEnum : LONG {
  splProcMgrDefaultCal = 0,
  splProcMgrAutoIntCal = 1,
  splProcMgrExternalCal = 2,
  splProcMgrNoCalibrate = 3,
};

struct INQProcessMgr : IDispatch {
  static constexpr IID iid = IID_INQProcessMgr;
  virtual HRESULT SpectrumProcessing(INQParameterSet* pParams, INQSpectrum* pSpectrum,
                                     INQRawData** processedIntensities, INQPeakList** resultPeakList,
                                     INQCalibration** resultCalibration, INQCalibration* pExternalCalibration) = 0;
  virtual HRESULT PeakListProcessing(INQParameterSet* pParams, INQPeakList* pSourcePeaks, INQCalibration* pSourceCal,
                                     INQPeakList** resultPeakList, INQCalibration** resultCalibration,
                                     INQCalibration* pExternalCalibration) = 0;
  virtual HRESULT ValidatePeakProcessing(INQParameterSet* pParams, INQParameterSet* pInvalidParamSet) = 0;
  virtual HRESULT ValidateSpectrumProcessing(INQParameterSet* pParams, INQParameterSet* pInvalidParamSet) = 0;
};

class CNQProcessMgr : public korvane::com::DispatchObject<CNQProcessMgr, INQProcessMgr> {
 public:
  static constexpr bool kAggregatable = true;
  static const korvane::com::DispatchTable& Dispatch();

  // Creates the five sub-objects; the first failure fails the creation.
  HRESULT FinalConstruct();

  HRESULT SpectrumProcessing(INQParameterSet* pParams, INQSpectrum* pSpectrum, INQRawData** processedIntensities,
                             INQPeakList** resultPeakList, INQCalibration** resultCalibration,
                             INQCalibration* pExternalCalibration) override;
  HRESULT PeakListProcessing(INQParameterSet* pParams, INQPeakList* pSourcePeaks, INQCalibration* pSourceCal,
                             INQPeakList** resultPeakList, INQCalibration** resultCalibration,
                             INQCalibration* pExternalCalibration) override;
  HRESULT ValidatePeakProcessing(INQParameterSet* pParams, INQParameterSet* pInvalidParamSet) override;
  HRESULT ValidateSpectrumProcessing(INQParameterSet* pParams, INQParameterSet* pInvalidParamSet) override;

 private:
  // What the calibration step before detection leaves for the step after it.
  struct CalibrationState {
    LONG operation = splProcMgrNoCalibrate;
    korvane::com::Variant sourceId;
    bool externalApplied = false;
  };
  static HRESULT CalibrateBefore(INQParameterSet* params, INQCalibration* work, INQCalibration* external,
                                 CalibrationState* state);
  HRESULT CalibrateAfter(INQParameterSet* params, const CalibrationState& state,
                         korvane::com::ComPtr<INQCalibration>& work, korvane::com::ComPtr<INQPeakList>& list,
                         HRESULT* status);

  // Released in reverse order of creation, the last created first.
  korvane::com::ComPtr<INQAutoCalibrate> m_autoCalibrate;
  korvane::com::ComPtr<INQBaselineCorrection> m_baseline;
  korvane::com::ComPtr<INQFlagPeaks> m_flagPeaks;
  korvane::com::ComPtr<INQNoiseTools> m_noiseTools;
  korvane::com::ComPtr<INQPeakDetect> m_peakDetect;
};
