/*
 * Writes and reads the object-directory file and the records inside it. A save computes the size
 * of each set, lays out header, entries and sets in one memory buffer, and replaces the file only
 * when that image is complete. Loading has two steps: readFile collects the entries and the set
 * descriptions, and getFileObj later reads one set, which creates its records by type. Offsets in
 * the file's own chain count from the file's start, while those inside a set count from the set's
 * first byte. Object walks and entry walks share one cursor per directory, so they disturb each
 * other when mixed.
 */
#include "data/records/COxelFile.h"

#include "data/records/COxelCalibrationError.h"
#include "data/records/COxelExperimentConditions.h"
#include "platform/core/WholeFile.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstring>
#include <ctime>
#include <mutex>
#include <unordered_set>

namespace {

// Guards the clock function. Now calls that function with the lock held, so a clock must not call
// SetClock or Now itself.
std::mutex gClockMutex;
std::function<uint32_t()>& Clock() {
  static std::function<uint32_t()> clock;
  return clock;
}

// Object-directory files hold a few records; a file beyond this is no such file.
constexpr size_t kMaxOxelFile = size_t{256} << 20;

// Positioned reads of a regular file read whole (a FIFO or device is refused, never waited on), each checked
// against the file's size.
class FileReader {
 public:
  explicit FileReader(const std::string& path) { open_ = ReadRegularFile(path, kMaxOxelFile, bytes_).Ok(); }

  bool Open() const { return open_; }
  uint64_t Size() const { return bytes_.size(); }
  bool Read(uint64_t offset, void* out, size_t n) const {
    // Testing the offset first keeps the subtraction from wrapping. With 100 bytes, offset 96 and
    // n 4 pass, while offset 97 and n 4 fail.
    if (!open_ || offset > bytes_.size() || n > bytes_.size() - offset) return false;
    if (n > 0) std::memcpy(out, bytes_.data() + offset, n);
    return true;
  }
  bool U32(uint64_t offset, uint32_t& v) const {
    uint8_t b[4];
    if (!Read(offset, b, 4)) return false;
    v = serial::ByteReader(b, 4).u32();
    return true;
  }

 private:
  bool open_ = false;
  std::string bytes_;
};

// The description stored as an offset (from `start`) and a length inside the bytes of `r`.
bool ReadDescription(const serial::ByteReader& r, size_t start, uint32_t offset, uint32_t length, std::string& out) {
  if (offset == 0 || length == 0) return true;
  serial::ByteReader d(r.data(), r.size());
  if (!d.seek(std::min(start + offset, r.size() + 1))) return false;
  std::string text = d.text(length);
  if (!d.ok()) return false;
  out = std::move(text);
  return true;
}

// Maps the type number found in a set to an empty record that can read itself. A null result makes
// COxelObjSet::read keep the entry without an object, so a new record kind has to be added here to
// be loaded.
std::unique_ptr<COxelFileBaseObj> CreateRecord(uint16_t type) {
  switch (type) {
    case COxelFreeText::kType:
      return std::make_unique<COxelFreeText>();
    case COxelExperimentConditions::kType:
      return std::make_unique<COxelExperimentConditions>();
    case COxelCalibrationError::kType:
      return std::make_unique<COxelCalibrationError>();
    case COxelTrace::kType:
      return std::make_unique<COxelTrace>();
    case CEsiTrace::kType:
      return std::make_unique<CEsiTrace>();
    default:  // nested sets and unknown kinds stay without an object
      return nullptr;
  }
}

}  // namespace

// ---------------------------------------------------------------------------------------------------------
// Entries and directories

uint32_t COxelDirectoryEntry::getFileObjectSize() {
  // Refreshes the kept size, which write puts on disk and the layout loops build offsets from. It
  // has to run after the last change to the object and before the entry is written.
  if (object_) objectSize_ = object_->getSize();
  return objectSize_;
}

bool COxelDirectoryEntry::write(serial::ByteWriter& w) {
  writeHeader(w);
  w.u32(next_);
  w.u32(prev_);
  w.u32(objectOffset_);
  w.u32(objectSize_);
  return w.ok();
}

