// HRESULT codes and the helpers that build and take apart component codes.
// Servers define their own codes with MAKE_COMPONENT_HRESULT (severity, customer bit, facility 4):
//   inline constexpr HRESULT E_READ_ONLY = MAKE_COMPONENT_HRESULT(SEVERITY_ERROR, 0x200);   // 0xE0040200
// Facility-4 codes without the customer bit (0x80042010) are ordinary codes and pass through unchanged.
#pragma once

#include "platform/core/WinTypes.h"

using SCODE = int32_t;

inline constexpr uint32_t SEVERITY_SUCCESS = 0;
inline constexpr uint32_t SEVERITY_ERROR = 1;
inline constexpr uint32_t FACILITY_NULL = 0;
inline constexpr uint32_t FACILITY_RPC = 1;
inline constexpr uint32_t FACILITY_DISPATCH = 2;
inline constexpr uint32_t FACILITY_STORAGE = 3;
inline constexpr uint32_t FACILITY_ITF = 4;
inline constexpr uint32_t FACILITY_WIN32 = 7;
// Bit 29 marks codes that a component defined for itself.
inline constexpr uint32_t HRESULT_CUSTOMER_BIT = 0x20000000u;

inline constexpr HRESULT MAKE_HRESULT(uint32_t severity, uint32_t facility, uint32_t code) {
  return static_cast<HRESULT>((severity << 31) | ((facility & 0x7FFu) << 16) | (code & 0xFFFFu));
}
inline constexpr HRESULT MAKE_SCODE(uint32_t severity, uint32_t facility, uint32_t code) {
  return MAKE_HRESULT(severity, facility, code);
}
// A component's own code, as a message compiler builds it: a two-bit severity (error = both bits), the customer
// bit and facility 4, so errors read 0xE004xxxx and successes 0x2004xxxx.
inline constexpr HRESULT MAKE_COMPONENT_HRESULT(uint32_t severity, uint32_t code) {
  return static_cast<HRESULT>((severity ? 0xC0000000u : 0u) | HRESULT_CUSTOMER_BIT | (FACILITY_ITF << 16) |
                              (code & 0xFFFFu));
}
inline constexpr uint32_t HRESULT_CODE(HRESULT hr) { return static_cast<uint32_t>(hr) & 0xFFFFu; }
inline constexpr uint32_t HRESULT_FACILITY(HRESULT hr) { return (static_cast<uint32_t>(hr) >> 16) & 0x1FFFu; }
inline constexpr uint32_t HRESULT_SEVERITY(HRESULT hr) { return (static_cast<uint32_t>(hr) >> 31) & 1u; }
inline constexpr uint32_t SCODE_CODE(SCODE sc) { return HRESULT_CODE(sc); }
inline constexpr bool IS_ERROR(HRESULT hr) { return HRESULT_SEVERITY(hr) == SEVERITY_ERROR; }
// True for codes built with MAKE_COMPONENT_HRESULT (facility 4 with the customer bit).
inline constexpr bool IsComponentHResult(HRESULT hr) {
  return (static_cast<uint32_t>(hr) & HRESULT_CUSTOMER_BIT) != 0 &&
         ((static_cast<uint32_t>(hr) >> 16) & 0x7FFu) == FACILITY_ITF;
}

#define KORVANE_HR(x) static_cast<HRESULT>(x##u)
inline constexpr HRESULT S_OK = 0;
inline constexpr HRESULT S_FALSE = 1;
inline constexpr HRESULT NOERROR = 0;
inline constexpr HRESULT E_UNEXPECTED = KORVANE_HR(0x8000FFFF);
inline constexpr HRESULT E_NOTIMPL = KORVANE_HR(0x80004001);
inline constexpr HRESULT E_NOINTERFACE = KORVANE_HR(0x80004002);
inline constexpr HRESULT E_POINTER = KORVANE_HR(0x80004003);
inline constexpr HRESULT E_ABORT = KORVANE_HR(0x80004004);
inline constexpr HRESULT E_FAIL = KORVANE_HR(0x80004005);
inline constexpr HRESULT E_ACCESSDENIED = KORVANE_HR(0x80070005);
inline constexpr HRESULT E_HANDLE = KORVANE_HR(0x80070006);
inline constexpr HRESULT E_OUTOFMEMORY = KORVANE_HR(0x8007000E);
inline constexpr HRESULT E_INVALIDARG = KORVANE_HR(0x80070057);

