// A byte array written and read one bit at a time, most significant bit of each byte first.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/core/WinTypes.h"

class VXBitBuffer {
 public:
  static constexpr size_t kInitialSize = 0x20000;

  VXBitBuffer() : data_(kInitialSize, 0) {}
  explicit VXBitBuffer(size_t size) : data_(size, 0) {}

  void OutputBit(unsigned int bit);
  void OutputBits(DWORD value, unsigned int count);
  // Reading past the end gives 0 bits and sets the overrun mark.
  int InputBit();
  DWORD InputBits(unsigned int count);
  void FlushOutput();
  void Rewind();

  // The bytes, the index of the next byte to store or load, and whether a read ran past the end.
  std::vector<unsigned char>& Data() { return data_; }
  const std::vector<unsigned char>& Data() const { return data_; }
  DWORD Position() const { return position_; }
  bool Overrun() const { return overrun_; }

 private:
  void StoreByte(unsigned char byte);

  std::vector<unsigned char> data_;
  uint8_t mask_ = 0x80;
  uint32_t partial_ = 0;
  uint32_t position_ = 0;
  bool overrun_ = false;
};
