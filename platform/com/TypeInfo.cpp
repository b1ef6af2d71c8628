// The type description of a dispatch table.
#include "platform/com/TypeInfo.h"

#include "platform/com/Dispatch.h"

namespace korvane::com {
namespace {

class DispatchTypeInfo : public ComObject<DispatchTypeInfo, ITypeInfo> {
 public:
  DispatchTypeInfo(const IID& iid, const DispatchTable* table) : iid_(iid), table_(table) {}

  HRESULT GetTypeAttr(TYPEATTR** ppTypeAttr) override {
    if (!ppTypeAttr) return E_POINTER;
    auto* attr = new TYPEATTR{};
    attr->guid = iid_;
    attr->typekind = TKIND_DISPATCH;
    attr->cFuncs = static_cast<WORD>(table_->Entries().size());
    attr->wTypeFlags = TYPEFLAG_FDUAL | TYPEFLAG_FDISPATCHABLE;
    attr->wMajorVerNum = 1;
    *ppTypeAttr = attr;
    return S_OK;
  }
  HRESULT GetFuncDesc(UINT index, FUNCDESC** ppFuncDesc) override {
    if (!ppFuncDesc) return E_POINTER;
    *ppFuncDesc = nullptr;
    if (index >= table_->Entries().size()) return TYPE_E_ELEMENTNOTFOUND;
    const DispatchEntry& e = table_->Entries()[index];
    auto* f = new FUNCDESC{};
    f->memid = e.id;
    f->invkind = static_cast<INVOKEKIND>(e.kind);
    f->cParams = static_cast<SHORT>(e.paramCount);
    f->cParamsOpt = static_cast<SHORT>(e.paramCount - e.requiredCount);
    f->lprgvt = new VARTYPE[e.paramCount ? e.paramCount : 1];
    for (UINT i = 0; i < e.paramCount; ++i) f->lprgvt[i] = e.paramTypes[i];
    f->vtReturn =
        e.retval ? (e.resultType != VT_EMPTY ? e.resultType : static_cast<VARTYPE>(e.paramTypes.back() & ~VT_BYREF))
                 : static_cast<VARTYPE>(VT_EMPTY);
    f->wFuncFlags = e.hidden ? FUNCFLAG_FHIDDEN : 0;
    *ppFuncDesc = f;
    return S_OK;
  }
  HRESULT GetNames(MEMBERID memid, BSTR* rgBstrNames, UINT cMaxNames, UINT* pcNames) override {
    if (!rgBstrNames || !pcNames) return E_POINTER;
    *pcNames = 0;
    const DispatchEntry* best = nullptr;
    for (const DispatchEntry& e : table_->Entries())
      if (e.id == memid && (!best || e.paramNames.size() > best->paramNames.size())) best = &e;
    if (!best) return TYPE_E_ELEMENTNOTFOUND;
    if (cMaxNames == 0) return S_OK;
    rgBstrNames[(*pcNames)++] = Bstr(std::u16string_view(best->name)).Detach();
    for (const std::u16string& p : best->paramNames) {
      if (*pcNames >= cMaxNames) break;
      rgBstrNames[(*pcNames)++] = Bstr(std::u16string_view(p)).Detach();
    }
    return S_OK;
  }
  HRESULT GetIDsOfNames(LPOLESTR* rgszNames, UINT cNames, MEMBERID* pMemId) override {
    return table_->GetIDsOfNames(rgszNames, cNames, pMemId);
  }
  HRESULT Invoke(void* pvInstance, MEMBERID memid, WORD wFlags, DISPPARAMS* pDispParams, VARIANT* pVarResult,
                 EXCEPINFO* pExcepInfo, UINT* puArgErr) override {
    if (!pvInstance) return E_INVALIDARG;
    return table_->Invoke(pvInstance, memid, wFlags, pDispParams, pVarResult, pExcepInfo, puArgErr);
  }
  HRESULT GetDocumentation(MEMBERID memid, BSTR* pBstrName, BSTR* pBstrDocString, DWORD* pdwHelpContext,
                           BSTR* pBstrHelpFile) override {
    if (pBstrDocString) *pBstrDocString = nullptr;
    if (pdwHelpContext) *pdwHelpContext = 0;
    if (pBstrHelpFile) *pBstrHelpFile = nullptr;
    if (pBstrName) *pBstrName = nullptr;
    if (memid == MEMBERID_NIL) return S_OK;
    for (const DispatchEntry& e : table_->Entries())
      if (e.id == memid) {
        if (pBstrName) *pBstrName = Bstr(std::u16string_view(e.name)).Detach();
        return S_OK;
      }
    return TYPE_E_ELEMENTNOTFOUND;
  }
  void ReleaseTypeAttr(TYPEATTR* pTypeAttr) override { delete pTypeAttr; }
  void ReleaseFuncDesc(FUNCDESC* pFuncDesc) override {
    if (pFuncDesc) delete[] pFuncDesc->lprgvt;
    delete pFuncDesc;
  }

 private:
  IID iid_;
  const DispatchTable* table_;
};

}  // namespace

HRESULT CreateDispatchTypeInfo(REFIID iid, const DispatchTable* table, ITypeInfo** out) {
  if (!out) return E_POINTER;
  *out = nullptr;
  if (!table) return E_INVALIDARG;
  return DispatchTypeInfo::CreateInstance(nullptr, IID_ITypeInfo, reinterpret_cast<void**>(out), iid, table);
}

}  // namespace korvane::com
