// An in-process server library: its class table, class factories, the four exports and registration.
//
//   const ClassEntry kClasses[] = {
//       {CLSID_NQParameterSet, &CreateObject<CNQParameterSet>, "NQParamLib.NQParameterSet.1",
//        "NQParamLib.NQParameterSet", "NQParameterSet Class", "Free"},
//   };
//   const ServerInfo kServer{LIBID_NQPARAMLIBLib, "1.0", "NQParamLib 1.0 Type Library", kClasses};
//   KORVANE_COM_SERVER(kServer)      // defines DllGetClassObject, DllCanUnloadNow, DllRegister/UnregisterServer
//
// Registration writes under HKEY_CLASSES_ROOT of the registry store:
//   <ProgID.1>               = description, CLSID = {clsid}                     (Insertable when asked)
//   <ProgID>                 = description, CLSID = {clsid} (unless viClsid is false), CurVer = <ProgID.1>
//   CLSID\{clsid}            = description (replaced whole), ProgID, VersionIndependentProgID (unless
//                              progIdUnderClsid is false), InprocServer32 = the library's full path with
//                              ThreadingModel, Programmable, TypeLib = {libid} and Version (when asked)
//   controls add Control, Insertable, ToolboxBitmap32 = "<path>, 1", MiscStatus = "0" with 1 = "131473"
//   TypeLib\{libid}\<version> = help string, with 0\win64 = the library path (when a help string is given)
// Unregistration removes the ProgID keys and the CLSID keys of the table and keeps the type library's.
#pragma once

#include <span>
#include <string>

#include "platform/com/ComObject.h"

namespace korvane::com {

using CreateFunction = HRESULT (*)(IUnknown* outer, REFIID riid, void** ppv);

// The create function of a ComObject class, for the class table.
template <class T>
HRESULT CreateObject(IUnknown* outer, REFIID riid, void** ppv) {
  return T::CreateInstance(outer, riid, ppv);
}

struct ClassEntry {
  CLSID clsid;
  CreateFunction create;              // null: in the table for registration only
  const char* progId = nullptr;       // "ZTControls.ZTMassSpectrum.1"; null: no ProgID keys
  const char* viProgId = nullptr;     // "ZTControls.ZTMassSpectrum"
  const char* description = nullptr;  // "ZTMassSpectrum Class"
  const char* threadingModel = "Apartment";
  bool control = false;                 // Control, Insertable, ToolboxBitmap32, MiscStatus
  bool typeLibKey = true;               // TypeLib under CLSID
  bool curVerKey = true;                // CurVer under the version-independent ProgID
  bool programmableKey = true;          // Programmable under CLSID
  bool versionKey = true;               // Version under CLSID
  bool viClsid = true;                  // CLSID under the version-independent ProgID
  bool progIdUnderClsid = true;         // ProgID and VersionIndependentProgID under CLSID
  bool insertableProgId = false;        // Insertable under the versioned ProgID
  const char* viDescription = nullptr;  // the version-independent key's description, when it differs
};

struct ServerInfo {
  GUID libid;
  const char* version;      // "1.0"
  const char* typeLibHelp;  // registers TypeLib\{libid} when not null
  std::span<const ClassEntry> classes;
};

// The class factory of a class of the table (CLASS_E_CLASSNOTAVAILABLE for others); its LockServer counts in
// moduleLocks.
HRESULT ServerGetClassObject(const ServerInfo& server, REFCLSID rclsid, REFIID riid, void** ppv,
                             std::atomic<LONG>& moduleLocks);
// S_OK when no object of the calling library is alive and no server lock is held.
inline HRESULT ServerCanUnloadNow() { return ModuleLockCount() == 0 ? S_OK : S_FALSE; }
// modulePath: the library's full path (ServerModulePath gives it for a symbol of the library).
HRESULT ServerRegister(const ServerInfo& server, const std::string& modulePath);
HRESULT ServerUnregister(const ServerInfo& server);
// The full path of the shared library that holds address.
std::string ServerModulePath(const void* address);

}  // namespace korvane::com

#define KORVANE_COM_SERVER(server)                                                                          \
  extern "C" __attribute__((visibility("default"))) HRESULT DllGetClassObject(REFCLSID rclsid, REFIID riid, \
                                                                              void** ppv) {                 \
    return korvane::com::ServerGetClassObject(server, rclsid, riid, ppv, korvane::com::ModuleLocks());      \
  }                                                                                                         \
  extern "C" __attribute__((visibility("default"))) HRESULT DllCanUnloadNow() {                             \
    return korvane::com::ServerCanUnloadNow();                                                              \
  }                                                                                                         \
  extern "C" __attribute__((visibility("default"))) HRESULT DllRegisterServer() {                           \
    return korvane::com::ServerRegister(server, korvane::com::ServerModulePath(&server));                   \
  }                                                                                                         \
  extern "C" __attribute__((visibility("default"))) HRESULT DllUnregisterServer() {                         \
    return korvane::com::ServerUnregister(server);                                                          \
  }
