/*
 * Compares the LC method's timed rows, converts them to and from their stored forms, and keeps the
 * list of vial entries. Each row type lists its fields once, and writers and readers walk that
 * same list, so its order is part of the stored format. A pump row also nests a contact table,
 * whose own forms follow the row's six floats. The binary image readers work on a copy of the
 * reader and a temporary row, and hand both back only after everything was read. The vial list
 * owns its entries and lends out pointers to them.
 */
#include "data/records/LcTimeTables.h"

#include <algorithm>

// Contacts are numbered from one and start as ignored: a count of 4 gives numbers 1, 2, 3, 4 with
// state 2 each.
ExContactTable::ExContactTable(unsigned count) : contacts(count), states(count, 2) {
  for (unsigned i = 0; i < count; ++i) contacts[i] = static_cast<uint16_t>(i + 1);
}

BOOL ExContactTable::operator==(const ExContactTable& other) const {
  return this == &other || (contacts == other.contacts && states == other.states);
}

// Each row owns its contact table, so the copy is deep, and a null table stays null. The copy
// constructor relies on this operator too.
PumpTimeTable& PumpTimeTable::operator=(const PumpTimeTable& other) {
  if (this == &other) return *this;
  for (int i = 0; i < 6; ++i) values[i] = other.values[i];
  contacts = other.contacts ? std::make_unique<ExContactTable>(*other.contacts) : nullptr;
  return *this;
}

BOOL PumpTimeTable::operator==(const PumpTimeTable& other) const {
  if (this == &other) return TRUE;
  for (int i = 0; i < 6; ++i)
    if (!LcFloatEqual(values[i], other.values[i])) return FALSE;
  // Two different rows do not share a table, so equal pointers here mean that both are null. One
  // null and one present table compare unequal on the next line.
  if (contacts.get() == other.contacts.get()) return TRUE;
  return contacts && other.contacts && *contacts == *other.contacts;
}

BOOL ThermostatTimeTable::operator==(const ThermostatTimeTable& o) const {
  return this == &o || (LcFloatEqual(time, o.time) && LcFloatEqual(left, o.left) && LcFloatEqual(right, o.right));
}

BOOL VWDTimeTable::operator==(const VWDTimeTable& o) const {
  return this == &o ||
         (LcFloatEqual(time, o.time) && wavelength == o.wavelength && balance == o.balance && scanType == o.scanType &&
          scanFrom == o.scanFrom && scanTo == o.scanTo && scanStep == o.scanStep);
}

BOOL DADTimeTable::operator==(const DADTimeTable& o) const {
  if (this == &o) return TRUE;
  if (!LcFloatEqual(time, o.time) || word1 != o.word1 || word2 != o.word2 || !LcFloatEqual(last, o.last)) return FALSE;
  for (int s = 0; s < 5; ++s) {
    // The switches must match first, so both rows have a given reference on or both have it off.
    // Reference wavelengths of 360 and 400 still count as equal while the switch is 0.
    if (wavelength[s] != o.wavelength[s] || bandwidth[s] != o.bandwidth[s] || referenceOn[s] != o.referenceOn[s])
      return FALSE;
    // A reference counts only where the left operand switches it on.
    if (referenceOn[s] && (refWavelength[s] != o.refWavelength[s] || refBandwidth[s] != o.refBandwidth[s]))
      return FALSE;
  }
  return TRUE;
}

// ---- stored forms

