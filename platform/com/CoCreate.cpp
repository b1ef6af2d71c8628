// Creation by class id and ProgID through the registry store, and the small COM library calls around it.
#include <dlfcn.h>

#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>

#include "platform/com/ComApi.h"
#include "platform/com/ComError.h"
#include "platform/com/ComPtr.h"
#include "platform/com/WideText.h"
#include "platform/core/Guid.h"
#include "platform/core/Registry.h"
#include "platform/core/Text.h"

using korvane::com::ComPtr;

namespace {

using GetClassObjectFn = HRESULT (*)(REFCLSID, REFIID, void**);

// The mutex guards all the other members. It is recursive because LoadServer holds it during
// dlopen, and a library's initialisers may call back into this code on the same thread.
struct State {
  std::recursive_mutex mutex;
  std::map<std::string, GetClassObjectFn> libraries;  // loaded once, never unloaded
  // Keyed by cookie rather than class id, so one class can be registered more than once and each
  // registration revoked on its own.
  std::map<DWORD, std::pair<CLSID, ComPtr<IUnknown>>> registered;
  DWORD nextCookie = 1;
};

State& TheState() {
  static auto* state = new State;  // outlives static objects that may still create objects at exit
  return *state;
}

// The default value of HKCR\path; false when the key does not exist.
bool ReadDefault(const std::string& path, std::string* out) {
  HKEY key = nullptr;
  if (RegOpenKeyExA(HKEY_CLASSES_ROOT, path.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS) return false;
  DWORD type = 0, size = 0;
  // The first query passes no buffer and only learns the type and size.
  LONG rc = RegQueryValueExA(key, nullptr, nullptr, &type, nullptr, &size);
  std::string value;
  // A key whose default value is missing or not text still returns true with an empty string, so
  // callers that need a value test for empty as well.
  if (rc == ERROR_SUCCESS && (type == REG_SZ || type == REG_EXPAND_SZ)) {
    value.resize(size);
    rc = RegQueryValueExA(key, nullptr, nullptr, &type, reinterpret_cast<BYTE*>(value.data()), &size);
    // The size counts stored bytes, terminator included, so the string is cut at its first zero:
    // "/a.so" stored as 6 bytes ends up with length 5. A failed second read gives an empty string.
    value.resize(rc == ERROR_SUCCESS ? std::strlen(value.c_str()) : 0);
  }
  RegCloseKey(key);
  *out = value;
  return true;
}

// Leaves error information on the thread and passes hr back, so callers can return the result
// directly.
HRESULT Fail(HRESULT hr, const std::string& description) {
  return korvane::com::ReportError(hr, IID_IClassFactory, "CoCreateInstance", description);
}

// The lock is held from lookup to insertion, so two threads asking for the same path cannot both
// load it. Failures are not remembered, and a later call tries again.
HRESULT LoadServer(const std::string& path, GetClassObjectFn* fn) {
  State& s = TheState();
  std::lock_guard lock(s.mutex);
  auto it = s.libraries.find(path);
  if (it != s.libraries.end()) {
    *fn = it->second;
    return S_OK;
  }
  // Only a full path: a bare name would let the loader's search path decide which code runs.
  if (path.empty() || path[0] != '/') return Fail(CO_E_DLLNOTFOUND, "Server path is not absolute: " + path);
  // RTLD_NOW makes unresolved symbols fail here instead of in the middle of a later call.
  // RTLD_LOCAL keeps one server's symbols from satisfying another's.
  void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!handle) {
    const char* why = dlerror();
    return Fail(CO_E_DLLNOTFOUND, "Cannot load " + path + ": " + (why ? why : "unknown reason"));
  }
  auto get = reinterpret_cast<GetClassObjectFn>(dlsym(handle, "DllGetClassObject"));
  if (!get) {
    dlclose(handle);
    return Fail(CO_E_ERRORINDLL, path + " has no DllGetClassObject");
  }
  // The handle is dropped without dlclose, which keeps the stored function pointer valid for the
  // life of the process.
  s.libraries.emplace(path, get);
  *fn = get;
  return S_OK;
}

// The found flag is separate from the result because S_OK is also returned when nothing is
// registered.
HRESULT FindRegistered(REFCLSID rclsid, REFIID riid, void** ppv, bool* found) {
  State& s = TheState();
  ComPtr<IUnknown> object;
  {
    std::lock_guard lock(s.mutex);
    // The loop runs on after a match, so with several registrations of a class the one with the
    // highest cookie wins.
    for (auto& [cookie, entry] : s.registered)
      if (entry.first == rclsid) object = entry.second;
  }
  *found = static_cast<bool>(object);
  // Called after the lock is released, so foreign code does not run under the mutex; the local
  // ComPtr keeps the object alive if it is revoked meanwhile.
  return object ? object->QueryInterface(riid, ppv) : S_OK;
}

// Counted per thread: the first CoInitialize on a thread returns S_OK, nested ones S_FALSE.
thread_local int t_initialised = 0;

}  // namespace

