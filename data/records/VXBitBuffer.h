// A byte array written and read one bit at a time, most significant bit of each byte first.
#pragma once

#include <bit>
#include <cstdint>
#include <vector>

#include "platform/core/WinTypes.h"

class VXBitBuffer {
 public:
  static constexpr size_t kInitialSize = 0x20000;

  VXBitBuffer() : data_(kInitialSize, 0) {}
  explicit VXBitBuffer(size_t size) : data_(size, 0) {}

  void OutputBit(unsigned int bit) {
    if (bit) partial_ |= mask_;
    mask_ >>= 1;
    if (mask_ == 0) {
      StoreByte(static_cast<unsigned char>(partial_));
      partial_ = 0;
      mask_ = 0x80;
    }
  }
  void OutputBits(DWORD value, unsigned int count) {
    // Whole runs of bits at a time: the free bits of the current byte are the mask bit and those below it.
    while (count > 0) {
      unsigned int free = static_cast<unsigned int>(std::countr_zero(static_cast<unsigned int>(mask_))) + 1;
      unsigned int take = count < free ? count : free;
      uint32_t chunk = static_cast<uint32_t>(value >> (count - take)) & ((1u << take) - 1u);
      partial_ |= chunk << (free - take);
      count -= take;
      if (take == free) {
        StoreByte(static_cast<unsigned char>(partial_));
        partial_ = 0;
        mask_ = 0x80;
      } else {
        mask_ = static_cast<uint8_t>(mask_ >> take);
      }
    }
  }
  // Reading past the end gives 0 bits and sets the overrun mark.
  int InputBit() {
    if (mask_ == 0x80) {
      if (position_ >= data_.size()) {
        overrun_ = true;
        return 0;
      }
      partial_ = data_[position_++];
    }
    int bit = (partial_ & mask_) ? 1 : 0;
    mask_ >>= 1;
    if (mask_ == 0) mask_ = 0x80;
    return bit;
  }
  DWORD InputBits(unsigned int count);
  // The next 8 bits without consuming them (zeros past the end), and consuming up to 8 bits.
  unsigned int PeekByte() const;
  void SkipBits(unsigned int count);
  void FlushOutput();
  void Rewind();

  // The bytes, the index of the next byte to store or load, and whether a read ran past the end.
  std::vector<unsigned char>& Data() { return data_; }
  const std::vector<unsigned char>& Data() const { return data_; }
  DWORD Position() const { return position_; }
  bool Overrun() const { return overrun_; }

 private:
  void StoreByte(unsigned char byte) {
    if (position_ >= data_.size()) Grow();
    data_[position_++] = byte;
  }
  void Grow();

  std::vector<unsigned char> data_;
  uint8_t mask_ = 0x80;
  uint32_t partial_ = 0;
  uint32_t position_ = 0;
  bool overrun_ = false;
};