namespace {
using lcform::Fields;

// Lets one const field list serve writers and readers alike. Writing through the result is valid
// only if the row itself is not const, so readers must pass a modifiable one.
template <class T>
T& Mut(const T& v) {
  return const_cast<T&>(v);
}

// A fixed row: its members, nothing else.
template <class Row>
unsigned FixedSize(const Row& row) {
  // Four bytes for the size word and four per member: 16 for a thermostat row with 3 members, 32
  // for a VWD row with 7, and 120 for a DAD row with 29.
  return 4 + 4 * static_cast<unsigned>(row.Members().size());
}

template <class Row>
bool ReadFixedImage(Row& row, serial::ByteReader& r) {
  serial::ByteReader probe = r;
  uint32_t size = probe.u32();
  // The stored size includes its own four bytes. Testing it against the minimum first keeps size -
  // 4 from wrapping. A larger size is accepted: a thermostat image of 20 has a 16-byte body, of
  // which the fields use 12.
  if (!probe.ok() || size < FixedSize(row) || !probe.has(size - 4)) return false;
  serial::ByteReader body = probe.sub(size - 4);
  Row tmp(row);
  lcform::Get(body, tmp.Members());
  if (!body.ok()) return false;
  row = tmp;
  r = probe;
  return true;
}

template <class Row>
bool ReadFixedStream(Row& row, serial::ByteReader& r) {
  // The fields go into a copy, so a short stream leaves the row as it was; the reader, however, is
  // marked as failed.
  Row tmp(row);
  if (!lcform::GetOptional(r, tmp.Members())) {
    r.fail();
    return false;
  }
  row = tmp;
  return true;
}

template <class Row>
BOOL ReadFixedText(Row& row, std::string_view& text) {
  return lcform::GetText(text, row.Members());
}

// The owning-text reader over the view reader.
template <class Row>
BOOL ConsumeText(Row& row, std::string& text) {
  // Passing a string_view picks the view overload, which shortens rest from the front. The
  // difference in length is what was used: 30 characters with 10 left over erases 20. On failure
  // the string is not touched.
  std::string_view rest(text);
  if (!row.unflatten(rest)) return FALSE;
  text.erase(0, text.size() - rest.size());
  return TRUE;
}
}  // namespace

// Contacts

unsigned ExContactTable::getSize() const { return 8 + 6 * Count(); }

void ExContactTable::flatten(serial::ByteWriter& w) const {
  w.u32(getSize());
  w.u32(Count());
  Save(w);
}

bool ExContactTable::unflatten(serial::ByteReader& r) {
  serial::ByteReader probe = r;
  uint32_t size = probe.u32();
  uint32_t n = probe.u32();
  // Dividing instead of multiplying n by 6 avoids overflow and bounds the count before the table
  // is allocated: size 32 allows at most (32 - 8) / 6 = 4 contacts. The size < 8 test must come
  // before the subtractions.
  if (!probe.ok() || size < 8 || (size - 8) / 6 < n || !probe.has(size - 8)) return false;
  serial::ByteReader body = probe.sub(size - 8);
  ExContactTable tmp(n);
  if (!tmp.Restore(body)) return false;
  *this = std::move(tmp);
  r = probe;
  return true;
}

// Writes no count, so whoever reads this back must already know it. Both vectors must have the
// same length.
void ExContactTable::Save(serial::ByteWriter& w) const {
  for (size_t i = 0; i < contacts.size(); ++i) {
    w.u16(contacts[i]);
    w.u32(states[i]);
  }
}

bool ExContactTable::Restore(serial::ByteReader& r) {
  // The whole length is checked before the first assignment, so short input leaves the table
  // unchanged.
  if (!r.has(6 * contacts.size())) {
    r.fail();
    return false;
  }
  for (size_t i = 0; i < contacts.size(); ++i) {
    contacts[i] = r.u16();
    states[i] = r.u32();
  }
  return true;
}

// Writes the count, then number and state pairs, then '#': a new table of two contacts becomes "2
// 1 2 2 2 #". States are written as signed, and the cast in the reader restores the same bits.
void ExContactTable::flatten(std::string& text) const {
  text += std::to_string(Count()) + ' ';
  for (size_t i = 0; i < contacts.size(); ++i)
    text += std::to_string(contacts[i]) + ' ' + std::to_string(static_cast<int32_t>(states[i])) + ' ';
  text += '#';
}

BOOL ExContactTable::unflatten(std::string& text) { return ConsumeText(*this, text); }

