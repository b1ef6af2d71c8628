/*
 * Turns instrument operations and their typed arguments into byte images and back. A sequencer
 * writes its head and a count, then has each operation write itself, and the operation does the
 * same with its arguments. Reading follows the same path down, with the stored kind choosing the
 * class to create. GetObjSize has to run before write, because write compares the remaining space
 * with the size stored there; the sequencer's call also refreshes the sizes of its operations.
 */
#include "data/records/COperation.h"

#include <algorithm>
#include <cstring>

// ---------------------------------------------------------------------------------------------------------
// CTypedData

void CTypedData::SetData(bool v) {
  // Clears all eight bytes first, because a shorter value would otherwise leave remains of an
  // earlier one in the image.
  value_.fill(0);
  value_[0] = v ? 1 : 0;
  tag_ = kBool;
}

void CTypedData::SetData(int32_t v) {
  value_.fill(0);
  std::memcpy(value_.data(), &v, 4);
  tag_ = kInt;
}

void CTypedData::SetLong(int32_t v) {
  SetData(v);
  // Must follow SetData, which has just set the tag to kInt.
  tag_ = kLong;
}

void CTypedData::SetData(double v) {
  std::memcpy(value_.data(), &v, 8);
  tag_ = kDouble;
}

void CTypedData::SetData(const char* text) {
  value_.fill(0);
  // "ABCDEFGHIJ" is stored as "ABCDEFGH", with no terminating zero; null leaves an empty text.
  if (text) std::memcpy(value_.data(), text, std::min<size_t>(std::strlen(text), value_.size()));
  tag_ = kText;
}

BOOL CTypedData::GetData(bool& v) const {
  // A getter does not convert between types: on another tag it returns FALSE and leaves v as it
  // was.
  if (tag_ != kBool) return FALSE;
  v = value_[0] != 0;
  return TRUE;
}

BOOL CTypedData::GetData(int32_t& v) const {
  if (tag_ != kInt) return FALSE;
  std::memcpy(&v, value_.data(), 4);
  return TRUE;
}

BOOL CTypedData::GetLong(int32_t& v) const {
  if (tag_ != kLong && tag_ != kInt) return FALSE;
  std::memcpy(&v, value_.data(), 4);
  return TRUE;
}

BOOL CTypedData::GetData(double& v) const {
  if (tag_ != kDouble) return FALSE;
  std::memcpy(&v, value_.data(), 8);
  return TRUE;
}

BOOL CTypedData::GetData(std::string& text) const {
  if (tag_ != kText) return FALSE;
  // When all eight bytes are used, find returns end(), so the text stops there without needing a
  // zero.
  const auto end = std::find(value_.begin(), value_.end(), uint8_t{0});
  text.assign(value_.begin(), end);
  return TRUE;
}

bool CTypedData::write(serial::ByteWriter& w) const {
  w.u32(tag_);
  w.bytes(value_.data(), value_.size());
  return w.ok();
}

bool CTypedData::read(serial::ByteReader& r) {
  const uint32_t tag = r.u32();
  std::array<uint8_t, 8> value{};
  r.bytes(value.data(), value.size());
  // The fields are assigned only after both reads succeed, so a short image leaves the argument
  // unchanged.
  if (!r.ok()) return false;
  tag_ = tag;
  value_ = value;
  return true;
}

// Returns the position just past the 12 bytes, so calls can be chained, or null when p is null or
// the space is too small.
BYTE* CTypedData::Flatten(BYTE* p, size_t size) const {
  if (!p) return nullptr;
  serial::ByteWriter w(p, size);
  return write(w) ? p + kSize : nullptr;
}

const BYTE* CTypedData::UnFlatten(const BYTE* p, size_t size) {
  if (!p) return nullptr;
  serial::ByteReader r(p, size);
  return read(r) ? p + kSize : nullptr;
}

// ---------------------------------------------------------------------------------------------------------
// Operations

