/*
 * Turns the fixed records of the analysis files into bytes and back, one field at a time, so the
 * layout in the file does not depend on how the compiler pads the structs. Each ReadLayout has a
 * WriteLayout that must keep the same fields in the same order and widths; a change to one side
 * alone shifts every field after it. The SPC header comes in a plain and a record form, which
 * share one pair of field functions. The end of the file packs SPC dates from a clock that can be
 * replaced for the whole process, the only state kept here.
 */
#include "data/analysis/AnalysisLayouts.h"

#include <atomic>
#include <ctime>

namespace {

// The length comes from the array's type, so resizing a field in the header changes the file
// layout too. The bytes are taken as they are and no NUL is added: a text may fill its field
// completely.
template <size_t N>
void ReadChars(serial::ByteReader& in, std::array<char, N>& field) {
  in.bytes(field.data(), N);
}
template <size_t N>
void ReadBytes(serial::ByteReader& in, std::array<uint8_t, N>& field) {
  in.bytes(field.data(), N);
}
template <size_t N>
void WriteChars(serial::ByteWriter& out, const std::array<char, N>& field) {
  out.bytes(field.data(), N);
}
template <size_t N>
void WriteBytes(serial::ByteWriter& out, const std::array<uint8_t, N>& field) {
  out.bytes(field.data(), N);
}

// The fields of the SPC header; `aligned` inserts the record form's four padding bytes after fnpts.
void ReadSpcFields(serial::ByteReader& in, tagSPCHDR& h, bool aligned) {
  h.ftflgs = in.u8();
  h.fversn = in.u8();
  h.fexper = in.u8();
  h.fexp = in.i8();
  h.fnpts = in.u32();
  // In the record form 4 bytes of record size, 4 single-byte fields and the 4 bytes of fnpts come
  // first, 12 in all; the padding brings ffirst to offset 16, a multiple of 8. The plain form has
  // ffirst at offset 8 already and needs none.
  if (aligned) in.skip(4);
  h.ffirst = in.f64();
  h.flast = in.f64();
  h.fnsub = in.u32();
  h.fxtype = in.u8();
  h.fytype = in.u8();
  h.fztype = in.u8();
  h.fpost = in.u8();
  h.fdate = in.u32();
  ReadChars(in, h.fres);
  ReadChars(in, h.fsource);
  h.fpeakpt = in.u16();
  for (float& f : h.fspare) f = in.f32();
  ReadChars(in, h.fcmnt);
  ReadChars(in, h.fcatxt);
  h.flogoff = in.u32();
  h.fmods = in.u32();
  h.fprocs = in.u8();
  h.flevel = in.u8();
  h.fsampin = in.u16();
  h.ffactor = in.f32();
  ReadChars(in, h.fmethod);
  h.fzinc = in.f32();
  ReadBytes(in, h.freserv);
}

void WriteSpcFields(serial::ByteWriter& out, const tagSPCHDR& h, bool aligned) {
  out.u8(h.ftflgs);
  out.u8(h.fversn);
  out.u8(h.fexper);
  out.i8(h.fexp);
  out.u32(h.fnpts);
  // Written as zeros, so the padding never carries stray memory into the file; the reader skips it
  // without looking.
  if (aligned) out.zeros(4);
  out.f64(h.ffirst);
  out.f64(h.flast);
  out.u32(h.fnsub);
  out.u8(h.fxtype);
  out.u8(h.fytype);
  out.u8(h.fztype);
  out.u8(h.fpost);
  out.u32(h.fdate);
  WriteChars(out, h.fres);
  WriteChars(out, h.fsource);
  out.u16(h.fpeakpt);
  for (float f : h.fspare) out.f32(f);
  WriteChars(out, h.fcmnt);
  WriteChars(out, h.fcatxt);
  out.u32(h.flogoff);
  out.u32(h.fmods);
  out.u8(h.fprocs);
  out.u8(h.flevel);
  out.u16(h.fsampin);
  out.f32(h.ffactor);
  WriteChars(out, h.fmethod);
  out.f32(h.fzinc);
  WriteBytes(out, h.freserv);
}

// Null stands for the system clock. It is atomic so that one thread can replace the clock while
// another is taking a date.
std::atomic<SpcClock> gClock{nullptr};

}  // namespace

std::string tagSPCHDR::Comment() const { return FieldText(fcmnt); }
void tagSPCHDR::SetComment(const std::string& text) { SetFieldText(fcmnt, text); }

void CopyHeader(const tagSPCHDR& in, _tagSPCHDR& out, uint32_t recordSize) {
  // Assigning through the base reference copies the shared header fields in one step, also those
  // added later, and leaves only recordSize to be set.
  static_cast<tagSPCHDR&>(out) = in;
  out.recordSize = recordSize;
}

