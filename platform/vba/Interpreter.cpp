// The interpreter: runs a compiled procedure's statement list over a frame of variables, calling objects through
// IDispatch. Operators are our own; conversions and comparisons go through VariantChangeType and VarCmp.
#include <chrono>
#include <climits>
#include <cmath>

#include "platform/com/DispatchDriver.h"
#include "platform/core/Text.h"
#include "platform/ui/core/MessageBox.h"
#include "platform/vba/Interpreter.h"

namespace korvane::vba {

struct Num {
  bool whole = true;
  int64_t i = 0;
  double d = 0;
  double AsDouble() const { return whole ? static_cast<double>(i) : d; }
};

namespace {

using com::Variant;

const VARIANT& Deref(const VARIANT& v) { return v.vt == (VT_BYREF | VT_VARIANT) && v.pvarVal ? *v.pvarVal : v; }

bool IsObject(const VARIANT& v) { return v.vt == VT_DISPATCH || v.vt == VT_UNKNOWN; }

SAFEARRAY* ArrayOf(const VARIANT& v) {
  if (!(v.vt & VT_ARRAY)) return nullptr;
  return (v.vt & VT_BYREF) ? (v.pparray ? *v.pparray : nullptr) : v.parray;
}

Variant FromNum(const Num& n) {
  if (n.whole) {
    if (n.i < INT32_MIN || n.i > INT32_MAX) Raise(kErrOverflow);
    return Variant(static_cast<int32_t>(n.i));
  }
  if (!std::isfinite(n.d)) Raise(kErrOverflow);
  return Variant(n.d);
}

void Check(HRESULT hr) {
  if (SUCCEEDED(hr)) return;
  Raise(hr == DISP_E_OVERFLOW ? kErrOverflow : kErrTypeMismatch);
}

Variant Converted(const VARIANT& v, VARTYPE type) {
  Variant out;
  Check(VariantChangeType(&out, &v, VARIANT_ALPHABOOL, type));
  return out;
}

Variant StringVariant(const std::u16string& s) {
  if (s.size() > kMaxStringChars) Raise(kErrOutOfMemory);
  Variant v;
  v.vt = VT_BSTR;
  v.bstrVal = SysAllocStringLen(s.data(), static_cast<UINT>(s.size()));
  if (!v.bstrVal) Raise(kErrOutOfMemory);
  return v;
}

// A copy of one array element of type vt at p.
Variant LoadElement(VARTYPE vt, const void* p) {
  Variant v;
  switch (vt) {
    case VT_VARIANT:
      v = *static_cast<const VARIANT*>(p);
      break;
    case VT_BSTR: {
      const BSTR b = *static_cast<const BSTR*>(p);
      v.vt = VT_BSTR;
      v.bstrVal = SysAllocStringLen(b ? b : u"", b ? SysStringLen(b) : 0);
      break;
    }
    case VT_DISPATCH:
    case VT_UNKNOWN: {
      IUnknown* u = *static_cast<IUnknown* const*>(p);
      if (u) u->AddRef();
      v.vt = vt;
      v.punkVal = u;
      break;
    }
    case VT_I1:
    case VT_UI1:
      v.vt = vt;
      v.bVal = *static_cast<const uint8_t*>(p);
      break;
    case VT_I2:
    case VT_UI2:
    case VT_BOOL:
      v.vt = vt;
      v.iVal = *static_cast<const int16_t*>(p);
      break;
    case VT_I4:
    case VT_UI4:
    case VT_INT:
    case VT_UINT:
    case VT_ERROR:
      v.vt = vt;
      v.lVal = *static_cast<const int32_t*>(p);
      break;
    case VT_R4:
      v.vt = vt;
      v.fltVal = *static_cast<const float*>(p);
      break;
    case VT_R8:
    case VT_DATE:
    case VT_I8:
    case VT_UI8:
    case VT_CY:
      v.vt = vt;
      v.llVal = *static_cast<const int64_t*>(p);
      break;
    default:
      Raise(kErrTypeMismatch);
  }
  return v;
}

}  // namespace

// ---- values ----

Num Engine::ToNum(const VARIANT& raw) {
  const VARIANT& v = Deref(raw);
  Num n;
  switch (v.vt) {
    case VT_EMPTY:
      return n;
    case VT_BOOL:
      n.i = v.boolVal ? -1 : 0;
      return n;
    case VT_I1:
      n.i = v.cVal;
      return n;
    case VT_UI1:
      n.i = v.bVal;
      return n;
    case VT_I2:
      n.i = v.iVal;
      return n;
    case VT_UI2:
      n.i = v.uiVal;
      return n;
    case VT_I4:
    case VT_INT:
      n.i = v.lVal;
      return n;
    case VT_UI4:
    case VT_UINT:
      n.i = v.ulVal;
      return n;
    case VT_R4:
      n.whole = false;
      n.d = v.fltVal;
      return n;
    case VT_R8:
      n.whole = false;
      n.d = v.dblVal;
      return n;
    case VT_DISPATCH:
    case VT_UNKNOWN:
      return ToNum(DefaultValue(v));
    default: {
      const Variant d = Converted(v, VT_R8);
      n.whole = false;
      n.d = d.dblVal;
      return n;
    }
  }
}

int32_t Engine::ToWhole(const VARIANT& v) {
  const Num n = ToNum(v);
  if (n.whole) {
    if (n.i < INT32_MIN || n.i > INT32_MAX) Raise(kErrOverflow);
    return static_cast<int32_t>(n.i);
  }
  const double r = std::nearbyint(n.d);  // to even, as conversions to whole numbers round
  if (!(r >= INT32_MIN && r <= INT32_MAX)) Raise(kErrOverflow);
  return static_cast<int32_t>(r);
}

bool Engine::ToBool(const VARIANT& raw) {
  const VARIANT& v = Deref(raw);
  if (v.vt == VT_BOOL) return v.boolVal != 0;
  if (v.vt == VT_EMPTY) return false;
  if (v.vt == VT_BSTR) return Converted(v, VT_BOOL).boolVal != 0;
  if (IsObject(v) || (v.vt & VT_ARRAY)) Raise(kErrTypeMismatch);
  return ToNum(v).AsDouble() != 0;
}

std::u16string Engine::ToText(const VARIANT& raw) {
  const VARIANT& v = Deref(raw);
  if (v.vt == VT_BSTR) return std::u16string(v.bstrVal ? v.bstrVal : u"", v.bstrVal ? SysStringLen(v.bstrVal) : 0);
  if (v.vt == VT_EMPTY) return {};
  if (IsObject(v)) return ToText(DefaultValue(v));
  if (v.vt & VT_ARRAY) Raise(kErrTypeMismatch);
  const Variant s = Converted(v, VT_BSTR);
  return std::u16string(s.bstrVal ? s.bstrVal : u"", s.bstrVal ? SysStringLen(s.bstrVal) : 0);
}

Variant Engine::DefaultValue(const VARIANT& v) {
  if (!v.punkVal) Raise(kErrObjectNotSet);
  com::ComPtr<IDispatch> d;
  if (FAILED(v.punkVal->QueryInterface(IID_IDispatch, reinterpret_cast<void**>(d.GetAddressOf()))))
    Raise(kErrNoSuchMember);
  return Dispatch(d.Get(), DISPID_VALUE, DISPATCH_METHOD | DISPATCH_PROPERTYGET, {}, {});
}

Variant Engine::Dispatch(IDispatch* object, DISPID id, WORD flags, std::vector<Variant> args,
                         std::vector<DISPID> named) {
  try {
    return com::DispatchDriver(object).Invoke(id, flags, std::move(args), std::move(named));
  } catch (const com::DispatchException& x) {
    int number = x.Code();
    if (number == 0) number = x.Scode() ? ErrorNumberOf(x.Scode()) : kErrAutomation;
    throw RuntimeError(number, x.Description().empty() ? ErrorText(number) : x.Description(), x.Source());
  } catch (const com::ComError& x) {
    // A failing code with the object's error information: its own text, as an exception record would give it.
    const int number = ErrorNumberOf(x.Error());
    throw RuntimeError(number, x.Description().empty() ? ErrorText(number) : x.Description(), x.Source());
  }
}

// The object a member is called on: the global object, a variable's or an expression's value.
IDispatch* Engine::ObjectOf(const Expr& e, Frame& f, Variant& holder) {
  if (!e.object) {
    IDispatch* g = services_.Global();
    if (!g) Raise(kErrObjectRequired);
    return g;
  }
  const VARIANT* v;
  if (e.object->kind == ExprKind::Local) {
    v = &f.vars[e.object->slot];
  } else {
    holder = Eval(*e.object, f);
    v = &holder;
  }
  const VARIANT& o = Deref(*v);
  if (o.vt == VT_DISPATCH) {
    if (!o.pdispVal) Raise(kErrObjectNotSet);
    return o.pdispVal;
  }
  if (o.vt == VT_UNKNOWN) {
    if (!o.punkVal) Raise(kErrObjectNotSet);
    IDispatch* d = nullptr;
    if (FAILED(o.punkVal->QueryInterface(IID_IDispatch, reinterpret_cast<void**>(&d)))) Raise(kErrNoSuchMember);
    holder = Variant(d);
    d->Release();
    return holder.pdispVal;
  }
  Raise(kErrObjectRequired);
}

// A variable passed by reference: the callee's [out] values land in the frame.
Variant Engine::Reference(Frame& f, int slot) {
  Variant& s = f.vars[slot];
  Variant r;
  if (f.proc->vars[slot].type == VT_VARIANT && !f.proc->vars[slot].array) {
    r.vt = VT_BYREF | VT_VARIANT;
    r.pvarVal = &s;
  } else if (s.vt & VT_ARRAY) {
    r.vt = VT_BYREF | s.vt;
    r.pparray = &s.parray;
  } else {
    r.vt = VT_BYREF | s.vt;
    r.byref = &s.llVal;
  }
  return r;
}

Variant Engine::Member(const Expr& e, Frame& f, WORD flags, const VARIANT* value) {
  Variant holder;
  IDispatch* object = ObjectOf(e, f, holder);
  const void* type = *reinterpret_cast<void* const*>(object);
  if (e.cache.type != type) {
    bool named = false;
    for (const Arg& a : e.args) named = named || a.name;
    if (!named && e.name->type == type) {
      e.cache.id = e.name->id;  // another call site of this module looked the name up on this type
    } else {
      // Or one of another module.
      auto& known = typeIds_[type];
      const auto hit = named ? known.end() : known.find(e.name->text);
      if (hit != known.end()) {
        e.cache.id = hit->second;
      } else {
        std::vector<LPOLESTR> raw{const_cast<LPOLESTR>(e.name->text.c_str())};
        for (const Arg& a : e.args)
          if (a.name) raw.push_back(const_cast<LPOLESTR>(a.name->text.c_str()));
        std::vector<DISPID> ids(raw.size(), DISPID_UNKNOWN);
        if (FAILED(object->GetIDsOfNames(IID_NULL, raw.data(), static_cast<UINT>(raw.size()), LOCALE_USER_DEFAULT,
                                         ids.data())))
          Raise(kErrNoSuchMember);
        if (!named) known.emplace(e.name->text, ids[0]);
        e.cache.id = ids[0];
        e.cache.named.assign(ids.begin() + 1, ids.end());
      }
      if (!named) {
        e.name->type = type;
        e.name->id = e.cache.id;
      }
    }
    e.cache.type = type;
  }
  std::vector<Variant> args;
  if (!e.args.empty() || value) args.reserve(e.args.size() + 1);
  std::vector<DISPID> named;
  for (const Arg& a : e.args) {
    args.push_back(a.byRef ? Reference(f, a.value->slot) : Eval(*a.value, f));
    if (a.name) named.push_back(e.cache.named[named.size()]);
  }
  if (value) {
    args.emplace_back(*value);
    named.push_back(DISPID_PROPERTYPUT);
  }
  return Dispatch(object, e.cache.id, flags, std::move(args), std::move(named));
}

std::vector<LONG> Engine::Indices(const Expr& e, Frame& f, SAFEARRAY* psa) {
  if (e.args.size() != SafeArrayGetDim(psa)) Raise(kErrSubscript);
  std::vector<LONG> idx;
  for (const Arg& a : e.args) idx.push_back(ToWhole(Eval(*a.value, f)));
  return idx;
}

Variant Engine::Index(const Expr& e, Frame& f) {
  Variant holder;
  const VARIANT* base;
  if (e.object->kind == ExprKind::Local) {
    base = &f.vars[e.object->slot];
  } else {
    holder = Eval(*e.object, f);
    base = &holder;
  }
  const VARIANT& v = Deref(*base);
  if (SAFEARRAY* psa = ArrayOf(v)) {
    std::vector<LONG> idx = Indices(e, f, psa);
    void* p = nullptr;
    if (FAILED(SafeArrayPtrOfIndex(psa, idx.data(), &p))) Raise(kErrSubscript);
    VARTYPE vt = VT_EMPTY;
    SafeArrayGetVartype(psa, &vt);
    return LoadElement(vt, p);
  }
  if (IsObject(v)) {
    Variant keep(v);
    Variant h2;
    std::vector<Variant> args;
    for (const Arg& a : e.args) args.push_back(Eval(*a.value, f));
    if (!keep.punkVal) Raise(kErrObjectNotSet);
    com::ComPtr<IDispatch> d;
    if (FAILED(keep.punkVal->QueryInterface(IID_IDispatch, reinterpret_cast<void**>(d.GetAddressOf()))))
      Raise(kErrNoSuchMember);
    return Dispatch(d.Get(), DISPID_VALUE, DISPATCH_METHOD | DISPATCH_PROPERTYGET, std::move(args), {});
  }
  Raise(kErrTypeMismatch);
}

Variant Engine::CallBuiltin(const Expr& e, Frame& f) {
  switch (e.builtin) {
    case Builtin::Chr: {
      const int32_t n = ToWhole(Eval(*e.args[0].value, f));
      if (n < 0 || n > 255) Raise(kErrInvalidCall);
      return StringVariant(Cp1252ToUtf16(std::string(1, static_cast<char>(n))));
    }
    case Builtin::LBound:
    case Builtin::UBound: {
      Variant holder;
      const VARIANT* base;
      if (e.args[0].value->kind == ExprKind::Local) {
        base = &f.vars[e.args[0].value->slot];
      } else {
        holder = Eval(*e.args[0].value, f);
        base = &holder;
      }
      SAFEARRAY* psa = ArrayOf(Deref(*base));
      if (!psa) Raise(kErrTypeMismatch);
      const int32_t dim = e.args.size() > 1 ? ToWhole(Eval(*e.args[1].value, f)) : 1;
      if (dim < 1 || static_cast<UINT>(dim) > SafeArrayGetDim(psa)) Raise(kErrSubscript);
      LONG bound = 0;
      if (FAILED(e.builtin == Builtin::LBound ? SafeArrayGetLBound(psa, dim, &bound)
                                              : SafeArrayGetUBound(psa, dim, &bound)))
        Raise(kErrSubscript);
      return Variant(static_cast<int32_t>(bound));
    }
    case Builtin::MsgBox: {
      const std::string prompt = Utf16ToCp1252(ToText(Eval(*e.args[0].value, f)));
      const int32_t buttons = e.args.size() > 1 ? ToWhole(Eval(*e.args[1].value, f)) : 0;
      const std::string title = e.args.size() > 2 ? Utf16ToCp1252(ToText(Eval(*e.args[2].value, f))) : ui::BoxCaption();
      // The macro's own box is shown even while automation answers the program's boxes.
      ui::BoxPresenter* presenter = ui::CurrentBoxPresenter();
      const int answer = presenter ? presenter->show(ui::BoxRequest{prompt, title, static_cast<UINT>(buttons)})
                                   : ui::ask(prompt, title, static_cast<UINT>(buttons));
      return Variant(static_cast<int32_t>(answer));
    }
  }
  Raise(kErrInvalidCall);
}

Variant Engine::Arith(Operator op, const VARIANT& l, const VARIANT& r) {
  const Num a = ToNum(l), b = ToNum(r);
  Num n;
  if (a.whole && b.whole) {
    switch (op) {
      case Operator::Add:
        n.i = a.i + b.i;
        break;
      case Operator::Sub:
        n.i = a.i - b.i;
        break;
      default:
        n.i = a.i * b.i;
        break;
    }
    return FromNum(n);
  }
  n.whole = false;
  const double x = a.AsDouble(), y = b.AsDouble();
  n.d = op == Operator::Add ? x + y : op == Operator::Sub ? x - y : x * y;
  return FromNum(n);
}

Variant Engine::Binary(const Expr& e, Frame& f) {
  const Variant lv = Eval(*e.object, f);
  const Variant rv = Eval(*e.right, f);
  const VARIANT& l = Deref(lv);
  const VARIANT& r = Deref(rv);
  switch (e.op) {
    case Operator::Add:
      if (l.vt == VT_BSTR && r.vt == VT_BSTR) return StringVariant(ToText(l) + ToText(r));
      [[fallthrough]];
    case Operator::Sub:
    case Operator::Mul:
      return Arith(e.op, l, r);
    case Operator::Div: {
      const double x = ToNum(l).AsDouble(), y = ToNum(r).AsDouble();
      if (y == 0) Raise(x == 0 || std::isnan(x) ? kErrOverflow : kErrDivisionByZero);
      Num n;
      n.whole = false;
      n.d = x / y;
      return FromNum(n);
    }
    case Operator::IntDiv:
    case Operator::Mod: {
      const int64_t x = ToWhole(l), y = ToWhole(r);
      if (y == 0) Raise(kErrDivisionByZero);
      Num n;
      n.i = e.op == Operator::IntDiv ? x / y : x % y;
      return FromNum(n);
    }
    case Operator::Concat:
      return StringVariant(ToText(l) + ToText(r));
    case Operator::Eq:
    case Operator::Ne:
    case Operator::Lt:
    case Operator::Gt:
    case Operator::Le:
    case Operator::Ge: {
      if (IsObject(l) || IsObject(r) || (l.vt & VT_ARRAY) || (r.vt & VT_ARRAY)) Raise(kErrTypeMismatch);
      Variant a(l), b(r);
      const HRESULT c = VarCmp(&a, &b, LOCALE_USER_DEFAULT, 0);
      if (FAILED(c)) Raise(kErrTypeMismatch);
      bool result = false;
      if (c != VARCMP_NULL) {
        switch (e.op) {
          case Operator::Eq:
            result = c == VARCMP_EQ;
            break;
          case Operator::Ne:
            result = c != VARCMP_EQ;
            break;
          case Operator::Lt:
            result = c == VARCMP_LT;
            break;
          case Operator::Gt:
            result = c == VARCMP_GT;
            break;
          case Operator::Le:
            result = c != VARCMP_GT;
            break;
          default:
            result = c != VARCMP_LT;
            break;
        }
      }
      return Variant(result);
    }
    case Operator::Is: {
      if (!IsObject(l) || !IsObject(r)) Raise(kErrObjectRequired);
      auto identity = [](const VARIANT& v) -> IUnknown* {
        if (!v.punkVal) return nullptr;
        IUnknown* u = nullptr;
        if (FAILED(v.punkVal->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(&u)))) return v.punkVal;
        u->Release();
        return u;
      };
      return Variant(identity(l) == identity(r));
    }
    case Operator::And:
    case Operator::Or:
      if (l.vt == VT_BOOL && r.vt == VT_BOOL) {
        const bool a = l.boolVal != 0, b = r.boolVal != 0;
        return Variant(e.op == Operator::And ? (a && b) : (a || b));
      } else {
        const int32_t a = ToWhole(l), b = ToWhole(r);
        return Variant(static_cast<int32_t>(e.op == Operator::And ? (a & b) : (a | b)));
      }
    default:
      break;
  }
  Raise(kErrInvalidCall);
}

