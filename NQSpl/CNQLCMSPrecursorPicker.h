// NQLCMSPrecursorPicker: collects the peak lists of an LC run's fractions into LC/MS peaks (one per eluting
// compound) and selects from them the precursors to fragment, each with the fraction and spot to acquire it in:
// plain LC/MS peaks, or ICAT pairs (or singletons) by their heavy-to-light ratios. Adding, clearing and
// selecting are serialised on one lock, so calls may come from any thread.
#pragma once

#include "NQSpl/INQPrecursorPicker.h"
#include "NQSpl/LCMSPeakStore.h"
#include "NQSpl/SplRecords.h"
#include "platform/com/Dispatch.h"

#include <mutex>
#include <vector>

class CNQLCMSPrecursorPicker
    : public korvane::com::DispatchObject<CNQLCMSPrecursorPicker, INQLCMSPrecursorPicker, ISupportErrorInfo> {
 public:
  static constexpr bool kAggregatable = true;
  static const korvane::com::DispatchTable& Dispatch();

  HRESULT AddData(INQParameterSet* pParams, INQPeakList* pPeakList, INQCalibration* pCal) override;
  HRESULT SelectPrecursorMassData(INQParameterSet* pParams, VARIANT* pPrecMassesDataVar,
                                  INQParameterSet** ppOutParams) override;
  HRESULT ClearData() override;
  HRESULT ValidateParams(INQParameterSet* pParams, INQParameterSet* pInvalidParamSet) override;
  HRESULT SetRTLogPtr(RTLog* pRTLog) override;
  HRESULT InterfaceSupportsErrorInfo(REFIID riid) override;

  // Settings that both selections read.
  struct Common {
    LONG perSpot = 0;
    LONG maxFractionGap = 0;
    double precursorGap = 0;
    double snr = 0;
    bool largestFirst = true;
    std::vector<double> exclusionMasses, exclusionTols;
  };
  using Records = std::vector<NQPrecPickerMultiPkListsPrecursorMassDataStruct>;

 private:
  HRESULT SelectLCMSPrecursors(INQParameterSet* params, Records& records, INQParameterSet** out);
  HRESULT SelectICATPrecursors(INQParameterSet* params, Records& records, INQParameterSet** out);
  HRESULT ReadCommon(INQParameterSet* params, Common* common, bool mismatchLine);
  void DumpStore() const;

  std::mutex dataLock_;
  LONG fractionsAdded_ = 0;
  nqspl::LCMSPeakStore massBins_;
};
