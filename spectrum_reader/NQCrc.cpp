/*
 * Builds eight 256-entry lookup tables from a polynomial, a width and a bit order, then runs
 * buffers through them eight bytes at a time and finishes the last few singly. The running value
 * passed between calls is in final form, so each update first undoes the final XOR and applies it
 * again at the end. That lets a long input be split at any point. One shared engine, built on
 * first use, serves the spectrum file checks.
 */
#include "spectrum_reader/NQCrc.h"

#include <bit>
#include <cstring>

namespace {
// Mirrors the low `bits` bits and drops the ones above: Reflect(0x01, 8) gives 0x80.
uint32_t Reflect(uint32_t value, int bits) {
  uint32_t out = 0;
  for (int i = 0; i < bits; ++i)
    if (value & (1u << i)) out |= 1u << (bits - 1 - i);
  return out;
}

// Copied with memcpy because p may have any alignment.
uint32_t Load32(const uint8_t* p) {
  uint32_t v;
  std::memcpy(&v, p, sizeof v);
  return v;
}

// The bytes' value in file order: little-endian for a reflected register, big-endian for a top-aligned one.
uint32_t LoadLe32(const uint8_t* p) {
  const uint32_t v = Load32(p);
  if constexpr (std::endian::native == std::endian::little) return v;
  return __builtin_bswap32(v);
}
uint32_t LoadBe32(const uint8_t* p) {
  const uint32_t v = Load32(p);
  if constexpr (std::endian::native == std::endian::big) return v;
  return __builtin_bswap32(v);
}
}  // namespace

NQCrc::NQCrc(uint32_t polynomial, uint32_t initial, uint32_t finalXor, bool reflect, int width)
    : m_polynomial(polynomial),
      m_initial(initial),
      m_finalXor(finalXor),
      m_reflect(reflect ? 1 : 0),
      m_width(static_cast<uint8_t>(width < 8    ? 8
                                   : width > 32 ? 32
                                                : width)) {
  // The clamp to 8..32 above keeps these shifts, and the width - 8 below, inside the range C++
  // defines.
  const uint32_t top = 1u << (m_width - 1);
  const int shift = 32 - m_width;
  for (uint32_t i = 0; i < 256; ++i) {
    // Both bit orders run the same top-first division; a reflected engine only mirrors the byte
    // going in and the register coming out, so its polynomial is given unmirrored. In preset 0,
    // byte 1 starts as 0x0100, reaches 0x8000 after seven shifts and becomes 0x8005 on the eighth,
    // stored top-aligned as 0x80050000.
    uint32_t reg = (m_reflect ? Reflect(i, 8) : i) << (m_width - 8);
    for (int bit = 0; bit < 8; ++bit) reg = ((reg << 1) ^ ((reg & top) ? m_polynomial : 0u)) & Mask();
    m_table[0][i] = m_reflect ? Reflect(reg, m_width) : reg << shift;
  }
  // Each table pushes one more zero byte through the entry of the table before it, so table 0 has
  // to be complete first.
  for (int k = 1; k < 8; ++k) {
    for (uint32_t i = 0; i < 256; ++i) {
      const uint32_t prev = m_table[k - 1][i];
      m_table[k][i] = m_reflect ? (prev >> 8) ^ m_table[0][prev & 0xFF] : (prev << 8) ^ m_table[0][prev >> 24];
    }
  }
}

NQCrc NQCrc::Preset(int preset) {
  switch (preset) {
    case 1:
      return NQCrc(0x1021, 0xFFFF, 0, false, 16);
    case 2:
    case 6:
      return NQCrc(0x04C11DB7, 0xFFFFFFFF, 0xFFFFFFFF, true, 32);
    case 3:
      return NQCrc(0x04C11DB7, 0xFFFFFFFF, 0, true, 32);
    case 4:
      return NQCrc(0x8408, 0, 0, true, 16);
    case 5:
      return NQCrc(0x1021, 0, 0, false, 16);
    default:
      return NQCrc(0x8005, 0, 0, false, 16);
  }
}

uint32_t NQCrc::Update(uint32_t running, const void* buffer, size_t length) const {
  const auto* p = static_cast<const uint8_t*>(buffer);
  const auto& t = m_table;
  uint32_t reg = (running ^ m_finalXor) & Mask();
  if (m_reflect) {
    for (; length >= 8; p += 8, length -= 8) {
      // The register folds into the first four bytes only. The first byte has seven others after
      // it and so uses table 7; the last uses table 0.
      const uint32_t a = reg ^ LoadLe32(p), b = LoadLe32(p + 4);
      reg = t[7][a & 0xFF] ^ t[6][(a >> 8) & 0xFF] ^ t[5][(a >> 16) & 0xFF] ^ t[4][a >> 24] ^ t[3][b & 0xFF] ^
            t[2][(b >> 8) & 0xFF] ^ t[1][(b >> 16) & 0xFF] ^ t[0][b >> 24];
    }
    for (; length; ++p, --length) reg = (reg >> 8) ^ t[0][(reg ^ *p) & 0xFF];
  } else {
    const int shift = 32 - m_width;
    // Top-aligning the register lets one loop serve every width; a 16-bit register moves up by 16
    // here and back down after the loops.
    reg <<= shift;
    for (; length >= 8; p += 8, length -= 8) {
      const uint32_t a = reg ^ LoadBe32(p), b = LoadBe32(p + 4);
      reg = t[7][a >> 24] ^ t[6][(a >> 16) & 0xFF] ^ t[5][(a >> 8) & 0xFF] ^ t[4][a & 0xFF] ^ t[3][b >> 24] ^
            t[2][(b >> 16) & 0xFF] ^ t[1][(b >> 8) & 0xFF] ^ t[0][b & 0xFF];
    }
    for (; length; ++p, --length) reg = (reg << 8) ^ t[0][(reg >> 24) ^ *p];
    reg >>= shift;
  }
  return (reg ^ m_finalXor) & Mask();
}

uint32_t NQCrc::UpdateByte(uint32_t running, uint8_t byte) const { return Update(running, &byte, 1); }

uint32_t NQCrc::UpdateString(uint32_t running, const char* text) const {
  size_t n = 0;
  while (text[n]) ++n;
  return Update(running, text, n);
}

// The initial value is mirrored for a reflected engine and put in final form, as Update expects: 0
// for preset 0, and also 0 for preset 2, where 0xFFFFFFFF is XORed with itself.
uint32_t NQCrc::Start() const { return ((m_reflect ? Reflect(m_initial, m_width) : m_initial) ^ m_finalXor) & Mask(); }

const NQCrc& SpectrumFileCrc() {
  // A function-local static: C++ runs its initialisation once even when threads race to the first
  // call.
  static const NQCrc engine = NQCrc::Preset(0);
  return engine;
}
