/*
 * Compares the LC method sections and turns them to and from three stored forms: a sized binary
 * image, a compound-file stream and a text. The base class writes and reads the common fields,
 * then walks field lists supplied by each section kind, so a kind's layout is the order of its
 * lists. Because one list serves both directions, reordering it changes the stored form. The image
 * and text readers fill a blank section and assign it only on success, while the stream reader
 * fills the section itself.
 */
#include "data/records/LcMethodSection.h"

#include "data/records/VXStream.h"

#include <cstring>

// Not virtual, so it compares only the base fields even when called on a derived object. The
// derived operators therefore call it by its qualified name before looking at their own members.
BOOL LcMethodSection::operator==(const LcMethodSection& o) const {
  return this == &o || (kind_ == o.kind_ && name_ == o.name_ && major_ == o.major_ && minor_ == o.minor_ &&
                        LcFloatEqual(runTime, o.runTime) && LcFloatEqual(postTime, o.postTime) && enabled == o.enabled);
}

BOOL ASMethodSection::operator==(const ASMethodSection& o) const {
  if (this == &o) return TRUE;
  if (!LcMethodSection::operator==(o)) return FALSE;
  if (drawSpeed != o.drawSpeed || ejectSpeed != o.ejectSpeed || !LcFloatEqual(drawPosition, o.drawPosition) ||
      mode != o.mode || samplerKind != o.samplerKind || spareInteger != o.spareInteger ||
      !LcFloatEqual(spareNumber, o.spareNumber) || washTray != o.washTray || washVialRow != o.washVialRow ||
      washVialColumn != o.washVialColumn || washCycle != o.washCycle)
    return FALSE;
  // Only the setting that the shared mode uses is compared. With mode 1 on both sides, equal wash
  // vials are enough, and differing injector programs or thermostat settings don't matter.
  if (mode == 1) return washVial == o.washVial;
  if (mode == 2) return injectorProgram == o.injectorProgram;
  // The temperature counts only while the thermostat is on; two sections with it off are equal at
  // 4 and 10 degrees.
  return thermostatOn == o.thermostatOn && (!thermostatOn || thermostatTemperature == o.thermostatTemperature);
}

BOOL VWDMethodSection::operator==(const VWDMethodSection& o) const {
  if (this == &o) return TRUE;
  return LcMethodSection::operator==(o) && wavelength == o.wavelength && peakWidth == o.peakWidth &&
         analogZeroOffset == o.analogZeroOffset && attenuation == o.attenuation && polarity == o.polarity &&
         uvLamp == o.uvLamp && spare1 == o.spare1 && balancePrerun == o.balancePrerun && spare2 == o.spare2 &&
         balancePostrun == o.balancePostrun;
}

BOOL DADMethodSection::operator==(const DADMethodSection& o) const {
  if (this == &o) return TRUE;
  if (!LcMethodSection::operator==(o)) return FALSE;
  if (visLamp != o.visLamp || uvLamp != o.uvLamp || spare1 != o.spare1 || balancePrerun != o.balancePrerun ||
      spare2 != o.spare2 || balancePostrun != o.balancePostrun || rangeFrom != o.rangeFrom || rangeTo != o.rangeTo ||
      !LcFloatEqual(rangeStep, o.rangeStep) || peakWidth != o.peakWidth || slitWidth != o.slitWidth ||
      negativeMargin != o.negativeMargin || !LcFloatEqual(threshold, o.threshold))
    return FALSE;
  // The switch is compared before the reference values, so the second test can rely on both sides
  // having the same state. With a reference off, 360 against 400 as its wavelength is no
  // difference.
  for (int s = 0; s < 5; ++s) {
    if (wavelength[s] != o.wavelength[s] || bandwidth[s] != o.bandwidth[s] || referenceOn[s] != o.referenceOn[s])
      return FALSE;
    if (referenceOn[s] && (refWavelength[s] != o.refWavelength[s] || refBandwidth[s] != o.refBandwidth[s]))
      return FALSE;
  }
  return TRUE;
}