Variant Engine::Eval(const Expr& e, Frame& f) {
  switch (e.kind) {
    case ExprKind::Literal:
      return *e.value;
    case ExprKind::Local:
      return f.vars[e.slot];
    case ExprKind::Paren:
      return Eval(*e.object, f);
    case ExprKind::Member:
      return Member(e, f, DISPATCH_METHOD | DISPATCH_PROPERTYGET, nullptr);
    case ExprKind::Index:
      return Index(e, f);
    case ExprKind::Builtin:
      return CallBuiltin(e, f);
    case ExprKind::Binary:
      return Binary(e, f);
    case ExprKind::Unary: {
      const Variant v = Eval(*e.object, f);
      const VARIANT& o = Deref(v);
      if (e.op == Operator::Not) {
        if (o.vt == VT_BOOL) return Variant(o.boolVal == 0);
        return Variant(static_cast<int32_t>(~ToWhole(o)));
      }
      Num n = ToNum(o);
      n.i = -n.i;
      n.d = -n.d;
      return FromNum(n);
    }
  }
  Raise(kErrInvalidCall);
}

// ---- stores ----

void Engine::StoreLocal(Frame& f, int slot, Variant value, bool isSet) {
  const Slot& s = f.proc->vars[slot];
  Variant& dst = f.vars[slot];
  if (value.vt & VT_BYREF) {
    Variant plain;
    Check(VariantCopyInd(&plain, &value));
    value = std::move(plain);
  }
  if (isSet) {
    if (!IsObject(value)) Raise(kErrObjectRequired);
    if (s.type == VT_DISPATCH && value.vt == VT_UNKNOWN && value.punkVal) {
      IDispatch* d = nullptr;
      if (FAILED(value.punkVal->QueryInterface(IID_IDispatch, reinterpret_cast<void**>(&d)))) Raise(kErrTypeMismatch);
      value = Variant(d);
      d->Release();
    } else if (s.type == VT_DISPATCH && value.vt == VT_UNKNOWN) {
      value = Variant(static_cast<IDispatch*>(nullptr));
    }
    dst = std::move(value);
    return;
  }
  if (s.type == VT_DISPATCH) Raise(IsObject(value) ? kErrObjectNotSet : kErrTypeMismatch);
  if (IsObject(value)) value = DefaultValue(value);
  if (s.type == VT_VARIANT) {
    dst = std::move(value);
    return;
  }
  if ((value.vt & VT_ARRAY)) Raise(kErrTypeMismatch);
  dst = Converted(value, s.type);
}

