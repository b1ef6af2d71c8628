/*
 * Finds class factories in a server's table and writes or removes the registry entries that let
 * clients find the library. A class request goes from the table to a ClassFactory, which hands
 * each object request to the entry's create function and counts server locks in the module's
 * counter. Registration walks the same table, writing the keys of each class and then those of the
 * type library. It needs the library's path, which ServerModulePath derives from an address inside
 * the library.
 */
#include "platform/com/ServerModule.h"

#include <dlfcn.h>

#include <climits>
#include <cstdlib>
#include <cstring>

#include "platform/core/Guid.h"
#include "platform/core/Registry.h"

namespace korvane::com {
namespace {

class ClassFactory : public ComObject<ClassFactory, IClassFactory> {
 public:
  // The counter is borrowed, not owned, so it must outlive the factory.
  ClassFactory(CreateFunction create, std::atomic<LONG>* moduleLocks) : create_(create), moduleLocks_(moduleLocks) {}

  HRESULT CreateInstance(IUnknown* pUnkOuter, REFIID riid, void** ppvObject) override {
    if (!ppvObject) return E_POINTER;
    *ppvObject = nullptr;
    // The outer object is passed on unchecked; the create function decides whether it supports
    // aggregation.
    return create_(pUnkOuter, riid, ppvObject);
  }
  HRESULT LockServer(BOOL fLock) override {
    // Calls must balance: each TRUE adds one and needs a matching FALSE.
    if (fLock)
      ++*moduleLocks_;
    else
      --*moduleLocks_;
    return S_OK;
  }

