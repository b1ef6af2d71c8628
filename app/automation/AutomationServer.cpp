#include "app/automation/AutomationServer.h"

#include "app/automation/CAutoApp.h"
#include "app/automation/CAutoChro.h"
#include "app/automation/CAutoSpec.h"
#include "app/automation/CAutoDoc.h"
#include "platform/com/ComApi.h"
#include "platform/com/ComPtr.h"
#include "platform/com/ServerModule.h"
#include "platform/core/Guid.h"
#include "platform/core/Registry.h"
#include "platform/core/Text.h"

#include <string>
#include <vector>

namespace korvane::automation {

namespace {

const com::ClassEntry kClasses[] = {
    {CLSID_Application, &com::CreateObject<CAutoApp>, nullptr, "Korvane.Application", "Korvane Application"},
    {CLSID_Document, &com::CreateObject<CAutoDoc>, nullptr, "Korvane.Document", "Korvane Document"},
};
const com::ServerInfo kServer{LIBID_Korvane, "4.2", nullptr, kClasses};

std::vector<DWORD>& Cookies() {
  static std::vector<DWORD> cookies;
  return cookies;
}

bool WriteKey(const std::string& path, const std::string& value) {
  HKEY key = nullptr;
  if (RegCreateKeyExA(HKEY_CLASSES_ROOT, path.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS, nullptr,
                      &key, nullptr) != ERROR_SUCCESS)
    return false;
  const LONG rc = RegSetValueExA(key, nullptr, 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                                 static_cast<DWORD>(value.size() + 1));
  RegCloseKey(key);
  return rc == ERROR_SUCCESS;
}

}  // namespace

HRESULT RegisterAutomationClasses() {
  if (!Cookies().empty()) return S_OK;
  // The Document objects reach the document's operations and make their view objects.
  UseDocumentOperations();
  RegisterViewObjects();
  for (const com::ClassEntry& entry : kClasses) {
    com::ComPtr<IUnknown> factory;
    HRESULT hr = com::ServerGetClassObject(kServer, entry.clsid, IID_IClassFactory,
                                           reinterpret_cast<void**>(factory.GetAddressOf()), com::ModuleLocks());
    DWORD cookie = 0;
    if (SUCCEEDED(hr))
      hr = CoRegisterClassObject(entry.clsid, factory.Get(), CLSCTX_LOCAL_SERVER, REGCLS_MULTIPLEUSE, &cookie);
    if (FAILED(hr)) {
      RevokeAutomationClasses();
      return hr;
    }
    Cookies().push_back(cookie);
    const std::string clsid = StringFromGUID(entry.clsid);
    if (!WriteKey(entry.viProgId, entry.description) || !WriteKey(std::string(entry.viProgId) + "\\CLSID", clsid) ||
        !WriteKey("CLSID\\" + clsid, entry.description) || !WriteKey("CLSID\\" + clsid + "\\ProgID", entry.viProgId)) {
      RevokeAutomationClasses();
      return E_ACCESSDENIED;
    }
  }
  return S_OK;
}

void RevokeAutomationClasses() {
  for (DWORD cookie : Cookies()) CoRevokeClassObject(cookie);
  Cookies().clear();
}

IDispatch* CreateProgramObject(const std::u16string& progId, int& err) {
  constexpr int kCantCreateObject = 429;
  err = kCantCreateObject;
  const std::string name = Utf16ToUtf8(progId);
  for (const com::ClassEntry& entry : kClasses) {
    if (!EqualsNoCase(name, entry.viProgId)) continue;
    IDispatch* object = nullptr;
    if (FAILED(CoCreateInstance(entry.clsid, nullptr, CLSCTX_LOCAL_SERVER, IID_IDispatch,
                                reinterpret_cast<void**>(&object))))
      return nullptr;
    err = 0;
    return object;
  }
  return nullptr;
}

}  // namespace korvane::automation
