// ZTMSDeisotope: folds isotope peaks into their monoisotopic peak with patterns from the bound element table.
// The exact-formula variant is not available here and answers E_NOTIMPL.
#pragma once

#include <memory>

#include "platform/com/ComPtr.h"
#include "toolkit/ZTSpectrumInterfaces.h"
#include "toolkit/server/ZTObject.h"
#include "toolkit/spectrum/CDeisotoper.h"

class ZTMSDeisotope : public zt::ZTObject<ZTMSDeisotope, IZTMSDeisotope> {
public:
  HRESULT Deisotope(BSTR adduct, BSTR genericFormula, IDispatch* piMS, DOUBLE daTolerance) override {
    return DeisotopeCharged(adduct, genericFormula, 1, piMS, daTolerance, VARIANT_FALSE);
  }
  HRESULT DeisotopeCharged(BSTR adduct, BSTR genericFormula, LONG chargeState, IDispatch* piMS, DOUBLE daTolerance,
                           VARIANT_BOOL bvAccountForElectrons) override;
  HRESULT DeisotopeExact(BSTR, BSTR, LONG, IDispatch*, DOUBLE, VARIANT_BOOL) override { return E_NOTIMPL; }
  HRESULT DeisotopeApproximate(BSTR adduct, BSTR Formula, LONG chargeState, IDispatch* piMS,
                               VARIANT_BOOL bvResolutionInDa, DOUBLE resolution, VARIANT_BOOL bvToleranceInDa,
                               DOUBLE tolerance) override;
  HRESULT put_ElementData(IDispatch* newVal) override;

private:
  // The engine works on the table of this element object, which is held so that the table outlives it.
  korvane::com::ComPtr<IZTElementIO> m_tableObject;
  std::unique_ptr<CDeisotoper> m_engine;
};
