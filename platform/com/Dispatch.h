// IDispatch for dual interfaces from a per-class dispatch table: names (case-insensitive), DISPIDs, property get,
// put and put-ref, methods, optional and named arguments. Arguments are converted from the caller's VARIANTs to
// the member's C++ parameter types by the table, which is built from the dual interface's own methods:
//
//   class CFoo : public DispatchObject<CFoo, IFoo> {
//    public:
//     static const DispatchTable& Dispatch() {
//       using D = DispatchBuilder<IFoo>;
//       static const DispatchTable table{
//           D::PropGet("Count", 1, &IFoo::get_Count),                 // HRESULT get_Count(LONG* pVal)
//           D::PropGet("Item", DISPID_VALUE, &IFoo::get_Item),        // default member
//           D::PropPut("Value", 2, &IFoo::put_Value),                 // HRESULT put_Value(BSTR* name, VARIANT* v)
//           D::Method("Add", 3, &IFoo::Add).Retval(),                 // last parameter is [out, retval]
//           D::Method("Limits", 4, &IFoo::Limits).Optional(1).Params({"Name", "Min", "Max"}),
//           D::PropGet("_NewEnum", DISPID_NEWENUM, &IFoo::get__NewEnum).Hidden(),
//       };
//       return table;
//     }
//     ...the IFoo methods...
//   };
//
// Parameter types: LONG, SHORT (also VARIANT_BOOL), BYTE, ULONG, USHORT, LONGLONG, ULONGLONG, float, double (also
// DATE), BSTR, DECIMAL, CY, VARIANT, VARIANT*, IDispatch*, IUnknown*, any interface pointer, and pointers to the
// scalar types and BSTR (a VT_BYREF argument of the same type is passed through, so [out] values reach the caller).
// A [out, retval] parameter is a pointer to one of those or to an interface pointer; Returns(vt) converts the
// result (a BOOL kept in a LONG becomes True or False).
// VARIANT_BOOL is SHORT to C++, so the table says which members are booleans, as an interface description does:
// Booleans({positions}) for parameters and Returns(VT_BOOL) for a VARIANT_BOOL* result. They are described as
// VT_BOOL and cross with the member's own number, as in a direct call: a 1 stays 1 either way.
// Parameters after the first Optional(n) ones that the caller leaves out arrive as VT_ERROR/DISP_E_PARAMNOTFOUND.
// A member that fails makes Invoke return DISP_E_EXCEPTION with the EXCEPINFO filled from the thread's error
// information (or the code's message text); a member may also throw DispatchException (a code and description,
// as the framework's dispatch exceptions) or ComError.
#pragma once

#include <functional>
#include <initializer_list>
#include <string>
#include <type_traits>
#include <unordered_map>
#include <utility>
#include <vector>

#include "platform/com/ComError.h"
#include "platform/com/ComObject.h"
#include "platform/com/ComPtr.h"
#include "platform/com/TypeInfo.h"
#include "platform/com/Variant.h"

namespace korvane::com {

// Raised by a member to fail with an exception record: wCode (1000 and up by convention) and a description.
class DispatchException : public std::exception {
 public:
  DispatchException(WORD code, std::string description, std::string source = {}, SCODE scode = 0)
      : code_(code), scode_(scode), description_(std::move(description)), source_(std::move(source)) {}
  WORD Code() const { return code_; }
  SCODE Scode() const { return scode_; }
  const std::string& Description() const { return description_; }
  const std::string& Source() const { return source_; }
  const char* what() const noexcept override { return description_.c_str(); }