bool COxelDirectoryEntry::read(serial::ByteReader& r) {
  Header h;
  if (!peekHeader(r, h)) return false;
  const uint32_t next = r.u32(), prev = r.u32(), offset = r.u32(), size = r.u32();
  if (!r.ok()) return false;
  takeHeader(h);
  next_ = next, prev_ = prev, objectOffset_ = offset, objectSize_ = size;
  return true;
}

BOOL COxelDirectory::addObject(COxelFileBaseObj* object) {
  return addObject(std::unique_ptr<COxelFileBaseObj>(object));
}

BOOL COxelDirectory::addObject(std::unique_ptr<COxelFileBaseObj> object) {
  auto entry = std::make_unique<COxelDirectoryEntry>();
  entry->setObject(std::move(object));
  entries_.push_back(std::move(entry));
  return TRUE;
}

// The cursor moves on even when the entry holds no object. A null result therefore ends a walk,
// yet the next getNext continues behind that entry; past the end the cursor stays where it is.
COxelFileBaseObj* COxelDirectory::objectAt(size_t index) {
  if (index >= entries_.size()) return nullptr;
  cursor_ = index + 1;
  return entries_[index]->qryObject();
}

COxelFileBaseObj* COxelDirectory::getFirst() { return objectAt(0); }
COxelFileBaseObj* COxelDirectory::getNext() { return objectAt(cursor_); }

COxelFileBaseObj* COxelDirectory::findFirst(uint16_t type) {
  cursor_ = 0;
  return findNext(type);
}

COxelFileBaseObj* COxelDirectory::findNext(uint16_t type) {
  while (COxelFileBaseObj* o = objectAt(cursor_))
    if (o->getType() == type) return o;
  return nullptr;
}

COxelDirectoryEntry* COxelDirectory::getFirstDirEntry() {
  cursor_ = 0;
  return getNextDirEntry();
}

COxelDirectoryEntry* COxelDirectory::getNextDirEntry() {
  if (cursor_ >= entries_.size()) return nullptr;
  return entries_[cursor_++].get();
}

uint32_t COxelDirectory::getSize() const { return kFixedSize + static_cast<uint32_t>(description_.size()); }

bool COxelDirectory::write(serial::ByteWriter& w) {
  writeHeader(w);
  w.u32(first_);
  w.u32(last_);
  w.u32(description_.empty() ? 0 : kFixedSize);
  w.u32(static_cast<uint32_t>(description_.size()));
  w.text(description_);
  return w.ok();
}

bool COxelDirectory::read(serial::ByteReader& r) {
  const size_t start = r.position();
  Header h;
  if (!peekHeader(r, h)) return false;
  takeHeader(h);
  first_ = r.u32();
  last_ = r.u32();
  const uint32_t descOffset = r.u32(), descLength = r.u32();
  if (!r.ok() || !ReadDescription(r, start, descOffset, descLength, description_)) return r.check(false);
  // The reader ends behind the last entry read, else behind the description.
  size_t end = r.position();
  if (descOffset != 0 && descLength != 0) end = start + size_t{descOffset} + descLength;
  if (first_ != 0) {
    entries_.clear();
    cursor_ = 0;
    // Entry offsets count from the directory's own first byte, so this reader begins at start.
    serial::ByteReader whole(r.data() + start, r.size() - start);
    size_t lastEnd = 0;
    if (!readChain(whole, first_, lastEnd)) return r.check(false);
    end = start + lastEnd;
  }
  return r.seek(end);
}

bool COxelDirectory::readChain(serial::ByteReader& whole, uint32_t first, size_t& lastEnd) {
  // Each entry once, and no more entries than the bytes could hold: a cyclic or crossing chain ends here.
  std::unordered_set<uint32_t> seen;
  // An entry takes 32 bytes, so 320 bytes allow at most 10 in the chain. An eleventh offset fails
  // the read even if it is new.
  const size_t most = whole.size() / COxelDirectoryEntry::kSize;
  for (uint32_t offset = first; offset != 0;) {
    if (!seen.insert(offset).second || seen.size() > most) return false;
    serial::ByteReader at(whole.data(), whole.size());
    auto entry = std::make_unique<COxelDirectoryEntry>();
    if (!at.seek(offset) || !entry->read(at)) return false;
    lastEnd = at.position();
    offset = entry->qryNextDirEntry();
    entries_.push_back(std::move(entry));
  }
  return true;
}

