/*
 * Stores each configuration block as the common head followed by its raw values in array order,
 * and reads it back through a body reader that readBase has already checked for length.
 */
#include "data/records/VXConfigBlocks.h"

bool CInjectorCfgT::write(serial::ByteWriter& w) {
  writeBase(w, objType_);
  for (uint64_t v : values) w.u64(v);
  return w.ok();
}

bool CInjectorCfgT::read(serial::ByteReader& r, int) {
  serial::ByteReader body;
  // 80 is the 16-byte head plus 8 * 8 bytes, so the unchecked loop below cannot run short.
  if (!readBase(r, 80, body)) return false;
  for (uint64_t& v : values) v = body.u64();
  return true;
}

bool CSyrPumpCfgT::write(serial::ByteWriter& w) {
  writeBase(w, objType_);
  for (uint32_t v : values) w.u32(v);
  return w.ok();
}

bool CSyrPumpCfgT::read(serial::ByteReader& r, int) {
  serial::ByteReader body;
  if (!readBase(r, 52, body)) return false;
  for (uint32_t& v : values) v = body.u32();
  return true;
}

bool CWashCfgT::write(serial::ByteWriter& w) {
  writeBase(w, objType_);
  for (uint64_t v : values) w.u64(v);
  w.u32(last);
  return w.ok();
}

bool CWashCfgT::read(serial::ByteReader& r, int) {
  serial::ByteReader body;
  if (!readBase(r, 52, body)) return false;
  for (uint64_t& v : values) v = body.u64();
  last = body.u32();
  return true;
}
