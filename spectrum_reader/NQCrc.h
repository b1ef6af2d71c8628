// Table-driven CRC engine of any width from 8 to 32 bits. The running value handed in and out is always in
// final form (already XORed with the final XOR): start from Start(), feed any number of Update calls.
#pragma once

#include <cstddef>
#include <cstdint>

class NQCrc {
 public:
  NQCrc(uint32_t polynomial, uint32_t initial, uint32_t finalXor, bool reflect, int width);
  virtual ~NQCrc() = default;

  // Presets 0 to 6: 0 CRC-16/UMTS (the spectrum files' checksum), 1 CRC-16/IBM-3740, 2 and 6 CRC-32,
  // 3 CRC-32/JAMCRC, 4 reflected 0x8408, 5 CRC-16/XMODEM. Another number gives preset 0.
  static NQCrc Preset(int preset);

  virtual uint32_t Update(uint32_t running, const void* buffer, size_t length) const;
  virtual uint32_t UpdateByte(uint32_t running, uint8_t byte) const;
  virtual uint32_t UpdateString(uint32_t running, const char* text) const;
  virtual uint32_t Start() const;

  uint32_t Compute(const void* buffer, size_t length) const { return Update(Start(), buffer, length); }

 private:
  uint32_t Mask() const { return m_width == 32 ? 0xFFFFFFFFu : ((1u << m_width) - 1u); }

  // Slice-by-8: m_table[k][b] is the register change of byte b followed by k zero bytes, so eight bytes cost
  // eight independent lookups instead of a chain of eight. A non-reflected register is held in the top `width`
  // bits of 32 (its tables likewise), a reflected one in the low bits.
  uint32_t m_table[8][256];
  uint32_t m_polynomial;
  uint32_t m_initial;
  uint32_t m_finalXor;
  uint8_t m_reflect;
  uint8_t m_width;
};

// The module-wide engine of the spectrum reader (preset 0), built once and only read afterwards.
const NQCrc& SpectrumFileCrc();
