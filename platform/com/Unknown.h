// IUnknown and IClassFactory: the base of every component interface.
// Interfaces are abstract structs with virtual methods; each names its interface id as the static member `iid`,
// so templates (ComPtr, ComObject) find it without a separate table:
//   struct IFoo : IDispatch { static constexpr IID iid = IID_IFoo; virtual HRESULT Bar(LONG x) = 0; };
#pragma once

#include "platform/com/HResult.h"

// {00000000-0000-0000-C000-000000000046} style ids of the platform interfaces.
inline constexpr GUID MakeOleGuid(uint32_t data1) {
  return GUID{data1, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};
}
inline constexpr IID IID_NULL{};
inline constexpr IID IID_IUnknown = MakeOleGuid(0x00000000);
inline constexpr IID IID_IClassFactory = MakeOleGuid(0x00000001);
inline constexpr IID IID_IMarshal = MakeOleGuid(0x00000003);

struct IUnknown {
  static constexpr IID iid = IID_IUnknown;
  virtual HRESULT QueryInterface(REFIID riid, void** ppvObject) = 0;
  virtual ULONG AddRef() = 0;
  virtual ULONG Release() = 0;

  template <class Q>
  HRESULT QueryInterface(Q** pp) {
    return QueryInterface(Q::iid, reinterpret_cast<void**>(pp));
  }

 protected:
  ~IUnknown() = default;  // objects die through Release only
};
using LPUNKNOWN = IUnknown*;

struct IClassFactory : IUnknown {
  static constexpr IID iid = IID_IClassFactory;
  virtual HRESULT CreateInstance(IUnknown* pUnkOuter, REFIID riid, void** ppvObject) = 0;
  virtual HRESULT LockServer(BOOL fLock) = 0;
};

// The interface id of an interface type, as the original's __uuidof.
template <class I>
constexpr const IID& uuidof() {
  return I::iid;
}
