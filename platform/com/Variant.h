// Variant: an owned VARIANT (it is one, so &v passes where a VARIANT* is wanted). Copies are deep, the
// destructor clears. Failures to copy or convert throw ComError.
//   Variant v(2.5);                          // VT_R8
//   Variant n(LONG{3});                      // VT_I4 (Variant(3) is VT_I4 too)
//   Variant s("Gain");                       // VT_BSTR from cp1252 text
//   double d = s.ToDouble();                 // converts as VariantChangeType does, throws on failure
//   p->get_Value(&name, &v);                 // an out VARIANT: clear it first, or use v.Out()
//   Variant::Missing()                       // an omitted optional argument (VT_ERROR, DISP_E_PARAMNOTFOUND)
#pragma once

#include <string>
#include <string_view>

#include "platform/com/Bstr.h"
#include "platform/com/OleAuto.h"

namespace korvane::com {

class Variant : public VARIANT {
 public:
  Variant() { VariantInit(this); }
  Variant(const VARIANT& other);
  Variant(const Variant& other) : Variant(static_cast<const VARIANT&>(other)) {}
  Variant(Variant&& other) noexcept;
  ~Variant() { VariantClear(this); }
  Variant& operator=(const VARIANT& other);
  Variant& operator=(const Variant& other) { return *this = static_cast<const VARIANT&>(other); }
  Variant& operator=(Variant&& other) noexcept;

  Variant(bool b);
  Variant(int8_t v);
  Variant(uint8_t v);
  Variant(int16_t v);
  Variant(uint16_t v);
  Variant(int32_t v);
  Variant(uint32_t v);
  Variant(int64_t v);
  Variant(uint64_t v);
  Variant(float v);
  Variant(double v);
  // A LONG/SHORT/double value stored as another compatible type: VT_ERROR, VT_BOOL, VT_DATE, VT_INT, ...
  Variant(int32_t v, VARTYPE vt);
  Variant(double v, VARTYPE vt);
  Variant(const char* ansi);
  Variant(std::string_view ansi);
  Variant(const std::string& ansi) : Variant(std::string_view(ansi)) {}
  Variant(const WCHAR* wide);
  Variant(const Bstr& b);
  Variant(const DECIMAL& d);
  Variant(const CY& cy);
  // Holds a reference to the interface (AddRef).
  Variant(IDispatch* p);
  Variant(IUnknown* p);
  // Takes ownership of the array (VT_ARRAY | element type).
  static Variant FromArray(SAFEARRAY* owned);
  static Variant Missing();
  static Variant Null();

  VARTYPE Type() const { return vt; }
  bool IsEmpty() const { return vt == VT_EMPTY; }
  bool IsMissing() const { return vt == VT_ERROR && scode == DISP_E_PARAMNOTFOUND; }

  void Clear();
  // Clears and hands out the VARIANT for an out-argument.
  VARIANT* Out();
  HRESULT ChangeType(VARTYPE type, const VARIANT* src = nullptr);
  HRESULT CopyTo(VARIANT* dest) const { return VariantCopy(dest, this); }
  // Takes over src's contents (src becomes VT_EMPTY).
  void Attach(VARIANT* src);
  // Hands the contents to dest (which is cleared first); this becomes VT_EMPTY.
  HRESULT Detach(VARIANT* dest);

  // Converted copies; throw ComError when the conversion fails.
  double ToDouble() const;
  LONG ToLong() const;
  bool ToBool() const;
  std::string ToString() const;  // cp1252
  Bstr ToBstr() const;
  Variant ConvertedTo(VARTYPE type) const;
};

}  // namespace korvane::com
