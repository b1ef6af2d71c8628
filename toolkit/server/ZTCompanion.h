// The display controls and their pages live in the companion library ZTControls_ui (it needs Qt); the server
// loads it from its own folder the first time one of them is created, so processes that use only the chemistry
// classes never map a window system.
#pragma once

#include "platform/com/ServerModule.h"

// Creates a class of the companion; CO_E_DLLNOTFOUND (with error information naming it) when it cannot be loaded.
HRESULT ZTCreateFromCompanion(REFCLSID clsid, IUnknown* outer, REFIID riid, void** ppv);
// S_OK when the companion is not loaded or holds no live objects.
HRESULT ZTCompanionCanUnloadNow();

// A class table create function for a companion class.
template <const CLSID& Clsid>
HRESULT ZTCreateCompanionObject(IUnknown* outer, REFIID riid, void** ppv) {
  return ZTCreateFromCompanion(Clsid, outer, riid, ppv);
}
