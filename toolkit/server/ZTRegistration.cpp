/*
 * Writes and removes the registry entries that let COM find the server's classes, driven by
 * ZTClassTable. Each class gets a versioned ProgID, a version-independent one and a CLSID key,
 * which refer to one another; the type library entries follow once every class has succeeded.
 */
#include "toolkit/server/ZTRegistration.h"

#include <filesystem>

#include "platform/com/HResult.h"
#include "platform/core/Guid.h"
#include "platform/core/Registry.h"
#include "toolkit/ZTControlsIds.h"
#include "toolkit/server/ZTClassTable.h"

namespace {

// Sets the default value (empty name) or a named value of HKCR\path, creating the key.
LONG SetText(const std::string& path, const char* name, const std::string& value) {
  HKEY key = nullptr;
  LONG rc = RegCreateKeyExA(HKEY_CLASSES_ROOT, path.c_str(), 0, nullptr, 0, KEY_WRITE, nullptr, &key, nullptr);
  if (rc != ERROR_SUCCESS) return rc;
  // REG_SZ data must include the terminating null, hence size plus one.
  rc = RegSetValueExA(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                      static_cast<DWORD>(value.size() + 1));
  RegCloseKey(key);
  return rc;
}

LONG CreateKey(const std::string& path) {
  HKEY key = nullptr;
  LONG rc = RegCreateKeyExA(HKEY_CLASSES_ROOT, path.c_str(), 0, nullptr, 0, KEY_WRITE, nullptr, &key, nullptr);
  if (rc == ERROR_SUCCESS) RegCloseKey(key);
  return rc;
}

}  // namespace

HRESULT ZTRegisterServer(const std::string& libraryPath) {
  const std::string libid = StringFromGUID(LIBID_ZTCONTROLSLib);
  LONG rc = ERROR_SUCCESS;
  // Keeps the first error only. The argument is evaluated before step runs, so later writes are
  // still attempted after a failure.
  auto step = [&rc](LONG r) {
    if (rc == ERROR_SUCCESS) rc = r;
  };
  for (const auto& c : ZTClassTable()) {
    const std::string name = c.name;
    const std::string description = name + " Class";
    // A class named Foo gets "ZTControls.Foo.1" and "ZTControls.Foo".
    const std::string progId = "ZTControls." + name + ".1", indep = "ZTControls." + name;
    const std::string clsid = StringFromGUID(*c.clsid), clsidKey = "CLSID\\" + clsid;
    step(SetText(progId, "", description));
    step(SetText(progId + "\\CLSID", "", clsid));
    step(SetText(indep, "", description));
    step(SetText(indep + "\\CurVer", "", progId));
    if (c.versionIndependentClsid) step(SetText(indep + "\\CLSID", "", clsid));
    // The result is ignored because the key need not exist yet. This must come before the writes
    // under clsidKey, or it would delete them.
    RegDeleteTreeA(HKEY_CLASSES_ROOT, clsidKey.c_str());  // the class key is replaced whole
    step(SetText(clsidKey, "", description));
    step(SetText(clsidKey + "\\ProgID", "", progId));
    step(SetText(clsidKey + "\\VersionIndependentProgID", "", indep));
    step(CreateKey(clsidKey + "\\Programmable"));
    step(SetText(clsidKey + "\\InprocServer32", "", libraryPath));
    step(SetText(clsidKey + "\\InprocServer32", "ThreadingModel", "Apartment"));
    if (c.typeLibraryKey) step(SetText(clsidKey + "\\TypeLib", "", libid));
    // Stops at the first class that failed; keys already written remain.
    if (rc != ERROR_SUCCESS) return HRESULT_FROM_WIN32(rc);
  }
  // The type library: no type information is served, but its registration names the server and its version.
  const std::string lib = "TypeLib\\" + libid + "\\1.0";
  step(SetText(lib, "", "ZTControls 1.0 Type Library"));
  step(SetText(lib + "\\0\\win32", "", libraryPath));
  step(SetText(lib + "\\FLAGS", "", "0"));
  step(SetText(lib + "\\HELPDIR", "", std::filesystem::path(libraryPath).parent_path().string()));
  // Class errors have returned above, so a failure here comes from the type library entries.
  return rc == ERROR_SUCCESS ? S_OK : SELFREG_E_TYPELIB;
}

// Deletion results are ignored, so calling this when some or all keys are absent still returns
// S_OK.
HRESULT ZTUnregisterServer() {
  for (const auto& c : ZTClassTable()) {
    const std::string name = c.name;
    RegDeleteTreeA(HKEY_CLASSES_ROOT, ("ZTControls." + name + ".1").c_str());
    RegDeleteTreeA(HKEY_CLASSES_ROOT, ("ZTControls." + name).c_str());
    RegDeleteTreeA(HKEY_CLASSES_ROOT, ("CLSID\\" + StringFromGUID(*c.clsid)).c_str());
  }
  return S_OK;
}
