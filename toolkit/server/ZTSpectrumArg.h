// The engine spectra behind the spectrum arguments of the toolkit's operation classes.
#pragma once

#include <cstdint>

#include "platform/com/ComPtr.h"
#include "toolkit/server/ZTMassSpectrum.h"

namespace zt {

// E_POINTER for null, the failure of the interface request as it comes; `spectrum` stays null (S_OK) for a
// spectrum of another implementation.
inline HRESULT SpectrumArg(IDispatch* arg, korvane::com::ComPtr<IZTMassSpectrum>& held, CMassSpectrum*& spectrum) {
  spectrum = nullptr;
  ZTMassSpectrum* impl = nullptr;
  HRESULT hr = OwnObject(arg, held, impl);
  if (SUCCEEDED(hr) && impl) spectrum = &impl->Spectrum();
  return hr;
}

// One spectrum: a foreign spectrum gives `foreign` without running the engine.
template <class Run>
HRESULT OneSpectrum(IDispatch* piMS, HRESULT foreign, Run run) {
  korvane::com::ComPtr<IZTMassSpectrum> held;
  CMassSpectrum* s;
  HRESULT hr = SpectrumArg(piMS, held, s);
  if (FAILED(hr)) return hr;
  return s ? run(*s) : foreign;
}

// Two spectra: the engine's count goes to pNOut; below 1 is E_FAIL. Foreign spectra: S_OK and nothing.
template <class Engine>
HRESULT TwoSpectra(IDispatch* piMS1, IDispatch* piMS2, LONG* pNOut, Engine engine) {
  if (!piMS1 || !piMS2 || !pNOut) return E_POINTER;
  korvane::com::ComPtr<IZTMassSpectrum> held1, held2;
  CMassSpectrum *s1, *s2;
  HRESULT hr = SpectrumArg(piMS1, held1, s1);
  if (FAILED(hr)) return hr;
  hr = SpectrumArg(piMS2, held2, s2);
  if (FAILED(hr)) return hr;
  if (!s1 || !s2) return S_OK;
  const int32_t n = engine(*s1, *s2);
  *pNOut = n;
  return n < 1 ? E_FAIL : S_OK;
}

}  // namespace zt
