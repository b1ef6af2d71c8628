/*
 * Claims room through reserve(), then fills it in place, for a fixed area and a growing vector
 * alike. A text and its count or NUL are claimed together, so a fixed area too small for both
 * receives neither.
 */
#include "platform/serial/ByteWriter.h"

#include <cstring>
#include <limits>

namespace serial {

size_t ByteWriter::remaining() const {
  if (!ok_) return 0;
  return grow_ ? std::numeric_limits<size_t>::max() : size_ - pos_;
}

uint8_t* ByteWriter::reserve(size_t n) {
  if (!ok_) return nullptr;
  if (grow_) {
    size_t at = grow_->size();
    // Growing may move the vector's storage, so the returned pointer holds only until the next
    // reserve.
    grow_->resize(at + n);
    return grow_->data() + at;
  }
  // Since pos_ never exceeds size_, this subtraction cannot wrap, whereas pos_ + n could.
  if (n > size_ - pos_) {
    ok_ = false;
    return nullptr;
  }
  uint8_t* p = data_ + pos_;
  pos_ += n;
  return p;
}

bool ByteWriter::bytes(const void* data, size_t n) {
  uint8_t* p = reserve(n);
  if (!p) return false;
  if (n) std::memcpy(p, data, n);
  return true;
}

bool ByteWriter::zeros(size_t n) {
  uint8_t* p = reserve(n);
  if (!p) return false;
  if (n) std::memset(p, 0, n);
  return true;
}

bool ByteWriter::fixedText(std::string_view t, size_t n) {
  uint8_t* p = reserve(n);
  if (!p) return false;
  // With n = 4, "ab" gets two NULs after it, while "abcde" is cut to "abcd" and has no terminator.
  size_t k = t.size() < n ? t.size() : n;
  if (k) std::memcpy(p, t.data(), k);
  if (n > k) std::memset(p + k, 0, n - k);
  return true;
}

bool ByteWriter::text32(std::string_view t) {
  if (t.size() > std::numeric_limits<uint32_t>::max()) return ok_ = false;
  uint8_t* p = reserve(4 + t.size());
  if (!p) return false;
  store32(p, static_cast<uint32_t>(t.size()));
  if (!t.empty()) std::memcpy(p + 4, t.data(), t.size());
  return true;
}

bool ByteWriter::text32Inclusive(std::string_view t) {
  // The limit is 4 lower than in text32 because the stored count includes itself: "abc" stores 7.
  if (t.size() > std::numeric_limits<uint32_t>::max() - 4) return ok_ = false;
  uint8_t* p = reserve(4 + t.size());
  if (!p) return false;
  store32(p, static_cast<uint32_t>(t.size() + 4));
  if (!t.empty()) std::memcpy(p + 4, t.data(), t.size());
  return true;
}

bool ByteWriter::textZ(std::string_view t) {
  uint8_t* p = reserve(t.size() + 1);
  if (!p) return false;
  if (!t.empty()) std::memcpy(p, t.data(), t.size());
  p[t.size()] = 0;
  return true;
}

}  // namespace serial
