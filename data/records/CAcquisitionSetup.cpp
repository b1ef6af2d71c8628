/*
 * Clears, sizes, writes and reads an acquisition setup. The image is the fixed fields, the
 * embedded calibration, a directory of six offset and length pairs, then the text bytes. Offsets
 * count from the start of the setup's header, so read remembers that position. Unlike a read into
 * a temporary, read clears this object first, and a failure after the header leaves its data
 * cleared.
 */
#include "data/records/CAcquisitionSetup.h"

void CAcquisitionSetup::clearData() {
  calibration_.clearData();
  setupVersion_ = 0;
  for (auto& v : u8_) v = 0;
  for (auto& v : i16_) v = 0;
  for (auto& v : i32a_) v = 0;
  scansToAverage_ = pulseDelay_ = channels_ = 0;
  for (auto& t : texts_) t.clear();
  for (auto& v : i32b_) v = 0;
  for (auto& v : f32_) v = 0;
  for (auto& v : f64_) v = 0;
}

uint32_t CAcquisitionSetup::getSize() const {
  size_t size = kFixedSize + calibration_.getSize() + kDirectorySize;
  for (const auto& t : texts_) size += t.size();
  return static_cast<uint32_t>(size);
}

bool CAcquisitionSetup::write(serial::ByteWriter& w) {
  writeHeader(w);
  w.u16(setupVersion_);
  for (uint8_t v : u8_) w.u8(v);
  for (int16_t v : i16_) w.i16(v);
  for (int32_t v : i32a_) w.i32(v);
  w.u32(scansToAverage_);
  w.u32(pulseDelay_);
  w.u32(channels_);
  for (int32_t v : i32b_) w.i32(v);
  for (float v : f32_) w.f32(v);
  for (double v : f64_) w.f64(v);
  calibration_.write(w);
  // The first text starts right behind the directory: with an empty calibration comment that is
  // 259 + 120 + 48 = 427, and after a 3-byte text the next offset is 430.
  uint32_t offset = kFixedSize + calibration_.getSize() + kDirectorySize;
  for (const auto& t : texts_) {
    w.u32(offset);
    w.u32(static_cast<uint32_t>(t.size()));
    offset += static_cast<uint32_t>(t.size());
  }
  for (const auto& t : texts_) w.text(t);
  return w.ok();
}

bool CAcquisitionSetup::read(serial::ByteReader& r) {
  clearData();
  const size_t start = r.position();
  Header h;
  if (!peekHeader(r, h) || !r.check(h.type == kType)) return false;
  setupVersion_ = r.u16();
  for (auto& v : u8_) v = r.u8();
  for (auto& v : i16_) v = r.i16();
  for (auto& v : i32a_) v = r.i32();
  scansToAverage_ = r.u32();
  pulseDelay_ = r.u32();
  channels_ = r.u32();
  for (auto& v : i32b_) v = r.i32();
  for (auto& v : f32_) v = r.f32();
  for (auto& v : f64_) v = r.f64();
  if (!r.ok() || !calibration_.read(r)) {
    clearData();
    return r.check(false);
  }
  uint32_t offsets[6], lengths[6];
  for (int i = 0; i < 6; ++i) offsets[i] = r.u32(), lengths[i] = r.u32();
  if (!r.ok()) {
    clearData();
    return false;
  }
  // Every text must lie behind the directory and inside the bytes given.
  const size_t textsStart = r.position() - start;
  const size_t available = r.size() - start;
  size_t end = textsStart;
  for (int i = 0; i < 6; ++i) {
    // An empty text stays cleared and its offset is not checked.
    if (lengths[i] == 0) continue;
    // Subtracting instead of adding keeps the test from wrapping: with 520 bytes available, offset
    // 500 and length 30, 30 > 20 rejects the entry.
    if (offsets[i] < textsStart || offsets[i] > available || lengths[i] > available - offsets[i]) {
      clearData();
      return r.check(false);
    }
    texts_[i].assign(reinterpret_cast<const char*>(r.data() + start + offsets[i]), lengths[i]);
    // Texts may lie in any order, so the furthest end is kept; the reader is left there for
    // whatever follows.
    if (offsets[i] + lengths[i] > end) end = offsets[i] + lengths[i];
  }
  takeHeader(h);
  return r.seek(start + end);
}
