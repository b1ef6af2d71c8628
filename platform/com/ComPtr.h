// ComPtr<T>: a reference-counting smart pointer for component interfaces (AddRef on copy, Release on reset).
//   ComPtr<IFoo> foo;
//   HRESULT hr = foo.CoCreateInstance(CLSID_Foo);      // or ::CoCreateInstance(..., IID_IFoo, (void**)&foo)
//   ComPtr<IDispatch> disp = foo.As<IDispatch>();     // QueryInterface; empty when not supported
//   ComCheck(foo->Bar(1), foo.Get(), IID_IFoo);         // throws ComError (see ComError.h) on failure
// operator& releases what the pointer held, so &p can be passed as an out-argument.
#pragma once

#include <cstddef>
#include <memory>
#include <utility>

#include "platform/com/ComApi.h"

namespace korvane::com {

template <class T>
class ComPtr {
 public:
  ComPtr() = default;
  ComPtr(std::nullptr_t) {}
  ComPtr(T* p) : p_(p) {
    if (p_) p_->AddRef();
  }
  ComPtr(const ComPtr& other) : ComPtr(other.p_) {}
  ComPtr(ComPtr&& other) noexcept : p_(std::exchange(other.p_, nullptr)) {}
  template <class U>
  ComPtr(const ComPtr<U>& other) : ComPtr(static_cast<T*>(other.Get())) {}
  ~ComPtr() { Reset(); }

  ComPtr& operator=(const ComPtr& other) {
    if (this != std::addressof(other)) ComPtr(other).Swap(*this);
    return *this;
  }
  ComPtr& operator=(ComPtr&& other) noexcept {
    if (this != std::addressof(other)) {
      Reset();
      p_ = std::exchange(other.p_, nullptr);
    }
    return *this;
  }
  ComPtr& operator=(T* p) {
    ComPtr(p).Swap(*this);
    return *this;
  }
  ComPtr& operator=(std::nullptr_t) {
    Reset();
    return *this;
  }

  T* Get() const { return p_; }
  T* operator->() const { return p_; }
  T& operator*() const { return *p_; }
  operator T*() const { return p_; }
  explicit operator bool() const { return p_ != nullptr; }
  // Releases the current pointer and hands out its slot, for out-arguments.
  T** operator&() {
    Reset();
    return &p_;
  }
  T** GetAddressOf() { return &p_; }
  void** ReleaseAndGetVoidAddress() {
    Reset();
    return reinterpret_cast<void**>(&p_);
  }

  void Reset() {
    if (T* p = std::exchange(p_, nullptr)) p->Release();
  }
  // Takes over a reference the caller already owns.
  void Attach(T* p) {
    Reset();
    p_ = p;
  }
  // Gives up the reference without releasing it.
  T* Detach() { return std::exchange(p_, nullptr); }
  HRESULT CopyTo(T** pp) const {
    if (!pp) return E_POINTER;
    *pp = p_;
    if (p_) p_->AddRef();
    return S_OK;
  }
  void Swap(ComPtr& other) noexcept { std::swap(p_, other.p_); }

  // Creates an object of the class and keeps its T interface (CoCreateInstance).
  HRESULT CoCreateInstance(REFCLSID clsid, IUnknown* outer = nullptr, CLSCTX context = CLSCTX_ALL) {
    Reset();
    return ::CoCreateInstance(clsid, outer, context, T::iid, reinterpret_cast<void**>(&p_));
  }

  template <class Q>
  HRESULT QueryInterface(Q** pp) const {
    if (!pp) return E_POINTER;
    *pp = nullptr;
    if (!p_) return E_POINTER;
    return p_->QueryInterface(Q::iid, reinterpret_cast<void**>(pp));
  }
  // The interface Q of the same object, or an empty pointer.
  template <class Q>
  ComPtr<Q> As() const {
    ComPtr<Q> q;
    if (p_) p_->QueryInterface(Q::iid, reinterpret_cast<void**>(q.GetAddressOf()));
    return q;
  }
  // True when both point at the same object (compared through IUnknown).
  bool IsSameObject(IUnknown* other) const {
    if (!p_ || !other) return p_ == nullptr && other == nullptr;
    ComPtr<IUnknown> a = As<IUnknown>(), b;
    other->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(b.GetAddressOf()));
    return a.Get() == b.Get();
  }

 private:
  T* p_ = nullptr;
};

}  // namespace korvane::com
