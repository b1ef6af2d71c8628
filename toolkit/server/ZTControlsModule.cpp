// The exports of the ZTControls server library.
#include <dlfcn.h>

#include <new>
#include <string>

#include "platform/com/ComObject.h"
#include "toolkit/server/ZTClassFactory.h"
#include "toolkit/server/ZTClassTable.h"
#include "toolkit/server/ZTRegistration.h"

namespace {

std::string LibraryPath() {
  Dl_info info{};
  if (!dladdr(reinterpret_cast<void*>(&LibraryPath), &info) || !info.dli_fname) return std::string();
  return info.dli_fname;
}

}  // namespace

extern "C" {

__attribute__((visibility("default"))) HRESULT DllGetClassObject(REFCLSID rclsid, REFIID riid, void** ppv) {
  if (!ppv) return E_POINTER;
  *ppv = nullptr;
  const ZTClassEntry* entry = FindZTClass(rclsid);
  if (!entry) return CLASS_E_CLASSNOTAVAILABLE;
  auto* factory = new (std::nothrow) ZTClassFactory(*entry);
  if (!factory) return E_OUTOFMEMORY;
  factory->AddRef();
  HRESULT hr = factory->QueryInterface(riid, ppv);
  factory->Release();
  return hr;
}

__attribute__((visibility("default"))) HRESULT DllCanUnloadNow() {
  return korvane::com::ModuleLockCount() == 0 ? S_OK : S_FALSE;
}

__attribute__((visibility("default"))) HRESULT DllRegisterServer() {
  std::string path = LibraryPath();
  return path.empty() ? SELFREG_E_CLASS : ZTRegisterServer(path);
}

__attribute__((visibility("default"))) HRESULT DllUnregisterServer() { return ZTUnregisterServer(); }

}  // extern "C"
