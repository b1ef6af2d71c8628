// The base of the control wrappers: a ControlWindow whose members are each one late-bound call of the hosted
// control's dispatch interface, with the wire types the controls expect (text as cp1252 BSTR, BOOL as VT_BOOL,
// long VT_I4, short VT_I2, float VT_R4, double VT_R8, objects VT_DISPATCH, arrays by reference). Failures raise
// DispatchException or ComError and are not caught; a call without a live control raises DispatchException
// carrying E_UNEXPECTED.
#pragma once

#include "platform/ui/control/ControlWindow.h"

#include <memory>
#include <string>

class CZTControlWrapper : public korvane::ui::ControlWindow {
 public:
  using ControlWindow::ControlWindow;

  // Creates the control of class clsid over rect; returns false (no control) when that fails.
  bool CreateControl(const CLSID& clsid, const char* windowName, DWORD style, const QRect& rect, QWidget* parent,
                     UINT id, const std::string* persistFile = nullptr, bool storage = false,
                     const char* licence = nullptr);

 protected:
  using Variant = korvane::com::Variant;
  using Args = std::vector<Variant>;

  // One call of the control: args in their natural order, the value of a put last.
  Variant InvokeMember(DISPID id, WORD kind, Args args = {}) const;
  Variant GetProp(DISPID id, Args index = {}) const { return InvokeMember(id, DISPATCH_PROPERTYGET, std::move(index)); }
  void PutProp(DISPID id, Args indexThenValue) const {
    InvokeMember(id, DISPATCH_PROPERTYPUT, std::move(indexThenValue));
  }
  void PutRefProp(DISPID id, Args indexThenValue) const {
    InvokeMember(id, DISPATCH_PROPERTYPUTREF, std::move(indexThenValue));
  }
  Variant CallMethod(DISPID id, Args args = {}) const { return InvokeMember(id, DISPATCH_METHOD, std::move(args)); }

  // Into the wire types.
  static Variant Text(const char* text);
  static Variant Bool(BOOL value) { return Variant(int32_t(value ? -1 : 0), VT_BOOL); }
  static Variant Long(LONG value) { return Variant(int32_t{value}); }
  static Variant Short(SHORT value) { return Variant(int16_t{value}); }
  static Variant Float(float value) { return Variant(value); }
  static Variant Double(double value) { return Variant(value); }
  static Variant Object(IDispatch* value);
  // Out-pointers: by-reference VARIANTs over the caller's storage.
  static Variant LongRef(LONG* value);
  static Variant BoolRef(VARIANT_BOOL* value);
  static Variant DoubleRef(double* value);
  // An array argument passed by reference to the caller's array: the control reads its arguments during the call,
  // so a copy of a large array on the way in is only cost. Anything that is not an array by value is copied as
  // before.
  static Variant Borrow(const VARIANT& value);

  // Out of the wire types, coerced as the result type asks.
  static std::string AsText(const Variant& v);
  static BOOL AsBool(const Variant& v);
  static LONG AsLong(const Variant& v);
  static SHORT AsShort(const Variant& v);
  static float AsFloat(const Variant& v);
  static double AsDouble(const Variant& v);
  // A new reference for the caller to release (null when the control returned none).
  static IDispatch* AsObject(const Variant& v);
  // A driver owning the returned object (font and picture getters).
  static korvane::com::DispatchDriver AsDriver(const Variant& v);
};

// Property members generated for the wrappers: Get<Name>() and Set<Name>(value) on one DISPID.
#define ZT_WRAP_BOOL(Name, id)                     \
  BOOL Get##Name() { return AsBool(GetProp(id)); } \
  void Set##Name(BOOL newValue) { PutProp(id, {Bool(newValue)}); }
#define ZT_WRAP_LONG(Name, id)                     \
  LONG Get##Name() { return AsLong(GetProp(id)); } \
  void Set##Name(LONG newValue) { PutProp(id, {Long(newValue)}); }
