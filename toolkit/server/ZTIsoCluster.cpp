/*
 * Forwards isotope pattern requests to a CClusterCalculator and puts the peaks into the caller's
 * ZTMassSpectrum. put_ElementData has to come first, since it creates the calculator; until then
 * the other methods return E_POINTER. The three compute methods share IntoSpectrum and differ only
 * in the calculator call they pass to it as a lambda.
 */
#include "toolkit/server/ZTIsoCluster.h"

#include "toolkit/server/ZTElementIO.h"
#include "toolkit/server/ZTMassSpectrum.h"

// Calls run only after the calculator and the spectrum have been found, so the lambdas use
// m_calculator without a check of their own.
template <class Run>
HRESULT ZTIsoCluster::IntoSpectrum(IDispatch* piMS, LONG* nPeaks, Run run) {
  if (!m_calculator) return E_POINTER;
  korvane::com::ComPtr<IZTMassSpectrum> held;
  ZTMassSpectrum* ms = nullptr;
  HRESULT hr = zt::OwnObject(piMS, held, ms);
  if (FAILED(hr)) return hr;
  if (!ms) return E_INVALIDARG;
  int32_t peaks = 0;
  bool ok = run(ms->Spectrum(), peaks);
  // The count is optional and is written even when run fails; the earlier returns leave it
  // untouched.
  if (nPeaks) *nPeaks = peaks;
  return ok ? S_OK : E_INVALIDARG;
}

HRESULT ZTIsoCluster::Compute(BSTR Formula, DOUBLE threshold, VARIANT_BOOL bvResolutionInDa, DOUBLE resolution,
                              IDispatch* piMS, LONG* nPeaks) {
  return IntoSpectrum(piMS, nPeaks, [&](CMassSpectrum& s, int32_t& peaks) {
    return m_calculator->Compute(zt::ToAnsi(Formula), threshold, zt::IsTrue(bvResolutionInDa), resolution, s, peaks);
  });
}

HRESULT ZTIsoCluster::ComputeCharged(BSTR Formula, DOUBLE threshold, VARIANT_BOOL bvResolutionInDa, DOUBLE resolution,
                                     IDispatch* piMS, BSTR adduct, LONG chargeState, LONG* nPeaks,
                                     VARIANT_BOOL bvAccountForElectrons) {
  return IntoSpectrum(piMS, nPeaks, [&](CMassSpectrum& s, int32_t& peaks) {
    // The calculator takes its arguments in another order than the COM method: adduct and charge
    // come before the threshold, and the electron flag follows the spectrum.
    return m_calculator->ComputeCharged(zt::ToAnsi(Formula), zt::ToAnsi(adduct), chargeState, threshold,
                                        zt::IsTrue(bvResolutionInDa), resolution, s, zt::IsTrue(bvAccountForElectrons),
                                        peaks);
  });
}

// Takes no formula argument; it works on what AddFormula has handed to the calculator.
HRESULT ZTIsoCluster::ComputeFormulae(DOUBLE threshold, VARIANT_BOOL bvResolutionInDa, DOUBLE resolution,
                                      IDispatch* piMS, LONG* nPeaks, VARIANT_BOOL bvAccountForElectrons) {
  return IntoSpectrum(piMS, nPeaks, [&](CMassSpectrum& s, int32_t& peaks) {
    return m_calculator->ComputeFormulae(threshold, zt::IsTrue(bvResolutionInDa), resolution, s,
                                         zt::IsTrue(bvAccountForElectrons), peaks);
  });
}

HRESULT ZTIsoCluster::put_ElementData(IDispatch* newVal) {
  korvane::com::ComPtr<IZTElementIO> held;
  ZTElementIO* io = nullptr;
  HRESULT hr = zt::OwnObject(newVal, held, io);
  if (FAILED(hr)) return hr;
  // Up to here nothing has changed, so a refused object leaves the previous table and calculator
  // in use.
  if (!io) return E_INVALIDARG;
  // The old calculator works on the old table, so it must go first: the next assignment may
  // release the last reference to that table.
  m_calculator.reset();
  m_table = io->m_table;
  m_calculator = std::make_unique<CClusterCalculator>(*m_table);
  return S_OK;
}

HRESULT ZTIsoCluster::ClearFormulae() {
  if (!m_calculator) return E_POINTER;
  m_calculator->ClearFormulae();
  return S_OK;
}

// The formulas are kept by the calculator and not by this object, so setting new element data
// discards them and they have to be added again.
HRESULT ZTIsoCluster::AddFormula(BSTR Formula, BSTR adduct, LONG chargeState, DOUBLE relativeAmount) {
  if (!m_calculator) return E_POINTER;
  m_calculator->AddFormula(zt::ToAnsi(Formula), zt::ToAnsi(adduct), chargeState, relativeAmount);
  return S_OK;
}
