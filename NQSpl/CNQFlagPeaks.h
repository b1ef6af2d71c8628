// NQFlagPeaks: characterises the peaks of a list in place: charge states (one fixed value or from isotope
// spacing), monoisotopic flags with cluster areas from an average-composition isotope model, and optionally S/N
// from cluster area. Every object needs the process-wide element table, loaded at the first creation that
// succeeds; a creation that cannot load it fails.
#pragma once

#include "NQSpl/INQPeakDetect.h"
#include "platform/com/Dispatch.h"

class CZTElementIO;

class CNQFlagPeaks : public korvane::com::DispatchObject<CNQFlagPeaks, INQFlagPeaks> {
 public:
  static constexpr bool kAggregatable = true;
  static const korvane::com::DispatchTable& Dispatch();

  HRESULT FinalConstruct();

  // S_FALSE when peaks whose mass times charge lies beyond ztlimits::kMaxModelMass were passed over by the
  // monoisotopic step (no isotope model is built for them); the list is written as for S_OK.
  HRESULT CharacterizePeaks(INQParameterSet* pParams, INQPeakList* pPeakList) override;
  HRESULT Validate(INQParameterSet* pInputParamSet, INQParameterSet* pInvalidParamSet) override;

  HRESULT SetChargeState(INQParameterSet* params, INQPeakList* list);
  HRESULT ChargeFromIsotopeSpacing(INQParameterSet* params, INQPeakList* list);
  HRESULT MonoFromElementalComposition(INQParameterSet* params, INQPeakList* list);
  HRESULT ValidateAverageFormulaParams(INQParameterSet* input, INQParameterSet* invalid);
};

namespace nqspl {

// Loads the element table named by "ElementalDictionary" under HKEY_LOCAL_MACHINE\SOFTWARE\Dunmere\NQSPL (section
// "Element Table") unless it is loaded; serialised process-wide. E_FAIL when the value or the file will not do.
HRESULT LoadElementTable();
// The loaded table, or null.
const CZTElementIO* ElementTable();
// How many loads have been attempted (for the tests of the first creation).
long ElementTableLoadAttempts();
// Makes the next creation load the table again, as the first one in a process does (for those tests; no object
// may be using the table).
void ForgetElementTable();

// The charge step over plain records: every peak's chargeState from the spacing of its isotope series
// (1.007825 / z Da), seeds in the given order (heights descending).
void AssignChargesFromSpacing(NQPeakListPeakStr* peaks, LONG n, const LONG* order, LONG zMax, double tol);

}  // namespace nqspl
