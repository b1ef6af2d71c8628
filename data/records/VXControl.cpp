/*
 * Puts a control's four 32-bit fields and its name between the common head and whatever a subclass
 * appends, so that subclasses continue on the same writer or body reader.
 */
#include "data/records/VXControl.h"

bool VXControl::writeControl(serial::ByteWriter& w, uint32_t type) {
  writeBase(w, type);
  w.i32(active_);
  w.u32(rdWrtType_);
  w.u32(subsystem_);
  w.u32(static_cast<uint32_t>(name_.size()));
  w.text(name_);
  return w.ok();
}

bool VXControl::readControl(serial::ByteReader& r, uint32_t extraSize, serial::ByteReader& body) {
  if (!readBase(r, kFixedSize + extraSize, body)) return false;
  const int32_t active = body.i32();
  const uint32_t rdWrt = body.u32(), subsystem = body.u32(), length = body.u32();
  // The name must leave room for the subclass's own fields inside the size word.
  if (!body.check(length <= body.remaining() && body.remaining() - length >= extraSize)) return r.check(false);
  // Set only after the length check: with a size word of 60 and extraSize 20, the name may take at
  // most 8 bytes.
  name_ = body.fixedText(length);
  active_ = active;
  rdWrtType_ = rdWrt;
  subsystem_ = subsystem;
  return true;
}

bool VXControl::read(serial::ByteReader& r, int) {
  serial::ByteReader body;
  return readControl(r, 0, body);
}