// ---------------------------------------------------------------------------------------------------------
// Object sets

uint32_t COxelObjSet::getSize() const {
  uint64_t size = COxelDirectory::getSize();
  for (const auto& e : const_cast<COxelObjSet*>(this)->entries())
    size += COxelDirectoryEntry::kSize + (e->qryObject() ? e->qryObject()->getSize() : 0);
  return size > UINT32_MAX ? UINT32_MAX : static_cast<uint32_t>(size);
}

bool COxelObjSet::write(serial::ByteWriter& w) {
  const uint64_t size = getSize();
  // getSize caps its 64-bit sum at UINT32_MAX, so that value stands for a set whose offsets would
  // not fit in 32 bits. It is refused before anything is written, as is a writer with too little
  // room.
  if (size >= UINT32_MAX || w.remaining() < size) return w.fail(), false;
  const size_t start = w.position();
  // Offsets first: each entry sits right behind the previous entry's object.
  auto& list = entries();
  const uint32_t dirSize = COxelDirectory::getSize();
  uint32_t q = dirSize;
  // With no description and objects of 64 and 40 bytes, the first entry sits at 32 and its object
  // at 64, the second entry at 128 and its object at 160. The set ends at 200, last_ is 128, and
  // the second entry points back to 32.
  for (size_t k = 0; k < list.size(); ++k) {
    COxelDirectoryEntry& e = *list[k];
    // On later passes last_ still holds the offset of the entry handled before; on the first it is
    // a leftover, so 0 is stored instead.
    e.qryPrevDirEntry() = k == 0 ? 0 : last_;
    const uint32_t objSize = e.getFileObjectSize();
    e.qryEntry() = q + COxelDirectoryEntry::kSize;
    e.qryNextDirEntry() = k + 1 < list.size() ? q + COxelDirectoryEntry::kSize + objSize : 0;
    last_ = q;
    q += COxelDirectoryEntry::kSize + objSize;
  }
  if (!list.empty()) first_ = dirSize;
  // The directory goes out only now because it stores the first_ and last_ settled above.
  if (!COxelDirectory::write(w)) return false;
  for (auto& e : list) {
    if (!e->write(w)) return false;
    const size_t objectStart = w.position();
    if (COxelFileBaseObj* o = e->qryObject()) {
      if (!o->write(w)) return false;
      // An image may hold less than its size says; the rest of its room stays zero.
      const size_t used = w.position() - objectStart;
      // A CEsiTrace of n points writes 120 + 8n bytes but reports 544 + 8n, so 424 zeros follow.
      // Without them the next entry would not lie at the offset computed above. An image longer
      // than its size fails the write.
      if (used > e->qryObjectSize() || !w.zeros(e->qryObjectSize() - used)) return w.fail(), false;
    }
  }
  return w.ok() && w.position() - start == size;
}

bool COxelObjSet::read(serial::ByteReader& r) {
  const size_t start = r.position();
  const uint32_t size = r.u32();
  // Four bytes are already read, so size - 4 more must be present. The lower bound is tested
  // first, which keeps that subtraction from wrapping.
  if (!r.check(size >= kFixedSize && size - 4 <= r.remaining())) return false;
  // Offsets inside the set are resolved against this cut-out, so no entry or record can reach
  // bytes behind the set's declared end.
  serial::ByteReader image(r.data() + start, size);
  if (!COxelDirectory::read(image)) return r.check(false);
  for (auto& e : entries()) {
    const uint32_t offset = e->qryEntry();
    serial::ByteReader typeAt(image.data(), image.size());
    if (offset == 0 || !typeAt.seek(offset) || !typeAt.skip(4)) continue;
    std::unique_ptr<COxelFileBaseObj> record = CreateRecord(typeAt.u16());
    if (!record || !typeAt.ok()) continue;
    serial::ByteReader at(image.data() + offset, image.size() - offset);
    // A record that fails to read is dropped and its entry stays without an object; the set as a
    // whole still succeeds.
    if (record->read(at)) e->setObject(std::move(record));
  }
  r.seek(start + size);
  return true;
}

