// How the spectrum clients hand their CZTMassSpectrum carriers to a toolkit object: each carrier's IDispatch is
// obtained for the one call and released on every path; a missing object or spectrum fails without a call.
#pragma once

#include <algorithm>
#include <array>
#include <tuple>

#include "toolkit_client/ZTClientSupport.h"

namespace ztclient {

// Calls `call(d1, d2, ...)` with the carriers' IDispatch pointers; E_POINTER when any carrier has no object.
template <class Call, class... S>
HRESULT WithSpectra(Call call, const S&... spectra) {
  std::array<IDispatch*, sizeof...(S)> d{static_cast<IDispatch*>(spectra)...};
  HRESULT hr = E_POINTER;
  if (std::none_of(d.begin(), d.end(), [](IDispatch* p) { return p == nullptr; })) hr = std::apply(call, d);
  for (IDispatch* p : d)
    if (p) p->Release();
  return hr;
}

// The one-call operations: creates the coclass for this call only, then as WithSpectra with the object first.
template <class I, class Call, class... S>
HRESULT CallOnce(REFCLSID clsid, Call call, const S&... spectra) {
  I* p = Create<I>(clsid);
  if (!p) return E_FAIL;
  HRESULT hr = WithSpectra([&](auto... d) { return call(p, d...); }, spectra...);
  p->Release();
  return hr;
}

// The count an operation wrote into its out argument, 0 after any failure.
inline LONG CountOf(HRESULT hr, LONG n) { return SUCCEEDED(hr) ? n : 0; }

// The two-spectrum operations (add, subtract, Boolean): the result goes into the second spectrum.
template <class I, class A, class B>
LONG TwoSpectra(REFCLSID clsid, HRESULT (I::*op)(VARIANT_BOOL, DOUBLE, IDispatch*, IDispatch*, LONG*),
                bool toleranceInDa, double tolerance, const A& ms1, B& ms2) {
  LONG n = 0;
  HRESULT hr = CallOnce<I>(
      clsid,
      [&](I* p, IDispatch* d1, IDispatch* d2) { return (p->*op)(ToVariantBool(toleranceInDa), tolerance, d1, d2, &n); },
      ms1, ms2);
  return CountOf(hr, n);
}

// Hands over the spectrum interface of a carrier's object for a call that needs IZTMassSpectrum.
template <class Call>
HRESULT WithSpectrumInterface(IDispatch* d, Call call) {
  IZTMassSpectrum* s = nullptr;
  if (!d || FAILED(d->QueryInterface(IZTMassSpectrum::iid, reinterpret_cast<void**>(&s))) || !s) return E_NOINTERFACE;
  HRESULT hr = call(s);
  s->Release();
  return hr;
}

}  // namespace ztclient
