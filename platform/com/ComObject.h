// ComObject<Derived, Interfaces...>: reference counting and QueryInterface for a server's classes, from the list
// of interfaces the class implements (its interface map). IUnknown is answered, and IDispatch for the first
// listed interface that derives from it (a dual interface).
//
//   class CFoo : public ComObject<CFoo, IFoo, ISupportErrorInfo> {
//    public:
//     static constexpr bool kAggregatable = true;   // optional; false by default (CLASS_E_NOAGGREGATION)
//     HRESULT FinalConstruct();                     // optional; runs after construction, may fail creation
//     HRESULT QueryInterfaceExtra(REFIID, void**) override;  // optional: tear-offs, aggregated inner objects
//     HRESULT Bar(LONG x) override;
//   };
//   IFoo* foo; CFoo::CreateInstance(&foo);                         // reference count 1
//   CFoo::CreateInstance(pUnkOuter, riid, ppv);                    // what a class factory calls
//
// When created inside an outer object (aggregation), the object's IUnknown methods delegate to the outer one and
// the outer holds the non-delegating inner IUnknown handed out by CreateInstance.
// Every live object holds the lock of its module (ModuleLocks) that DllCanUnloadNow consults.
#pragma once

#include <atomic>
#include <new>
#include <type_traits>

#include "platform/com/OleAuto.h"

namespace korvane::com {

// Live objects and LockServer locks of the shared library (or program) the code is compiled into: the counter is
// hidden, so each server library counts its own objects for its DllCanUnloadNow.
__attribute__((visibility("hidden"))) inline std::atomic<LONG>& ModuleLocks() {
  static std::atomic<LONG> locks{0};
  return locks;
}
inline void ModuleLock() { ++ModuleLocks(); }
inline void ModuleUnlock() { --ModuleLocks(); }
inline LONG ModuleLockCount() { return ModuleLocks().load(); }

template <class Derived, class First, class... Rest>
class ComObject : public First, public Rest... {
 public:
  static constexpr bool kAggregatable = false;

  ComObject() { ModuleLock(); }
  ComObject(const ComObject&) = delete;
  ComObject& operator=(const ComObject&) = delete;
  virtual ~ComObject() { ModuleUnlock(); }

  HRESULT QueryInterface(REFIID riid, void** ppv) override {
    return outer_ ? outer_->QueryInterface(riid, ppv) : InternalQueryInterface(riid, ppv);
  }
  ULONG AddRef() override { return outer_ ? outer_->AddRef() : InternalAddRef(); }
  ULONG Release() override { return outer_ ? outer_->Release() : InternalRelease(); }

  // Interfaces beyond the map; must AddRef what it hands out.
  virtual HRESULT QueryInterfaceExtra(REFIID riid, void** ppv) { return E_NOINTERFACE; }
  HRESULT FinalConstruct() { return S_OK; }

  HRESULT InternalQueryInterface(REFIID riid, void** ppv) {
    if (!ppv) return E_POINTER;
    *ppv = nullptr;
    if (IUnknown* found = FindInterface(riid)) {
      found->AddRef();
      *ppv = found;
      return S_OK;
    }
    return QueryInterfaceExtra(riid, ppv);
  }
  ULONG InternalAddRef() { return ++refs_; }
  ULONG InternalRelease() {
    const ULONG left = --refs_;
    if (left == 0) delete this;
    return left;
  }

  // The non-delegating IUnknown of this object (the one an aggregating outer holds).
  IUnknown* GetUnknown() { return &nonDelegating_; }
  // The controlling IUnknown: the outer object when aggregated, else this object.
  IUnknown* GetControllingUnknown() { return outer_ ? outer_ : static_cast<IUnknown*>(static_cast<First*>(this)); }

  template <class... Args>
  static HRESULT CreateInstance(IUnknown* pUnkOuter, REFIID riid, void** ppv, Args&&... args) {
    if (!ppv) return E_POINTER;
    *ppv = nullptr;
    if (pUnkOuter && (!Derived::kAggregatable || !(riid == IID_IUnknown))) return CLASS_E_NOAGGREGATION;
    Derived* object = new (std::nothrow) Derived(std::forward<Args>(args)...);
    if (!object) return E_OUTOFMEMORY;
    object->outer_ = pUnkOuter;
    object->InternalAddRef();
    HRESULT hr = object->FinalConstruct();
    if (SUCCEEDED(hr)) {
      if (pUnkOuter) {
        object->nonDelegating_.AddRef();
        *ppv = object->GetUnknown();
      } else {
        hr = object->InternalQueryInterface(riid, ppv);
      }
    }
    object->InternalRelease();
    return hr;
  }
  template <class I, class... Args>
  static HRESULT CreateInstance(I** pp, Args&&... args) {
    return CreateInstance(nullptr, I::iid, reinterpret_cast<void**>(pp), std::forward<Args>(args)...);
  }

 protected:
  ULONG RefCount() const { return refs_; }

 private:
  IUnknown* FindInterface(REFIID riid) {
    if (riid == IID_IUnknown) return static_cast<First*>(this);
    IUnknown* found = nullptr;
    const auto match = [&](auto* asInterface) {
      using I = std::remove_pointer_t<decltype(asInterface)>;
      if (!found && riid == I::iid) found = asInterface;
    };
    match(static_cast<First*>(this));
    (match(static_cast<Rest*>(this)), ...);
    if (!found && riid == IID_IDispatch) {
      const auto dispatch = [&](auto* asInterface) {
        using I = std::remove_pointer_t<decltype(asInterface)>;
        if constexpr (std::is_base_of_v<IDispatch, I>)
          if (!found) found = static_cast<IDispatch*>(asInterface);
      };
      dispatch(static_cast<First*>(this));
      (dispatch(static_cast<Rest*>(this)), ...);
    }
    return found;
  }

  // The non-delegating IUnknown handed to an aggregating outer object.
  struct NonDelegating final : IUnknown {
    explicit NonDelegating(ComObject* o) : owner_(o) {}
    ComObject* owner() { return owner_; }
    ComObject* owner_;
    HRESULT QueryInterface(REFIID riid, void** ppv) override {
      if (ppv && riid == IID_IUnknown) {
        AddRef();
        *ppv = this;
        return S_OK;
      }
      return owner()->InternalQueryInterface(riid, ppv);
    }
    ULONG AddRef() override { return owner()->InternalAddRef(); }
    ULONG Release() override { return owner()->InternalRelease(); }
  };
  std::atomic<ULONG> refs_{0};
  IUnknown* outer_ = nullptr;
  NonDelegating nonDelegating_{this};
};

}  // namespace korvane::com
