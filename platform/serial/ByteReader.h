// A bounded little-endian reader over a byte span. Every step checks the bytes left; a step that does not fit
// fails the reader, returns zero (or an empty value) and leaves the position where it was, and every later step
// fails too, so a record reader can read all its fields and test ok() once at the end.
#pragma once

#include "platform/serial/LittleEndian.h"

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

namespace serial {

class ByteReader {
 public:
  ByteReader() = default;
  ByteReader(const void* data, size_t size) : data_(static_cast<const uint8_t*>(data)), size_(data ? size : 0) {}
  explicit ByteReader(std::span<const uint8_t> bytes) : ByteReader(bytes.data(), bytes.size()) {}

  bool ok() const { return ok_; }
  explicit operator bool() const { return ok_; }
  // Marks the reader failed, for checks of the caller's own (a count beyond its limit, a bad tag).
  void fail() { ok_ = false; }
  // Fails the reader unless the condition holds; returns ok().
  bool check(bool condition) {
    if (!condition) ok_ = false;
    return ok_;
  }

  size_t size() const { return size_; }
  size_t position() const { return pos_; }
  size_t remaining() const { return ok_ ? size_ - pos_ : 0; }
  // True when n more bytes can be read (false once failed).
  bool has(size_t n) const { return ok_ && n <= size_ - pos_; }
  const uint8_t* data() const { return data_; }
  const uint8_t* here() const { return data_ + pos_; }

  uint8_t u8() { return step<uint8_t>(); }
  uint16_t u16() { return step<uint16_t>(); }
  uint32_t u32() { return step<uint32_t>(); }
  uint64_t u64() { return step<uint64_t>(); }
  int8_t i8() { return static_cast<int8_t>(u8()); }
  int16_t i16() { return static_cast<int16_t>(u16()); }
  int32_t i32() { return static_cast<int32_t>(u32()); }
  int64_t i64() { return static_cast<int64_t>(u64()); }
  float f32() { return std::bit_cast<float>(u32()); }
  double f64() { return std::bit_cast<double>(u64()); }

  // Copies n bytes; on failure the destination is zero-filled.
  bool bytes(void* out, size_t n);
  // The next n bytes in place (empty on failure).
  std::span<const uint8_t> take(size_t n);
  bool skip(size_t n);
  // Moves to an absolute position within [0, size()].
  bool seek(size_t position);
  // The next n bytes as a reader of their own; this reader moves past them. A failed (empty) reader when short.
  ByteReader sub(size_t n);

  // n bytes as text, kept whole (embedded NULs included).
  std::string text(size_t n);
  // A fixed field of n bytes holding a text that ends at its first NUL (or fills the field).
  std::string fixedText(size_t n);
  // A u32 byte count, then that many bytes.
  std::string text32();
  // A u32 count that includes its own four bytes (at least 4), then count - 4 bytes.
  std::string text32Inclusive();
  // A NUL-terminated text of at most maxLength bytes before the NUL; the NUL is consumed.
  std::string textZ(size_t maxLength);

 private:
  template <class T>
  T step() {
    if (!has(sizeof(T))) {
      ok_ = false;
      return 0;
    }
    T v = detail::loadRaw<T>(data_ + pos_);
    pos_ += sizeof(T);
    return v;
  }

  const uint8_t* data_ = nullptr;
  size_t size_ = 0;
  size_t pos_ = 0;
  bool ok_ = true;
};

}  // namespace serial