 private:
  WORD code_;
  SCODE scode_;
  std::string description_, source_;
};

// One member of a dispatch table (type-erased; built by DispatchBuilder).
struct DispatchEntry {
  using Call = std::function<HRESULT(void* object, VARIANT** args, VARIANT* result, UINT* badArg)>;
  std::u16string name;
  DISPID id = DISPID_UNKNOWN;
  WORD kind = DISPATCH_METHOD;  // DISPATCH_METHOD, _PROPERTYGET, _PROPERTYPUT or _PROPERTYPUTREF
  UINT paramCount = 0;          // without the retval
  UINT requiredCount = 0;
  bool retval = false;
  bool hidden = false;
  VARTYPE resultType = VT_EMPTY;    // VT_EMPTY: as the retval parameter's type gives it
  std::vector<VARTYPE> paramTypes;  // VT_VARIANT for VARIANT parameters; | VT_BYREF for pointers
  std::vector<std::u16string> paramNames;
  Call call;
  Call retvalCall;  // the same member with its last parameter as the retval

  // The last parameter is [out, retval].
  DispatchEntry&& Retval() &&;
  // Only the first n parameters must be given.
  DispatchEntry&& Optional(UINT firstOptional) &&;
  DispatchEntry&& Params(std::initializer_list<const char*> names) &&;
  DispatchEntry&& Returns(VARTYPE vt) &&;
  // The parameters at these 0-based positions are VARIANT_BOOL (by value or by reference).
  DispatchEntry&& Booleans(std::initializer_list<UINT> positions) &&;
  DispatchEntry&& Hidden() &&;
};

class DispatchTable {
 public:
  DispatchTable(std::initializer_list<DispatchEntry> entries);
  explicit DispatchTable(std::vector<DispatchEntry> entries);

  HRESULT GetIDsOfNames(LPOLESTR* names, UINT count, DISPID* ids) const;
  // object: the interface pointer the entries were built for.
  HRESULT Invoke(void* object, DISPID id, WORD flags, DISPPARAMS* params, VARIANT* result, EXCEPINFO* excepInfo,
                 UINT* argErr) const;
  const std::vector<DispatchEntry>& Entries() const { return entries_; }
  const DispatchEntry* Find(DISPID id, WORD kind) const;