BOOL ExContactTable::unflatten(std::string_view& text) {
  lcform::TextRecord rec(text);
  int64_t n = rec.Int();
  // every contact takes at least four characters of the record
  if (!rec.ok() || n < 0 || static_cast<uint64_t>(n) > rec.Consumed() / 4) return FALSE;
  ExContactTable tmp;
  for (int64_t i = 0; i < n && rec.ok(); ++i) {
    tmp.contacts.push_back(static_cast<uint16_t>(rec.Int()));
    tmp.states.push_back(static_cast<uint32_t>(rec.Int()));
  }
  // Fields left over after the last pair are rejected as well, so the count has to match the
  // record exactly.
  if (!rec.ok() || !rec.AtEnd()) return FALSE;
  *this = std::move(tmp);
  text.remove_prefix(rec.Consumed());
  return TRUE;
}

// Pump rows

namespace {
Fields PumpValues(const PumpTimeTable& row) {
  Fields f;
  for (const float& v : row.values) f.emplace_back(Mut(v));
  return f;
}
}  // namespace

// 28 is the size word plus six floats. A missing contact table counts as an empty one of 8 bytes,
// giving 36; four contacts give 60.
unsigned PumpTimeTable::getSize() const { return 28 + (contacts ? contacts->getSize() : ExContactTable().getSize()); }

void PumpTimeTable::flatten(serial::ByteWriter& w) const {
  w.u32(getSize());
  lcform::Put(w, PumpValues(*this));
  (contacts ? *contacts : ExContactTable()).flatten(w);
}

bool PumpTimeTable::unflatten(serial::ByteReader& r) {
  serial::ByteReader probe = r;
  uint32_t size = probe.u32();
  // 36 is the smallest complete image, 28 bytes plus an empty contact table.
  if (!probe.ok() || size < 36 || !probe.has(size - 4)) return false;
  serial::ByteReader body = probe.sub(size - 4);
  // A new row already has a contact table, so the nested read below can dereference it; that read
  // replaces the four default contacts with the stored ones.
  PumpTimeTable tmp;
  lcform::Get(body, PumpValues(tmp));
  if (!body.ok() || !tmp.contacts->unflatten(body)) return false;
  *this = tmp;
  r = probe;
  return true;
}

void PumpTimeTable::Save(serial::ByteWriter& w) const {
  lcform::Put(w, PumpValues(*this));
  (contacts ? *contacts : ExContactTable()).Save(w);
}

bool PumpTimeTable::Restore(serial::ByteReader& r) {
  // The stream holds no contact count, so the copy keeps this row's own table to tell Restore how
  // many to read. A row without a table is read as having four.
  PumpTimeTable tmp(*this);
  if (!tmp.contacts) tmp.contacts = std::make_unique<ExContactTable>(4);
  if (!lcform::GetOptional(r, PumpValues(tmp))) {
    r.fail();
    return false;
  }
  if (!tmp.contacts->Restore(r)) return false;
  *this = tmp;
  return true;
}

void PumpTimeTable::flatten(std::string& text) const {
  lcform::PutText(text, PumpValues(*this), true);
  (contacts ? *contacts : ExContactTable()).flatten(text);
}

BOOL PumpTimeTable::unflatten(std::string& text) { return ConsumeText(*this, text); }

BOOL PumpTimeTable::unflatten(std::string_view& text) {
  // Both parts advance this local view, and the caller's text moves only after values and contacts
  // were both read.
  std::string_view rest = text;
  PumpTimeTable tmp;
  if (!lcform::GetText(rest, PumpValues(tmp)) || !tmp.contacts->unflatten(rest)) return FALSE;
  *this = tmp;
  text = rest;
  return TRUE;
}

// Fixed rows

Fields ThermostatTimeTable::Members() const { return {Mut(time), Mut(left), Mut(right)}; }
Fields VWDTimeTable::Members() const {
  return {Mut(time), Mut(wavelength), Mut(balance), Mut(scanType), Mut(scanFrom), Mut(scanTo), Mut(scanStep)};
}
// The order is array by array, not signal by signal: five wavelengths, five bandwidths, and so on.
// With the time and the last three fields that makes 29 members.
Fields DADTimeTable::Members() const {
  Fields f{Mut(time)};
  for (const int32_t* a : {wavelength, bandwidth, referenceOn, refWavelength, refBandwidth})
    for (int s = 0; s < 5; ++s) f.emplace_back(Mut(a[s]));
  f.emplace_back(Mut(word1));
  f.emplace_back(Mut(word2));
  f.emplace_back(Mut(last));
  return f;
}

