// Element names cross between the narrow (cp1252) strings of the storage classes and the UTF-16 names of
// compound files. Kept here until the conversions of platform/core are available to link against.
#pragma once

#include <string>

namespace storagenames {

inline char16_t fromCp1252(unsigned char c) {
  static const char16_t high[32] = {0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,
                                    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};
  return c >= 0x80 && c < 0xA0 ? high[c - 0x80] : static_cast<char16_t>(c);
}

inline std::u16string toWide(const std::string& narrow) {
  std::u16string out;
  out.reserve(narrow.size());
  for (unsigned char c : narrow) out.push_back(fromCp1252(c));
  return out;
}

inline std::string toNarrow(const std::u16string& wide) {
  std::string out;
  out.reserve(wide.size());
  for (char16_t w : wide) {
    if (w < 0x80 || (w >= 0xA0 && w <= 0xFF)) {
      out.push_back(static_cast<char>(w));
      continue;
    }
    char c = '?';
    for (unsigned b = 0x80; b < 0xA0; ++b)
      if (fromCp1252(static_cast<unsigned char>(b)) == w) c = static_cast<char>(b);
    out.push_back(c);
  }
  return out;
}

}  // namespace storagenames
