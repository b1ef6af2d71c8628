/*
 * Stores the conditions record as 240 fixed bytes followed by an optional serial number, and reads
 * it back. The write and read functions go through the fields in the same order, so a change to
 * one needs the same change in the other. The fixed part ends with an offset, counted from the
 * record's first byte, and a length that together locate the serial number.
 */
#include "data/records/COxelExperimentConditions.h"

void COxelExperimentConditions::clearData() {
  serial_.clear();
  instrumentType_ = instrumentMode_ = 0;
  negativePolarity_ = deInUse_ = 0;
  digitizerDelayTime_ = samplingTime_ = 0;
  channelCount_ = timeAtAcquire_ = 0;
  for (double& d : d_) d = 0;
}

bool COxelExperimentConditions::write(serial::ByteWriter& w) {
  writeHeader(w);
  w.i32(instrumentType_);
  w.i32(instrumentMode_);
  w.i32(negativePolarity_);
  w.i32(deInUse_);
  w.f64(digitizerDelayTime_);
  w.f64(samplingTime_);
  w.i32(channelCount_);
  w.i32(timeAtAcquire_);
  for (double d : d_) w.f64(d);
  w.u32(serial_.empty() ? 0 : kFixedSize);
  w.u32(static_cast<uint32_t>(serial_.size()));
  w.text(serial_);
  return w.ok();
}

bool COxelExperimentConditions::read(serial::ByteReader& r) {
  const size_t start = r.position();
  Header h;
  if (!peekHeader(r, h)) return false;
  if (h.type != kType) {  // another record: only its header is taken
    takeHeader(h);
    return true;
  }
  if (!r.has(kFixedSize - kHeaderSize)) return r.check(false);
  takeHeader(h);
  instrumentType_ = r.i32();
  instrumentMode_ = r.i32();
  negativePolarity_ = r.i32();
  deInUse_ = r.i32();
  digitizerDelayTime_ = r.f64();
  samplingTime_ = r.f64();
  channelCount_ = r.i32();
  timeAtAcquire_ = r.i32();
  for (double& d : d_) d = r.f64();
  const uint32_t offset = r.u32(), length = r.u32();
  if (offset == 0 || length == 0) return r.ok();  // no serial number: it stays as it was
  // The serial number must lie behind the fixed part and inside the bytes given.
  const size_t available = r.size() - start;
  // The offset is tested first, so available - offset cannot wrap: with 250 bytes from the
  // record's start and offset 240, a length of up to 10 passes.
  if (!r.check(offset >= kFixedSize && offset <= available && length <= available - offset)) return false;
  r.seek(start + offset);
  serial_ = r.text(length);
  return r.ok();
}
