// ZTIsoCluster: isotope patterns of formulas, ions and mixtures into a ZTMassSpectrum.
#pragma once

#include <memory>

#include "toolkit/ZTControls.h"
#include "toolkit/core/CClusterCalculator.h"
#include "toolkit/server/ZTObject.h"

class CElementIO;
class CMassSpectrum;

class ZTIsoCluster : public zt::ZTObject<ZTIsoCluster, IZTIsoCluster> {
 public:
  HRESULT Compute(BSTR Formula, DOUBLE threshold, VARIANT_BOOL bvResolutionInDa, DOUBLE resolution, IDispatch* piMS,
                  LONG* nPeaks) override;
  HRESULT ComputeCharged(BSTR Formula, DOUBLE threshold, VARIANT_BOOL bvResolutionInDa, DOUBLE resolution,
                         IDispatch* piMS, BSTR adduct, LONG chargeState, LONG* nPeaks,
                         VARIANT_BOOL bvAccountForElectrons) override;
  HRESULT put_ElementData(IDispatch* newVal) override;
  HRESULT ClearFormulae() override;
  HRESULT AddFormula(BSTR Formula, BSTR adduct, LONG chargeState, DOUBLE relativeAmount) override;
  HRESULT ComputeFormulae(DOUBLE threshold, VARIANT_BOOL bvResolutionInDa, DOUBLE resolution, IDispatch* piMS,
                          LONG* nPeaks, VARIANT_BOOL bvAccountForElectrons) override;

 private:
  template <class Run>
  HRESULT IntoSpectrum(IDispatch* piMS, LONG* nPeaks, Run run);

  // The calculator works on the table of the ZTElementIO it was given; the table is held so that it lives on
  // when the caller releases that object first.
  std::shared_ptr<CElementIO> m_table;
  std::unique_ptr<CClusterCalculator> m_calculator;
};