COperation::COperation(uint32_t id, bool /*flag*/, uint32_t kind, int arguments)
    : VXESIObjectBase(id), args_(static_cast<size_t>(arguments)) {
  objType_ = kind;
}

int COperation::GetObjSize() {
  // Two arguments, for example, give 18 + 2 * 12 = 42 bytes.
  objSize_ = kFixedSize + CTypedData::kSize * static_cast<uint32_t>(args_.size());
  return static_cast<int>(objSize_);
}

bool COperation::write(serial::ByteWriter& w) {
  if (w.remaining() < objSize_) return w.fail(), false;
  writeBase(w, objType_);
  w.u8(setOp_);
  w.u8(status_);
  for (const auto& a : args_) a.write(w);
  return w.ok();
}

bool COperation::read(serial::ByteReader& r, int) {
  serial::ByteReader body;
  // The number of arguments comes from the object as constructed, not from the image, so the right
  // class must exist before reading.
  const uint32_t need = kFixedSize + CTypedData::kSize * static_cast<uint32_t>(args_.size());
  if (!readBase(r, need, body)) return false;
  setOp_ = body.u8();
  status_ = body.u8();
  for (auto& a : args_) a.read(body);
  return body.ok() || r.check(false);
}

std::unique_ptr<COperation> CreateOperation(uint32_t kind) {
  switch (kind) {
    case C0ParamOp::kKind:
      return std::make_unique<C0ParamOp>();
    case C1ParamOp::kKind:
      return std::make_unique<C1ParamOp>();
    case C2ParamOp::kKind:
      return std::make_unique<C2ParamOp>();
    case C3ParamOp::kKind:
      return std::make_unique<C3ParamOp>();
    default:
      return nullptr;
  }
}

// ---------------------------------------------------------------------------------------------------------
// Sequencer

int CSequencer::GetObjSize() {
  // Summed in 64 bits and capped, since a wrapped 32-bit total could look small enough to pass the
  // space test in write.
  uint64_t size = kFixedSize;
  for (auto& op : ops_) size += static_cast<uint32_t>(op->GetObjSize());
  objSize_ = size > UINT32_MAX ? UINT32_MAX : static_cast<uint32_t>(size);
  return static_cast<int>(objSize_);
}

bool CSequencer::write(serial::ByteWriter& w) {
  if (w.remaining() < objSize_) return w.fail(), false;
  writeBase(w, objType_);
  w.u32(static_cast<uint32_t>(ops_.size()));
  for (auto& op : ops_)
    if (w.ok()) op->write(w);
  return w.ok();
}

bool CSequencer::read(serial::ByteReader& r, int) {
  // Kept because the closing seek counts from here, not from where readBase leaves r.
  const size_t start = r.position();
  serial::ByteReader body;
  if (!readBase(r, kFixedSize, body)) return false;
  const uint32_t count = body.u32();
  // Every operation image takes at least its 16-byte head.
  if (!body.check(count <= body.remaining() / kBaseSize)) return r.check(false);
  for (uint32_t i = 0; i < count; ++i) {
    // A separate reader looks ahead at size and kind, leaving body at the start of the image,
    // which the operation's own read takes in from its head.
    serial::ByteReader peek(body.here(), body.remaining());
    const uint32_t size = peek.u32(), kind = peek.u32();
    if (!peek.ok()) return r.check(false);
    std::unique_ptr<COperation> op = CreateOperation(kind);
    if (!op) {
      // Another kind of operation is stepped over by its own size word.
      if (size < kBaseSize || !body.skip(size)) return r.check(false);
      continue;
    }
    // An operation that reads nothing ends the read.
    if (!op->read(body)) return r.check(false);
    // Operations join the list one by one, so those read before a later failure stay in it.
    ops_.push_back(std::move(op));
  }
  // The position after the last operation.
  return r.seek(start + 4 + body.position());
}
