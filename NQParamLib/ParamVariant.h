// VARIANT helpers shared by the parameter set's operations: type rules, equality, conversions and the texts the
// trace lines and dumps show.
#pragma once

#include "platform/com/OleAuto.h"

#include <string>
#include <string_view>

// Owns one VARIANT for the length of a call.
struct ScopedVariant {
  ScopedVariant() { VariantInit(&v); }
  ~ScopedVariant() { VariantClear(&v); }
  ScopedVariant(const ScopedVariant&) = delete;
  ScopedVariant& operator=(const ScopedVariant&) = delete;
  VARIANT* operator&() { return &v; }
  VARIANT v;
};

// Owns one BSTR for the length of a call.
struct ScopedBstr {
  ScopedBstr() = default;
  explicit ScopedBstr(std::u16string_view s);
  ~ScopedBstr() { SysFreeString(b); }
  ScopedBstr(const ScopedBstr&) = delete;
  ScopedBstr& operator=(const ScopedBstr&) = delete;
  BSTR* operator&() { return &b; }
  BSTR b = nullptr;
};

inline VARTYPE BaseType(VARTYPE vt) { return vt & VT_TYPEMASK; }
// An optional automation argument left out by the caller.
inline bool IsOmitted(const VARIANT* v) { return v && v->vt == VT_ERROR && v->scode == DISP_E_PARAMNOTFOUND; }
// Each leaves dest as it was when it fails. MoveInto takes src over and leaves it empty; CopyInto stores a
// dereferencing copy; ConvertInto stores src converted to vt. The last two refuse (E_INVALIDARG) an array value
// whose array does not hold the type its type word claims.
HRESULT MoveInto(VARIANT* dest, VARIANT* src);
HRESULT CopyInto(VARIANT* dest, const VARIANT* src);
HRESULT ConvertInto(VARIANT* dest, const VARIANT* src, VARTYPE vt);

// The set's equality rule: equal types and, for the simple types only, equal values.
bool VariantsEqual(const VARIANT* a, const VARIANT* b);

// Name text of a BSTR up to its first zero, and its ANSI (cp1252) form for trace lines and files.
std::u16string_view NameView(const BSTR* name);
std::string NameAnsi(std::u16string_view name);

std::string TypeText(const VARIANT& v);
// The value's text as the dumps and trace lines show it; failures give the fixed failure texts and trace them.
std::string ValueText(const VARIANT& v);

// The array of a VT_ARRAY VARIANT, by reference too; null for anything else.
SAFEARRAY* ArrayOf(const VARIANT& v);
// Whether the array of v really holds elements of the type v's type word claims: the array's own element type
// (where it records one) is that type and its element size is that type's. An array that records no type passes
// only for a plain numeric claim of the right size. Any other array would be read with the wrong layout.
bool ArrayMatchesClaim(const VARIANT& v);
// E_INVALIDARG for an array value that fails ArrayMatchesClaim; S_OK for every other value.
HRESULT CheckArrayValue(const VARIANT* v);

// A typed one-dimensional array into a VT_ARRAY|VT_VARIANT array with lower bound 0.
HRESULT ToVariantArray(const VARIANT* source, VARTYPE elementType, VARIANT* dest);