void Engine::StoreElement(const Expr& target, Frame& f, Variant value, bool isSet) {
  if (target.object->kind != ExprKind::Local) Raise(kErrTypeMismatch);
  VARIANT& base = f.vars[target.object->slot];
  SAFEARRAY* psa = ArrayOf(Deref(base));
  if (!psa) Raise(kErrTypeMismatch);
  std::vector<LONG> idx = Indices(target, f, psa);
  VARTYPE vt = VT_EMPTY;
  SafeArrayGetVartype(psa, &vt);
  HRESULT hr;
  if (isSet && !IsObject(value)) Raise(kErrObjectRequired);
  if (vt == VT_VARIANT) {
    if (!isSet && IsObject(value)) value = DefaultValue(value);
    hr = SafeArrayPutElement(psa, idx.data(), &value);
  } else if (vt == VT_DISPATCH || vt == VT_UNKNOWN) {
    if (!isSet) Raise(kErrObjectNotSet);
    hr = SafeArrayPutElement(psa, idx.data(), value.punkVal);
  } else {
    if (IsObject(value)) value = DefaultValue(value);
    Variant c = Converted(value, vt);
    hr = SafeArrayPutElement(psa, idx.data(), vt == VT_BSTR ? static_cast<void*>(c.bstrVal) : &c.llVal);
  }
  if (FAILED(hr)) Raise(hr == DISP_E_BADINDEX ? kErrSubscript : ErrorNumberOf(hr));
}