 private:
  CreateFunction create_;
  std::atomic<LONG>* moduleLocks_;
};

HRESULT FromWin32(LONG rc) { return rc == ERROR_SUCCESS ? S_OK : HRESULT_FROM_WIN32(rc); }

// Sets a string value (null name: the default value) of HKCR\path, creating the keys on the way.
HRESULT SetValue(const std::string& path, const char* name, const std::string& value) {
  HKEY key = nullptr;
  LONG rc = RegCreateKeyExA(HKEY_CLASSES_ROOT, path.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS,
                            nullptr, &key, nullptr);
  if (rc != ERROR_SUCCESS) return FromWin32(rc);
  // The size includes the terminating null, as REG_SZ data requires.
  rc = RegSetValueExA(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                      static_cast<DWORD>(value.size() + 1));
  RegCloseKey(key);
  return FromWin32(rc);
}

HRESULT CreateKey(const std::string& path) {
  HKEY key = nullptr;
  const LONG rc = RegCreateKeyExA(HKEY_CLASSES_ROOT, path.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS,
                                  nullptr, &key, nullptr);
  if (rc == ERROR_SUCCESS) RegCloseKey(key);
  return FromWin32(rc);
}

HRESULT DeleteTree(const std::string& path) {
  const LONG rc = RegDeleteTreeA(HKEY_CLASSES_ROOT, path.c_str());
  // A key that isn't there counts as deleted; otherwise a first registration would fail on the
  // class key it is about to replace.
  return rc == ERROR_FILE_NOT_FOUND ? S_OK : FromWin32(rc);
}

HRESULT RegisterClass(const ServerInfo& server, const ClassEntry& c, const std::string& modulePath) {
  const std::string clsid = StringFromGUID(c.clsid);
  const std::string libid = StringFromGUID(server.libid);
  const std::string description = c.description ? c.description : "";
  const std::string clsidKey = "CLSID\\" + clsid;
  HRESULT hr = S_OK;
  // Keeps the first failure. The argument is evaluated before the call, so later writes are still
  // attempted after an error.
  const auto step = [&hr](HRESULT result) {
    if (SUCCEEDED(hr)) hr = result;
  };
  if (c.progId) {
    step(SetValue(c.progId, nullptr, description));
    step(SetValue(std::string(c.progId) + "\\CLSID", nullptr, clsid));
    if (c.insertableProgId) step(CreateKey(std::string(c.progId) + "\\Insertable"));
  }
  if (c.viProgId) {
    step(SetValue(c.viProgId, nullptr, c.viDescription ? c.viDescription : description));
    if (c.viClsid) step(SetValue(std::string(c.viProgId) + "\\CLSID", nullptr, clsid));
    // CurVer names the versioned ProgID, so it is written only when the entry has one.
    if (c.progId && c.curVerKey) step(SetValue(std::string(c.viProgId) + "\\CurVer", nullptr, c.progId));
  }
  // Must come before the writes below, which fill the new key; stale subkeys from an earlier
  // registration vanish here.
  step(DeleteTree(clsidKey));  // the class key is replaced whole
  step(SetValue(clsidKey, nullptr, description));
  if (c.progIdUnderClsid) {
    if (c.progId) step(SetValue(clsidKey + "\\ProgID", nullptr, c.progId));
    if (c.viProgId) step(SetValue(clsidKey + "\\VersionIndependentProgID", nullptr, c.viProgId));
  }
  if (c.programmableKey) step(CreateKey(clsidKey + "\\Programmable"));
  step(SetValue(clsidKey + "\\InprocServer32", nullptr, modulePath));
  // An entry that sets the model to null explicitly still gets "Apartment".
  step(SetValue(clsidKey + "\\InprocServer32", "ThreadingModel", c.threadingModel ? c.threadingModel : "Apartment"));
  if (c.control) {
    step(CreateKey(clsidKey + "\\Control"));
    step(CreateKey(clsidKey + "\\Insertable"));
    step(SetValue(clsidKey + "\\ToolboxBitmap32", nullptr, modulePath + ", 1"));
    step(SetValue(clsidKey + "\\MiscStatus", nullptr, "0"));
    step(SetValue(clsidKey + "\\MiscStatus\\1", nullptr, "131473"));
  }
  if (c.typeLibKey || c.control) step(SetValue(clsidKey + "\\TypeLib", nullptr, libid));
  if ((c.versionKey || c.control) && server.version) step(SetValue(clsidKey + "\\Version", nullptr, server.version));
  return hr;
}

}  // namespace

HRESULT ServerGetClassObject(const ServerInfo& server, REFCLSID rclsid, REFIID riid, void** ppv,
                             std::atomic<LONG>& moduleLocks) {
  if (!ppv) return E_POINTER;
  *ppv = nullptr;
  // An entry without a create function is passed over, so asking for it gives the same error as an
  // unknown class.
  for (const ClassEntry& c : server.classes)
    if (c.clsid == rclsid && c.create)
      return ComObject<ClassFactory, IClassFactory>::CreateInstance(nullptr, riid, ppv, c.create, &moduleLocks);
  return CLASS_E_CLASSNOTAVAILABLE;
}

HRESULT ServerRegister(const ServerInfo& server, const std::string& modulePath) {
  // ServerModulePath returns an empty string when the lookup fails, and registering that would
  // leave keys that lead nowhere.
  if (modulePath.empty()) return SELFREG_E_CLASS;
  for (const ClassEntry& c : server.classes) {
    const HRESULT hr = RegisterClass(server, c, modulePath);
    // Stops at the first failing class; the keys of the classes before it remain.
    if (FAILED(hr)) return hr;
  }
  if (server.typeLibHelp && server.version) {
    const std::string key = "TypeLib\\" + StringFromGUID(server.libid) + "\\" + server.version;
    HRESULT hr = SetValue(key, nullptr, server.typeLibHelp);
    if (SUCCEEDED(hr)) hr = SetValue(key + "\\0\\win64", nullptr, modulePath);
    if (SUCCEEDED(hr)) hr = SetValue(key + "\\FLAGS", nullptr, "0");
    // Any type library error is reported as this one code, while class errors keep their own.
    if (FAILED(hr)) return SELFREG_E_TYPELIB;
  }
  return S_OK;
}

HRESULT ServerUnregister(const ServerInfo& server) {
  // Results of the deletions are not checked, so one failure doesn't keep the remaining keys from
  // being tried.
  for (const ClassEntry& c : server.classes) {
    if (c.progId) DeleteTree(c.progId);
    if (c.viProgId) DeleteTree(c.viProgId);
    DeleteTree("CLSID\\" + StringFromGUID(c.clsid));
  }
  return S_OK;
}

std::string ServerModulePath(const void* address) {
  Dl_info info{};
  if (!dladdr(address, &info) || !info.dli_fname) return {};
  char resolved[PATH_MAX];
  // If the path can't be resolved, the loader's own name for the library is returned, which may be
  // relative or a symbolic link.
  if (!realpath(info.dli_fname, resolved)) return info.dli_fname;
  return resolved;
}

}  // namespace korvane::com
