// Byte strings written out by hand in tests of stored layouts: parts joined, texts, little-endian numbers.
#pragma once

#include <bit>
#include <cstdint>
#include <initializer_list>
#include <string_view>
#include <vector>

namespace serial::testing {

using Bytes = std::vector<uint8_t>;

inline Bytes Cat(std::initializer_list<Bytes> parts) {
  Bytes all;
  for (const Bytes& p : parts) all.insert(all.end(), p.begin(), p.end());
  return all;
}
// Adds no length and no NUL, so a test spells out any prefix itself.
inline Bytes Text(std::string_view s) { return Bytes(s.begin(), s.end()); }
// Emits the lowest byte first: Le(0x0102, 2) gives 2, 1. Keep bytes at 8 or less, as shifting a
// 64-bit value by 64 is undefined.
inline Bytes Le(uint64_t v, int bytes) {
  Bytes out;
  for (int i = 0; i < bytes; ++i) out.push_back(static_cast<uint8_t>(v >> (8 * i)));
  return out;
}
inline Bytes Le16(uint16_t v) { return Le(v, 2); }
inline Bytes Le32(uint32_t v) { return Le(v, 4); }
inline Bytes Doubles(const std::vector<double>& values) {
  Bytes out;
  for (double v : values) {
    // Goes through the bit pattern, so 1.0 becomes six zero bytes, then 0xF0, 0x3F.
    const Bytes one = Le(std::bit_cast<uint64_t>(v), 8);
    out.insert(out.end(), one.begin(), one.end());
  }
  return out;
}

}  // namespace serial::testing