void Engine::Assign(const Expr& target, Frame& f, Variant value, bool isSet) {
  switch (target.kind) {
    case ExprKind::Local:
      StoreLocal(f, target.slot, std::move(value), isSet);
      return;
    case ExprKind::Index:
      StoreElement(target, f, std::move(value), isSet);
      return;
    case ExprKind::Member:
      if (isSet && !IsObject(value)) Raise(kErrObjectRequired);
      Member(target, f, isSet ? DISPATCH_PROPERTYPUTREF : DISPATCH_PROPERTYPUT, &value);
      return;
    default:
      Raise(kErrInvalidCall);
  }
}

// ---- running ----

namespace {

// A variable as its declaration makes it: an array of `count` elements or the type's empty value; false when the
// array cannot be made.
bool Fresh(const Slot& s, uint64_t count, Variant& v) {
  if (s.array) {
    if (count > kMaxArrayElements) return false;
    SAFEARRAY* psa = SafeArrayCreateVector(s.type, 0, static_cast<ULONG>(count));
    if (!psa) return false;
    v = Variant::FromArray(psa);
    return true;
  }
  switch (s.type) {
    case VT_VARIANT:
      v.Clear();
      break;
    case VT_BSTR:
      v = StringVariant(u"");
      break;
    case VT_DISPATCH:
      v = Variant(static_cast<IDispatch*>(nullptr));
      break;
    case VT_BOOL:
      v = Variant(false);
      break;
    default:
      v.Clear();
      v.vt = s.type;
      v.llVal = 0;
      break;
  }
  return true;
}

}  // namespace