BOOL ColCompMethodSection::operator==(const ColCompMethodSection& o) const {
  if (this == &o) return TRUE;
  if (!LcMethodSection::operator==(o)) return FALSE;
  if (readyAnyTemperature != o.readyAnyTemperature) return FALSE;
  // The tolerance matters only when readiness depends on temperature, that is when
  // readyAnyTemperature is 0.
  if (readyAnyTemperature == 0 && !LcFloatEqual(readyTolerance, o.readyTolerance)) return FALSE;
  // A side's temperature counts only under control value 1. With rightControl 2 on both sides,
  // right temperatures of 20 and 35 still compare equal.
  if (leftControl != o.leftControl || (leftControl == 1 && !LcFloatEqual(leftTemperature, o.leftTemperature)))
    return FALSE;
  if (rightControl != o.rightControl || (rightControl == 1 && !LcFloatEqual(rightTemperature, o.rightTemperature)))
    return FALSE;
  return timeTable == o.timeTable;
}

BOOL PumpMethodSection::operator==(const PumpMethodSection& o) const {
  if (this == &o) return TRUE;
  if (!LcMethodSection::operator==(o) || pumpKind != o.pumpKind) return FALSE;
  // Which composition entries count depends on the pump kind: the first two for kinds 1 and 3 to
  // 7, the last three for kind 2. For other kinds, such as the default -1, the composition is
  // ignored.
  if (pumpKind == 1 || (pumpKind >= 3 && pumpKind <= 7)) {
    if (composition[0] != o.composition[0] || composition[1] != o.composition[1]) return FALSE;
  } else if (pumpKind == 2) {
    for (int i = 1; i < 4; ++i)
      if (composition[i] != o.composition[i]) return FALSE;
  }
  if (!LcFloatEqual(flowRate, o.flowRate) || !LcFloatEqual(flowRamp, o.flowRamp) ||
      !LcFloatEqual(lowPressure, o.lowPressure) || !LcFloatEqual(highPressure, o.highPressure) ||
      solventA != o.solventA || solventB != o.solventB)
    return FALSE;
  // The pump mode, primary flow range and capillaries take part only for kinds 6 and 7, so a
  // difference in them is ignored for the rest.
  if (pumpKind == 6 || pumpKind == 7) {
    if (pumpMode != o.pumpMode || primaryFlowRange != o.primaryFlowRange) return FALSE;
    for (int i = 0; i < 3; ++i)
      if (capillary[i] != o.capillary[i]) return FALSE;
  }
  return timeTable == o.timeTable;
}

// ---- stored forms

using lcform::Fields;

namespace {
// Lets one const method build the field list for both writing and reading. Storing through such a
// list is valid only when the section itself is not const, so that is left to the non-const
// readers.
template <class T>
T& Mut(const T& v) {
  return const_cast<T&>(v);
}
constexpr char kEnd[] = "ENDOFOBJECT";
constexpr uint32_t kMaxNameBytes = 256;  // with the NUL
constexpr uint32_t kMaxItemBytes = 100;  // with the NUL

void Append(Fields& to, const Fields& from) { to.insert(to.end(), from.begin(), from.end()); }

// Cuts the counted bytes at their first NUL and keeps them all when there is none: the bytes A, B,
// NUL, C give "AB".
std::string NameFrom(std::span<const uint8_t> bytes) {
  std::string s(reinterpret_cast<const char*>(bytes.data()), bytes.size());
  return s.substr(0, s.find('\0'));
}
}  // namespace

// Must match byte for byte what flatten writes, since the reader finds the next section by this
// number. The 4 is the size word itself and the 37 the common image without the name's letters:
// nine 4-byte words and one NUL. A column compartment with an empty name and no rows gives 4 + 0 +
// 37 + 24 + 4 = 69.
unsigned LcMethodSection::getSize() const {
  return 4 + static_cast<unsigned>(name_.size()) + 37 + 4 * static_cast<unsigned>(ImageFields().size()) + ItemsSize();
}

// The size written here counts its own four bytes: a three-letter name gives 40, with 36 bytes
// following. The enabled word is added only here, because the stream form places it elsewhere for
// each kind.
void LcMethodSection::PutCommonImage(serial::ByteWriter& w) const {
  w.u32(static_cast<uint32_t>(name_.size()) + 37);
  PutCommonStream(w);
  w.u32(enabled);
}

void LcMethodSection::PutCommonStream(serial::ByteWriter& w) const {
  w.u32(kind_);
  w.u32(major_);
  w.u32(minor_);
  w.u32(static_cast<uint32_t>(name_.size()) + 1);
  w.textZ(name_);
  w.u32(spare);
  w.f32(runTime);
  w.f32(postTime);
}

