// ZTElementalParameters: the target, tolerance, modes and count ranges of an elemental-composition search.
#pragma once

#include "toolkit/ZTControls.h"
#include "toolkit/core/CCompositionParameters.h"
#include "toolkit/server/ZTObject.h"

// Keeps the whole input of a composition search in one CCompositionParameters, which COM clients
// fill one property at a time. ZTElementalComposition::Compute resolves its second argument to
// this class and passes Parameters() to the search. The settings belong to this object and not to
// a run, so a client can change one of them and compute again.
class ZTElementalParameters : public zt::ZTObject<ZTElementalParameters, IZTElementalParameters> {
 public:
  // Returns a reference, valid only while this object lives, so Compute holds a ComPtr to the
  // object during the search. Writing through it skips the range checks of the put_ methods.
  CCompositionParameters& Parameters() { return m_p; }

  HRESULT get_Mass(DOUBLE* pVal) override;
  HRESULT put_Mass(DOUBLE newVal) override;
  HRESULT get_MaximumResults(LONG* pVal) override;
  HRESULT put_MaximumResults(LONG newVal) override;
  HRESULT get_DBEMinimum(FLOAT* pVal) override;
  HRESULT put_DBEMinimum(FLOAT newVal) override;
  HRESULT get_DBEMaximum(FLOAT* pVal) override;
  HRESULT put_DBEMaximum(FLOAT newVal) override;
  HRESULT get_MassMode(MassModeT* pVal) override;
  HRESULT put_MassMode(MassModeT newVal) override;
  HRESULT get_ElectronMode(ElectronModeT* pVal) override;
  HRESULT put_ElectronMode(ElectronModeT newVal) override;
  HRESULT ClearElements() override;
  HRESULT SetElement(BSTR Symbol, LONG minCount, LONG maxCount) override;
  HRESULT GetElement(BSTR Symbol, LONG* pMinCount, LONG* pMaxCount) override;
  HRESULT ClearSuperatoms() override;
  HRESULT SetSuperatom(BSTR Name, LONG minCount, LONG maxCount) override;
  HRESULT GetSuperatom(BSTR Name, LONG* pMinCount, LONG* pMaxCount) override;
  HRESULT get_ToleranceInDa(VARIANT_BOOL* pVal) override;
  HRESULT put_ToleranceInDa(VARIANT_BOOL newVal) override;
  HRESULT get_tolerance(DOUBLE* pVal) override;
  HRESULT put_tolerance(DOUBLE newVal) override;
  HRESULT get_AccountForElectrons(VARIANT_BOOL* pVal) override;
  HRESULT put_AccountForElectrons(VARIANT_BOOL newVal) override;
  HRESULT get_chargeState(LONG* pVal) override;
  HRESULT put_chargeState(LONG newVal) override;

 private:
  // The setters write straight into this member, so the next search sees a change without any
  // commit step.
  CCompositionParameters m_p;
};
