/*
 * Appends the two 32-bit range bounds, maximum first, to the control's part; these are the 8 extra
 * bytes asked of readControl.
 */
#include "data/records/VXLogicState.h"

bool VXLogicState::write(serial::ByteWriter& w) {
  writeControl(w, kLogicState);
  w.i32(rangeMax_);
  w.i32(rangeMin_);
  return w.ok();
}

bool VXLogicState::read(serial::ByteReader& r, int) {
  serial::ByteReader body;
  if (!readControl(r, 8, body)) return false;
  rangeMax_ = body.i32();
  rangeMin_ = body.i32();
  return body.ok() || r.check(false);
}
