/*
 * Appends the range, maximum first, and a length-prefixed unit to the control's part.
 */
#include "data/records/VXLogicAnalog.h"

bool VXLogicAnalog::write(serial::ByteWriter& w) {
  writeControl(w, kLogicAnalog);
  w.f64(rangeMax_);
  w.f64(rangeMin_);
  w.u32(static_cast<uint32_t>(unit_.size()));
  w.text(unit_);
  return w.ok();
}

bool VXLogicAnalog::read(serial::ByteReader& r, int) {
  serial::ByteReader body;
  // 20 is two doubles and the length word; the unit's own length is checked separately below.
  if (!readControl(r, 20, body)) return false;
  const double hi = body.f64(), lo = body.f64();
  const uint32_t length = body.u32();
  if (!body.check(length <= body.remaining())) return r.check(false);
  unit_ = body.fixedText(length);
  rangeMax_ = hi;
  rangeMin_ = lo;
  return true;
}