bool Engine::Frame::Allocate(const Procedure& p, int& failedLine) {
  vars.resize(p.vars.size());
  for (size_t i = 0; i < p.vars.size(); ++i) {
    if (!Fresh(p.vars[i], p.vars[i].count, vars[i])) {
      failedLine = p.vars[i].line;
      return false;
    }
  }
  return true;
}

Engine::Outcome Engine::Call(std::shared_ptr<const CompiledModule> code, const std::string& module,
                             const Procedure& proc, MacroError& error) {
  Frame f;
  f.proc = &proc;
  f.code = std::move(code);
  int failedLine = 0;
  if (!f.Allocate(proc, failedLine)) {
    error = MacroError{
        MacroError::Kind::Runtime, kErrOutOfMemory, ErrorText(kErrOutOfMemory), module, proc.name, failedLine, 1, {}};
    return Outcome::Failed;
  }
  using Clock = std::chrono::steady_clock;
  const std::vector<Op>& ops = proc.ops;
  size_t pc = 0;
  Clock::time_point started = Clock::now();
  while (pc < ops.size()) {
    const Op& op = ops[pc];
    // A statement that took long (the last one, with the procedures it called) lets the monitor be asked at once;
    // one clock reading per statement serves as its end and the next one's start.
    const Clock::time_point now = Clock::now();
    if (now - started >= std::chrono::milliseconds(50) && !services_.KeepGoing()) return Outcome::Stopped;
    started = now;
    try {
      ++statements_;
      if (budget_ && ++steps_ > budget_) Raise(kErrUserInterrupt);
      if ((statements_ & 1023) == 0 && !services_.KeepGoing()) return Outcome::Stopped;
      size_t next = pc + 1;
      switch (op.kind) {
        case OpKind::Let:
          Assign(*op.target, f, Eval(*op.value, f), false);
          break;
        case OpKind::Set:
          Assign(*op.target, f, Eval(*op.value, f), true);
          break;
        case OpKind::Call:
          Eval(*op.value, f);
          break;
        case OpKind::CallProc: {
          std::string spelled;
          std::shared_ptr<const CompiledModule> callee = services_.Code(op.module, spelled);
          if (!callee || callee->error) {
            if (callee) {
              error = MacroError{MacroError::Kind::Compile, 0, callee->error->text, spelled, {}, callee->error->line,
                                 callee->error->column,     {}};
              return Outcome::Failed;
            }
            Raise(kErrInvalidCall);
          }
          const Procedure* p = callee->Find(op.procedure);
          if (!p) Raise(kErrInvalidCall);
          if (depth_ >= kMaxDepth) Raise(kErrOutOfStack);
          ++depth_;
          const Outcome r = Call(callee, spelled, *p, error);
          --depth_;
          if (r != Outcome::Done) return r;
          break;
        }
        case OpKind::Branch:
          if (ToBool(Eval(*op.value, f)) == op.when) next = static_cast<size_t>(op.jump);
          break;
        case OpKind::Jump:
          next = static_cast<size_t>(op.jump);
          break;
        case OpKind::ForInit: {
          Variant start = Eval(*op.value, f);
          const Num limit = ToNum(Eval(*op.limit, f));
          const Num step = op.step ? ToNum(Eval(*op.step, f)) : Num{};
          if (op.step ? step.AsDouble() == 0 : false) Raise(kErrInvalidCall);
          f.vars[op.slot2] = FromNum(limit);
          Num one;
          one.i = 1;
          f.vars[op.slot3] = FromNum(op.step ? step : one);
          StoreLocal(f, op.slot, std::move(start), false);
          break;
        }
        case OpKind::ForTest: {
          const Num cur = ToNum(f.vars[op.slot]), limit = ToNum(f.vars[op.slot2]), step = ToNum(f.vars[op.slot3]);
          bool done;
          if (cur.whole && limit.whole && step.whole)
            done = step.i > 0 ? cur.i > limit.i : cur.i < limit.i;
          else
            done = step.AsDouble() > 0 ? cur.AsDouble() > limit.AsDouble() : cur.AsDouble() < limit.AsDouble();
          if (done) next = static_cast<size_t>(op.jump);
          break;
        }
        case OpKind::ForStep:
          StoreLocal(f, op.slot, Arith(Operator::Add, f.vars[op.slot], f.vars[op.slot3]), false);
          next = static_cast<size_t>(op.jump);
          break;
        case OpKind::EachInit: {
          Variant source = Eval(*op.value, f);
          if (source.vt & VT_BYREF) {
            Variant plain;
            Check(VariantCopyInd(&plain, &source));
            source = std::move(plain);
          }
          if (source.vt & VT_ARRAY) {
            f.vars[op.slot2] = std::move(source);
          } else if (IsObject(source)) {
            if (!source.punkVal) Raise(kErrObjectNotSet);
            com::ComPtr<IDispatch> d;
            if (FAILED(source.punkVal->QueryInterface(IID_IDispatch, reinterpret_cast<void**>(d.GetAddressOf()))))
              Raise(kErrNoSuchMember);
            Variant e = Dispatch(d.Get(), DISPID_NEWENUM, DISPATCH_METHOD | DISPATCH_PROPERTYGET, {}, {});
            if (!IsObject(e) || !e.punkVal) Raise(kErrNoSuchMember);
            IEnumVARIANT* en = nullptr;
            if (FAILED(e.punkVal->QueryInterface(IID_IEnumVARIANT, reinterpret_cast<void**>(&en))))
              Raise(kErrNoSuchMember);
            Variant holder;
            holder.vt = VT_UNKNOWN;
            holder.punkVal = en;  // takes the reference
            f.vars[op.slot2] = std::move(holder);
          } else {
            Raise(kErrTypeMismatch);
          }
          f.vars[op.slot3] = Variant(int32_t{0});
          break;
        }
        case OpKind::EachNext: {
          Variant& holder = f.vars[op.slot2];
          Variant item;
          if (SAFEARRAY* psa = ArrayOf(holder)) {
            uint64_t total = 1;
            for (UINT d = 1; d <= SafeArrayGetDim(psa); ++d) {
              LONG lo = 0, hi = -1;
              SafeArrayGetLBound(psa, d, &lo);
              SafeArrayGetUBound(psa, d, &hi);
              total *= static_cast<uint64_t>(std::max<int64_t>(0, int64_t{hi} - lo + 1));
            }
            const int32_t at = f.vars[op.slot3].lVal;
            if (static_cast<uint64_t>(at) >= total) {
              next = static_cast<size_t>(op.jump);
              break;
            }
            VARTYPE vt = VT_EMPTY;
            SafeArrayGetVartype(psa, &vt);
            void* data = nullptr;
            Check(SafeArrayAccessData(psa, &data));
            item = LoadElement(vt, static_cast<char*>(data) + static_cast<size_t>(at) * SafeArrayGetElemsize(psa));
            SafeArrayUnaccessData(psa);
            f.vars[op.slot3].lVal = at + 1;
          } else {
            auto* en = static_cast<IEnumVARIANT*>(holder.punkVal);
            ULONG fetched = 0;
            const HRESULT hr = en->Next(1, &item, &fetched);
            if (FAILED(hr)) Raise(ErrorNumberOf(hr));
            if (hr == S_FALSE || fetched == 0) {
              next = static_cast<size_t>(op.jump);
              break;
            }
          }
          const bool object = IsObject(item);
          StoreLocal(f, op.slot, std::move(item), object);
          break;
        }
        case OpKind::WithSet: {
          Variant object = Eval(*op.value, f);
          if (!IsObject(Deref(object))) Raise(kErrObjectRequired);
          f.vars[op.slot] = std::move(object);
          break;
        }
        case OpKind::Clear:
          f.vars[op.slot].Clear();
          break;
        case OpKind::Declare:
          if (!Fresh(proc.vars[op.slot], op.count, f.vars[op.slot])) Raise(kErrOutOfMemory);
          break;
        case OpKind::Return:
          return Outcome::Done;
        case OpKind::Stop:
          return Outcome::Stopped;
      }
      pc = next;
    } catch (const RuntimeError& x) {
      error = MacroError{
          MacroError::Kind::Runtime, x.Number(), x.Text(), module, proc.name, op.line, op.column, x.Source()};
      return Outcome::Failed;
    } catch (const com::ComError& x) {
      const int number = ErrorNumberOf(x.Error());
      error = MacroError{MacroError::Kind::Runtime,
                         number,
                         x.Description().empty() ? ErrorText(number) : x.Description(),
                         module,
                         proc.name,
                         op.line,
                         op.column,
                         x.Source()};
      return Outcome::Failed;
    } catch (const std::bad_alloc&) {
      error = MacroError{MacroError::Kind::Runtime,
                         kErrOutOfMemory,
                         ErrorText(kErrOutOfMemory),
                         module,
                         proc.name,
                         op.line,
                         op.column,
                         {}};
      return Outcome::Failed;
    }
  }
  return Outcome::Done;
}

}  // namespace korvane::vba
