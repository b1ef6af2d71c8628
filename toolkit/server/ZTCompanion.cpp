/*
 * Creates objects that live in a second library, which is loaded on first use from the folder of
 * this one. One shared Companion record holds the library handle and its two entry points, filled
 * under a mutex; creation and the unload question both go through those pointers.
 */
#include "toolkit/server/ZTCompanion.h"

#include "platform/com/ComError.h"
#include "toolkit/server/ZTClassTable.h"

#include <dlfcn.h>
#include <mutex>

namespace {

using CreateFn = HRESULT (*)(REFCLSID, IUnknown*, REFIID, void**);
using CanUnloadFn = HRESULT (*)();

struct Companion {
  std::mutex mutex;
  void* handle = nullptr;
  CreateFn create = nullptr;
  CanUnloadFn canUnload = nullptr;
};

Companion& State() {
  static Companion companion;
  return companion;
}

std::string CompanionPath() {
  std::string path = korvane::com::ServerModulePath(&ZTServerInfo());
  const size_t slash = path.rfind('/');
  // Keeps the trailing slash: /a/b/x.so gives /a/b/. Without a slash the bare library name goes to
  // the loader's search.
  path = slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
  return path + "libZTControls_ui.so";
}

}  // namespace

HRESULT ZTCreateFromCompanion(REFCLSID clsid, IUnknown* outer, REFIID riid, void** ppv) {
  if (!ppv) return E_POINTER;
  *ppv = nullptr;
  Companion& c = State();
  {
    std::lock_guard lock(c.mutex);
    if (!c.handle) {
      const std::string path = CompanionPath();
      // Loaded once and kept: the runtime never unloads server libraries.
      void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
      if (!handle)
        return korvane::com::ReportError(CO_E_DLLNOTFOUND, IID_IUnknown, "ZTControls",
                                         "The display controls' library " + path + " cannot be loaded");
      // Both exports are resolved before anything is stored, so a failed attempt leaves the record
      // empty and the next call tries again.
      auto create = reinterpret_cast<CreateFn>(dlsym(handle, "ZTControlsUiCreate"));
      auto canUnload = reinterpret_cast<CanUnloadFn>(dlsym(handle, "ZTControlsUiCanUnloadNow"));
      if (!create || !canUnload) {
        dlclose(handle);
        return korvane::com::ReportError(CO_E_DLLNOTFOUND, IID_IUnknown, "ZTControls",
                                         "The display controls' library " + path + " is not complete");
      }
      c.handle = handle;
      c.create = create;
      c.canUnload = canUnload;
    }
  }
  // Runs outside the lock, so a creation that comes back here cannot deadlock; the pointer no
  // longer changes once set.
  return c.create(clsid, outer, riid, ppv);
}

HRESULT ZTCompanionCanUnloadNow() {
  Companion& c = State();
  std::lock_guard lock(c.mutex);
  return c.canUnload ? c.canUnload() : S_OK;
}