// Reads within a sub-reader limited to the stated size, so the common block cannot run into the
// section's members and extra bytes at its end are skipped. A name length of 0 is refused because
// even an empty name stores its NUL. Members are set along the way, so unflatten calls this on a
// temporary section.
bool LcMethodSection::GetCommonImage(serial::ByteReader& r) {
  uint32_t size = r.u32();
  if (!r.ok() || size < 4 || !r.has(size - 4)) return false;
  serial::ByteReader c = r.sub(size - 4);
  if (c.u32() != static_cast<uint32_t>(kind_)) return false;
  major_ = c.u32();
  minor_ = c.u32();
  uint32_t n = c.u32();
  if (!c.ok() || n == 0 || n > kMaxNameBytes) return false;
  name_ = NameFrom(c.take(n));
  spare = c.u32();
  runTime = c.f32();
  postTime = c.f32();
  enabled = c.u32();
  return c.ok();
}

// A name of up to 255 characters fits with its NUL. A longer one fails the writer before a byte is
// put, as the readers would refuse it.
void LcMethodSection::flatten(serial::ByteWriter& w) const {
  if (name_.size() + 1 > kMaxNameBytes) {
    w.fail();
    return;
  }
  w.u32(getSize());
  PutCommonImage(w);
  lcform::Put(w, ImageFields());
  PutItems(w, true);
}

bool LcMethodSection::unflatten(serial::ByteReader& r) {
  // Works on a copy of the reader, so r stays at the start of the section if anything fails and
  // the caller can try another kind there.
  serial::ByteReader probe = r;
  uint32_t size = probe.u32();
  if (!probe.ok() || size < 8 || !probe.has(size - 4)) return false;
  serial::ByteReader body = probe.sub(size - 4);
  std::unique_ptr<LcMethodSection> tmp = Blank();
  if (!tmp->GetCommonImage(body)) return false;
  lcform::Get(body, tmp->ImageFields());
  if (!body.ok() || !tmp->GetItems(body, true)) return false;
  AssignFrom(*tmp);
  // Moves past the whole stated size, even if the members and rows ended before it.
  r = probe;
  return true;
}

BOOL LcMethodSection::Restore(serial::ByteReader& r) {
  // Recognizes the end mark before its first four letters are taken for a section size. Twelve
  // bytes must be left, but only the eleven letters are compared.
  if (r.has(sizeof kEnd) && std::memcmp(r.here(), kEnd, sizeof kEnd - 1) == 0) return FALSE;
  return unflatten(r);
}

// The stream has no size words, so the order is all that guides the reader: common fields, head,
// rows or items, middle, then the tail groups. RestoreBytes and RestoreStreamBody must follow the
// same order.
void LcMethodSection::SaveBytes(serial::ByteWriter& w) const {
  if (name_.size() + 1 > kMaxNameBytes) {
    w.fail();
    return;
  }
  PutCommonStream(w);
  lcform::Put(w, StreamHead());
  PutItems(w, false);
  lcform::Put(w, StreamMid());
  for (const Fields& group : StreamTail()) lcform::Put(w, group);
}

// The kind, the versions' presence and the name length are checked before the first member
// changes. A stream that breaks off later leaves the new name and versions in place although the
// result is FALSE.
BOOL LcMethodSection::RestoreBytes(serial::ByteReader& r) {
  if (r.u32() != static_cast<uint32_t>(kind_)) return FALSE;
  uint32_t major = r.u32(), minor = r.u32(), n = r.u32();
  if (!r.ok() || n == 0 || n > kMaxNameBytes || !r.has(n)) return FALSE;
  major_ = major;
  minor_ = minor;
  name_ = NameFrom(r.take(n));
  spare = r.u32();
  runTime = r.f32();
  postTime = r.f32();
  if (!r.ok()) return FALSE;
  return RestoreStreamBody(r);
}

BOOL LcMethodSection::RestoreStreamBody(serial::ByteReader& r) {
  lcform::Get(r, StreamHead());
  if (!r.ok() || !GetItems(r, false)) return FALSE;
  lcform::Get(r, StreamMid());
  if (!r.ok()) return FALSE;
  // The tail groups were written in this order, so the first one that is missing ends the loop; a
  // later group cannot be there without it. The restore still succeeds, and fields of groups not
  // reached keep the values they had.
  for (const Fields& group : StreamTail())
    if (!lcform::GetOptional(r, group)) break;
  return TRUE;
}

