// The entry points the ZTControls server calls when it loads this companion library: creation of the display
// controls and their pages by class id, and the count of live objects for DllCanUnloadNow.
#include "platform/com/ServerModule.h"
#include "toolkit/ZTControlsIds.h"
#include "toolkit/ui/ZTDataPlot.h"

extern "C" __attribute__((visibility("default"))) HRESULT ZTControlsUiCreate(REFCLSID clsid, IUnknown* outer,
                                                                             REFIID riid, void** ppv) {
  if (!ppv) return E_POINTER;
  *ppv = nullptr;
  if (clsid == CLSID_ZTDataPlot) return korvane::com::CreateObject<CZTDataPlot>(outer, riid, ppv);
  return CLASS_E_CLASSNOTAVAILABLE;
}

extern "C" __attribute__((visibility("default"))) HRESULT ZTControlsUiCanUnloadNow() {
  return korvane::com::ServerCanUnloadNow();
}
