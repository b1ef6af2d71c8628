// ZTMSCreateContinuum: draws a centroid spectrum as a profile of Gaussians.
#pragma once

#include "toolkit/ZTSpectrumInterfaces.h"
#include "toolkit/server/ZTObject.h"
#include "toolkit/server/ZTSpectrumArg.h"
#include "toolkit/spectrum/CMSCreateContinuum.h"

// One engine object serves all calls, so the point count set through SetPointsPerGaussian stays in
// force for later Create calls.
class ZTMSCreateContinuum : public zt::ZTObject<ZTMSCreateContinuum, IZTMSCreateContinuum> {
 public:
  HRESULT Create(VARIANT_BOOL bvResolutionInDa, DOUBLE resolution, VARIANT_BOOL bvFWHH,
                 VARIANT_BOOL bvRemoveZeroBaseline, IDispatch* piInpSpec, IDispatch* piOutSpec) override {
    if (!piInpSpec || !piOutSpec) return E_POINTER;
    korvane::com::ComPtr<IZTMassSpectrum> heldIn, heldOut;
    CMassSpectrum *in, *out;
    HRESULT hr = zt::SpectrumArg(piInpSpec, heldIn, in);
    if (SUCCEEDED(hr)) hr = zt::SpectrumArg(piOutSpec, heldOut, out);
    // The failure test must come first: if the input was refused, out was never set, and the short
    // circuit keeps it from being read. A spectrum that resolves to null without an error code
    // ends the call with that success code and nothing drawn.
    if (FAILED(hr) || !in || !out) return hr;
    return m_engine.Create(zt::IsTrue(bvResolutionInDa), resolution, zt::IsTrue(bvFWHH),
                           zt::IsTrue(bvRemoveZeroBaseline), *in, *out)
               ? S_OK
               : E_FAIL;
  }
  HRESULT SetPointsPerGaussian(LONG nPoints) override {
    // Zero or a negative count is ignored and the earlier value kept, yet the call succeeds.
    if (nPoints > 0) m_engine.pointsPerGaussian = nPoints;
    return S_OK;
  }

 private:
  CMSCreateContinuum m_engine;
};