BOOL LcMethodSection::Save(VXStream& stream) const {
  std::vector<uint8_t> bytes;
  serial::ByteWriter w(bytes);
  SaveBytes(w);
  return w.ok() && stream.Write(bytes.data(), static_cast<DWORD>(bytes.size()));
}

BOOL LcMethodSection::Restore(VXStream& stream) {
  DWORD size = stream.GetSize();
  std::vector<uint8_t> bytes(size);
  // An empty stream skips the read and then fails in RestoreBytes, which finds no kind word.
  if (size && !stream.Read(bytes.data(), size)) return FALSE;
  serial::ByteReader r(bytes.data(), bytes.size());
  return RestoreBytes(r);
}

// The name is preceded by its length because it may contain blanks: a pump section named "Pump 1"
// starts "5 1 1 6 Pump 1 ". Unsigned words are printed as signed numbers, and the reader casts
// them back. The common record ends with "#", before the section's own fields.
void LcMethodSection::flatten(std::string& text) const {
  text += std::to_string(kind_) + ' ' + std::to_string(static_cast<int32_t>(major_)) + ' ' +
          std::to_string(static_cast<int32_t>(minor_)) + ' ' + std::to_string(name_.size()) + ' ' + name_ + ' ' +
          std::to_string(static_cast<int32_t>(spare)) + ' ';
  lcform::PutFloat(text, runTime);
  text += ' ';
  lcform::PutFloat(text, postTime);
  text += ' ' + std::to_string(static_cast<int32_t>(enabled)) + " #";
  uint32_t count = RowCount();
  Fields own = TextFields();
  // The row count goes last in the section's own record, so a reader knows it before the rows
  // begin. The autosampler reports no rows and gets no count.
  if (HasRows()) own.emplace_back(count);
  lcform::PutText(text, own, TextTrailingBlank());
  PutRowsText(text);
}

BOOL LcMethodSection::unflatten(std::string& text) {
  lcform::TextRecord rec(text);
  if (rec.Int() != kind_) return FALSE;
  std::unique_ptr<LcMethodSection> tmp = Blank();
  tmp->major_ = static_cast<uint32_t>(rec.Int());
  tmp->minor_ = static_cast<uint32_t>(rec.Int());
  int64_t len = rec.Int();
  if (!rec.ok() || len < 0 || len >= kMaxNameBytes) return FALSE;
  tmp->name_ = rec.Chars(static_cast<size_t>(len));
  tmp->spare = static_cast<uint32_t>(rec.Int());
  tmp->runTime = rec.Float();
  tmp->postTime = rec.Float();
  tmp->enabled = static_cast<uint32_t>(rec.Int());
  if (!rec.ok() || !rec.AtEnd()) return FALSE;
  // This view points into text, so text must not change until the rows are read; each step
  // shortens the view from the front.
  std::string_view rest(text);
  rest.remove_prefix(rec.Consumed());
  uint32_t count = 0;
  Fields own = tmp->TextFields();
  // The list refers to the local count, so GetText fills it in for GetRowsText below. It must be
  // the last entry, as in flatten.
  if (HasRows()) own.emplace_back(count);
  if (!lcform::GetText(rest, own)) return FALSE;
  if (!tmp->GetRowsText(rest, count)) return FALSE;
  AssignFrom(*tmp);
  // Drops just what was consumed: with 120 characters at the start and 50 left in the view, the
  // first 70 go, and the next section's record comes to the front.
  text.erase(0, text.size() - rest.size());
  return TRUE;
}

BOOL LcMethodSection::RestoreText(std::string& text) {
  if (text.empty() || text == kEnd) return FALSE;
  return unflatten(text);
}

// Autosampler

Fields ASMethodSection::ImageFields() const {
  return {Mut(injectionVolume), Mut(washVial),       Mut(drawSpeed),    Mut(ejectSpeed),
          Mut(drawPosition),    Mut(mode),           Mut(thermostatOn), Mut(thermostatTemperature),
          Mut(samplerKind),     Mut(spareInteger),   Mut(spareNumber),  Mut(washTray),
          Mut(washVialRow),     Mut(washVialColumn), Mut(washCycle)};
}
// Unlike the image, which carries enabled in its common part, the stream holds it in the middle of
// this list, so no tail group is needed. RestoreStreamBody below reads these 16 fields in steps of
// 8, 2 and 6 and must change together with this list.
Fields ASMethodSection::StreamHead() const {
  return {Mut(injectionVolume), Mut(washVial),    Mut(drawSpeed),      Mut(ejectSpeed),
          Mut(drawPosition),    Mut(mode),        Mut(thermostatOn),   Mut(thermostatTemperature),
          Mut(enabled),         Mut(samplerKind), Mut(spareInteger),   Mut(spareNumber),
          Mut(washTray),        Mut(washVialRow), Mut(washVialColumn), Mut(washCycle)};
}
std::vector<Fields> ASMethodSection::StreamTail() const { return {}; }

