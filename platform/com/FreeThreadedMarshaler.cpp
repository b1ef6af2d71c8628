// The free-threaded marshaler: an aggregatable object answering IMarshal.
#include "platform/com/ComApi.h"
#include "platform/com/ComObject.h"

namespace {

class FreeThreadedMarshaler : public korvane::com::ComObject<FreeThreadedMarshaler, IMarshal> {
 public:
  static constexpr bool kAggregatable = true;

  HRESULT GetUnmarshalClass(REFIID, void*, DWORD, void*, DWORD, CLSID*) override { return E_NOTIMPL; }
  HRESULT GetMarshalSizeMax(REFIID, void*, DWORD, void*, DWORD, DWORD*) override { return E_NOTIMPL; }
  HRESULT MarshalInterface(IStream*, REFIID, void*, DWORD, void*, DWORD) override { return E_NOTIMPL; }
  HRESULT UnmarshalInterface(IStream*, REFIID, void**) override { return E_NOTIMPL; }
  HRESULT ReleaseMarshalData(IStream*) override { return E_NOTIMPL; }
  HRESULT DisconnectObject(DWORD) override { return S_OK; }
};

}  // namespace

HRESULT CoCreateFreeThreadedMarshaler(IUnknown* punkOuter, IUnknown** ppunkMarshal) {
  if (!ppunkMarshal) return E_INVALIDARG;
  return FreeThreadedMarshaler::CreateInstance(punkOuter, IID_IUnknown, reinterpret_cast<void**>(ppunkMarshal));
}
