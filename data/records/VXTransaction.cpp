#include "data/records/VXTransaction.h"

VXTransaction::VXTransaction(uint32_t id, uint32_t dataType) : VXESIObjectBase(id) {
  objType_ = kTransaction;
  dataType_ = dataType;
  value_ = (dataType == 16 || dataType == 17) ? 0 : 1;
}

bool VXTransaction::write(serial::ByteWriter& w) {
  writeBase(w, objType_);
  w.u32(static_cast<uint32_t>(value_));
  // Narrow values leave the second word unused; it is written as zeros and skipped when read.
  w.u32(wide() ? static_cast<uint32_t>(value_ >> 32) : 0);
  w.u32(request_);
  return w.ok();
}

bool VXTransaction::read(serial::ByteReader& r, int) {
  serial::ByteReader body;
  if (!readBase(r, kSize, body)) return false;
  const uint32_t low = body.u32(), high = body.u32(), request = body.u32();
  if (!body.ok()) return r.check(false);
  value_ = wide() ? (static_cast<uint64_t>(high) << 32) | low : (value_ & 0xFFFFFFFF00000000ull) | low;
  request_ = request;
  return true;
}
