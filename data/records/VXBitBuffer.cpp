#include "data/records/VXBitBuffer.h"

void VXBitBuffer::StoreByte(unsigned char byte) {
  if (position_ >= data_.size()) data_.resize(data_.size() < 16 ? 16 : data_.size() * 2, 0);
  data_[position_++] = byte;
}

void VXBitBuffer::OutputBit(unsigned int bit) {
  if (bit) partial_ |= mask_;
  mask_ >>= 1;
  if (mask_ == 0) {
    StoreByte(static_cast<unsigned char>(partial_));
    partial_ = 0;
    mask_ = 0x80;
  }
}

void VXBitBuffer::OutputBits(DWORD value, unsigned int count) {
  for (unsigned int i = count; i-- > 0;) OutputBit((value >> i) & 1u);
}

int VXBitBuffer::InputBit() {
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

DWORD VXBitBuffer::InputBits(unsigned int count) {
  DWORD value = 0;
  for (unsigned int i = 0; i < count; ++i) value = (value << 1) | static_cast<DWORD>(InputBit());
  return value;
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