HRESULT CoInitialize(void*) { return t_initialised++ == 0 ? S_OK : S_FALSE; }
HRESULT CoInitializeEx(void*, DWORD) { return CoInitialize(nullptr); }
void CoUninitialize() {
  if (t_initialised > 0) --t_initialised;
}
HRESULT OleRun(IUnknown* pUnknown) { return pUnknown ? S_OK : E_INVALIDARG; }

HRESULT CoGetClassObject(REFCLSID rclsid, CLSCTX dwClsContext, void*, REFIID riid, void** ppv) {
  if (!ppv) return E_POINTER;
  *ppv = nullptr;
  bool found = false;
  const HRESULT registered = FindRegistered(rclsid, riid, ppv, &found);
  // A registered object that lacks riid ends the search with its own error; the registry is not
  // tried as a fallback.
  if (found) return registered;
  // CLSCTX_INPROC is 0x1 | 0x2, so a request for CLSCTX_LOCAL_SERVER (0x4) alone stops here,
  // though a registered object would already have answered it.
  if (!(dwClsContext & CLSCTX_INPROC)) return REGDB_E_CLASSNOTREG;

  const std::string clsidKey = "CLSID\\" + StringFromGUID(rclsid);
  std::string path;
  if (!ReadDefault(clsidKey + "\\InprocServer32", &path) || path.empty()) return REGDB_E_CLASSNOTREG;
  GetClassObjectFn get = nullptr;
  const HRESULT loaded = LoadServer(path, &get);
  if (FAILED(loaded)) return loaded;
  return get(rclsid, riid, ppv);
}

HRESULT CoCreateInstance(REFCLSID rclsid, IUnknown* pUnkOuter, CLSCTX dwClsContext, REFIID riid, void** ppv) {
  if (!ppv) return E_POINTER;
  *ppv = nullptr;
  // The factory reference is dropped on return; the caller gets only the new object.
  ComPtr<IClassFactory> factory;
  const HRESULT hr =
      CoGetClassObject(rclsid, dwClsContext, nullptr, IID_IClassFactory, factory.ReleaseAndGetVoidAddress());
  if (FAILED(hr)) return hr;
  return factory->CreateInstance(pUnkOuter, riid, ppv);
}

HRESULT CoRegisterClassObject(REFCLSID rclsid, IUnknown* pUnk, CLSCTX, DWORD, DWORD* lpdwRegister) {
  if (!pUnk || !lpdwRegister) return E_INVALIDARG;
  State& s = TheState();
  std::lock_guard lock(s.mutex);
  *lpdwRegister = s.nextCookie++;
  s.registered.emplace(*lpdwRegister, std::make_pair(rclsid, ComPtr<IUnknown>(pUnk)));
  return S_OK;
}

HRESULT CoRevokeClassObject(DWORD dwRegister) {
  // Declared before the lock so that it is destroyed after it: the reference is released once the
  // mutex is free, and a destructor run by that release does not hold up other threads.
  ComPtr<IUnknown> released;
  State& s = TheState();
  std::lock_guard lock(s.mutex);
  auto it = s.registered.find(dwRegister);
  if (it == s.registered.end()) return E_INVALIDARG;
  released = std::move(it->second.second);
  s.registered.erase(it);
  return S_OK;
}

HRESULT CLSIDFromProgID(LPCOLESTR lpszProgID, CLSID* lpclsid) {
  if (!lpszProgID || !lpclsid) return E_INVALIDARG;
  return korvane::com::CLSIDFromProgID(
      Utf16ToCp1252(std::u16string_view(lpszProgID, korvane::com::WideLength(lpszProgID))), lpclsid);
}