// ---------------------------------------------------------------------------------------------------------
// File header and file

void COxelFileHeader::SetClock(std::function<uint32_t()> clock) {
  std::lock_guard lock(gClockMutex);
  Clock() = std::move(clock);
}

uint32_t COxelFileHeader::Now() {
  std::lock_guard lock(gClockMutex);
  return Clock() ? Clock()() : static_cast<uint32_t>(std::time(nullptr));
}

uint32_t COxelFileHeader::getSize() const { return kFixedSize + static_cast<uint32_t>(description_.size()); }

bool COxelFileHeader::write(serial::ByteWriter& w) {
  modified_ = Now();
  if (created_ == 0) created_ = modified_;
  const uint32_t size = getSize();
  // A header without entries keeps first-entry 0, so the file reads back as empty.
  if (first_ == 0 && getNumEntries() > 0) first_ = size;
  if (last_ == 0) last_ = size;
  // The magic number comes before the size, so this header has its own layout and does not use
  // writeHeader: first_ lies at byte 20, last_ at 24 and the description at 36. writeFile patches
  // byte 24, so moving a field means changing that number too.
  w.u32(kMagic);
  w.u32(size);
  w.u16(kType);
  w.u16(getVersion());
  w.u32(created_);
  w.u32(modified_);
  w.u32(first_);
  w.u32(last_);
  w.u32(kFixedSize);
  w.u32(static_cast<uint32_t>(description_.size()));
  w.text(description_);
  return w.ok();
}

bool COxelFileHeader::read(serial::ByteReader& r) {
  const size_t start = r.position();
  const uint32_t magic = r.u32(), size = r.u32();
  const uint16_t type = r.u16(), version = r.u16();
  const uint32_t created = r.u32(), modified = r.u32(), first = r.u32(), last = r.u32();
  const uint32_t descOffset = r.u32(), descLength = r.u32();
  if (!r.check(magic == kMagic && version >= kVersion && size >= kFixedSize)) return false;
  serial::ByteReader header(r.data() + start, std::min<size_t>(size, r.size() - start));
  std::string description;
  if (!ReadDescription(header, 0, descOffset, descLength, description)) return r.check(false);
  Header h;
  h.size = size, h.type = type, h.version = version;
  takeHeader(h);
  created_ = created, modified_ = modified, first_ = first, last_ = last;
  description_ = std::move(description);
  return true;
}

COxelFileHeader& COxelFile::header() {
  if (!header_) header_ = std::make_unique<COxelFileHeader>();
  return *header_;
}

BOOL COxelFile::addFileObject(COxelObjSet* set) { return addFileObject(std::unique_ptr<COxelObjSet>(set)); }

BOOL COxelFile::addFileObject(std::unique_ptr<COxelObjSet> set) {
  return header().addObject(std::unique_ptr<COxelFileBaseObj>(std::move(set)));
}

std::string& COxelFile::qryFileDescription() { return header().qryDescription(); }

BOOL COxelFile::writeFile(const std::string& path) {
  if (path.empty()) return FALSE;
  path_ = path;
  if (!header_) return FALSE;
  return writeFile();
}

