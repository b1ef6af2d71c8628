// Bstr: an owned BSTR (UTF-16, length-prefixed; null and empty are equal).
//   Bstr name("Gain");                 // from cp1252 text
//   set->get_Value(&name, &v);         // &name passes the BSTR* of an [in] argument (nothing is freed)
//   p->GetName(name.Out());            // an [out] BSTR: Out() frees the old string and hands out the slot
//   std::string text = name.ToAnsi();  // back to cp1252
//   *pbstrOut = name.Detach();         // hand ownership to a caller
#pragma once

#include <string>
#include <string_view>

#include "platform/com/OleAuto.h"

namespace korvane::com {

class Bstr {
 public:
  Bstr() = default;
  Bstr(const char* ansi);
  Bstr(std::string_view ansi);
  Bstr(const std::string& ansi) : Bstr(std::string_view(ansi)) {}
  Bstr(const WCHAR* wide);
  Bstr(std::u16string_view wide);
  Bstr(const Bstr& other);
  Bstr(Bstr&& other) noexcept;
  ~Bstr();
  Bstr& operator=(const Bstr& other);
  Bstr& operator=(Bstr&& other) noexcept;

  // Takes ownership of b (no copy).
  static Bstr Attach(BSTR b);
  // A copy of b.
  static Bstr Copy(BSTR b);

  BSTR Get() const { return b_; }
  operator BSTR() const { return b_; }
  // The slot itself, for [in] BSTR* arguments; the string stays.
  BSTR* operator&() { return &b_; }
  // Frees the string and hands out the slot, for [out] arguments.
  BSTR* Out();
  BSTR Detach();
  // A new BSTR with the same text, for out-arguments; the caller frees it.
  BSTR CopyRaw() const;
  HRESULT CopyTo(BSTR* out) const;

  UINT Length() const { return SysStringLen(b_); }
  bool Empty() const { return Length() == 0; }
  std::string ToAnsi() const;
  std::u16string ToWide() const;
  std::u16string_view View() const { return std::u16string_view(b_ ? b_ : u"", Length()); }

  Bstr& operator+=(const Bstr& other);
  friend bool operator==(const Bstr& a, const Bstr& b) { return a.View() == b.View(); }

 private:
  BSTR b_ = nullptr;
};

}  // namespace korvane::com
