// Creating objects by class id or ProgID. Classes are found through the registry store under
// HKEY_CLASSES_ROOT (written by korvane-regsvr, see ServerModule.h): CLSID\{...}\InprocServer32 names the shared
// library, which is loaded once (dlopen) and asked for the class object (DllGetClassObject).
//   ComPtr<INQParameterSet> set;
//   HRESULT hr = CoCreateInstance(CLSID_NQParameterSet, nullptr, CLSCTX_INPROC_SERVER, IID_INQParameterSet,
//                                 reinterpret_cast<void**>(&set));
// Results: REGDB_E_CLASSNOTREG for a class without registration (or without an in-process server),
// CO_E_DLLNOTFOUND when the library cannot be loaded, CO_E_ERRORINDLL when it has no DllGetClassObject; the
// last two leave error information naming the library. Class objects registered in-process with
// CoRegisterClassObject are found first.
#pragma once

#include <string>

#include "platform/com/OleAuto.h"

using CLSCTX = DWORD;
inline constexpr CLSCTX CLSCTX_INPROC_SERVER = 0x1;
inline constexpr CLSCTX CLSCTX_INPROC_HANDLER = 0x2;
inline constexpr CLSCTX CLSCTX_LOCAL_SERVER = 0x4;
inline constexpr CLSCTX CLSCTX_REMOTE_SERVER = 0x10;
inline constexpr CLSCTX CLSCTX_INPROC = CLSCTX_INPROC_SERVER | CLSCTX_INPROC_HANDLER;
inline constexpr CLSCTX CLSCTX_SERVER = CLSCTX_INPROC_SERVER | CLSCTX_LOCAL_SERVER | CLSCTX_REMOTE_SERVER;
inline constexpr CLSCTX CLSCTX_ALL =
    CLSCTX_INPROC_SERVER | CLSCTX_INPROC_HANDLER | CLSCTX_LOCAL_SERVER | CLSCTX_REMOTE_SERVER;
inline constexpr DWORD REGCLS_SINGLEUSE = 0;
inline constexpr DWORD REGCLS_MULTIPLEUSE = 1;
inline constexpr DWORD COINIT_APARTMENTTHREADED = 0x2;
inline constexpr DWORD COINIT_MULTITHREADED = 0x0;

// Apartments do not exist here: every object may be called from any thread, so these only count.
HRESULT CoInitialize(void* reserved);
HRESULT CoInitializeEx(void* reserved, DWORD coInit);
void CoUninitialize();
// Nothing to run for an in-process object.
HRESULT OleRun(IUnknown* pUnknown);

// The free-threaded marshaler that objects callable from any thread aggregate. There are no apartments to marshal
// between here, so it only answers IMarshal (whose calls report E_NOTIMPL) for the objects that ask for it.
struct IStream;
struct IMarshal : IUnknown {
  static constexpr IID iid = IID_IMarshal;
  virtual HRESULT GetUnmarshalClass(REFIID riid, void* pv, DWORD dwDestContext, void* pvDestContext, DWORD mshlflags,
                                    CLSID* pCid) = 0;
  virtual HRESULT GetMarshalSizeMax(REFIID riid, void* pv, DWORD dwDestContext, void* pvDestContext, DWORD mshlflags,
                                    DWORD* pSize) = 0;
  virtual HRESULT MarshalInterface(IStream* pStm, REFIID riid, void* pv, DWORD dwDestContext, void* pvDestContext,
                                   DWORD mshlflags) = 0;
  virtual HRESULT UnmarshalInterface(IStream* pStm, REFIID riid, void** ppv) = 0;
  virtual HRESULT ReleaseMarshalData(IStream* pStm) = 0;
  virtual HRESULT DisconnectObject(DWORD dwReserved) = 0;
};
// punkOuter: the object that aggregates the marshaler (its QueryInterface hands IID_IMarshal to the inner
// IUnknown returned here).
HRESULT CoCreateFreeThreadedMarshaler(IUnknown* punkOuter, IUnknown** ppunkMarshal);

HRESULT CoGetClassObject(REFCLSID rclsid, CLSCTX dwClsContext, void* pvReserved, REFIID riid, void** ppv);
HRESULT CoCreateInstance(REFCLSID rclsid, IUnknown* pUnkOuter, CLSCTX dwClsContext, REFIID riid, void** ppv);
HRESULT CoRegisterClassObject(REFCLSID rclsid, IUnknown* pUnk, CLSCTX dwClsContext, DWORD flags, DWORD* lpdwRegister);
HRESULT CoRevokeClassObject(DWORD dwRegister);

HRESULT CLSIDFromProgID(LPCOLESTR lpszProgID, CLSID* lpclsid);
// *lplpszProgID is allocated with CoTaskMemAlloc; the caller frees it with CoTaskMemFree.
HRESULT ProgIDFromCLSID(REFCLSID clsid, LPOLESTR* lplpszProgID);
// "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}", either case; CO_E_CLASSSTRING otherwise.
HRESULT CLSIDFromString(LPCOLESTR lpsz, CLSID* pclsid);
HRESULT IIDFromString(LPCOLESTR lpsz, IID* lpiid);
// Upper-case with braces; cchMax must hold 39 characters. Returns the characters written with the zero, or 0.
int StringFromGUID2(REFGUID rguid, LPOLESTR lpsz, int cchMax);
HRESULT StringFromCLSID(REFCLSID rclsid, LPOLESTR* lplpsz);
void* CoTaskMemAlloc(size_t cb);
void* CoTaskMemRealloc(void* pv, size_t cb);
void CoTaskMemFree(void* pv);

namespace korvane::com {

// cp1252 conveniences for the calls above.
HRESULT CLSIDFromProgID(const std::string& progId, CLSID* clsid);
HRESULT CoCreateInstance(const std::string& progId, REFIID riid, void** ppv);

}  // namespace korvane::com
