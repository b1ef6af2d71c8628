/*
 * Runs the detector on spectra passed by COM callers and hands out its peak records as a
 * collection object.
 */
#include "toolkit/server/ZTMSPeakDetect.h"

#include "toolkit/server/ZTMSPeakInformation.h"
#include "toolkit/server/ZTSpectrumArg.h"

template <class Run>
HRESULT ZTMSPeakDetect::OnSpectrum(IZTMassSpectrum* piZTMS, Run run) {
  korvane::com::ComPtr<IZTMassSpectrum> held;
  CMassSpectrum* s;
  HRESULT hr = zt::SpectrumArg(piZTMS, held, s);
  // A spectrum that resolves to null without an error code returns that success code, and the
  // detector is not run.
  if (FAILED(hr) || !s) return hr;
  return run(*s) ? S_OK : E_FAIL;
}

HRESULT ZTMSPeakDetect::Detect(IZTMassSpectrum* piZTMS) {
  return OnSpectrum(piZTMS, [&](CMassSpectrum& s) { return m_detector.Detect(s); });
}

HRESULT ZTMSPeakDetect::GetCentroidSpectrum(IZTMassSpectrum* piZTMS) {
  return OnSpectrum(piZTMS, [&](CMassSpectrum& s) { return m_detector.GetCentroidSpectrum(s); });
}

HRESULT ZTMSPeakDetect::GetBaselineSpectrum(IZTMassSpectrum* piZTMS) {
  return OnSpectrum(piZTMS, [&](CMassSpectrum& s) { return m_detector.GetBaselineSpectrum(s); });
}

HRESULT ZTMSPeakDetect::get_PeakInformation(IZTMSPeakInformation** ppVal) {
  if (!ppVal) return E_POINTER;
  *ppVal = nullptr;
  // The collection receives this object rather than a copy of the records, so it follows later
  // detections.
  HRESULT hr = ZTMSPeakInformation::CreateInstance(ppVal, this);
  return FAILED(hr) ? E_OUTOFMEMORY : S_OK;
}