BOOL COxelFile::writeFile() {
  if (path_.empty() || !header_) return FALSE;
  COxelFileHeader& h = *header_;
  // Entries without a set have nothing to write.
  std::vector<COxelDirectoryEntry*> written;
  for (COxelDirectoryEntry* e = h.getFirstDirEntry(); e; e = h.getNextDirEntry())
    if (e->qryObject()) written.push_back(e);
  const uint32_t s = h.getSize();
  uint64_t total = s;
  // getFileObjectSize also refreshes each entry's kept size, which the layout loop below relies
  // on. The 64-bit sum lets a total beyond the reach of 32-bit offsets be refused.
  for (COxelDirectoryEntry* e : written) total += COxelDirectoryEntry::kSize + uint64_t{e->getFileObjectSize()};
  if (total > UINT32_MAX) return FALSE;
  std::vector<uint8_t> out;
  try {
    out.assign(static_cast<size_t>(total), 0);
  } catch (const std::bad_alloc&) {
    return FALSE;
  }
  // When there are entries but none has a set, the header's write replaces this 0 by s. That is
  // then the file's whole size, which readFile accepts as an empty file.
  h.qryFirstEntryOffset() = written.empty() ? 0 : s;
  h.qryLastEntryOffset() = s;
  serial::ByteWriter w(out.data(), out.size());
  if (!h.write(w)) return FALSE;
  uint32_t pos = s, prev = 0;
  // With a 36-byte header and a first set of 200 bytes, the first entry lies at 36, its set at 68
  // and the second entry at 268.
  for (size_t k = 0; k < written.size(); ++k) {
    COxelDirectoryEntry& e = *written[k];
    const uint32_t objSize = e.qryObjectSize();
    e.qryPrevDirEntry() = prev;
    e.qryEntry() = pos + COxelDirectoryEntry::kSize;
    e.qryNextDirEntry() = k + 1 < written.size() ? pos + COxelDirectoryEntry::kSize + objSize : 0;
    if (!e.write(w) || !e.qryObject()->write(w) || w.position() != pos + COxelDirectoryEntry::kSize + objSize)
      return FALSE;
    prev = pos;
    pos += COxelDirectoryEntry::kSize + objSize;
  }
  // The last-entry field holds the end of the data.
  h.qryLastEntryOffset() = pos;
  // Byte 24 is the last-entry field, written earlier with the provisional value s.
  if (!w.patch32(24, pos)) return FALSE;
  // The target is touched only here, so an earlier failure leaves the existing file as it was.
  return WriteFileAtomically(path_, std::string_view(reinterpret_cast<const char*>(out.data()), out.size())).Ok()
             ? TRUE
             : FALSE;
}

BOOL COxelFile::readFile(const std::string& path) {
  struct stat st {};
  if (path.empty() || ::stat(path.c_str(), &st) != 0) return FALSE;
  path_ = path;
  return readFile();
}

BOOL COxelFile::readFile() {
  FileReader file(path_);
  if (!file.Open()) return FALSE;
  COxelFileHeader& h = header();
  uint32_t magic = 0, headerSize = 0;
  if (!file.U32(0, magic) || magic != COxelFileHeader::kMagic) return FALSE;
  if (!file.U32(4, headerSize) || headerSize == 0 || headerSize > file.Size()) return FALSE;
  std::vector<uint8_t> bytes(headerSize);
  if (!file.Read(0, bytes.data(), bytes.size())) return FALSE;
  serial::ByteReader hr(bytes.data(), bytes.size());
  if (!h.read(hr)) return FALSE;
  // Older writers put the header size there when the file has no entries.
  const uint32_t first = h.qryFirstEntryOffset();
  if (first == file.Size()) return TRUE;
  std::unordered_set<uint32_t> seen;
  const uint64_t most = file.Size() / COxelDirectoryEntry::kSize;
  uint64_t descriptionBytes = 0;
  for (uint32_t offset = first; offset != 0;) {
    if (!seen.insert(offset).second || seen.size() > most) return FALSE;
    uint8_t image[COxelDirectoryEntry::kSize];
    if (!file.Read(offset, image, sizeof image)) return FALSE;
    auto entry = std::make_unique<COxelDirectoryEntry>();
    serial::ByteReader er(image, sizeof image);
    if (!entry->read(er)) return FALSE;
    const uint64_t objectOffset = entry->qryEntry();
    if (objectOffset != 0) {
      uint32_t descOffset = 0, descLength = 0;
      // The description's offset and length sit at bytes 24 and 28 of the set, behind the 16
      // header bytes and the two entry offsets. Reading them alone gives each entry its text
      // without building the set's records.
      if (file.U32(objectOffset + 24, descOffset) && file.U32(objectOffset + 28, descLength) && descLength != 0) {
        // Sets do not share bytes, so their descriptions together fit in the file.
        descriptionBytes += descLength;
        // Without this sum, many entries could point at one long description and each would make
        // its own copy.
        if (descriptionBytes > file.Size()) return FALSE;
        std::string description(descLength, '\0');
        if (!file.Read(objectOffset + descOffset, description.data(), descLength)) return FALSE;
        entry->qryDescription() = std::move(description);
      }
    }
    offset = entry->qryNextDirEntry();
    // Entries are appended one by one: those read before a failure remain, and reading twice adds
    // them twice.
    h.addEntry(std::move(entry));
  }
  return TRUE;
}