// Each item takes a length word, both texts, the blank between them and a NUL: "DRAW" with "5"
// needs 4 + 5 + 2 = 11 bytes.
unsigned ASMethodSection::ItemsSize() const {
  unsigned n = 4;
  for (const auto& [a, b] : injectorProgram) n += 4 + static_cast<unsigned>(a.size() + b.size()) + 2;
  return n;
}

void ASMethodSection::PutItems(serial::ByteWriter& w, bool) const {
  w.u32(static_cast<uint32_t>(injectorProgram.size()));
  for (const auto& [a, b] : injectorProgram) {
    std::string t = a + " " + b;
    // readers refuse longer items, so they are never written
    if (t.size() + 1 > kMaxItemBytes) {
      w.fail();
      return;
    }
    w.u32(static_cast<uint32_t>(t.size() + 1));
    w.textZ(t);
  }
}

bool ASMethodSection::GetItems(serial::ByteReader& r, bool) {
  uint32_t count = r.u32();
  if (!r.ok()) return false;
  injectorProgram.clear();
  for (uint32_t i = 0; i < count; ++i) {
    uint32_t n = r.u32();
    if (!r.ok() || n == 0 || n > kMaxItemBytes || !r.has(n)) return false;
    std::string t = NameFrom(r.take(n));
    // Splits at the first blank only, so "DRAW 5 ul" becomes "DRAW" and "5 ul". The first text of
    // a pair must therefore contain no blank to come back unchanged.
    size_t blank = t.find(' ');
    if (blank == std::string::npos)
      injectorProgram.emplace_back(t, "");
    else
      injectorProgram.emplace_back(t.substr(0, blank), t.substr(blank + 1));
  }
  return true;
}

BOOL ASMethodSection::RestoreStreamBody(serial::ByteReader& r) {
  lcform::Get(
      r, {injectionVolume, washVial, drawSpeed, ejectSpeed, drawPosition, mode, thermostatOn, thermostatTemperature});
  if (!r.ok()) return FALSE;
  // older streams end early; what they lack keeps its default
  if (!lcform::GetOptional(r, {enabled, samplerKind})) return TRUE;
  // A stored wash vial of 0 is replaced by 1, the member's default. Streams that end before the
  // enabled and samplerKind pair return above and keep the value as read.
  if (washVial == 0) washVial = 1;
  if (!lcform::GetOptional(r, {spareInteger, spareNumber, washTray, washVialRow, washVialColumn, washCycle}))
    return TRUE;
  return GetItems(r, false);
}

// Variable-wavelength detector

Fields VWDMethodSection::ImageFields() const {
  return {Mut(wavelength), Mut(peakWidth), Mut(analogZeroOffset), Mut(attenuation), Mut(polarity),
          Mut(uvLamp),     Mut(spare1),    Mut(balancePrerun),    Mut(spare2),      Mut(balancePostrun)};
}
Fields VWDMethodSection::StreamHead() const {
  return {Mut(wavelength), Mut(peakWidth), Mut(analogZeroOffset), Mut(attenuation), Mut(polarity)};
}
// In the stream these fields follow the time table, whereas the image has them before it.
Fields VWDMethodSection::StreamMid() const {
  return {Mut(uvLamp), Mut(spare1), Mut(balancePrerun), Mut(spare2), Mut(balancePostrun)};
}
std::vector<Fields> VWDMethodSection::StreamTail() const { return {{Mut(enabled)}}; }

BOOL VWDMethodSection::TimeTableDel(const VWDTimeTable& row) {
  return timeTable.Del([&](const VWDTimeTable& r) { return r == row; }, false);
}

// Diode-array detector

