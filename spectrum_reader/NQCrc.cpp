#include "spectrum_reader/NQCrc.h"

namespace {
uint32_t Reflect(uint32_t value, int bits) {
  uint32_t out = 0;
  for (int i = 0; i < bits; ++i)
    if (value & (1u << i)) out |= 1u << (bits - 1 - i);
  return out;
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
  const uint32_t top = 1u << (m_width - 1);
  for (uint32_t i = 0; i < 256; ++i) {
    uint32_t reg = (m_reflect ? Reflect(i, 8) : i) << (m_width - 8);
    for (int bit = 0; bit < 8; ++bit) reg = ((reg << 1) ^ ((reg & top) ? m_polynomial : 0u)) & Mask();
    m_table[i] = m_reflect ? Reflect(reg, m_width) : reg;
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
  uint32_t reg = running ^ m_finalXor;
  if (m_reflect) {
    for (size_t i = 0; i < length; ++i) reg = (reg >> 8) ^ m_table[(reg ^ p[i]) & 0xFF];
  } else {
    const int shift = m_width - 8;
    for (size_t i = 0; i < length; ++i) reg = ((reg << 8) ^ m_table[((reg >> shift) & 0xFF) ^ p[i]]) & Mask();
  }
  return (reg ^ m_finalXor) & Mask();
}

uint32_t NQCrc::UpdateByte(uint32_t running, uint8_t byte) const { return Update(running, &byte, 1); }

uint32_t NQCrc::UpdateString(uint32_t running, const char* text) const {
  size_t n = 0;
  while (text[n]) ++n;
  return Update(running, text, n);
}

uint32_t NQCrc::Start() const { return ((m_reflect ? Reflect(m_initial, m_width) : m_initial) ^ m_finalXor) & Mask(); }

const NQCrc& SpectrumFileCrc() {
  static const NQCrc engine = NQCrc::Preset(0);
  return engine;
}