BOOL COxelFile::getFileObj(COxelDirectoryEntry* entry, COxelObjSet& set) const {
  if (!entry || path_.empty()) return FALSE;
  // The file is read again on each call, so the entry's offset must match the file as it now is on
  // disk.
  FileReader file(path_);
  uint32_t magic = 0, size = 0;
  const uint64_t offset = entry->qryEntry();
  if (!file.U32(0, magic) || magic != COxelFileHeader::kMagic || offset == 0) return FALSE;
  if (!file.U32(offset, size) || size < COxelDirectory::kFixedSize || size > file.Size() - offset) return FALSE;
  std::vector<uint8_t> bytes(size);
  if (!file.Read(offset, bytes.data(), bytes.size())) return FALSE;
  serial::ByteReader r(bytes.data(), bytes.size());
  return set.read(r) ? TRUE : FALSE;
}

// ---------------------------------------------------------------------------------------------------------
// Free text and traces

int COxelFreeText::addString(const std::string& text) {
  if (text.empty()) return 0;
  strings_.push_back(text);
  return static_cast<int>(strings_.size()) - 1;
}

BOOL COxelFreeText::getString(int index, std::string& text) const {
  if (index < 0 || index >= getNumStrings() || strings_[static_cast<size_t>(index)].empty()) return FALSE;
  text = strings_[static_cast<size_t>(index)];
  return TRUE;
}

BOOL COxelFreeText::replaceString(int index, const std::string& text) {
  if (index < 0 || index >= getNumStrings()) return FALSE;
  strings_[static_cast<size_t>(index)] = text;
  return TRUE;
}

void COxelFreeText::removeString(int index) {
  if (index >= 0 && index < getNumStrings()) strings_.erase(strings_.begin() + index);
}

uint32_t COxelFreeText::getSize() const {
  // Each string takes its characters and one zero, and one more zero closes the list: "ab" and "c"
  // give 16 + 2 + 1 + 3 = 22.
  uint64_t size = kHeaderSize + strings_.size() + 1;
  for (const auto& s : strings_) size += s.size();
  return size > UINT32_MAX ? UINT32_MAX : static_cast<uint32_t>(size);
}

bool COxelFreeText::write(serial::ByteWriter& w) {
  const size_t start = w.position();
  const uint32_t size = getSize();
  writeHeader(w);
  // Empty strings are skipped because read stops at the first one. The list "a", "", "b" therefore
  // comes back as "a", "b", and the indexes behind the gap shift.
  for (const auto& s : strings_)
    if (!s.empty()) w.textZ(s);
  // Every empty string leaves one more zero at the end.
  w.zeros(size - (w.position() - start));
  return w.ok();
}

bool COxelFreeText::read(serial::ByteReader& r) {
  const size_t start = r.position();
  Header h;
  if (!peekHeader(r, h)) return false;
  takeHeader(h);
  if (h.type != kType || h.size == 0) return true;
  if (!r.check(h.size >= kHeaderSize && h.size - kHeaderSize <= r.remaining())) return false;
  serial::ByteReader body = r.sub(h.size - kHeaderSize);
  while (body.remaining() > 0) {
    const uint8_t* here = body.here();
    const auto* end = static_cast<const uint8_t*>(std::memchr(here, 0, body.remaining()));
    // A last string without its zero is taken up to the end of the body.
    const size_t length = end ? static_cast<size_t>(end - here) : body.remaining();
    if (length == 0) break;
    strings_.push_back(body.text(length));
    if (end) body.skip(1);
  }
  r.seek(start + h.size);
  return true;
}

