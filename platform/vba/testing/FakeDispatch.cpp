#include "platform/vba/testing/FakeDispatch.h"

#include "platform/com/VariantEnumerator.h"
#include "platform/com/WideText.h"
#include "platform/core/Text.h"

namespace korvane::vba::testing {
namespace {

// One id per name across all fakes.
std::map<std::string, DISPID>& Ids() {
  static std::map<std::string, DISPID> ids;
  return ids;
}
std::map<DISPID, std::string>& Names() {
  static std::map<DISPID, std::string> names;
  return names;
}

DISPID IdOf(const std::string& key) {
  auto [it, added] = Ids().emplace(key, static_cast<DISPID>(Ids().size() + 100));
  if (added) Names()[it->second] = key;
  return it->second;
}

}  // namespace

com::ComPtr<FakeDispatch> FakeDispatch::Create(std::string name) {
  com::ComPtr<FakeDispatch> p;
  p.Attach(new FakeDispatch(std::move(name)));
  return p;
}

std::string FakeDispatch::Key(const std::string& name) { return Cp1252Lower(name); }

HRESULT FakeDispatch::QueryInterface(REFIID riid, void** ppv) {
  if (!ppv) return E_POINTER;
  if (riid == IID_IUnknown || riid == IID_IDispatch) {
    *ppv = static_cast<IDispatch*>(this);
    AddRef();
    return S_OK;
  }
  *ppv = nullptr;
  return E_NOINTERFACE;
}

ULONG FakeDispatch::Release() {
  const ULONG left = --refs_;
  if (left == 0) delete this;
  return left;
}

HRESULT FakeDispatch::GetTypeInfoCount(UINT* count) {
  if (!count) return E_POINTER;
  *count = 0;
  return S_OK;
}

HRESULT FakeDispatch::GetIDsOfNames(REFIID, LPOLESTR* names, UINT count, LCID, DISPID* ids) {
  HRESULT hr = S_OK;
  ++lookups_;
  for (UINT i = 0; i < count; ++i) {
    const std::string key = Key(com::WideToAnsi(names[i]));
    if (i == 0 && (missing_.count(key) || (!only_.empty() && !only_.count(key)))) {
      ids[i] = DISPID_UNKNOWN;
      hr = DISP_E_UNKNOWNNAME;
      continue;
    }
    ids[i] = IdOf(key);
  }
  return hr;
}

com::Variant FakeDispatch::Property(const std::string& name) const {
  const auto it = properties_.find(Key(name));
  return it == properties_.end() ? com::Variant() : it->second;
}

HRESULT FakeDispatch::Invoke(DISPID id, REFIID, LCID, WORD flags, DISPPARAMS* params, VARIANT* result, EXCEPINFO* excep,
                             UINT*) {
  if (id == DISPID_NEWENUM) {
    IEnumVARIANT* en = nullptr;
    const HRESULT hr = com::VariantEnumerator::Create(items_, this, &en);
    if (FAILED(hr)) return hr;
    result->vt = VT_UNKNOWN;
    result->punkVal = en;
    return S_OK;
  }
  const auto nameIt = Names().find(id);
  const std::string key = nameIt == Names().end() ? std::string() : nameIt->second;
  if (key.empty() || missing_.count(key) || (!only_.empty() && !only_.count(key))) return DISP_E_MEMBERNOTFOUND;
  if (!quiet_) {
    Call call;
    call.member = key;
    call.flags = flags;
    const UINT named = params->cNamedArgs;
    // Positional arguments are stored last-first after the named ones.
    for (UINT i = params->cArgs; i-- > named;) {
      call.types.push_back(params->rgvarg[i].vt);
      com::Variant v;
      VariantCopyInd(&v, &params->rgvarg[i]);
      call.values.push_back(std::move(v));
    }
    for (UINT i = 0; i < named; ++i) {
      call.types.push_back(params->rgvarg[i].vt);
      com::Variant v;
      VariantCopyInd(&v, &params->rgvarg[i]);
      call.values.push_back(std::move(v));
      const DISPID nid = params->rgdispidNamedArgs[i];
      call.named.push_back(nid == DISPID_PROPERTYPUT ? "=" : Names()[nid]);
    }
    calls_.push_back(std::move(call));
  }
  if (const auto h = handlers_.find(key); h != handlers_.end()) return h->second(*this, params, result, excep);
  if (flags & (DISPATCH_PROPERTYPUT | DISPATCH_PROPERTYPUTREF)) {
    if (params->cArgs == 0) return DISP_E_BADPARAMCOUNT;
    com::Variant v;
    VariantCopyInd(&v, &params->rgvarg[0]);
    properties_[key] = std::move(v);
    return S_OK;
  }
  if (result) {
    const auto p = properties_.find(key);
    if (p != properties_.end()) return VariantCopy(result, &p->second);
  }
  return S_OK;
}

}  // namespace korvane::vba::testing
