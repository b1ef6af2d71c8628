/*
 * Clears, writes and reads the calibration record: a 120-byte fixed part followed by an optional
 * comment. The fixed part ends with the comment's offset and length, the offset counted from the
 * record's header. read clears the old data first and then follows that offset.
 */
#include "data/records/CCalibrationInfo.h"

void CCalibrationInfo::clearData() {
  eqType_ = numParams_ = 0;
  centroid_ = 0;
  for (double& p : params_) p = 0;
  comment_.clear();
}

BOOL CCalibrationInfo::qryCalParm(double& value, unsigned index) const {
  if (index >= 10) return FALSE;
  value = params_[index];
  return TRUE;
}

bool CCalibrationInfo::write(serial::ByteWriter& w) {
  writeHeader(w);
  w.u32(eqType_);
  w.u32(numParams_);
  w.f64(centroid_);
  for (double p : params_) w.f64(p);
  // The comment is written straight behind the fixed part, so its offset is 120.
  w.u32(kFixedSize);
  w.u32(static_cast<uint32_t>(comment_.size()));
  w.text(comment_);
  return w.ok();
}

bool CCalibrationInfo::read(serial::ByteReader& r) {
  clearData();
  const size_t start = r.position();
  Header h;
  if (!peekHeader(r, h) || !r.check(h.type == kType && r.has(kFixedSize - kHeaderSize))) return false;
  takeHeader(h);
  eqType_ = r.u32();
  numParams_ = r.u32();
  centroid_ = r.f64();
  for (double& p : params_) p = r.f64();
  const uint32_t offset = r.u32(), length = r.u32();
  if (length == 0) return r.ok();  // reading ends after the fixed part
  // The comment must lie behind the fixed part and inside the bytes given.
  const size_t available = r.size() - start;
  // The offset is bounded before the subtraction, which therefore cannot wrap; offset 120 with
  // length 5 needs 125 bytes.
  if (!r.check(offset >= kFixedSize && offset <= available && length <= available - offset)) {
    clearData();
    return false;
  }
  r.seek(start + offset);
  comment_ = r.text(length);
  return r.ok();
}