#define ZT_WRAP_SHORT(Name, id)                      \
  SHORT Get##Name() { return AsShort(GetProp(id)); } \
  void Set##Name(SHORT newValue) { PutProp(id, {Short(newValue)}); }
#define ZT_WRAP_FLOAT(Name, id)                      \
  float Get##Name() { return AsFloat(GetProp(id)); } \
  void Set##Name(float newValue) { PutProp(id, {Float(newValue)}); }
#define ZT_WRAP_DOUBLE(Name, id)                       \
  double Get##Name() { return AsDouble(GetProp(id)); } \
  void Set##Name(double newValue) { PutProp(id, {Double(newValue)}); }
#define ZT_WRAP_TEXT(Name, id)                            \
  std::string Get##Name() { return AsText(GetProp(id)); } \
  void Set##Name(const char* newValue) { PutProp(id, {Text(newValue)}); }
#define ZT_WRAP_OBJECT(Name, id)                           \
  IDispatch* Get##Name() { return AsObject(GetProp(id)); } \
  void Set##Name(IDispatch* newValue) { PutProp(id, {Object(newValue)}); }
// Font, mouse icon and picture: the getter's driver owns the object; also set by reference.
#define ZT_WRAP_DRIVER(Name, id)                                             \
  korvane::com::DispatchDriver Get##Name() { return AsDriver(GetProp(id)); } \
  void Set##Name(IDispatch* newValue) { PutProp(id, {Object(newValue)}); }   \
  void SetRef##Name(IDispatch* newValue) { PutRefProp(id, {Object(newValue)}); }

// The stock properties the controls share, and the drawing ones of the data and molecule plots.
#define ZT_WRAP_STOCK_COMMON                         \
  ZT_WRAP_BOOL(AutoSize, -500)                       \
  ZT_WRAP_LONG(BackColor, -501)                      \
  ZT_WRAP_LONG(BackStyle, -502)                      \
  ZT_WRAP_LONG(BorderColor, -503)                    \
  ZT_WRAP_LONG(BorderStyle, -504)                    \
  ZT_WRAP_LONG(BorderWidth, -505)                    \
  ZT_WRAP_LONG(FillColor, -510)                      \
  ZT_WRAP_LONG(FillStyle, -511)                      \
  ZT_WRAP_LONG(ForeColor, -513)                      \
  ZT_WRAP_BOOL(Enabled, -514)                        \
  LONG GetWindow() { return AsLong(GetProp(-515)); } \
  ZT_WRAP_BOOL(BorderVisible, -519)                  \
  ZT_WRAP_BOOL(Valid, -524)
#define ZT_WRAP_STOCK_DRAW      \
  ZT_WRAP_LONG(DrawMode, -507)  \
  ZT_WRAP_LONG(DrawStyle, -508) \
  ZT_WRAP_LONG(DrawWidth, -509)

// The shared declarations of the four wrappers: class id, both Create overloads and the dynamic-creation
// factory (which makes the window without a control).
#define ZT_DECLARE_WRAPPER(Class)                                                                             \
 public:                                                                                                      \
  using CZTControlWrapper::CZTControlWrapper;                                                                 \
  static CLSID GetClsid();                                                                                    \
  static std::unique_ptr<Class> CreateObject() { return std::make_unique<Class>(); }                          \
  virtual bool Create(const char* className, const char* windowName, DWORD style, const QRect& rect,          \
                      QWidget* parentWnd, UINT id, void* createContext = nullptr) {                           \
    (void)className;                                                                                          \
    (void)createContext;                                                                                      \
    return CreateControl(GetClsid(), windowName, style, rect, parentWnd, id);                                 \
  }                                                                                                           \
  bool Create(const char* windowName, DWORD style, const QRect& rect, QWidget* parentWnd, UINT id,            \
              const std::string* persist = nullptr, bool storage = false, const char* licenceKey = nullptr) { \
    return CreateControl(GetClsid(), windowName, style, rect, parentWnd, id, persist, storage, licenceKey);   \
  }
