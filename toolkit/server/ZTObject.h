// Base of the ZTControls server's classes: reference counting, QueryInterface and aggregation from the
// component runtime, IDispatch from the interface's dispatch table, and the conventions every class shares (texts
// as ANSI, VARIANT_BOOL, own-implementation checks on partner objects).
#pragma once

#include <string>
#include <type_traits>

#include "platform/com/ComObject.h"
#include "platform/com/ComPtr.h"
#include "platform/com/OleAuto.h"
#include "toolkit/ZTEarlyBoundObject.h"
#include "toolkit/server/ZTDispatch.h"

namespace zt {

// Incoming text: a null BSTR is empty.
std::string ToAnsi(BSTR text);
// Outgoing text, allocated for the caller to free.
HRESULT ToBstr(const std::string& text, BSTR* out);
inline VARIANT_BOOL ToVariantBool(bool b) { return b ? VARIANT_TRUE : VARIANT_FALSE; }
// Only VARIANT_TRUE counts as true.
inline bool IsTrue(VARIANT_BOOL v) { return v == VARIANT_TRUE; }

// The server's own object behind a partner argument: asks for interface I (a failure is returned) and then needs
// the object to be of class Impl (else `impl` stays null and S_OK is returned, the caller decides what that means).
template <class Impl, class I>
HRESULT OwnObject(IUnknown* arg, korvane::com::ComPtr<I>& held, Impl*& impl) {
  impl = nullptr;
  if (!arg) return E_POINTER;
  HRESULT hr = arg->QueryInterface(I::iid, reinterpret_cast<void**>(&held));
  if (FAILED(hr)) return hr;
  if (!held) return E_NOINTERFACE;
  impl = dynamic_cast<Impl*>(held.Get());
  return S_OK;
}

template <class Derived, class I>
using ZTObjectBase = std::conditional_t<HasDispatchTable<I>, korvane::com::DispatchObject<Derived, I>,
                                        ZTEarlyBoundObject<Derived, I>>;

// The server's classes can be aggregated, and are called by name or dispatch id as well as through the vtable.
template <class Derived, class I>
class ZTObject : public ZTObjectBase<Derived, I> {
 public:
  static constexpr bool kAggregatable = true;
  static const korvane::com::DispatchTable& Dispatch()
    requires HasDispatchTable<I>
  {
    return ZTDispatchOf<I>::Table();
  }
};

}  // namespace zt