uint32_t COxelTrace::PointBytes(uint32_t pointType) {
  return pointType >= 1 && pointType <= 3 ? 4 : pointType >= 4 && pointType <= 5 ? 8 : 0;
}

uint32_t COxelTrace::getSize() const {
  const uint64_t size = uint64_t{kFixedSize} + y_.size();
  return size > UINT32_MAX ? UINT32_MAX : static_cast<uint32_t>(size);
}

bool COxelTrace::write(serial::ByteWriter& w) {
  if (!y_.empty() && PointBytes(pointType_) == 0) return w.fail(), false;
  writeHeader(w);
  w.u32(points_);
  w.u32(pointType_);
  w.f64(xRef_);
  w.f64(xDelta_);
  // The point count is written as set and is not compared with y_. For read to get the same data
  // back, y_ must hold points_ times PointBytes(pointType_) bytes.
  w.bytes(y_.data(), y_.size());
  return w.ok();
}

bool COxelTrace::read(serial::ByteReader& r) {
  Header h;
  if (!peekHeader(r, h)) return false;
  const uint32_t points = r.u32(), type = r.u32();
  const double xRef = r.f64(), xDelta = r.f64();
  if (!r.ok()) return false;
  takeHeader(h);
  points_ = points, pointType_ = type, xRef_ = xRef, xDelta_ = xDelta;
  if (points != 0) {
    // Multiplied in 64 bits, since a 32-bit product could wrap: 0x20000000 points of 8 bytes would
    // become 0 and pass the check. An unknown type gives length 0 and so an empty y_.
    const uint64_t length = uint64_t{points} * PointBytes(type);
    if (!r.check(length <= r.remaining())) return false;
    const auto bytes = r.take(static_cast<size_t>(length));
    y_.assign(bytes.begin(), bytes.end());
  }
  return true;
}

uint32_t CEsiTrace::PointCount() const { return serial::ByteReader(header_.data(), 4).u32(); }

uint32_t CEsiTrace::getSize() const {
  const uint64_t size = kHeaderSize + kSpecHeaderSize + 8ull * PointCount();
  return size > UINT32_MAX ? UINT32_MAX : static_cast<uint32_t>(size);
}

bool CEsiTrace::write(serial::ByteWriter& w) {
  const uint32_t count = PointCount();
  // The count comes from the spectrum header, not from the vectors. Fewer values than that are
  // refused; surplus ones are not written.
  if (!hasHeader_ || data_.x.size() < count || data_.y.size() < count) return w.fail(), false;
  writeHeader(w);
  w.u32(flag_);
  // The image keeps 100 of the header's 528 bytes, in the order 0-35, 88-103, 36-83. The read
  // function must use the same order, and the bytes left out come back as zero.
  w.bytes(header_.data(), 36);
  w.bytes(header_.data() + 88, 16);
  w.bytes(header_.data() + 36, 48);
  for (uint32_t i = 0; i < count; ++i) {
    w.f32(data_.x[i]);
    w.i32(data_.y[i]);
  }
  return w.ok();
}

bool CEsiTrace::read(serial::ByteReader& r) {
  Header h;
  if (!peekHeader(r, h)) return false;
  SpecHeader header{};
  const uint32_t flag = r.u32();
  r.bytes(header.data(), 36);
  r.bytes(header.data() + 88, 16);
  r.bytes(header.data() + 36, 48);
  const uint32_t count = serial::ByteReader(header.data(), 4).u32();
  // Each point takes 8 bytes, so the count is tested against the bytes left before it sizes the
  // vectors. With 79 bytes left, 9 points pass and 10 do not.
  if (!r.check(count <= r.remaining() / 8)) return false;
  Data data;
  data.x.resize(count);
  data.y.resize(count);
  for (uint32_t i = 0; i < count; ++i) {
    data.x[i] = r.f32();
    data.y[i] = r.i32();
  }
  if (!r.ok()) return false;
  // Members change only from here on, after the points were read whole, so a failed read keeps the
  // former trace.
  takeHeader(h);
  flag_ = flag;
  header_ = header;
  hasHeader_ = true;
  data_ = std::move(data);
  return true;
}
