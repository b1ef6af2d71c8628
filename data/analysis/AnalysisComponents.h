// Calls of the analysis back-ends into their components: every failure becomes a ComError that the operation
// catches and turns into its failure result.
#pragma once

#include "platform/com/ComApi.h"
#include "platform/com/ComError.h"
#include "platform/com/ComPtr.h"

namespace analysiscom {

inline void Check(HRESULT hr) {
  if (FAILED(hr)) throw korvane::com::ComError(hr);
}

template <class I>
I* Use(I* p) {
  if (!p) throw korvane::com::ComError(E_POINTER);
  return p;
}

// A component of class `clsid`, run and asked for the interface I; null when any step fails.
template <class I>
korvane::com::ComPtr<I> CreateRunningComponent(REFCLSID clsid) {
  korvane::com::ComPtr<IUnknown> unknown;
  if (FAILED(CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER | CLSCTX_INPROC_HANDLER | CLSCTX_LOCAL_SERVER,
                              IID_IUnknown, reinterpret_cast<void**>(&unknown))) ||
      !unknown || FAILED(OleRun(unknown.Get())))
    return nullptr;
  korvane::com::ComPtr<I> out;
  if (FAILED(unknown->QueryInterface(I::iid, reinterpret_cast<void**>(&out)))) return nullptr;
  return out;
}

}  // namespace analysiscom