tagLOGSTC tagLOGSTC::ForText(uint32_t textBytes) {
  tagLOGSTC log;
  log.logsizd = static_cast<uint32_t>(kSize) + textBytes;
  // The size is rounded up to a multiple of 4096 that is strictly larger: 100 gives 4096, and
  // exactly 4096 gives 8192, so at least one byte stays spare.
  log.logsizm = ((log.logsizd >> 12) + 1) << 12;
  // The text starts directly behind the fixed part, so a writer must put it there with nothing
  // between.
  log.logtxto = static_cast<uint32_t>(kSize);
  return log;
}

void ReadLayout(serial::ByteReader& in, tagSPCHDR& out) { ReadSpcFields(in, out, false); }
void WriteLayout(serial::ByteWriter& out, const tagSPCHDR& in) { WriteSpcFields(out, in, false); }

// The overload follows the static type: a record header passed as a tagSPCHDR reference would take
// the plain form, without the record size and the padding.
void ReadLayout(serial::ByteReader& in, _tagSPCHDR& out) {
  out.recordSize = in.u32();
  ReadSpcFields(in, out, true);
}
void WriteLayout(serial::ByteWriter& out, const _tagSPCHDR& in) {
  out.u32(in.recordSize);
  WriteSpcFields(out, in, true);
}

void ReadLayout(serial::ByteReader& in, tagSUBHDR& out) {
  out.subflgs = in.u8();
  out.subexp = in.i8();
  out.subindx = in.u16();
  out.subtime = in.f32();
  out.subnext = in.f32();
  out.subnois = in.f32();
  out.subnpts = in.u32();
  out.subscan = in.u32();
  out.subflag = in.u8();
  out.subsegment = in.u8();
  out.subevent = in.u8();
  // The fields before this one take 27 bytes, so it starts at an odd offset; being raw bytes, it
  // needs no alignment.
  ReadBytes(in, out.subresv);
}
void WriteLayout(serial::ByteWriter& out, const tagSUBHDR& in) {
  out.u8(in.subflgs);
  out.i8(in.subexp);
  out.u16(in.subindx);
  out.f32(in.subtime);
  out.f32(in.subnext);
  out.f32(in.subnois);
  out.u32(in.subnpts);
  out.u32(in.subscan);
  out.u8(in.subflag);
  out.u8(in.subsegment);
  out.u8(in.subevent);
  WriteBytes(out, in.subresv);
}

void ReadLayout(serial::ByteReader& in, _tagSUBHDR& out) {
  out.dataOffset = in.u32();
  // The plain subheader's own function does the rest, so a change to that layout reaches this form
  // as well.
  ReadLayout(in, out.sub);
}
void WriteLayout(serial::ByteWriter& out, const _tagSUBHDR& in) {
  out.u32(in.dataOffset);
  WriteLayout(out, in.sub);
}

void ReadLayout(serial::ByteReader& in, tagLOGSTC& out) {
  out.logsizd = in.u32();
  out.logsizm = in.u32();
  out.logtxto = in.u32();
  out.logbins = in.u32();
  // Carried as raw bytes, so a block that is read and written again keeps them unchanged.
  ReadBytes(in, out.logspar);
}
void WriteLayout(serial::ByteWriter& out, const tagLOGSTC& in) {
  out.u32(in.logsizd);
  out.u32(in.logsizm);
  out.u32(in.logtxto);
  out.u32(in.logbins);
  WriteBytes(out, in.logspar);
}

void ReadLayout(serial::ByteReader& in, SegmentSectionHeader& out) {
  out.count = in.u32();
  out.version = in.f32();
  ReadBytes(in, out.reserved);
}
void WriteLayout(serial::ByteWriter& out, const SegmentSectionHeader& in) {
  out.u32(in.count);
  out.f32(in.version);
  WriteBytes(out, in.reserved);
}