HRESULT ProgIDFromCLSID(REFCLSID clsid, LPOLESTR* lplpszProgID) {
  if (!lplpszProgID) return E_INVALIDARG;
  *lplpszProgID = nullptr;
  std::string progId;
  if (!ReadDefault("CLSID\\" + StringFromGUID(clsid) + "\\ProgID", &progId) || progId.empty())
    return REGDB_E_CLASSNOTREG;
  const std::u16string wide = Cp1252ToUtf16(progId);
  // One extra character for the terminating zero, which the memcpy below takes from c_str().
  auto* out = static_cast<LPOLESTR>(CoTaskMemAlloc((wide.size() + 1) * sizeof(OLECHAR)));
  if (!out) return E_OUTOFMEMORY;
  std::memcpy(out, wide.c_str(), (wide.size() + 1) * sizeof(OLECHAR));
  *lplpszProgID = out;
  return S_OK;
}

HRESULT CLSIDFromString(LPCOLESTR lpsz, CLSID* pclsid) {
  if (!lpsz || !pclsid) return E_INVALIDARG;
  const std::string text = Utf16ToCp1252(std::u16string_view(lpsz, korvane::com::WideLength(lpsz)));
  // 32 hex digits, 4 hyphens and 2 braces make 38 characters.
  if (text.size() != 38 || text.front() != '{') return CO_E_CLASSSTRING;
  return GUIDFromString(text, pclsid) ? S_OK : CO_E_CLASSSTRING;
}

HRESULT IIDFromString(LPCOLESTR lpsz, IID* lpiid) {
  // Only the format error is translated; E_INVALIDARG for a null argument passes through.
  const HRESULT hr = CLSIDFromString(lpsz, lpiid);
  return hr == CO_E_CLASSSTRING ? CO_E_IIDSTRING : hr;
}

int StringFromGUID2(REFGUID rguid, LPOLESTR lpsz, int cchMax) {
  // 38 characters plus the terminating zero; a smaller buffer is left untouched.
  if (!lpsz || cchMax < 39) return 0;
  const std::string text = StringFromGUID(rguid);
  for (size_t i = 0; i < text.size(); ++i) lpsz[i] = static_cast<OLECHAR>(text[i]);
  lpsz[text.size()] = 0;
  return static_cast<int>(text.size() + 1);
}

HRESULT StringFromCLSID(REFCLSID rclsid, LPOLESTR* lplpsz) {
  if (!lplpsz) return E_INVALIDARG;
  *lplpsz = static_cast<LPOLESTR>(CoTaskMemAlloc(39 * sizeof(OLECHAR)));
  if (!*lplpsz) return E_OUTOFMEMORY;
  // The buffer has exactly the 39 characters required, so the result needs no check.
  StringFromGUID2(rclsid, *lplpsz, 39);
  return S_OK;
}

// A zero size becomes one byte, since malloc(0) may return null, which callers would take for lack
// of memory.
void* CoTaskMemAlloc(size_t cb) { return std::malloc(cb ? cb : 1); }
// Without the substitution, realloc with size 0 could free the block; here it stays allocated and
// the caller still has to free it.
void* CoTaskMemRealloc(void* pv, size_t cb) { return std::realloc(pv, cb ? cb : 1); }
void CoTaskMemFree(void* pv) { std::free(pv); }

namespace korvane::com {

HRESULT CLSIDFromProgID(const std::string& progId, CLSID* clsid) {
  if (!clsid) return E_INVALIDARG;
  std::string text;
  if (!progId.empty() && ReadDefault(progId + "\\CLSID", &text) && GUIDFromString(text, clsid)) return S_OK;
  // A version-independent ProgID without its own CLSID names its current version.
  std::string current;
  // If "A.B" has CurVer "A.B.2", the class id is read from A.B.2\CLSID. Only one step is followed,
  // and an entry naming itself is skipped because its CLSID was already tried.
  if (!progId.empty() && ReadDefault(progId + "\\CurVer", &current) && !current.empty() && current != progId &&
      ReadDefault(current + "\\CLSID", &text) && GUIDFromString(text, clsid))
    return S_OK;
  return CO_E_CLASSSTRING;
}

HRESULT CoCreateInstance(const std::string& progId, REFIID riid, void** ppv) {
  if (!ppv) return E_POINTER;
  *ppv = nullptr;
  CLSID clsid;
  const HRESULT hr = CLSIDFromProgID(progId, &clsid);
  // An unknown ProgID is reported like an unregistered class, so callers meet one code for both.
  if (FAILED(hr)) return hr == CO_E_CLASSSTRING ? REGDB_E_CLASSNOTREG : hr;
  return ::CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER, riid, ppv);
}

}  // namespace korvane::com
