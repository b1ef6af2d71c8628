/*
 * Turns typed C++ calls into late-bound calls of a hosted control. Arguments are packed into
 * variants of the exact wire type, InvokeMember sends them, and the As functions convert the
 * result to the type the caller wants. By-reference variants only point at the caller's storage,
 * so that storage must last until the call returns.
 */
#include "toolkit_client/ui/ZTControlWrapper.h"

using korvane::com::DispatchDriver;
using korvane::com::DispatchException;
using korvane::com::Variant;

// Null strings become empty ones before they reach Create, and its HRESULT is reduced to success
// or failure.
bool CZTControlWrapper::CreateControl(const CLSID& clsid, const char* windowName, DWORD style, const QRect& rect,
                                      QWidget* parent, UINT id, const std::string* persistFile, bool storage,
                                      const char* licence) {
  return SUCCEEDED(Create(clsid, windowName ? windowName : "", style, rect, parent, id, persistFile, storage,
                          licence ? std::string_view(licence) : std::string_view()));
}

Variant CZTControlWrapper::InvokeMember(DISPID id, WORD kind, Args args) const {
  if (!HasControl()) throw DispatchException(0, "The control does not exist", {}, E_UNEXPECTED);
  std::vector<DISPID> named;
  // Automation expects the value of a put to be named DISPID_PROPERTYPUT. One name goes with one
  // argument, which is why callers place the value last.
  if (kind & (DISPATCH_PROPERTYPUT | DISPATCH_PROPERTYPUTREF)) named.push_back(DISPID_PROPERTYPUT);
  return Driver().Invoke(id, kind, std::move(args), std::move(named));
}

Variant CZTControlWrapper::Text(const char* text) {
  if (text) return Variant(text);
  Variant v;
  v.vt = VT_BSTR;
  v.bstrVal = nullptr;  // the controls read a null BSTR as empty
  return v;
}

Variant CZTControlWrapper::Object(IDispatch* value) {
  // Null is still typed VT_DISPATCH, so the control sees an object argument and not an empty one.
  if (value) return Variant(value);
  Variant v;
  v.vt = VT_DISPATCH;
  v.pdispVal = nullptr;
  return v;
}

Variant CZTControlWrapper::LongRef(LONG* value) {
  Variant v;
  v.vt = VT_I4 | VT_BYREF;
  v.plVal = value;
  return v;
}

// Takes the 16-bit VARIANT_BOOL, since the control writes only that width.
Variant CZTControlWrapper::BoolRef(VARIANT_BOOL* value) {
  Variant v;
  v.vt = VT_BOOL | VT_BYREF;
  v.pboolVal = value;
  return v;
}

Variant CZTControlWrapper::Borrow(const VARIANT& value) {
  // Only an array held by value is lent. An array of doubles, type 0x2005, becomes 0x6005 once
  // VT_BYREF is added; scalars and values already by reference are copied.
  if (!(value.vt & VT_ARRAY) || (value.vt & VT_BYREF)) return Variant(value);
  Variant v;
  v.vt = value.vt | VT_BYREF;
  // Points at the parray field inside the caller's VARIANT, so that VARIANT must outlive the
  // result. The cast is needed because pparray is not const.
  v.pparray = const_cast<SAFEARRAY**>(&value.parray);
  return v;
}

Variant CZTControlWrapper::DoubleRef(double* value) {
  Variant v;
  v.vt = VT_R8 | VT_BYREF;
  v.pdblVal = value;
  return v;
}

std::string CZTControlWrapper::AsText(const Variant& v) { return v.ConvertedTo(VT_BSTR).ToString(); }
// VT_BOOL true is -1, so it is mapped to TRUE (1) and callers may compare with it.
BOOL CZTControlWrapper::AsBool(const Variant& v) { return v.ConvertedTo(VT_BOOL).boolVal != 0 ? TRUE : FALSE; }
LONG CZTControlWrapper::AsLong(const Variant& v) { return v.ConvertedTo(VT_I4).lVal; }
SHORT CZTControlWrapper::AsShort(const Variant& v) { return v.ConvertedTo(VT_I2).iVal; }
float CZTControlWrapper::AsFloat(const Variant& v) { return v.ConvertedTo(VT_R4).fltVal; }
double CZTControlWrapper::AsDouble(const Variant& v) { return v.ConvertedTo(VT_R8).dblVal; }

IDispatch* CZTControlWrapper::AsObject(const Variant& v) {
  // An empty result means no object and returns null without a conversion.
  if (v.vt == VT_EMPTY) return nullptr;
  Variant d = v.ConvertedTo(VT_DISPATCH);
  IDispatch* p = d.pdispVal;
  // d is local, so the returned pointer needs a reference of its own to outlive it.
  if (p) p->AddRef();
  return p;
}

// Unlike AsObject, this leaves the caller no reference to release; an empty result gives a driver
// without an object.
DispatchDriver CZTControlWrapper::AsDriver(const Variant& v) {
  if (v.vt == VT_EMPTY) return DispatchDriver();
  Variant d = v.ConvertedTo(VT_DISPATCH);
  return DispatchDriver(d.pdispVal);
}