 private:
  void Index();
  std::vector<DispatchEntry> entries_;
  std::unordered_map<DISPID, std::vector<size_t>> byId_;
  std::unordered_map<std::u16string, DISPID> byName_;  // folded names
};

// A type description of a dispatch table (the table must outlive it; tables are static).
HRESULT CreateDispatchTypeInfo(REFIID iid, const DispatchTable* table, ITypeInfo** out);

// Fills excepInfo for a failed member call (from the thread's error information, else the code's text).
void FillExcepInfo(EXCEPINFO* excepInfo, HRESULT hr);

// ---- argument conversion ----
namespace dispatch_detail {

template <class T>
struct VarTypeOf;
template <>
struct VarTypeOf<int32_t> {
  static constexpr VARTYPE vt = VT_I4;
};
template <>
struct VarTypeOf<int16_t> {
  static constexpr VARTYPE vt = VT_I2;
};
template <>
struct VarTypeOf<int8_t> {
  static constexpr VARTYPE vt = VT_I1;
};
template <>
struct VarTypeOf<char> {
  static constexpr VARTYPE vt = VT_I1;
};
template <>
struct VarTypeOf<uint8_t> {
  static constexpr VARTYPE vt = VT_UI1;
};
template <>
struct VarTypeOf<uint16_t> {
  static constexpr VARTYPE vt = VT_UI2;
};
template <>
struct VarTypeOf<uint32_t> {
  static constexpr VARTYPE vt = VT_UI4;
};
template <>
struct VarTypeOf<int64_t> {
  static constexpr VARTYPE vt = VT_I8;
};
template <>
struct VarTypeOf<uint64_t> {
  static constexpr VARTYPE vt = VT_UI8;
};
template <>
struct VarTypeOf<float> {
  static constexpr VARTYPE vt = VT_R4;
};
template <>
struct VarTypeOf<double> {
  static constexpr VARTYPE vt = VT_R8;
};
template <>
struct VarTypeOf<BSTR> {
  static constexpr VARTYPE vt = VT_BSTR;
};
template <>
struct VarTypeOf<DECIMAL> {
  static constexpr VARTYPE vt = VT_DECIMAL;
};
template <>
struct VarTypeOf<CY> {
  static constexpr VARTYPE vt = VT_CY;
};

template <class T>
concept Scalar = requires {
  VarTypeOf<T>::vt;
};
template <class T>
concept Interface = std::is_base_of_v<IUnknown, T> && requires {
  T::iid;
};

template <class T>
T* ValueOf(VARIANT& v) {
  if constexpr (std::is_same_v<T, DECIMAL>)
    return &v.decVal;
  else
    return reinterpret_cast<T*>(&v.llVal);
}

// Dereferences a VT_VARIANT|VT_BYREF argument.
inline VARIANT* Deref(VARIANT* arg) { return arg->vt == (VT_VARIANT | VT_BYREF) ? arg->pvarVal : arg; }

template <class T>
struct Slot;

template <Scalar T>
struct Slot<T> {
  Variant v;
  static constexpr VARTYPE type = VarTypeOf<T>::vt;
  HRESULT Load(VARIANT* arg) { return VariantChangeType(&v, arg, 0, type); }
  HRESULT PrepareRetval() { return E_UNEXPECTED; }
  T Get() { return *ValueOf<T>(v); }
  void Store(VARIANT*) {}
};

template <Scalar T>
struct Slot<T*> {
  Variant v;
  T* p = nullptr;
  static constexpr VARTYPE type = VarTypeOf<T>::vt | VT_BYREF;
  HRESULT Load(VARIANT* arg) {
    arg = Deref(arg);
    // VARIANT_BOOL is a short: a by-reference VT_BOOL is the same storage and must get the [out] value too.
    if (arg->vt == (VarTypeOf<T>::vt | VT_BYREF) || (std::is_same_v<T, int16_t> && arg->vt == (VT_BOOL | VT_BYREF))) {
      p = static_cast<T*>(arg->byref);
      return S_OK;
    }
    const HRESULT hr = VariantChangeType(&v, arg, 0, VarTypeOf<T>::vt);
    p = ValueOf<T>(v);
    return hr;
  }
  HRESULT PrepareRetval() {
    if constexpr (std::is_same_v<T, DECIMAL>) {
      v.decVal = DECIMAL{};
    }
    v.vt = VarTypeOf<T>::vt;
    p = ValueOf<T>(v);
    return S_OK;
  }
  T* Get() { return p; }
  void Store(VARIANT* result) { v.Detach(result); }
};

template <>
struct Slot<VARIANT*> {
  Variant v;
  VARIANT* p = nullptr;
  static constexpr VARTYPE type = VT_VARIANT | VT_BYREF;
  HRESULT Load(VARIANT* arg) {
    if (arg->vt & VT_BYREF) {
      // The caller's own VARIANT: [out] values written by the member reach it.
      p = Deref(arg);
      return S_OK;
    }
    // A by-value argument stays the caller's: the member gets a copy of its own, which it may clear or replace,
    // and the copy is released after the call.
    p = &v;
    return VariantCopyInd(&v, arg);
  }
  HRESULT PrepareRetval() {
    p = &v;
    return S_OK;
  }
  VARIANT* Get() { return p; }
  void Store(VARIANT* result) { v.Detach(result); }
};

template <>
struct Slot<VARIANT> {
  Variant v;
  VARIANT lent{};  // an array argument, read where the caller keeps it
  bool borrowed = false;
  static constexpr VARTYPE type = VT_VARIANT;
  HRESULT Load(VARIANT* arg) {
    // An [in] array stays the caller's for the call: the member reads it in place, by value as the parameter
    // says, rather than through a copy of every element. Other values are copied.
    const VARIANT* a = Deref(arg);
    if ((a->vt & VT_ARRAY) && (!(a->vt & VT_BYREF) || a->pparray)) {
      lent.vt = a->vt & static_cast<VARTYPE>(~VT_BYREF);
      lent.parray = (a->vt & VT_BYREF) ? *a->pparray : a->parray;
      borrowed = true;
      return S_OK;
    }
    return VariantCopyInd(&v, arg);
  }
  HRESULT PrepareRetval() { return E_UNEXPECTED; }
  VARIANT Get() { return borrowed ? lent : static_cast<VARIANT>(v); }  // a view; the slot or the caller owns it
  void Store(VARIANT*) {}
};

template <>
struct Slot<const VARIANT*> : Slot<VARIANT*> {};

template <Interface I>
struct Slot<I*> {
  ComPtr<I> p;
  static constexpr VARTYPE type = std::is_base_of_v<IDispatch, I> ? VT_DISPATCH : VT_UNKNOWN;
  HRESULT Load(VARIANT* arg) {
    arg = Deref(arg);
    IUnknown* unknown = nullptr;
    switch (arg->vt) {
      case VT_EMPTY:
      case VT_NULL:
        return S_OK;
      case VT_ERROR:  // a left-out optional object is a null pointer
        return arg->scode == DISP_E_PARAMNOTFOUND ? S_OK : DISP_E_TYPEMISMATCH;
      case VT_DISPATCH:
      case VT_UNKNOWN:
        unknown = arg->punkVal;
        break;
      case VT_DISPATCH | VT_BYREF:
      case VT_UNKNOWN | VT_BYREF:
        unknown = arg->ppunkVal ? *arg->ppunkVal : nullptr;
        break;
      default:
        return DISP_E_TYPEMISMATCH;
    }
    if (!unknown) return S_OK;
    return SUCCEEDED(unknown->QueryInterface(I::iid, reinterpret_cast<void**>(p.GetAddressOf()))) ? S_OK
                                                                                                  : DISP_E_TYPEMISMATCH;
  }
  HRESULT PrepareRetval() { return E_UNEXPECTED; }
  I* Get() { return p.Get(); }
  void Store(VARIANT*) {}
};

template <Interface I>
struct Slot<I**> {
  I* p = nullptr;
  static constexpr VARTYPE type = (std::is_base_of_v<IDispatch, I> ? VT_DISPATCH : VT_UNKNOWN) | VT_BYREF;
  ~Slot() {
    if (p) p->Release();
  }
  HRESULT Load(VARIANT*) { return S_OK; }  // an [out] object that is not the retval is dropped
  HRESULT PrepareRetval() { return S_OK; }
  I** Get() { return &p; }
  void Store(VARIANT* result) {
    result->vt = std::is_base_of_v<IDispatch, I> ? VT_DISPATCH : VT_UNKNOWN;
    result->punkVal = std::exchange(p, nullptr);
  }
};

template <class I, class B, class... P, size_t... N>
HRESULT CallMember(I* object, HRESULT (B::*fn)(P...), bool retval, VARIANT** args, VARIANT* result, UINT* badArg,
                   std::index_sequence<N...>) {
  constexpr size_t count = sizeof...(P);
  std::tuple<Slot<std::remove_const_t<P>>...> argSlots;  // not "slots": Qt defines that name as a macro
  HRESULT hr = S_OK;
  const auto load = [&](auto& slot, size_t index) {
    if (FAILED(hr)) return;
    hr = (retval && index == count - 1) ? slot.PrepareRetval() : slot.Load(args[index]);
    if (FAILED(hr) && badArg) *badArg = static_cast<UINT>(index);
  };
  (load(std::get<N>(argSlots), N), ...);
  (void)load;  // unused for members without arguments
  if (FAILED(hr)) return hr;
  hr = (object->*fn)(std::get<N>(argSlots).Get()...);
  if constexpr (count > 0) {
    if (SUCCEEDED(hr) && retval && result) std::get<count - 1>(argSlots).Store(result);
  }
  return hr;
}

}  // namespace dispatch_detail

// Builds the entries of a dispatch table for the interface I (members may be declared in I's bases).
template <class I>
struct DispatchBuilder {
  template <class B, class... P>
  static DispatchEntry Member(const char* name, DISPID id, WORD kind, HRESULT (B::*fn)(P...)) {
    static_assert(std::is_base_of_v<B, I>, "the member belongs to another interface");
    DispatchEntry e;
    e.name = std::u16string(name, name + std::char_traits<char>::length(name));
    e.id = id;
    e.kind = kind;
    e.paramTypes = {dispatch_detail::Slot<std::remove_const_t<P>>::type...};
    e.paramCount = static_cast<UINT>(sizeof...(P));
    e.requiredCount = e.paramCount;
    e.call = [fn](void* object, VARIANT** args, VARIANT* result, UINT* badArg) -> HRESULT {
      return dispatch_detail::CallMember(static_cast<I*>(object), fn, false, args, result, badArg,
                                         std::index_sequence_for<P...>{});
    };
    auto retvalCall = [fn](void* object, VARIANT** args, VARIANT* result, UINT* badArg) -> HRESULT {
      return dispatch_detail::CallMember(static_cast<I*>(object), fn, true, args, result, badArg,
                                         std::index_sequence_for<P...>{});
    };
    e.retvalCall = retvalCall;
    if (kind == DISPATCH_PROPERTYGET && e.paramCount > 0) return std::move(e).Retval();
    return e;
  }
  template <class B, class... P>
  static DispatchEntry Method(const char* name, DISPID id, HRESULT (B::*fn)(P...)) {
    return Member(name, id, DISPATCH_METHOD, fn);
  }
  template <class B, class... P>
  static DispatchEntry PropGet(const char* name, DISPID id, HRESULT (B::*fn)(P...)) {
    return Member(name, id, DISPATCH_PROPERTYGET, fn);
  }
  template <class B, class... P>
  static DispatchEntry PropPut(const char* name, DISPID id, HRESULT (B::*fn)(P...)) {
    return Member(name, id, DISPATCH_PROPERTYPUT, fn);
  }
  template <class B, class... P>
  static DispatchEntry PropPutRef(const char* name, DISPID id, HRESULT (B::*fn)(P...)) {
    return Member(name, id, DISPATCH_PROPERTYPUTREF, fn);
  }
};

// IDispatch over Derived::Dispatch() (a static function returning the class's DispatchTable) for the dual
// interface Dual; the other interfaces complete the interface map. GetTypeInfo describes the table (TypeInfo.h).
template <class Derived, class Dual, class... Others>
class DispatchObject : public ComObject<Derived, Dual, Others...> {
 public:
  HRESULT GetTypeInfoCount(UINT* pctinfo) override {
    if (!pctinfo) return E_POINTER;
    *pctinfo = 1;
    return S_OK;
  }
  HRESULT GetTypeInfo(UINT iTInfo, LCID, ITypeInfo** ppTInfo) override {
    if (!ppTInfo) return E_POINTER;
    *ppTInfo = nullptr;
    if (iTInfo != 0) return DISP_E_BADINDEX;
    return CreateDispatchTypeInfo(Dual::iid, &Derived::Dispatch(), ppTInfo);
  }
  HRESULT GetIDsOfNames(REFIID, LPOLESTR* rgszNames, UINT cNames, LCID, DISPID* rgDispId) override {
    return Derived::Dispatch().GetIDsOfNames(rgszNames, cNames, rgDispId);
  }
  HRESULT Invoke(DISPID dispIdMember, REFIID, LCID, WORD wFlags, DISPPARAMS* pDispParams, VARIANT* pVarResult,
                 EXCEPINFO* pExcepInfo, UINT* puArgErr) override {
    return Derived::Dispatch().Invoke(static_cast<Dual*>(static_cast<Derived*>(this)), dispIdMember, wFlags,
                                      pDispParams, pVarResult, pExcepInfo, puArgErr);
  }
};

}  // namespace korvane::com
