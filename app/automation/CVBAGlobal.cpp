#include "app/automation/CVBAGlobal.h"

#include "app/automation/AutoInterfaces.h"
#include "app/automation/AutomationHost.h"
#include "app/automation/CAutoApp.h"
#include "platform/com/Dispatch.h"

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

const com::DispatchTable& CVBAGlobal::Dispatch() {
  using D = com::DispatchBuilder<CVBAGlobal>;
  static const com::DispatchTable table{
      D::PropGet("Application", kApplication, &CVBAGlobal::get_Application),
      D::PropGet("ActiveDocument", kActiveDocument, &CVBAGlobal::get_ActiveDocument),
  };
  return table;
}

HRESULT CVBAGlobal::GetTypeInfoCount(UINT* count) {
  if (!count) return E_POINTER;
  *count = 1;
  return S_OK;
}

HRESULT CVBAGlobal::GetTypeInfo(UINT index, LCID, ITypeInfo** info) {
  if (!info) return E_POINTER;
  *info = nullptr;
  if (index != 0) return DISP_E_BADINDEX;
  return com::CreateDispatchTypeInfo(IID_IVBAGlobal, &Dispatch(), info);
}

HRESULT CVBAGlobal::GetIDsOfNames(REFIID, LPOLESTR* names, UINT count, LCID, DISPID* ids) {
  return Dispatch().GetIDsOfNames(names, count, ids);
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

HRESULT CVBAGlobal::get_Application(IDispatch** value) {
  if (!value) return E_POINTER;
  *value = GetApplication();
  return S_OK;
}

HRESULT CVBAGlobal::get_ActiveDocument(IDispatch** value) {
  if (!value) return E_POINTER;
  *value = GetActiveDocument();
  return S_OK;
}

// Both members are read-only: the table has no put, so a put is refused as a member that cannot be set.
HRESULT CVBAGlobal::Invoke(DISPID id, REFIID, LCID, WORD flags, DISPPARAMS* params, VARIANT* result,
                           EXCEPINFO* excep, UINT* argErr) {
  if (result) VariantClear(result);
  return Dispatch().Invoke(static_cast<CVBAGlobal*>(this), id, flags, params, result, excep, argErr);
}

}  // namespace korvane::automation