// Defines the eight storage members for a row type that has Members(). Image and stream differ
// only in the leading size word, and trailing is handed on to PutText.
#define LC_FIXED_ROW_FORMS(Row, trailing)                                                    \
  unsigned Row::getSize() const { return FixedSize(*this); }                                 \
  void Row::flatten(serial::ByteWriter& w) const {                                           \
    w.u32(getSize());                                                                        \
    lcform::Put(w, Members());                                                               \
  }                                                                                          \
  bool Row::unflatten(serial::ByteReader& r) { return ReadFixedImage(*this, r); }            \
  void Row::Save(serial::ByteWriter& w) const { lcform::Put(w, Members()); }                 \
  bool Row::Restore(serial::ByteReader& r) { return ReadFixedStream(*this, r); }             \
  void Row::flatten(std::string& text) const { lcform::PutText(text, Members(), trailing); } \
  BOOL Row::unflatten(std::string& text) { return ConsumeText(*this, text); }                \
  BOOL Row::unflatten(std::string_view& text) { return ReadFixedText(*this, text); }

LC_FIXED_ROW_FORMS(ThermostatTimeTable, true)
LC_FIXED_ROW_FORMS(VWDTimeTable, true)
LC_FIXED_ROW_FORMS(DADTimeTable, false)
#undef LC_FIXED_ROW_FORMS

// Vial sequence

BOOL SequenceList::Add(const SequenceTable& entry) {
  entries_.push_back(std::make_unique<SequenceTable>(entry));
  return TRUE;
}

// Removes every entry equal to the given one, not just the first, and reports whether the list
// shrank.
BOOL SequenceList::Del(const SequenceTable& entry) {
  size_t before = entries_.size();
  std::erase_if(entries_, [&](const std::unique_ptr<SequenceTable>& e) { return *e == entry; });
  return entries_.size() != before;
}

BOOL SequenceList::Clear() {
  bool had = !entries_.empty();
  entries_.clear();
  return had;
}

BOOL SequenceList::TableGet(SequenceTable**& entries, unsigned& count) const {
  // The outputs are reset first, so an empty list leaves a null array and a count of zero.
  entries = nullptr;
  count = 0;
  if (entries_.empty()) return FALSE;
  std::vector<SequenceTable*> sorted;
  for (const auto& e : entries_) sorted.push_back(e.get());
  // Sorts a separate array of pointers, so the list keeps its own order. Vials 3, 1, 3 come out as
  // 1, 3, 3 with the two 3s in list order.
  std::stable_sort(sorted.begin(), sorted.end(),
                   [](const SequenceTable* a, const SequenceTable* b) { return a->vial < b->vial; });
  count = static_cast<unsigned>(sorted.size());
  // Allocated with new[], so the caller must release it with delete[] and leave the entries alone.
  entries = new SequenceTable*[count];
  std::copy(sorted.begin(), sorted.end(), entries);
  return TRUE;
}

// The index follows list order, not the vial order of the other overload. Index 0 or one beyond
// the count returns FALSE and leaves out unchanged.
BOOL SequenceList::TableGet(SequenceTable& out, const unsigned& index) const {
  if (index == 0 || index > entries_.size()) return FALSE;
  out = *entries_[index - 1];
  return TRUE;
}

BOOL SequenceList::VialFound(const unsigned& vial) const {
  SequenceTable* e = nullptr;
  return GetVial(vial, e);
}

BOOL SequenceList::GetVial(const unsigned& vial, SequenceTable& out) const {
  SequenceTable* e = nullptr;
  if (!GetVial(vial, e)) return FALSE;
  out = *e;
  return TRUE;
}

// Where several entries share a vial number, the first in list order wins. The pointer stays valid
// when more entries are added, since each is allocated separately, but not after Del or Clear
// removes the entry. A miss sets it to null.
BOOL SequenceList::GetVial(const unsigned& vial, SequenceTable*& entry) const {
  for (const auto& e : entries_)
    if (e->vial == vial) {
      entry = e.get();
      return TRUE;
    }
  entry = nullptr;
  return FALSE;
}
