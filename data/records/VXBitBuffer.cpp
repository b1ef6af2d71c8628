/*
 * Handles bit runs, flushing and rewinding over the one position that writing and reading share.
 * After writing, FlushOutput must store the last partial byte, and Rewind must come before reading
 * from the start.
 */
#include "data/records/VXBitBuffer.h"

// The minimum of 16 lets an empty buffer grow, since doubling 0 would not.
void VXBitBuffer::Grow() { data_.resize(data_.size() < 16 ? 16 : data_.size() * 2, 0); }

DWORD VXBitBuffer::InputBits(unsigned int count) {
  DWORD value = 0;
  for (unsigned int i = 0; i < count; ++i) value = (value << 1) | static_cast<DWORD>(InputBit());
  return value;
}

unsigned int VXBitBuffer::PeekByte() const {
  // Within a byte, position_ is already one past it: position_ 3 with mask 0x20 is bit 2 * 8 + 2 =
  // 18.
  uint64_t bit = mask_ == 0x80
                     ? uint64_t{position_} * 8
                     : (uint64_t{position_} - 1) * 8 + (7 - std::countr_zero(static_cast<unsigned int>(mask_)));
  size_t b = static_cast<size_t>(bit / 8);
  unsigned int hi = b < data_.size() ? data_[b] : 0;
  unsigned int lo = b + 1 < data_.size() ? data_[b + 1] : 0;
  return (((hi << 8) | lo) >> (8 - bit % 8)) & 0xFFu;
}

void VXBitBuffer::SkipBits(unsigned int count) {
  uint64_t bit = mask_ == 0x80
                     ? uint64_t{position_} * 8
                     : (uint64_t{position_} - 1) * 8 + (7 - std::countr_zero(static_cast<unsigned int>(mask_)));
  bit += count;
  if (bit > uint64_t{data_.size()} * 8) {
    overrun_ = true;
    bit = uint64_t{data_.size()} * 8;
  }
  if (bit % 8 == 0) {
    position_ = static_cast<uint32_t>(bit / 8);
    mask_ = 0x80;
  } else {
    position_ = static_cast<uint32_t>(bit / 8 + 1);
    // Loaded here because InputBit fetches a byte only when the mask is 0x80.
    partial_ = data_[bit / 8];
    mask_ = static_cast<uint8_t>(0x80u >> (bit % 8));
  }
}

void VXBitBuffer::FlushOutput() {
  if (mask_ != 0x80) {
    StoreByte(static_cast<unsigned char>(partial_));
    partial_ = 0;
    mask_ = 0x80;
  }
}

void VXBitBuffer::Rewind() {
  mask_ = 0x80;
  partial_ = 0;
  position_ = 0;
  overrun_ = false;
}
