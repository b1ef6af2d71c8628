// A bounded little-endian writer, either into a fixed area (a record image the caller sized) or appending to a
// vector. Every step checks the room left; a step that does not fit fails the writer, writes nothing and leaves
// the position where it was, and every later step fails too.
#pragma once

#include "platform/serial/LittleEndian.h"

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

namespace serial {

class ByteWriter {
 public:
  // A fixed area of size bytes (a null area has no room).
  ByteWriter(void* data, size_t size) : data_(static_cast<uint8_t*>(data)), size_(data ? size : 0) {}
  explicit ByteWriter(std::span<uint8_t> area) : ByteWriter(area.data(), area.size()) {}
  // Appends to out; positions count from the vector's size at construction.
  explicit ByteWriter(std::vector<uint8_t>& out) : grow_(&out), start_(out.size()) {}

  bool ok() const { return ok_; }
  explicit operator bool() const { return ok_; }
  void fail() { ok_ = false; }

  // Bytes written so far.
  size_t position() const { return grow_ ? grow_->size() - start_ : pos_; }
  // Room left in a fixed area (0 once failed); unlimited for a growing writer.
  size_t remaining() const;

  bool u8(uint8_t v) { return put(v); }
  bool u16(uint16_t v) { return put(v); }
  bool u32(uint32_t v) { return put(v); }
  bool u64(uint64_t v) { return put(v); }
  bool i8(int8_t v) { return put(static_cast<uint8_t>(v)); }
  bool i16(int16_t v) { return put(static_cast<uint16_t>(v)); }
  bool i32(int32_t v) { return put(static_cast<uint32_t>(v)); }
  bool i64(int64_t v) { return put(static_cast<uint64_t>(v)); }
  bool f32(float v) { return put(std::bit_cast<uint32_t>(v)); }
  bool f64(double v) { return put(std::bit_cast<uint64_t>(v)); }

  bool bytes(const void* data, size_t n);
  bool bytes(std::span<const uint8_t> data) { return bytes(data.data(), data.size()); }
  bool zeros(size_t n);

  // The text's bytes, no count, no terminator.
  bool text(std::string_view t) { return bytes(t.data(), t.size()); }
  // A fixed field of n bytes: the text (cut to n bytes) padded with NULs.
  bool fixedText(std::string_view t, size_t n);
  // A u32 byte count, then the bytes.
  bool text32(std::string_view t);
  // A u32 count that includes its own four bytes, then the bytes.
  bool text32Inclusive(std::string_view t);
  // The bytes and a NUL.
  bool textZ(std::string_view t);

  // Overwrites bytes already written at an absolute position (a size word known only at the end).
  bool patch16(size_t at, uint16_t v) { return patch(at, v); }
  bool patch32(size_t at, uint32_t v) { return patch(at, v); }

 private:
  // Room for n more bytes, or null (and failed).
  uint8_t* reserve(size_t n);
  template <class T>
  bool put(T v) {
    uint8_t* p = reserve(sizeof(T));
    if (!p) return false;
    detail::storeRaw(p, v);
    return true;
  }
  template <class T>
  bool patch(size_t at, T v) {
    size_t written = position();
    if (!ok_ || at > written || sizeof(T) > written - at) return ok_ = false;
    detail::storeRaw((grow_ ? grow_->data() + start_ : data_) + at, v);
    return true;
  }

  uint8_t* data_ = nullptr;
  size_t size_ = 0;
  size_t pos_ = 0;
  std::vector<uint8_t>* grow_ = nullptr;
  size_t start_ = 0;
  bool ok_ = true;
};

}  // namespace serial
