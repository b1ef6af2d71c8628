// CreateErrorInfo, SetErrorInfo and GetErrorInfo: one error-information slot per thread.
#include "platform/com/Bstr.h"
#include "platform/com/ComObject.h"
#include "platform/com/ComPtr.h"

namespace {

using korvane::com::Bstr;
using korvane::com::ComObject;
using korvane::com::ComPtr;

class ErrorInfo : public ComObject<ErrorInfo, IErrorInfo, ICreateErrorInfo> {
 public:
  HRESULT GetGUID(GUID* pGUID) override {
    if (!pGUID) return E_INVALIDARG;
    *pGUID = guid_;
    return S_OK;
  }
  HRESULT GetSource(BSTR* out) override { return source_.CopyTo(out); }
  HRESULT GetDescription(BSTR* out) override { return description_.CopyTo(out); }
  HRESULT GetHelpFile(BSTR* out) override { return helpFile_.CopyTo(out); }
  HRESULT GetHelpContext(DWORD* out) override {
    if (!out) return E_INVALIDARG;
    *out = helpContext_;
    return S_OK;
  }
  HRESULT SetGUID(REFGUID rguid) override {
    guid_ = rguid;
    return S_OK;
  }
  HRESULT SetSource(LPOLESTR text) override { return Assign(source_, text); }
  HRESULT SetDescription(LPOLESTR text) override { return Assign(description_, text); }
  HRESULT SetHelpFile(LPOLESTR text) override { return Assign(helpFile_, text); }
  HRESULT SetHelpContext(DWORD context) override {
    helpContext_ = context;
    return S_OK;
  }

 private:
  static HRESULT Assign(Bstr& field, LPOLESTR text) {
    BSTR copy = SysAllocString(text);
    if (text && !copy) return E_OUTOFMEMORY;
    field = Bstr::Attach(copy);
    return S_OK;
  }

  GUID guid_{};
  Bstr source_, description_, helpFile_;
  DWORD helpContext_ = 0;
};

ComPtr<IErrorInfo>& ThreadSlot() {
  thread_local ComPtr<IErrorInfo> slot;
  return slot;
}

}  // namespace

HRESULT CreateErrorInfo(ICreateErrorInfo** pperrinfo) {
  if (!pperrinfo) return E_INVALIDARG;
  return ErrorInfo::CreateInstance(pperrinfo);
}

HRESULT SetErrorInfo(ULONG, IErrorInfo* perrinfo) {
  ThreadSlot() = perrinfo;
  return S_OK;
}

HRESULT GetErrorInfo(ULONG, IErrorInfo** pperrinfo) {
  if (!pperrinfo) return E_INVALIDARG;
  *pperrinfo = ThreadSlot().Detach();
  return *pperrinfo ? S_OK : S_FALSE;
}
