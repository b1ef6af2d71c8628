#include "platform/com/WideText.h"

namespace korvane::com {
namespace {

// 0x80..0x9F of cp1252; 0 marks the five undefined positions, which map to the C1 control of the same value.
constexpr char16_t kHigh[32] = {0x20AC, 0, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
                                0x2039, 0x0152, 0, 0x017D, 0, 0, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013,
                                0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0, 0x017E, 0x0178};

}  // namespace

std::u16string AnsiToWide(std::string_view ansi) {
  std::u16string out;
  out.reserve(ansi.size());
  for (unsigned char c : ansi) {
    if (c >= 0x80 && c < 0xA0 && kHigh[c - 0x80] != 0)
      out.push_back(kHigh[c - 0x80]);
    else
      out.push_back(static_cast<char16_t>(c));
  }
  return out;
}

std::string WideToAnsi(std::u16string_view wide) {
  std::string out;
  out.reserve(wide.size());
  for (char16_t w : wide) {
    if (w < 0x80 || (w >= 0xA0 && w <= 0xFF) || (w >= 0x80 && w < 0xA0 && kHigh[w - 0x80] == 0)) {
      out.push_back(static_cast<char>(w));
      continue;
    }
    char mapped = '?';
    for (int i = 0; i < 32; ++i)
      if (kHigh[i] == w && w != 0) mapped = static_cast<char>(0x80 + i);
    out.push_back(mapped);
  }
  return out;
}

std::u16string AsciiToWide(std::string_view ascii) {
  return std::u16string(ascii.begin(), ascii.end());
}

size_t WideLength(const WCHAR* s) {
  if (!s) return 0;
  size_t n = 0;
  while (s[n]) ++n;
  return n;
}

}  // namespace korvane::com
