/*
 * Copies, sizes and serializes one sample record: six texts, eight 4-byte numbers and three
 * optional blobs. write puts the total from getSize first, then the fields in a fixed order that
 * read must repeat. read works on a sub-reader limited to that total and fills a temporary record
 * before it touches this one. An absent blob is a null pointer in memory and a zero length in the
 * image.
 */
#include "data/records/AcqSampleInfo.h"

// Blobs are cloned, so the two records share no buffer, and both flags are recomputed from the
// copied pointers rather than taken from the source.
AcqSampleInfo& AcqSampleInfo::operator=(const AcqSampleInfo& other) {
  if (this == &other) return *this;
  for (int i = 0; i < 6; ++i) texts_[i] = other.texts_[i];
  sampleType_ = other.sampleType_;
  injectVol_ = other.injectVol_;
  injectNum_ = other.injectNum_;
  calibLevel_ = other.calibLevel_;
  diluteFactor_ = other.diluteFactor_;
  sampleAmount_ = other.sampleAmount_;
  istdAmount_ = other.istdAmount_;
  lcModules_ = other.lcModules_;
  bic_ = other.bic_ ? std::make_unique<std::vector<uint8_t>>(*other.bic_) : nullptr;
  ms_ = other.ms_ ? std::make_unique<std::vector<uint8_t>>(*other.ms_) : nullptr;
  hasMsMethod_ = ms_ ? 1 : 0;
  lcMethod_ = other.lcMethod_ ? std::make_unique<LcMethod>(*other.lcMethod_) : nullptr;
  hasLcMethod_ = lcMethod_ ? 1 : 0;
  return *this;
}

LcMethod& AcqSampleInfo::qryLcMethod() {
  if (!lcMethod_) lcMethod_ = std::make_unique<LcMethod>();
  return *lcMethod_;
}

// Replaces the held buffer. Null data with a nonzero length gives that many zero bytes; a zero
// length gives an empty buffer, not an absent one.
void AcqSampleInfo::setStream(Stream& s, const BYTE* data, DWORD length) {
  s = std::make_unique<std::vector<uint8_t>>(length);
  if (length && data) std::copy(data, data + length, s->begin());
}

void AcqSampleInfo::getStream(Stream& s, BYTE*& data, DWORD& length) {
  data = s ? s->data() : nullptr;
  length = s ? static_cast<DWORD>(s->size()) : 0;
}

// kEmptySize already counts the size word, the header and every length word, so just payload bytes
// are added: a 5-byte text and a 10-byte stream give 88 + 5 + 10 = 103.
uint32_t AcqSampleInfo::getSize() const {
  size_t size = kEmptySize;
  for (const auto& t : texts_) size += t.size();
  if (bic_) size += bic_->size();
  if (ms_) size += ms_->size();
  if (lcMethod_) size += lcMethod_->GetSize();
  return static_cast<uint32_t>(size);
}

bool AcqSampleInfo::write(serial::ByteWriter& w) {
  w.u32(getSize());
  writeHeader(w);
  w.u32(sampleType_);
  w.f32(injectVol_);
  w.i32(injectNum_);
  w.i32(calibLevel_);
  w.f32(diluteFactor_);
  w.f32(sampleAmount_);
  w.f32(istdAmount_);
  w.u32(lcModules_);
  for (const auto& t : texts_) VX_CStringFlatten(w, t);
  for (const Stream* s : {&bic_, &ms_}) {
    w.u32(*s ? static_cast<uint32_t>((*s)->size()) : 0);
    if (*s) w.bytes((*s)->data(), (*s)->size());
  }
  // Tests the pointer, not hasLcMethod_, so a method created by qryLcMethod is stored even while
  // the flag is 0.
  if (lcMethod_) {
    const BYTE* data = nullptr;
    unsigned length = 0;
    lcMethod_->GetXferBuffer(data, length);
    w.u32(length);
    w.bytes(data, length);
  } else {
    w.u32(0);
  }
  return w.ok();
}

bool AcqSampleInfo::read(serial::ByteReader& r) {
  // The size word bounds the record; every count inside must fit in it.
  const uint32_t size = r.u32();
  // The size counts its own 4 bytes; testing the minimum first keeps size - 4 from wrapping.
  if (!r.check(size >= kEmptySize && size - 4 <= r.remaining())) return false;
  serial::ByteReader body = r.sub(size - 4);
  Header h;
  if (!peekHeader(body, h)) return r.check(false);
  AcqSampleInfo read;
  read.sampleType_ = body.u32();
  read.injectVol_ = body.f32();
  read.injectNum_ = body.i32();
  read.calibLevel_ = body.i32();
  read.diluteFactor_ = body.f32();
  read.sampleAmount_ = body.f32();
  read.istdAmount_ = body.f32();
  read.lcModules_ = body.u32();
  for (auto& t : read.texts_)
    if (!VX_CStringUnflatten(body, t)) return r.check(false);
  const uint32_t n = body.u32();
  auto bic = body.take(n);
  const uint32_t m = body.u32();
  auto ms = body.take(m);
  const uint32_t k = body.u32();
  auto lc = body.take(k);
  // One check covers all three lengths before any of them leads to an allocation.
  if (!body.ok()) return r.check(false);
  if (n) read.bic_ = std::make_unique<std::vector<uint8_t>>(bic.data(), bic.data() + bic.size());
  if (m) read.ms_ = std::make_unique<std::vector<uint8_t>>(ms.data(), ms.data() + ms.size());
  read.hasMsMethod_ = m ? 1 : 0;
  if (k) {
    // LcMethod signals an unreadable image by throwing an int, which becomes a reader failure
    // here.
    try {
      read.lcMethod_ = std::make_unique<LcMethod>(lc.data(), lc.size());
    } catch (int) {
      return r.check(false);
    }
  }
  read.hasLcMethod_ = k ? 1 : 0;
  // What the record held before is freed; the flags follow what was read.
  for (int i = 0; i < 6; ++i) texts_[i] = std::move(read.texts_[i]);
  sampleType_ = read.sampleType_;
  injectVol_ = read.injectVol_;
  injectNum_ = read.injectNum_;
  calibLevel_ = read.calibLevel_;
  diluteFactor_ = read.diluteFactor_;
  sampleAmount_ = read.sampleAmount_;
  istdAmount_ = read.istdAmount_;
  lcModules_ = read.lcModules_;
  bic_ = std::move(read.bic_);
  ms_ = std::move(read.ms_);
  lcMethod_ = std::move(read.lcMethod_);
  hasMsMethod_ = read.hasMsMethod_;
  hasLcMethod_ = read.hasLcMethod_;
  takeHeader(h);
  return true;
}
