// SafeArray: an owned SAFEARRAY; SafeArrayData<T>: scoped access to its elements (lock + data pointer).
//   SafeArray a(VT_R8, {{n, 0}});                    // one dimension of n elements, lower bound 0
//   { SafeArrayData<double> d(a); for (double& x : d) x = 0; }   // AccessData ... UnaccessData
//   a.Put({i}, &x); a.Get({i}, &x);                 // element by index vector (dimension 1 first)
//   Variant v = Variant::FromArray(a.Detach());     // VT_ARRAY | VT_R8
// Bounds are given dimension 1 first, as SafeArrayCreate takes them. Failures throw ComError.
#pragma once

#include <initializer_list>
#include <utility>

#include "platform/com/ComError.h"
#include "platform/com/OleAuto.h"

namespace korvane::com {

class SafeArray {
 public:
  SafeArray() = default;
  SafeArray(VARTYPE vt, std::initializer_list<SAFEARRAYBOUND> bounds, void* extra = nullptr);
  // Takes ownership of psa.
  explicit SafeArray(SAFEARRAY* psa) : psa_(psa) {}
  SafeArray(const SafeArray& other);
  SafeArray(SafeArray&& other) noexcept : psa_(std::exchange(other.psa_, nullptr)) {}
  ~SafeArray();
  SafeArray& operator=(SafeArray other) noexcept {
    std::swap(psa_, other.psa_);
    return *this;
  }

  static SafeArray Vector(VARTYPE vt, ULONG count, LONG lowerBound = 0) {
    return SafeArray(vt, {SAFEARRAYBOUND{count, lowerBound}});
  }
  // A copy of the array a VARIANT holds (by value or by reference); E_INVALIDARG when it holds none.
  static SafeArray CopyFrom(const VARIANT& v);

  SAFEARRAY* Get() const { return psa_; }
  SAFEARRAY* Detach() { return std::exchange(psa_, nullptr); }
  void Attach(SAFEARRAY* psa);
  explicit operator bool() const { return psa_ != nullptr; }

  UINT Dims() const { return SafeArrayGetDim(psa_); }
  LONG LowerBound(UINT dim = 1) const;
  LONG UpperBound(UINT dim = 1) const;
  ULONG Count(UINT dim = 1) const { return static_cast<ULONG>(UpperBound(dim) - LowerBound(dim) + 1); }
  VARTYPE ElementType() const;

  // pv as for SafeArrayGetElement / SafeArrayPutElement; these return the HRESULT instead of throwing.
  HRESULT Get(std::initializer_list<LONG> indices, void* pv) const;
  HRESULT Put(std::initializer_list<LONG> indices, void* pv);

 private:
  SAFEARRAY* psa_ = nullptr;
};

template <class T>
class SafeArrayData {
 public:
  // E_INVALIDARG (as ComError) when T is not the size of the array's elements.
  explicit SafeArrayData(SAFEARRAY* psa) : psa_(psa) {
    if (psa_ && psa_->cbElements != sizeof(T)) throw ComError(E_INVALIDARG);
    void* data = nullptr;
    ComCheck(SafeArrayAccessData(psa_, &data));
    data_ = static_cast<T*>(data);
    size_ = 1;
    for (UINT d = 0; d < psa_->cDims; ++d) size_ *= psa_->rgsabound[d].cElements;
  }
  explicit SafeArrayData(const SafeArray& a) : SafeArrayData(a.Get()) {}
  SafeArrayData(const SafeArrayData&) = delete;
  SafeArrayData& operator=(const SafeArrayData&) = delete;
  ~SafeArrayData() { SafeArrayUnaccessData(psa_); }

  T* data() const { return data_; }
  size_t size() const { return size_; }
  T& operator[](size_t i) const { return data_[i]; }
  T* begin() const { return data_; }
  T* end() const { return data_ + size_; }

 private:
  SAFEARRAY* psa_;
  T* data_ = nullptr;
  size_t size_ = 0;
};

}  // namespace korvane::com
