/*
 * Slices and copies runs of bytes out of memory the reader only points into. Sub-readers and texts
 * consume through take(), and the counted texts read a u32 ahead of text(). Spans and sub-readers
 * share the caller's memory, so it must outlive them.
 */
#include "platform/serial/ByteReader.h"

#include <cstring>

namespace serial {

bool ByteReader::bytes(void* out, size_t n) {
  if (!has(n)) {
    ok_ = false;
    if (n) std::memset(out, 0, n);
    return false;
  }
  if (n) std::memcpy(out, data_ + pos_, n);
  pos_ += n;
  return true;
}

std::span<const uint8_t> ByteReader::take(size_t n) {
  if (!has(n)) {
    ok_ = false;
    return {};
  }
  std::span<const uint8_t> s(data_ + pos_, n);
  pos_ += n;
  return s;
}

bool ByteReader::skip(size_t n) {
  if (!has(n)) return ok_ = false;
  pos_ += n;
  return true;
}

bool ByteReader::seek(size_t position) {
  // Seeking cannot revive a reader that has already failed.
  if (!ok_ || position > size_) return ok_ = false;
  pos_ = position;
  return true;
}

ByteReader ByteReader::sub(size_t n) {
  auto s = take(n);
  ByteReader r(s.data(), s.size());
  if (!ok_) r.fail();
  return r;
}

std::string ByteReader::text(size_t n) {
  auto s = take(n);
  return std::string(reinterpret_cast<const char*>(s.data()), s.size());
}

std::string ByteReader::fixedText(size_t n) {
  auto s = take(n);
  const char* p = reinterpret_cast<const char*>(s.data());
  return std::string(p, s.empty() ? 0 : strnlen(p, s.size()));
}

std::string ByteReader::text32() {
  size_t start = pos_;
  uint32_t n = u32();
  std::string t = text(n);
  // The count may already be consumed, so a short text moves the position back before it.
  if (!ok_) pos_ = start;
  return t;
}

std::string ByteReader::text32Inclusive() {
  size_t start = pos_;
  uint32_t n = u32();
  // A count below 4 would wrap n - 4 to a huge length; a failed u32() gives 0 and stops here too.
  if (!check(n >= 4)) {
    pos_ = start;
    return {};
  }
  std::string t = text(n - 4);
  if (!ok_) pos_ = start;
  return t;
}

std::string ByteReader::textZ(size_t maxLength) {
  if (!ok_) return {};
  size_t left = size_ - pos_;
  // The extra byte is for the NUL: maxLength 3 with 10 left searches 4. Comparing first keeps
  // maxLength + 1 from overflowing.
  size_t limit = maxLength < left ? maxLength + 1 : left;
  const void* nul = limit ? std::memchr(data_ + pos_, 0, limit) : nullptr;
  if (!nul) {
    ok_ = false;
    return {};
  }
  size_t n = static_cast<const uint8_t*>(nul) - (data_ + pos_);
  std::string t(reinterpret_cast<const char*>(data_ + pos_), n);
  pos_ += n + 1;
  return t;
}

}  // namespace serial
