/*
 * Converts texts between BSTR and std::string; SysStringLen supplies the incoming length, so
 * characters after an embedded null are converted too.
 */
#include "toolkit/server/ZTObject.h"

#include "platform/com/WideText.h"

namespace zt {

std::string ToAnsi(BSTR text) {
  if (!text) return std::string();
  return korvane::com::WideToAnsi(std::u16string_view(text, SysStringLen(text)));
}

HRESULT ToBstr(const std::string& text, BSTR* out) {
  if (!out) return E_POINTER;
  std::u16string wide = korvane::com::AnsiToWide(text);
  *out = SysAllocStringLen(wide.data(), static_cast<UINT>(wide.size()));
  return *out ? S_OK : E_OUTOFMEMORY;
}

}  // namespace zt