inline constexpr HRESULT CO_E_NOTINITIALIZED = KORVANE_HR(0x800401F0);
inline constexpr HRESULT CO_E_CLASSSTRING = KORVANE_HR(0x800401F3);
inline constexpr HRESULT CO_E_APPNOTFOUND = KORVANE_HR(0x800401F5);
inline constexpr HRESULT CO_E_DLLNOTFOUND = KORVANE_HR(0x800401F8);
inline constexpr HRESULT CO_E_ERRORINDLL = KORVANE_HR(0x800401F9);
inline constexpr HRESULT CO_E_IIDSTRING = KORVANE_HR(0x800401F4);
inline constexpr HRESULT CLASS_E_NOAGGREGATION = KORVANE_HR(0x80040110);
inline constexpr HRESULT CLASS_E_CLASSNOTAVAILABLE = KORVANE_HR(0x80040111);
inline constexpr HRESULT REGDB_E_READREGDB = KORVANE_HR(0x80040150);
inline constexpr HRESULT REGDB_E_WRITEREGDB = KORVANE_HR(0x80040151);
inline constexpr HRESULT REGDB_E_KEYMISSING = KORVANE_HR(0x80040152);
inline constexpr HRESULT REGDB_E_CLASSNOTREG = KORVANE_HR(0x80040154);
inline constexpr HRESULT REGDB_E_IIDNOTREG = KORVANE_HR(0x80040155);
inline constexpr HRESULT SELFREG_E_TYPELIB = KORVANE_HR(0x80040200);
inline constexpr HRESULT SELFREG_E_CLASS = KORVANE_HR(0x80040201);
inline constexpr HRESULT CONNECT_E_NOCONNECTION = KORVANE_HR(0x80040200);
inline constexpr HRESULT CONNECT_E_ADVISELIMIT = KORVANE_HR(0x80040201);
inline constexpr HRESULT CONNECT_E_CANNOTCONNECT = KORVANE_HR(0x80040202);
inline constexpr HRESULT CONNECT_E_OVERRIDDEN = KORVANE_HR(0x80040203);

inline constexpr HRESULT DISP_E_UNKNOWNINTERFACE = KORVANE_HR(0x80020001);
inline constexpr HRESULT DISP_E_MEMBERNOTFOUND = KORVANE_HR(0x80020003);
inline constexpr HRESULT DISP_E_PARAMNOTFOUND = KORVANE_HR(0x80020004);
inline constexpr HRESULT DISP_E_TYPEMISMATCH = KORVANE_HR(0x80020005);
inline constexpr HRESULT DISP_E_UNKNOWNNAME = KORVANE_HR(0x80020006);
inline constexpr HRESULT DISP_E_NONAMEDARGS = KORVANE_HR(0x80020007);
inline constexpr HRESULT DISP_E_BADVARTYPE = KORVANE_HR(0x80020008);
inline constexpr HRESULT DISP_E_EXCEPTION = KORVANE_HR(0x80020009);
inline constexpr HRESULT DISP_E_OVERFLOW = KORVANE_HR(0x8002000A);
inline constexpr HRESULT DISP_E_BADINDEX = KORVANE_HR(0x8002000B);
inline constexpr HRESULT DISP_E_UNKNOWNLCID = KORVANE_HR(0x8002000C);
inline constexpr HRESULT DISP_E_ARRAYISLOCKED = KORVANE_HR(0x8002000D);
inline constexpr HRESULT DISP_E_BADPARAMCOUNT = KORVANE_HR(0x8002000E);
inline constexpr HRESULT DISP_E_PARAMNOTOPTIONAL = KORVANE_HR(0x8002000F);
inline constexpr HRESULT DISP_E_BADCALLEE = KORVANE_HR(0x80020010);
inline constexpr HRESULT DISP_E_NOTACOLLECTION = KORVANE_HR(0x80020011);
inline constexpr HRESULT DISP_E_DIVBYZERO = KORVANE_HR(0x80020012);

inline constexpr HRESULT TYPE_E_LIBNOTREGISTERED = KORVANE_HR(0x8002801D);
inline constexpr HRESULT TYPE_E_ELEMENTNOTFOUND = KORVANE_HR(0x8002802B);
inline constexpr HRESULT TYPE_E_WRONGTYPEKIND = KORVANE_HR(0x8002802A);
#undef KORVANE_HR

// The text of a standard code ("E_POINTER", "DISP_E_BADINDEX", ...), or null for any other code.
const char* HResultName(HRESULT hr);
