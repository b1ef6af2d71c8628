#include "platform/com/Bstr.h"

#include <memory>
#include <utility>

#include "platform/com/ComError.h"
#include "platform/com/WideText.h"

namespace korvane::com {
namespace {

BSTR AllocOrThrow(const WCHAR* text, size_t length) {
  BSTR b = SysAllocStringLen(text, static_cast<UINT>(length));
  if (!b) throw ComError(E_OUTOFMEMORY);
  return b;
}

}  // namespace

Bstr::Bstr(const char* ansi) : Bstr(std::string_view(ansi ? ansi : "")) {}

Bstr::Bstr(std::string_view ansi) {
  const std::u16string w = AnsiToWide(ansi);
  b_ = AllocOrThrow(w.data(), w.size());
}

Bstr::Bstr(const WCHAR* wide) {
  if (wide) b_ = AllocOrThrow(wide, WideLength(wide));
}

Bstr::Bstr(std::u16string_view wide) : b_(AllocOrThrow(wide.data(), wide.size())) {}

Bstr::Bstr(const Bstr& other) : b_(other.CopyRaw()) {}

Bstr::Bstr(Bstr&& other) noexcept : b_(std::exchange(other.b_, nullptr)) {}

Bstr::~Bstr() { SysFreeString(b_); }

Bstr& Bstr::operator=(const Bstr& other) {
  if (this != std::addressof(other)) {
    BSTR copy = other.CopyRaw();
    SysFreeString(b_);
    b_ = copy;
  }
  return *this;
}

Bstr& Bstr::operator=(Bstr&& other) noexcept {
  if (this != std::addressof(other)) {
    SysFreeString(b_);
    b_ = std::exchange(other.b_, nullptr);
  }
  return *this;
}

Bstr Bstr::Attach(BSTR b) {
  Bstr out;
  out.b_ = b;
  return out;
}

Bstr Bstr::Copy(BSTR b) {
  Bstr out;
  if (b) out.b_ = AllocOrThrow(b, SysStringLen(b));
  return out;
}

BSTR* Bstr::Out() {
  SysFreeString(b_);
  b_ = nullptr;
  return &b_;
}

BSTR Bstr::Detach() { return std::exchange(b_, nullptr); }

BSTR Bstr::CopyRaw() const { return b_ ? AllocOrThrow(b_, Length()) : nullptr; }

HRESULT Bstr::CopyTo(BSTR* out) const {
  if (!out) return E_POINTER;
  *out = b_ ? SysAllocStringLen(b_, Length()) : nullptr;
  return (b_ && !*out) ? E_OUTOFMEMORY : S_OK;
}

std::string Bstr::ToAnsi() const { return WideToAnsi(View()); }

std::u16string Bstr::ToWide() const { return std::u16string(View()); }

Bstr& Bstr::operator+=(const Bstr& other) {
  std::u16string joined = ToWide();
  joined += other.View();
  *this = Bstr(std::u16string_view(joined));
  return *this;
}

}  // namespace korvane::com
