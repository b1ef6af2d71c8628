// The exports of the ZTControls server library: DllGetClassObject, DllCanUnloadNow, DllRegisterServer and
// DllUnregisterServer over the class table. Unloading also waits for the display controls' companion library.
#include "toolkit/server/ZTClassTable.h"
#include "toolkit/server/ZTCompanion.h"

extern "C" __attribute__((visibility("default"))) HRESULT DllGetClassObject(REFCLSID rclsid, REFIID riid, void** ppv) {
  return korvane::com::ServerGetClassObject(ZTServerInfo(), rclsid, riid, ppv, korvane::com::ModuleLocks());
}

extern "C" __attribute__((visibility("default"))) HRESULT DllCanUnloadNow() {
  if (korvane::com::ServerCanUnloadNow() != S_OK) return S_FALSE;
  return ZTCompanionCanUnloadNow() == S_OK ? S_OK : S_FALSE;
}

extern "C" __attribute__((visibility("default"))) HRESULT DllRegisterServer() {
  return korvane::com::ServerRegister(ZTServerInfo(), korvane::com::ServerModulePath(&ZTServerInfo()));
}

extern "C" __attribute__((visibility("default"))) HRESULT DllUnregisterServer() {
  return korvane::com::ServerUnregister(ZTServerInfo());
}
