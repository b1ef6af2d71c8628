/*
 * Sizes, writes and reads one acquisition job record. The image has no size word of its own:
 * header, ten 4-byte values, five length-prefixed texts, then the clock and zone bytes. read takes
 * the values in the order write stores them and assigns the members after the whole image has been
 * read, so a failure keeps the old values.
 */
#include "data/records/CAcquParameter.h"

uint32_t CAcquParameter::getSize() const {
  size_t size = kFixedSize;
  // The 4 is the text's length word; five empty texts give 244 + 20 = 264.
  for (const auto& t : texts_) size += t.size() + 4;
  return static_cast<uint32_t>(size);
}

bool CAcquParameter::write(serial::ByteWriter& w) {
  writeHeader(w);
  w.f32(duration_);
  w.f32(startDelay_);
  w.u32(flag_);
  w.u32(acquisitionPerFile_);  // stored before the type, unlike the members
  w.u32(acquisitionType_);
  w.i32(runForever_);
  w.u32(acqStartContact_);
  w.u32(endOfPlateContact_);
  w.u32(platePosition_);
  w.u32(wellPlateType_);
  for (const auto& t : texts_) VX_CStringFlatten(w, t);
  w.bytes(clientTime_.data(), clientTime_.size());
  w.bytes(timeZone_.data(), timeZone_.size());
  return w.ok();
}

bool CAcquParameter::read(serial::ByteReader& r) {
  Header h;
  if (!peekHeader(r, h)) return false;
  // Each initializer finishes before the next one starts, so these reads follow the file order.
  const float duration = r.f32(), delay = r.f32();
  const uint32_t flag = r.u32(), perFile = r.u32(), type = r.u32();
  const int32_t forever = r.i32();
  const uint32_t start = r.u32(), end = r.u32(), plate = r.u32(), wellPlate = r.u32();
  std::string texts[5];
  for (auto& t : texts)
    if (!VX_CStringUnflatten(r, t)) return false;
  std::array<uint8_t, 16> clock;
  std::array<uint8_t, 172> zone;
  r.bytes(clock.data(), clock.size());
  r.bytes(zone.data(), zone.size());
  if (!r.ok()) return false;
  takeHeader(h);
  duration_ = duration, startDelay_ = delay, flag_ = flag, acquisitionPerFile_ = perFile, acquisitionType_ = type;
  runForever_ = forever, acqStartContact_ = start, endOfPlateContact_ = end, platePosition_ = plate;
  wellPlateType_ = wellPlate;
  for (int i = 0; i < 5; ++i) texts_[i] = std::move(texts[i]);
  clientTime_ = clock;
  timeZone_ = zone;
  return true;
}
