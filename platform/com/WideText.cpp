/*
 * Forwards cp1252 conversions to platform/core, while ASCII widening and length counting are done
 * here.
 */
#include "platform/com/WideText.h"

#include "platform/core/Text.h"

namespace korvane::com {

std::u16string AnsiToWide(std::string_view ansi) { return Cp1252ToUtf16(ansi); }

std::string WideToAnsi(std::u16string_view wide) { return Utf16ToCp1252(wide); }

// Widens each char by value, without a code page, so input must stay below 0x80.
std::u16string AsciiToWide(std::string_view ascii) { return std::u16string(ascii.begin(), ascii.end()); }

size_t WideLength(const WCHAR* s) {
  if (!s) return 0;
  size_t n = 0;
  while (s[n]) ++n;
  return n;
}

}  // namespace korvane::com