void ReadLayout(serial::ByteReader& in, SEGMENTRECORD_V40& out) {
  ReadChars(in, out.name);
  out.firstSpectrum = in.u32();
  out.lastSpectrum = in.u32();
  // Kept as read and written back as held, whatever its name suggests. The double after it follows
  // at once, with no padding as in the SPC record form.
  out.zero = in.u32();
  out.sampleType = in.f64();
  out.injectVolume = in.f64();
  out.injectNumber = in.i32();
  out.calibLevel = in.i32();
  out.diluteFactor = in.f64();
  out.sampleAmount = in.f64();
  out.istdAmount = in.f64();
  ReadChars(in, out.sampleId);
  ReadChars(in, out.expMethod);
  ReadChars(in, out.procMethod);
  ReadChars(in, out.vialPos);
  ReadChars(in, out.rackPos);
  out.methodFlags = in.u32();
  out.dataFlags = in.u32();
  ReadBytes(in, out.acquisition);
  ReadBytes(in, out.tail);
}
void WriteLayout(serial::ByteWriter& out, const SEGMENTRECORD_V40& in) {
  WriteChars(out, in.name);
  out.u32(in.firstSpectrum);
  out.u32(in.lastSpectrum);
  out.u32(in.zero);
  out.f64(in.sampleType);
  out.f64(in.injectVolume);
  out.i32(in.injectNumber);
  out.i32(in.calibLevel);
  out.f64(in.diluteFactor);
  out.f64(in.sampleAmount);
  out.f64(in.istdAmount);
  WriteChars(out, in.sampleId);
  WriteChars(out, in.expMethod);
  WriteChars(out, in.procMethod);
  WriteChars(out, in.vialPos);
  WriteChars(out, in.rackPos);
  out.u32(in.methodFlags);
  out.u32(in.dataFlags);
  WriteBytes(out, in.acquisition);
  WriteBytes(out, in.tail);
}

// Begins with the same three fields in the same order as SEGMENTRECORD_V40; what follows is not
// taken apart but kept as a block for writing back.
void ReadLayout(serial::ByteReader& in, OldSegmentRecord& out) {
  ReadChars(in, out.name);
  out.firstSpectrum = in.u32();
  out.lastSpectrum = in.u32();
  ReadBytes(in, out.rest);
}
void WriteLayout(serial::ByteWriter& out, const OldSegmentRecord& in) {
  WriteChars(out, in.name);
  out.u32(in.firstSpectrum);
  out.u32(in.lastSpectrum);
  WriteBytes(out, in.rest);
}

void ReadLayout(serial::ByteReader& in, _MainHeaderStruct& out) {
  out.dataType = in.u32();
  out.version = in.u32();
  // Only the two leading numbers are interpreted here; the rest passes through unchanged.
  ReadBytes(in, out.rest);
}
void WriteLayout(serial::ByteWriter& out, const _MainHeaderStruct& in) {
  out.u32(in.dataType);
  out.u32(in.version);
  WriteBytes(out, in.rest);
}

void ReadLayout(serial::ByteReader& in, tagCALIBHDR& out) {
  out.constA = in.f64();
  out.constB = in.f64();
  ReadChars(in, out.name);
}
void WriteLayout(serial::ByteWriter& out, const tagCALIBHDR& in) {
  out.f64(in.constA);
  out.f64(in.constB);
  WriteChars(out, in.name);
}

uint32_t PackSpcDate(int yearsSince1900, int month0, int day, int hour, int minute) {
  // Minute takes bits 0 to 5, hour 6 to 10, day 11 to 15, month 16 to 19 and the year the 12 bits
  // above. Year 124, month0 2, day 15, 14:30 gives 0x7C27B9E. The masks keep an oversized value
  // from spilling into its neighbour, but they cut it rather than reject it: month0 16 becomes 0.
  return (static_cast<uint32_t>(yearsSince1900) << 20) | ((static_cast<uint32_t>(month0) & 0xF) << 16) |
         ((static_cast<uint32_t>(day) & 0x1F) << 11) | ((static_cast<uint32_t>(hour) & 0x1F) << 6) |
         (static_cast<uint32_t>(minute) & 0x3F);
}

namespace {
uint32_t SpcDateFromClock(bool utc) {
  // Loaded once, so the pointer tested is the pointer called even if SetSpcClock runs in between.
  const SpcClock clock = gClock.load();
  const time_t now = clock ? static_cast<time_t>(clock()) : time(nullptr);
  struct tm t {};
  if (utc)
    gmtime_r(&now, &t);
  else
    localtime_r(&now, &t);
  // struct tm counts years from 1900 and months from 0, just as PackSpcDate takes them, so nothing
  // is adjusted; the seconds are dropped.
  return PackSpcDate(t.tm_year, t.tm_mon, t.tm_mday, t.tm_hour, t.tm_min);
}
}  // namespace

// The local form depends on the time zone of the machine even with a replaced clock; the UTC form
// does not.
uint32_t SpcDateNow() { return SpcDateFromClock(false); }
uint32_t SpcDateNowUtc() { return SpcDateFromClock(true); }

// Null brings back the system clock. The function set here is called from whichever thread asks
// for a date and must return seconds as time() does.
void SetSpcClock(SpcClock clock) { gClock.store(clock); }
