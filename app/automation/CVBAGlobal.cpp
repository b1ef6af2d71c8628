#include "app/automation/CVBAGlobal.h"

#include "app/automation/AutoInterfaces.h"
#include "app/automation/AutomationHost.h"
#include "app/automation/CAutoApp.h"
#include "platform/com/ComPtr.h"
#include "platform/com/WideText.h"
#include "platform/core/Text.h"

namespace korvane::automation {

CVBAGlobal* CVBAGlobal::Create() { return new CVBAGlobal; }

HRESULT CVBAGlobal::QueryInterface(REFIID riid, void** ppv) {
  if (!ppv) return E_POINTER;
  if (riid == IID_IUnknown || riid == IID_IDispatch || riid == IID_IVBAGlobal) {
    *ppv = static_cast<IDispatch*>(this);
    AddRef();
    return S_OK;
  }
  *ppv = nullptr;
  return E_NOINTERFACE;
}

ULONG CVBAGlobal::Release() {
  const ULONG left = --refs_;
  if (left == 0) delete this;
  return left;
}

HRESULT CVBAGlobal::GetTypeInfoCount(UINT* count) {
  if (!count) return E_POINTER;
  *count = 0;
  return S_OK;
}

HRESULT CVBAGlobal::GetIDsOfNames(REFIID, LPOLESTR* names, UINT count, LCID, DISPID* ids) {
  if (!names || !ids) return E_POINTER;
  HRESULT hr = S_OK;
  for (UINT i = 0; i < count; ++i) {
    const std::string name = com::WideToAnsi(names[i]);
    ids[i] = DISPID_UNKNOWN;
    if (i == 0 && EqualsNoCase(name, "Application"))
      ids[i] = kApplication;
    else if (i == 0 && EqualsNoCase(name, "ActiveDocument"))
      ids[i] = kActiveDocument;
    else
      hr = DISP_E_UNKNOWNNAME;
  }
  return hr;
}

IDispatch* CVBAGlobal::GetApplication() {
  if (!Host()) return nullptr;
  return GetAppDispatch(true);
}

IDispatch* CVBAGlobal::GetActiveDocument() {
  if (!Host()) return nullptr;
  CAutoApp* app = GetAutoApp();
  if (!app) return nullptr;
  IDualAutoDoc* doc = nullptr;
  if (FAILED(app->get_ActiveDocument(&doc)) || !doc) return nullptr;
  IDispatch* d = nullptr;
  doc->QueryInterface(IID_IDispatch, reinterpret_cast<void**>(&d));
  doc->Release();
  return d;
}

HRESULT CVBAGlobal::Invoke(DISPID id, REFIID, LCID, WORD flags, DISPPARAMS* params, VARIANT* result, EXCEPINFO*,
                           UINT*) {
  if (id != kApplication && id != kActiveDocument) return DISP_E_MEMBERNOTFOUND;
  // Both are read-only: a put is refused as a property that cannot be set.
  if (flags & (DISPATCH_PROPERTYPUT | DISPATCH_PROPERTYPUTREF)) return DISP_E_MEMBERNOTFOUND;
  if (params && params->cArgs != 0) return DISP_E_BADPARAMCOUNT;
  IDispatch* value = id == kApplication ? GetApplication() : GetActiveDocument();
  if (!result) {
    if (value) value->Release();
    return S_OK;
  }
  VariantClear(result);
  result->vt = VT_DISPATCH;
  result->pdispVal = value;  // the reference passes to the caller
  return S_OK;
}

}  // namespace korvane::automation
