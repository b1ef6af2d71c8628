// ZTMSDeisotope: folds isotope peaks into their monoisotopic peak with patterns from the bound element table.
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
  HRESULT DeisotopeExact(BSTR adduct, BSTR Formula, LONG chargeState, IDispatch* piMS, DOUBLE daTolerance,
                         VARIANT_BOOL bvAccountForElectrons) override;
  HRESULT DeisotopeApproximate(BSTR adduct, BSTR Formula, LONG chargeState, IDispatch* piMS,
                               VARIANT_BOOL bvResolutionInDa, DOUBLE resolution, VARIANT_BOOL bvToleranceInDa,
                               DOUBLE tolerance) override;
  HRESULT put_ElementData(IDispatch* newVal) override;

 private:
  // Runs the engine on the spectrum argument: E_POINTER without one or without a table, E_INVALIDARG on failure.
  template <class Engine>
  HRESULT Run(IDispatch* piMS, Engine engine);

  // The engine works on the table of this element object, which is held so that the table outlives it.
  korvane::com::ComPtr<IZTElementIO> m_tableObject;
  std::unique_ptr<CDeisotoper> m_engine;
};