Fields DADMethodSection::Signals() const {
  Fields f;
  for (const int32_t* a : {wavelength, bandwidth})
    for (int s = 0; s < 5; ++s) f.emplace_back(Mut(a[s]));
  for (int s = 0; s < 5; ++s) f.emplace_back(Mut(referenceOn[s]));
  for (const int32_t* a : {refWavelength, refBandwidth})
    for (int s = 0; s < 5; ++s) f.emplace_back(Mut(a[s]));
  return f;
}
// The enabled word is in the common image as well; on reading, this later copy is the one that
// stays.
Fields DADMethodSection::ImageFields() const {
  Fields f = StreamHead();
  Append(f, {Mut(enabled), Mut(threshold)});
  return f;
}
Fields DADMethodSection::StreamHead() const {
  Fields f = Signals();
  Append(f, {Mut(rangeFrom), Mut(rangeTo), Mut(rangeStep), Mut(peakWidth), Mut(slitWidth), Mut(negativeMargin),
             Mut(uvLamp), Mut(visLamp), Mut(spare1), Mut(balancePrerun), Mut(spare2), Mut(balancePostrun)});
  return f;
}
std::vector<Fields> DADMethodSection::StreamTail() const { return {{Mut(enabled)}, {Mut(threshold)}}; }
// Not the stream order with two fields added: here visLamp comes before uvLamp, so the list cannot
// be built from StreamHead.
Fields DADMethodSection::TextFields() const {
  Fields f = Signals();
  Append(f, {Mut(rangeFrom), Mut(rangeTo), Mut(rangeStep), Mut(peakWidth), Mut(slitWidth), Mut(negativeMargin),
             Mut(visLamp), Mut(uvLamp), Mut(spare1), Mut(balancePrerun), Mut(spare2), Mut(balancePostrun), Mut(enabled),
             Mut(threshold)});
  return f;
}

// Removes only the first matching row, while the other sections' versions remove every match.
BOOL DADMethodSection::TimeTableDel(const DADTimeTable& row) {
  // The stored row is the left operand: its reference switches decide which references count.
  return timeTable.Del([&](const DADTimeTable& r) { return r == row; }, true);
}

// Column compartment

Fields ColCompMethodSection::ImageFields() const {
  return {Mut(leftTemperature), Mut(rightTemperature), Mut(readyAnyTemperature),
          Mut(readyTolerance),  Mut(leftControl),      Mut(rightControl)};
}
Fields ColCompMethodSection::StreamHead() const { return ImageFields(); }
std::vector<Fields> ColCompMethodSection::StreamTail() const { return {{Mut(enabled)}}; }

BOOL ColCompMethodSection::TimeTableDel(const ThermostatTimeTable& row) {
  return timeTable.Del([&](const ThermostatTimeTable& r) { return r == row; }, false);
}

// Pump

Fields PumpMethodSection::ImageFields() const {
  return {Mut(pumpKind),         Mut(composition[0]), Mut(composition[1]), Mut(composition[2]),
          Mut(composition[3]),   Mut(flowRate),       Mut(flowRamp),       Mut(lowPressure),
          Mut(highPressure),     Mut(solventA),       Mut(solventB),       Mut(pumpMode),
          Mut(primaryFlowRange), Mut(capillary[0]),   Mut(capillary[1]),   Mut(capillary[2])};
}
// The order differs from the image: flowRamp closes the list, and the pump mode, flow range and
// capillaries wait for the tail.
Fields PumpMethodSection::StreamHead() const {
  return {Mut(pumpKind),       Mut(composition[0]), Mut(composition[1]), Mut(composition[2]),
          Mut(composition[3]), Mut(flowRate),       Mut(lowPressure),    Mut(highPressure),
          Mut(solventA),       Mut(solventB),       Mut(flowRamp)};
}
// The third capillary entry is stored before the second, each in a group of its own, so a stream
// may end after either group and still restore.
std::vector<Fields> PumpMethodSection::StreamTail() const {
  return {{Mut(enabled), Mut(pumpMode), Mut(primaryFlowRange), Mut(capillary[0])},
          {Mut(capillary[2])},
          {Mut(capillary[1])}};
}

// A row matches on values 0, 4 and 5 alone; differences in its other values don't protect it from
// removal.
BOOL PumpMethodSection::TimeTableDel(const PumpTimeTable& row) {
  return timeTable.Del(
      [&](const PumpTimeTable& r) {
        return LcFloatEqual(r.values[0], row.values[0]) && LcFloatEqual(r.values[4], row.values[4]) &&
               LcFloatEqual(r.values[5], row.values[5]);
      },
      false);
}
