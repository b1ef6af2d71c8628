// The interfaces and ids of the test server library (tests only).
#pragma once

#include "platform/com/OleAuto.h"

inline constexpr CLSID CLSID_Calc{0x5E1F0001, 0x1234, 0x4321, {0x80, 0, 0, 0, 0, 0, 0, 1}};
// Absent from the server's class table, unlike the other three class ids.
inline constexpr CLSID CLSID_Unregistrable{0x5E1F0002, 0x1234, 0x4321, {0x80, 0, 0, 0, 0, 0, 0, 2}};
inline constexpr CLSID CLSID_CalcPlot{0x5E1F0003, 0x1234, 0x4321, {0x80, 0, 0, 0, 0, 0, 0, 3}};
inline constexpr CLSID CLSID_CalcLite{0x5E1F0004, 0x1234, 0x4321, {0x80, 0, 0, 0, 0, 0, 0, 4}};
inline constexpr GUID LIBID_CalcLib{0x5E1F00FF, 0x1234, 0x4321, {0x80, 0, 0, 0, 0, 0, 0, 0xFF}};
// Reaches generic code as ICalc::iid, and is the one interface for which Calc reports error
// information.
inline constexpr IID IID_ICalc{0x5E1F1001, 0x1234, 0x4321, {0x80, 0, 0, 0, 0, 0, 0x10, 1}};
inline constexpr IID DIID__CalcEvents{0x5E1F1002, 0x1234, 0x4321, {0x80, 0, 0, 0, 0, 0, 0x10, 2}};

// The top bit is set, so FAILED() holds for it. The cast is needed because the unsigned literal
// lies outside HRESULT's signed range.
inline constexpr HRESULT E_CALC_REFUSED = static_cast<HRESULT>(0xE0040201u);
// Numbered within the event interface, so it does not clash with Add, which is 1 in ICalc.
inline constexpr DISPID DISPID_CALC_CHANGED = 1;

// The order of the methods fixes the vtable, so moving one breaks callers compiled against the old
// order. The numbers are the dispatch ids that Calc::Dispatch repeats.
struct ICalc : IDispatch {
  static constexpr IID iid = IID_ICalc;
  virtual HRESULT Add(LONG a, LONG b, LONG* sum) = 0;                   // 1
  virtual HRESULT get_Name(BSTR* name) = 0;                             // 2
  virtual HRESULT put_Name(BSTR name) = 0;                              // 2
  virtual HRESULT get_Item(LONG index, VARIANT* value) = 0;             // DISPID_VALUE
  virtual HRESULT Scale(double x, VARIANT factor, double* result) = 0;  // 3, factor optional (default 2)
  virtual HRESULT Refuse(BSTR* why) = 0;                                // 4: fails with error information
  virtual HRESULT Fire(LONG value) = 0;                                 // 5: fires Changed(value)
  virtual HRESULT get__NewEnum(IUnknown** items) = 0;                   // DISPID_NEWENUM
  virtual HRESULT get_Positive(VARIANT_BOOL* positive) = 0;             // 6
  virtual HRESULT Swap(LONG* a, LONG* b) = 0;                           // 7: [in, out] both
};
