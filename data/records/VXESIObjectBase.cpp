/*
 * Moves control objects to and from byte areas: Flatten and UnFlatten wrap the area and call the
 * virtual write and read, which here start with writeBase and readBase.
 */
#include "data/records/VXESIObjectBase.h"

BYTE* VXESIObjectBase::Flatten(BYTE* p, size_t size) {
  if (!p) return nullptr;
  // Must run before write, which emits the size stored here. A size above INT_MAX comes back
  // negative and is refused.
  const int need = GetObjSize();
  serial::ByteWriter w(p, size);
  if (need < 0 || static_cast<size_t>(need) > size || !write(w)) return failsInPlace() ? p : nullptr;
  return p + w.position();
}

const BYTE* VXESIObjectBase::UnFlatten(const BYTE* p, size_t size) {
  if (!p) return nullptr;
  serial::ByteReader r(p, size);
  if (!read(r)) return failsInPlace() ? p : nullptr;
  return p + r.position();
}

void VXESIObjectBase::writeBase(serial::ByteWriter& w, uint32_t type) const {
  w.u32(objSize_);
  w.u32(type);
  w.u32(objId_);
  w.u32(dataType_);
}

bool VXESIObjectBase::readBase(serial::ByteReader& r, uint32_t minimumSize, serial::ByteReader& body) {
  const uint32_t size = r.u32();
  // The minimum keeps size - 4 from wrapping; a size word of 80 leaves a body of 76 bytes.
  if (!r.check(size >= minimumSize && size - 4 <= r.remaining())) return false;
  body = r.sub(size - 4);
  const uint32_t type = body.u32(), id = body.u32(), dataType = body.u32();
  if (!body.ok()) return r.check(false);
  objSize_ = size;
  objType_ = type;
  objId_ = id;
  dataType_ = dataType;
  return true;
}

bool VXESIObjectBase::write(serial::ByteWriter& w) {
  writeBase(w, objType_);
  return w.ok();
}

bool VXESIObjectBase::read(serial::ByteReader& r, int) {
  serial::ByteReader body;
  return readBase(r, kBaseSize, body);
}
