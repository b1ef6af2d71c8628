// NQPrecursorPickerMultiPkLists: gathers the characterised peak lists of many sample spots (one per fraction of a
// separation) and chooses the MS/MS precursors among them: every eligible peak, or light/heavy label pairs and
// unpaired peaks, then the same precursor in neighbouring fractions grouped and picked a limited number of times,
// with a limited number of picks per fraction. The algorithm is fixed by the first list added. Adding, clearing
// and selecting are serialised on one lock, so calls may come from any thread.
#pragma once

#include "NQSpl/CNQPrecursorPickerMultiPkListsOps.h"
#include "NQSpl/INQPrecursorPicker.h"
#include "platform/com/Dispatch.h"

#include <mutex>
#include <vector>

class CNQPrecursorPickerMultiPkLists
    : public korvane::com::DispatchObject<CNQPrecursorPickerMultiPkLists, INQPrecursorPickerMultiPkLists,
                                          ISupportErrorInfo> {
 public:
  static constexpr bool kAggregatable = true;
  static const korvane::com::DispatchTable& Dispatch();

  CNQPrecursorPickerMultiPkLists() { ClearData(); }

  HRESULT AddData(INQParameterSet* pParams, INQPeakList* pPeakList, INQCalibration* pCal) override;
  HRESULT SelectPrecursorMassData(INQParameterSet* pParams, VARIANT* pPrecMassesDataVar,
                                  INQParameterSet** ppOutParams) override;
  HRESULT ClearData() override;
  HRESULT ValidateParams(INQParameterSet* pParams, INQParameterSet* pInvalidParamSet) override;
  HRESULT SetRTLogPtr(RTLog* pRTLog) override;
  HRESULT InterfaceSupportsErrorInfo(REFIID riid) override;

 private:
  using Candidates = nqspl::multipick::Candidates;

  HRESULT ReadPickParams(INQParameterSet* params);
  HRESULT ReadICATPairParams(INQParameterSet* params);
  HRESULT ReadSelectParams(INQParameterSet* params, nqspl::multipick::SelectSettings& s) const;
  // The eligible peaks of a list (monoisotopic, above the S/N floor, no adduct of a stronger peak, away from the
  // excluded masses), largest cluster area first.
  HRESULT FindEligiblePeaks(INQPeakList* list, const NQPeakListPeakStr* peaks, LONG count,
                            std::vector<LONG>& indices) const;
  // The eligible peaks in the mass order asked for.
  HRESULT EligibleByMass(INQPeakList* list, bool ascending, std::vector<nqspl::multipick::EligiblePeak>& out) const;
  HRESULT AddSinglePeakCandidates(INQPeakList* list, ULONG spot, LONG fraction, Candidates& out) const;
  HRESULT AddICATCandidates(INQPeakList* list, ULONG spot, LONG fraction, Candidates& pairs,
                            Candidates& singlets) const;
  HRESULT SelectPrecursors(INQParameterSet* params,
                           std::vector<NQPrecPickerMultiPkListsPrecursorMassDataStruct>& records,
                           INQParameterSet** ppOutParams);

  LONG m_lAlgorithm = splNotSet;
  Candidates m_candidates;
  Candidates m_icatSinglets;
  std::vector<nqspl::multipick::PairDefinition> m_pairDefs;
  std::vector<nqspl::multipick::GroupStatistics> m_groupStats;
  double m_dMinSigToNoise = 0;
  std::vector<double> m_adductMassDiffs;
  double m_dAdductMassTol = 0;
  std::vector<double> m_exclusionMasses, m_exclusionMassTols;
  bool m_bPickParamsRead = false;
  bool m_bICATParamsRead = false;
  std::mutex dataLock_;  // guards everything above
};
