/*
 * Implements a compound file: a small file system of storages and streams inside one file, made of
 * sectors linked by a file allocation table (FAT). load brings in the tables and the directory
 * tree, and the stream functions then find their data through chains or runs of sectors cached per
 * entry. Changes are copy-on-write: a sector belonging to the last committed state is replaced by
 * a newly allocated one, and what it held stays in place until the next commit. commit writes the
 * changed tables to new sectors and switches to them by rewriting the header last. Streams below
 * the cutoff live in mini sectors inside the root entry's own chain, so their reads and writes
 * pass through the regular-sector functions as well.
 */
#include "platform/storage/CompoundFile.h"

#include "platform/serial/LittleEndian.h"

#include <algorithm>
#include <bit>
#include <chrono>
#include <cstring>
#include <new>

namespace {
// The top values of the 32-bit range are marks in the FAT, not sector numbers. A chain walk stops
// at kEndOfChain and rejects the other marks because they exceed the table size.
constexpr uint32_t kFreeSect = 0xFFFFFFFFu;
constexpr uint32_t kEndOfChain = 0xFFFFFFFEu;
constexpr uint32_t kFatSect = 0xFFFFFFFDu;
constexpr uint32_t kDifSect = 0xFFFFFFFCu;
constexpr uint32_t kMaxRegSect = 0xFFFFFFFAu;
// The FAT sector numbers that fit in the header: they start at byte 76 of 512, and (512 - 76) / 4
// = 109. Further ones go to DIFAT sectors.
constexpr uint32_t kHeaderDifat = 109;
constexpr uint8_t kSignature[8] = {0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1};
constexpr uint8_t kTypeUnused = 0, kTypeStorage = 1, kTypeStream = 2, kTypeRoot = 5;
constexpr uint8_t kRed = 0, kBlack = 1;
// This limit and the range-lock offset are variables so that tests can lower them and reach the
// large-file paths with small files.
uint64_t gVersion3Limit = 0x80000000ull;
// File locks of other platforms use the bytes just below 2 GB, so the sector over them holds no data.
uint64_t gRangeLockOffset = 0x7FFFFF00ull;

void readGuid(const uint8_t* p, GUID& g) {
  g.Data1 = serial::load32(p);
  g.Data2 = serial::load16(p + 4);
  g.Data3 = serial::load16(p + 6);
  std::memcpy(g.Data4, p + 8, 8);
}
void writeGuid(uint8_t* p, const GUID& g) {
  serial::store32(p, g.Data1);
  serial::store16(p + 4, g.Data2);
  serial::store16(p + 6, g.Data3);
  std::memcpy(p + 8, g.Data4, 8);
}

// Upper-cases by fixed ranges instead of the C library, so the order of names does not depend on
// the locale. Characters outside the ranges compare as they are.
char16_t upperChar(char16_t c) {
  if (c >= u'a' && c <= u'z') return static_cast<char16_t>(c - 32);
  if (c < 0x80) return c;
  // 0xF7 is the division sign, which sits among the Latin-1 small letters but has no capital.
  if (c >= 0xE0 && c <= 0xFE && c != 0xF7) return static_cast<char16_t>(c - 32);
  if (c == 0xFF) return 0x178;
  if (c >= 0x100 && c <= 0x17F) {
    // In this block capitals and small letters alternate, but the parity flips between stretches:
    // with evenUpper the odd code is the small letter (0x101 becomes 0x100), with oddUpper the
    // even one is (0x13A becomes 0x139).
    bool evenUpper = (c <= 0x137) || (c >= 0x14A && c <= 0x177);
    bool oddUpper = (c >= 0x139 && c <= 0x148) || (c >= 0x179 && c <= 0x17E);
    if (evenUpper && (c & 1)) return static_cast<char16_t>(c - 1);
    if (oddUpper && !(c & 1)) return static_cast<char16_t>(c - 1);
    return c;
  }
  // 0x3C2 is the final form of sigma. Subtracting 32 would give 0x3A2, which is no letter, so it
  // shares the capital 0x3A3 with the ordinary sigma.
  if (c >= 0x3B1 && c <= 0x3C9) return c == 0x3C2 ? char16_t(0x3A3) : static_cast<char16_t>(c - 32);
  if (c >= 0x430 && c <= 0x44F) return static_cast<char16_t>(c - 32);
  if (c >= 0x450 && c <= 0x45F) return static_cast<char16_t>(c - 80);
  return c;
}
}  // namespace

// Shorter names come first and the characters decide only between equal lengths, so "b" sorts
// before "aa". This is the order the sibling trees in the file use; a plain string comparison
// would write trees that other readers cannot search.
bool CompoundFile::NameLess::operator()(const std::u16string& a, const std::u16string& b) const {
  if (a.size() != b.size()) return a.size() < b.size();
  return a < b;
}

// The key under which an entry is stored in its parent's kids. Names that differ only in case
// share a key, so they cannot coexist in one storage.
std::u16string CompoundFile::nameKey(const std::u16string& name) {
  std::u16string key(name);
  for (auto& c : key) c = upperChar(c);
  return key;
}

int CompoundFile::compareNames(const std::u16string& a, const std::u16string& b) {
  std::u16string ka = nameKey(a), kb = nameKey(b);
  NameLess less;
  if (less(ka, kb)) return -1;
  if (less(kb, ka)) return 1;
  return 0;
}

// 31 characters and a terminating zero fill the 64-byte name field of a directory entry. The four
// punctuation characters are reserved by the format.
bool CompoundFile::validName(const std::u16string& name) {
  if (name.empty() || name.size() > 31) return false;
  for (char16_t c : name)
    if (c == u'/' || c == u'\\' || c == u':' || c == u'!' || c == 0) return false;
  return true;
}

bool CompoundFile::hasSignature(const uint8_t* bytes, size_t n) {
  return n >= 8 && std::memcmp(bytes, kSignature, 8) == 0;
}

CompoundFile::CompoundFile(std::unique_ptr<StorageDevice> device, bool writable)
    : device_(std::move(device)), writable_(writable) {}

// Pending changes of a writable file are committed here, with no way to report a failure. The path
// is read before the device is released and the file is removed after that, when the device no
// longer holds it.
CompoundFile::~CompoundFile() {
  if (writable_) commit();
  std::string path = deleteOnRelease_ ? device_->path() : std::string();
  device_.reset();
  if (!path.empty()) std::remove(path.c_str());
}

// Counts 100-nanosecond ticks since 1601, as FILETIME does; the constant is the distance from 1601
// to the 1970 epoch in such ticks.
uint64_t CompoundFile::now() const {
  auto t = std::chrono::system_clock::now().time_since_epoch();
  auto ticks = std::chrono::duration_cast<std::chrono::nanoseconds>(t).count() / 100;
  return static_cast<uint64_t>(ticks) + 116444736000000000ull;
}

// Wipes the device and writes an empty file of the given version. out is assigned only on success.
HRESULT CompoundFile::create(std::unique_ptr<StorageDevice> device, uint16_t majorVersion,
                             std::shared_ptr<CompoundFile>& out) {
  if (majorVersion != 3 && majorVersion != 4) return STG_E_INVALIDPARAMETER;
  std::shared_ptr<CompoundFile> cf(new CompoundFile(std::move(device), true));
  HRESULT hr = cf->initEmpty(majorVersion);
  if (FAILED(hr)) {
    cf->writable_ = false;  // nothing to save
    return hr;
  }
  out = std::move(cf);
  return STG_OK;
}

HRESULT CompoundFile::open(std::unique_ptr<StorageDevice> device, bool writable, std::shared_ptr<CompoundFile>& out) {
  // Built as not writable, so that when load fails the destructor does not commit a half-read
  // state over the file. The caller's wish is applied after load has succeeded.
  std::shared_ptr<CompoundFile> cf(new CompoundFile(std::move(device), false));
  HRESULT hr;
  try {
    hr = cf->load(writable);
  } catch (const std::bad_alloc&) {
    return STG_E_INSUFFICIENTMEMORY;  // tables too large for this machine
  }
  if (FAILED(hr)) return hr;
  cf->writable_ = writable;
  out = std::move(cf);
  return STG_OK;
}

// Derives the sizes and limits that depend on the sector size. major_ must be set before the call,
// since the sector limit depends on it.
void CompoundFile::setGeometry(uint32_t shift) {
  sectorShift_ = shift;
  sectorSize_ = 1u << shift;
  perSector_ = sectorSize_ / 4;
  // Version 3 files stay within 2 GB, the most that 32-bit stream sizes and readers of that version handle.
  maxSectors_ = major_ == 3 ? (gVersion3Limit >> sectorShift_) - 1 : kMaxRegSect;
  // The header takes the place of one sector, hence the - 1. With 512-byte sectors 0x7FFFFF00 >> 9
  // is 4194303, so the lock bytes fall in sector 4194302.
  rangeLock_ = (gRangeLockOffset >> sectorShift_) - 1;
}

HRESULT CompoundFile::initEmpty(uint16_t majorVersion) {
  major_ = majorVersion;
  setGeometry(majorVersion == 3 ? 9 : 12);
  if (!device_->resize(0)) return STG_E_WRITEFAULT;
  // The header proper is 512 bytes, but in version 4 it occupies a whole 4096-byte sector. The
  // rest is zeroed here because writeHeader and commitTables touch the first 512 bytes only.
  if (majorVersion == 4) {
    std::vector<uint8_t> zero(sectorSize_, 0);
    if (!device_->writeAt(0, zero.data(), zero.size())) return STG_E_WRITEFAULT;
  }
  // The root entry takes id 0 in an empty entry list, and the commit below then allocates and
  // writes the first directory and FAT sectors.
  DirEntry root;
  root.name = u"Root Entry";
  root.type = kTypeRoot;
  root.color = kBlack;
  root.start = kEndOfChain;
  root.reachable = true;
  entries_.push_back(root);
  markEntry(kRootId);
  dirty_ = true;
  return commit();
}

// A short read counts as a failure, so a caller does not work on a partly filled buffer.
bool CompoundFile::readSector(uint32_t sector, uint8_t* buf) {
  size_t got = 0;
  return device_->readAt(sectorOffset(sector), buf, sectorSize_, got) && got == sectorSize_;
}

bool CompoundFile::writeSector(uint32_t sector, const uint8_t* buf) {
  return device_->writeAt(sectorOffset(sector), buf, sectorSize_);
}

uint64_t CompoundFile::fileSectors() const { return sectorsOf(device_->size()); }

// A sector past the end of the file, or past the end of the table, is damage; so is a chain longer than the
// sectors it may use, which must loop. Checking against the file first keeps a crafted table from making the
// callers allocate far more than the file holds.
HRESULT CompoundFile::walkChain(uint32_t start, std::span<const uint32_t> table, uint64_t limit,
                                std::vector<uint32_t>& out, size_t expected) const {
  // bound is the smaller of what the file and the table hold. It checks each sector number and
  // also caps the length: a chain without a repeat cannot have more than bound sectors, so one
  // that reaches it and goes on must loop.
  out.clear();
  const size_t bound = static_cast<size_t>(std::min<uint64_t>(limit, table.size()));
  out.reserve(std::min(expected, bound));
  uint32_t s = start;
  while (s != kEndOfChain) {
    if (s >= bound || out.size() >= bound) return STG_E_DOCFILECORRUPT;
    out.push_back(s);
    s = table[s];
  }
  return STG_OK;
}

HRESULT CompoundFile::readSectors(const std::vector<uint32_t>& chain, std::vector<uint8_t>& out) {
  out.assign(chain.size() * static_cast<size_t>(sectorSize_), 0);
  return readChainBytes(chain, 0, out.data(), out.size());
}

// Reads the file from the header outwards: DIFAT, FAT, directory, mini stream and mini FAT, then
// the name tree. Each step relies on tables checked by the one before. forWriting adds the
// ownership check, which is costlier and not needed for reading.
HRESULT CompoundFile::load(bool forWriting) {
  uint8_t h[512];
  size_t got = 0;
  if (!device_->readAt(0, h, sizeof h, got) || got < sizeof h) return STG_E_INVALIDHEADER;
  if (!hasSignature(h, 8)) return STG_E_INVALIDHEADER;
  // The header and file size are kept so that reopenForWriting can tell whether the file has
  // changed since.
  std::memcpy(loadedHeader_.data(), h, sizeof h);
  loadedBytes_ = device_->size();
  major_ = serial::load16(h + 26);
  uint16_t shift = serial::load16(h + 30);
  // A version goes with one sector size here: 512 bytes for version 3 and 4096 for version 4.
  // Other pairings are refused, so the rest of the code can derive one from the other.
  if (!((major_ == 3 && shift == 9) || (major_ == 4 && shift == 12))) return STG_E_INVALIDHEADER;
  if (serial::load16(h + 28) != 0xFFFE || serial::load16(h + 32) != 6 || serial::load32(h + 56) != kMiniCutoff)
    return STG_E_INVALIDHEADER;
  setGeometry(shift);
  uint32_t numFat = serial::load32(h + 44);
  dirStart_ = serial::load32(h + 48);
  miniFatStart_ = serial::load32(h + 60);
  uint32_t difatStart = serial::load32(h + 68);
  uint32_t numDifat = serial::load32(h + 72);

  const uint64_t sectors = fileSectors();
  // The counts come from the file, so they are held against its real size before anything is
  // allocated or looped over by them.
  if (numFat == 0 || numFat > sectors || numDifat > sectors) return STG_E_DOCFILECORRUPT;

  for (uint32_t i = 0; i < kHeaderDifat && fatLocs_.size() < numFat; ++i)
    fatLocs_.push_back(serial::load32(h + 76 + 4 * i));
  std::vector<uint8_t> sector(sectorSize_);
  uint32_t s = difatStart;
  // Each DIFAT sector holds perSector_ - 1 FAT locations and, in its last slot, the number of the
  // next DIFAT sector. The loop is bounded by numDifat, so a chain that leads back to itself still
  // ends.
  for (uint32_t i = 0; i < numDifat && fatLocs_.size() < numFat; ++i) {
    if (s >= sectors || !readSector(s, sector.data())) return STG_E_DOCFILECORRUPT;
    difatLocs_.push_back(s);
    for (uint32_t j = 0; j + 1 < perSector_ && fatLocs_.size() < numFat; ++j)
      fatLocs_.push_back(serial::load32(&sector[4 * j]));
    s = serial::load32(&sector[4 * (perSector_ - 1)]);
  }
  if (fatLocs_.size() < numFat) return STG_E_DOCFILECORRUPT;
  // The DIFAT chain may hold more sectors than the FAT needs; keep them so they are freed, not leaked.
  for (uint32_t i = static_cast<uint32_t>(difatLocs_.size()); i < numDifat; ++i) {
    if (s >= sectors || !readSector(s, sector.data())) break;
    difatLocs_.push_back(s);
    s = serial::load32(&sector[4 * (perSector_ - 1)]);
  }
  // readFat goes straight to these sectors, so a location past the end of the file is rejected
  // before it is used.
  for (uint32_t loc : fatLocs_)
    if (loc >= sectors) return STG_E_DOCFILECORRUPT;
  if (FAILED(readFat(fat_))) return STG_E_DOCFILECORRUPT;
  // Sectors are marked (flags_) from the first change on, and free sectors counted when a commit first asks:
  // a file only read needs neither.
  freeCount_ = kUncounted;
  dirtyFat_.assign(fatLocs_.size(), 0);

  HRESULT hr = walkChain(dirStart_, fat_, sectors, dirChain_);
  if (FAILED(hr) || dirChain_.empty()) return STG_E_DOCFILECORRUPT;
  std::vector<uint8_t> dir;
  if (FAILED(readSectors(dirChain_, dir))) return STG_E_DOCFILECORRUPT;
  size_t count = dir.size() / 128;
  entries_.resize(count);
  for (size_t i = 0; i < count; ++i)
    if (FAILED(parseEntry(&dir[i * 128], entries_[i]))) return STG_E_DOCFILECORRUPT;
  // Nothing has changed yet: one clear flag for each directory sector. The FAT and mini FAT flags
  // are set up the same way.
  dirtyDir_.assign(dirChain_.size(), 0);
  if (entries_[kRootId].type != kTypeRoot) return STG_E_DOCFILECORRUPT;

  DirEntry& root = entries_[kRootId];
  // The root entry's start and size describe the mini stream, the container of the mini sectors.
  // With size 0 there is none and rootChain_ stays empty.
  if (root.size > 0) {
    if (FAILED(walkChain(root.start, fat_, sectors, rootChain_))) return STG_E_DOCFILECORRUPT;
    if (static_cast<uint64_t>(rootChain_.size()) * sectorSize_ < root.size) return STG_E_DOCFILECORRUPT;
  }
  if (miniFatStart_ != kEndOfChain && miniFatStart_ != kFreeSect) {
    if (FAILED(walkChain(miniFatStart_, fat_, sectors, miniFatChain_))) return STG_E_DOCFILECORRUPT;
    std::vector<uint8_t> mf;
    if (FAILED(readSectors(miniFatChain_, mf))) return STG_E_DOCFILECORRUPT;
    // Mini FAT entries beyond the container are dropped, so a mini sector number within the table
    // also lies within the mini stream. Two 512-byte sectors cover 1024 / 64 = 16 mini sectors, so
    // 16 of the 128 entries in a mini FAT sector are kept.
    uint64_t covered = (static_cast<uint64_t>(rootChain_.size()) * sectorSize_) / kMiniSectorSize;
    size_t n = static_cast<size_t>(std::min<uint64_t>(mf.size() / 4, covered));
    miniFat_.resize(n);
    for (size_t i = 0; i < n; ++i) miniFat_[i] = serial::load32(&mf[4 * i]);
  } else {
    // A free mark in the header also means that there is no mini FAT; it is turned into the one
    // value used for that.
    miniFatStart_ = kEndOfChain;
  }
  dirtyMiniFat_.assign(miniFatChain_.size(), 0);
  hr = buildTree();
  if (FAILED(hr)) return hr;
  if (forWriting && FAILED(hr = checkSectorOwners(sectors))) return hr;
  // Unused slots are collected in rising order and then reversed, because newEntry takes from the
  // back: the lowest free id is used first.
  for (uint32_t i = 0; i < entries_.size(); ++i)
    if (entries_[i].type == kTypeUnused) freeEntries_.push_back(i);
  std::reverse(freeEntries_.begin(), freeEntries_.end());
  if (forWriting) releaseFat();
  return STG_OK;
}

// Every stream's runs are kept once the owners are checked, so reads need no table; it is read back at the first
// change.
void CompoundFile::releaseFat() {
  FatTable().swap(fat_);
  fatResident_ = false;
}

// Turns a file loaded for reading into a writable one without loading it again. The tables in
// memory describe the file as it was loaded, so a changed header or length means they may be stale
// and the call fails. The ownership check that load skips for readers runs here, and writable_ is
// set last, so a failure leaves the file readable and unwritten.
HRESULT CompoundFile::reopenForWriting() {
  if (writable_) return STG_OK;
  HRESULT hr = device_->reopenForWriting();
  if (FAILED(hr)) return hr;
  uint8_t h[512];
  size_t got = 0;
  if (!device_->readAt(0, h, sizeof h, got) || got != sizeof h || std::memcmp(h, loadedHeader_.data(), sizeof h) ||
      device_->size() != loadedBytes_)
    return STG_E_REVERTED;
  try {
    hr = checkSectorOwners(sectorsOf(loadedBytes_));
  } catch (const std::bad_alloc&) {
    return STG_E_INSUFFICIENTMEMORY;
  }
  if (FAILED(hr)) return hr;
  releaseFat();
  writable_ = true;
  return STG_OK;
}

// Fills out with the whole FAT, perSector_ entries for each location in fatLocs_. On failure out
// is emptied, so a half-read table cannot be mistaken for a complete one.
HRESULT CompoundFile::readFat(FatTable& out) {
  // Straight from the file into the table: no staging copy, no zero fill first.
  out.resize(fatLocs_.size() * perSector_);
  HRESULT hr = readChainBytes(fatLocs_, 0, reinterpret_cast<uint8_t*>(out.data()), out.size() * 4);
  if (FAILED(hr)) {
    FatTable().swap(out);
    return hr;
  }
  // The bytes were read unconverted and the file is little-endian, so a big-endian machine has to
  // swap each entry in place.
  if constexpr (std::endian::native == std::endian::big)
    for (uint32_t& v : out) v = serial::load32(reinterpret_cast<const uint8_t*>(&v));
  return STG_OK;
}

// The functions that change the table or test sectors against it without reporting errors (setFat, freeSector,
// committedOwned, truncateChain, freeRegularChain, freeSubtree, markable) run only below a call of this one.
HRESULT CompoundFile::residentFat() {
  if (fatResident_) return STG_OK;
  // Read into a local table and swapped in at the end: on failure fat_ and fatResident_ keep their
  // old values and a later call can try again.
  FatTable fat;
  HRESULT hr;
  try {
    hr = readFat(fat);
  } catch (const std::bad_alloc&) {
    return STG_E_INSUFFICIENTMEMORY;
  }
  if (FAILED(hr)) return hr;
  fat_.swap(fat);
  fatResident_ = true;
  return STG_OK;
}

// Writing trusts the tables: a sector on two chains, or a table sector the FAT does not mark as one, would be
// handed out again and the damage spread. Such files open for reading only, where each stream is checked as it
// is opened. Every chain is walked once here, in place: a stream's own chain is built when it is first used.
HRESULT CompoundFile::checkSectorOwners(uint64_t sectors) {
  // One bit a sector: a long run is claimed a word at a time.
  const size_t tableSize = fat_.size();
  // One bit for each FAT entry, rounded up to whole 64-bit words.
  std::vector<uint64_t> owned((tableSize + 63) / 64, 0);
  auto isOwned = [&](size_t s) { return (owned[s >> 6] >> (s & 63) & 1) != 0; };
  auto claim = [&](uint32_t s) {
    if (s >= tableSize || isOwned(s)) return false;
    owned[s >> 6] |= uint64_t{1} << (s & 63);
    return true;
  };
  // Claims sectors [first, first + count), which lie within the table; false when one was claimed already.
  auto claimRun = [&](size_t first, size_t count) {
    if (count == 0) return true;
    const size_t last = first + count - 1;
    const size_t w0 = first >> 6, w1 = last >> 6;
    // Masks for the first and last word. For sectors 60 to 69, head has bits 60 to 63 of word 0
    // and tail has bits 0 to 5 of word 1. Bits of neighbouring sectors stay out of the test.
    const uint64_t head = ~uint64_t{0} << (first & 63), tail = ~uint64_t{0} >> (63 - (last & 63));
    if (w0 == w1) {
      const uint64_t mask = head & tail;
      // After a clash the map may be left partly marked, which does not matter: the callers give
      // up on the file at once.
      if (owned[w0] & mask) return false;
      owned[w0] |= mask;
      return true;
    }
    // The whole words between the ends in one pass that looks at them all before saying.
    uint64_t taken = (owned[w0] & head) | (owned[w1] & tail);
    owned[w0] |= head;
    owned[w1] |= tail;
    for (size_t w = w0 + 1; w < w1; ++w) {
      taken |= owned[w];
      owned[w] = ~uint64_t{0};
    }
    return taken == 0;
  };
  // A table sector must be claimed once and also carry its own mark in the FAT; otherwise the
  // allocator could take it for a free or ordinary sector.
  for (uint32_t s : fatLocs_)
    if (!claim(s) || fat_[s] != kFatSect) return STG_E_DOCFILECORRUPT;
  for (uint32_t s : difatLocs_)
    if (!claim(s) || fat_[s] != kDifSect) return STG_E_DOCFILECORRUPT;
  for (const auto* chain : {&dirChain_, &miniFatChain_, &rootChain_})
    for (uint32_t s : *chain)
      if (!claim(s)) return STG_E_DOCFILECORRUPT;
  std::vector<uint8_t> miniOwned(miniFat_.size(), 0);
  for (uint32_t id = 0; id < entries_.size(); ++id) {
    const DirEntry& e = entries_[id];
    // Streams outside the tree are skipped. Sectors they still hold are not marked free in the
    // FAT, so allocSector does not hand them out.
    if (e.type != kTypeStream || !e.reachable || e.size == 0) continue;
    if (!isMini(id)) {
      // Claimed a run at a time; the runs are kept for reading the stream.
      std::vector<Run>* runs = nullptr;
      if (FAILED(regularRuns(id, runs, sectors))) return STG_E_DOCFILECORRUPT;
      for (const Run& r : *runs)
        if (!claimRun(r.first, r.count)) return STG_E_DOCFILECORRUPT;
      continue;
    }
    // Mini sectors get an ownership map of their own, since their numbers count inside the mini
    // stream and overlap with regular sector numbers.
    std::vector<uint32_t>* chain = nullptr;
    if (FAILED(miniChain(id, chain))) return STG_E_DOCFILECORRUPT;
    for (uint32_t s : *chain) {
      if (s >= miniOwned.size() || miniOwned[s]) return STG_E_DOCFILECORRUPT;
      miniOwned[s] = 1;
    }
  }
  // A lone end-of-chain mark on the range-lock sector of a large file is its reservation.
  if (rangeLock_ < sectors && rangeLock_ < tableSize && !isOwned(rangeLock_) && fat_[rangeLock_] == kEndOfChain)
    rangeLockReserved_ = true;
  return STG_OK;
}

// Decodes one 128-byte directory entry. An unused slot is reset to defaults whatever its other
// bytes hold; links, start and size of the rest are taken as they stand and are checked later, by
// buildTree and when a chain is walked.
HRESULT CompoundFile::parseEntry(const uint8_t* in, DirEntry& e) const {
  e.type = in[66];
  if (e.type == kTypeUnused) {
    e = DirEntry{};
    e.type = kTypeUnused;
    return STG_OK;
  }
  // The length is in bytes and includes the terminating zero: "Root Entry" is stored as (10 + 1) *
  // 2 = 22. It must be even and fit the 64-byte field; the name ends at the first zero character
  // even if the length says more.
  uint16_t nameLen = serial::load16(in + 64);
  if (nameLen > 64 || (nameLen & 1)) return STG_E_DOCFILECORRUPT;
  e.name.clear();
  for (uint16_t i = 0; i + 2 <= nameLen; i += 2) {
    char16_t c = static_cast<char16_t>(serial::load16(in + i));
    if (c == 0) break;
    e.name.push_back(c);
  }
  e.color = in[67];
  e.left = serial::load32(in + 68);
  e.right = serial::load32(in + 72);
  e.child = serial::load32(in + 76);
  readGuid(in + 80, e.clsid);
  e.stateBits = serial::load32(in + 96);
  e.ctime = serial::load64(in + 100);
  e.mtime = serial::load64(in + 108);
  e.start = serial::load32(in + 116);
  e.size = serial::load64(in + 120);
  // Version 3 writers may leave garbage in the high half of the size.
  if (major_ == 3) e.size &= 0xFFFFFFFFull;
  return STG_OK;
}

// The reverse of parseEntry. The buffer is cleared first, so the unused tail of the name and its
// terminator are zeros.
void CompoundFile::serializeEntry(const DirEntry& e, uint8_t* out) const {
  std::memset(out, 0, 128);
  // An unused slot is zeros except for its three links, which must say "none": a zero there would
  // point at entry 0, the root.
  if (e.type == kTypeUnused) {
    serial::store32(out + 68, kNoStream);
    serial::store32(out + 72, kNoStream);
    serial::store32(out + 76, kNoStream);
    return;
  }
  for (size_t i = 0; i < e.name.size() && i < 31; ++i) serial::store16(out + 2 * i, e.name[i]);
  serial::store16(out + 64, static_cast<uint16_t>((e.name.size() + 1) * 2));
  out[66] = e.type;
  out[67] = e.color;
  serial::store32(out + 68, e.left);
  serial::store32(out + 72, e.right);
  serial::store32(out + 76, e.child);
  writeGuid(out + 80, e.clsid);
  serial::store32(out + 96, e.stateBits);
  serial::store64(out + 100, e.ctime);
  serial::store64(out + 108, e.mtime);
  // A storage has no data of its own, so its start and size are written as 0; the root keeps them
  // for the mini stream.
  serial::store32(out + 116, e.type == kTypeStorage ? 0u : e.start);
  serial::store64(out + 120, e.type == kTypeStorage ? 0u : e.size);
}

// Turns the sibling trees of the file into a parent id and a kids map for each entry, which the
// rest of the code uses. left and right lead to siblings with the same parent, child to the
// contents of a storage. A stack on the heap replaces recursion, so a badly unbalanced tree cannot
// exhaust the call stack.
HRESULT CompoundFile::buildTree() {
  struct Item {
    uint32_t id, parent;
  };
  std::vector<Item> stack;
  entries_[kRootId].reachable = true;
  if (entries_[kRootId].child != kNoStream) stack.push_back({entries_[kRootId].child, kRootId});
  while (!stack.empty()) {
    Item it = stack.back();
    stack.pop_back();
    if (it.id >= entries_.size()) return STG_E_DOCFILECORRUPT;
    DirEntry& e = entries_[it.id];
    // reachable doubles as the visited mark: an entry met twice means a loop or a shared subtree.
    // The root, already marked, cannot appear as a child.
    if (e.reachable || (e.type != kTypeStorage && e.type != kTypeStream)) return STG_E_DOCFILECORRUPT;
    e.reachable = true;
    e.parent = it.parent;
    // Two siblings with the same key would make lookups ambiguous, so the file is refused.
    if (!entries_[it.parent].kids.emplace(nameKey(e.name), it.id).second) return STG_E_DOCFILECORRUPT;
    if (e.left != kNoStream) stack.push_back({e.left, it.parent});
    if (e.right != kNoStream) stack.push_back({e.right, it.parent});
    if (e.type == kTypeStorage && e.child != kNoStream) stack.push_back({e.child, it.id});
  }
  return STG_OK;
}

// ---- sector allocation ----

bool CompoundFile::committedOwned(uint32_t s) const {
  if (s >= fat_.size()) return false;
  if (flag(s) & kPending) return true;
  return fat_[s] != kFreeSect && !(flag(s) & kFresh);
}

// Counted on first use; setFat and allocSector then keep the number up to date. Sectors freed
// since the last commit are included.
size_t CompoundFile::freeCount() {
  if (freeCount_ == kUncounted) freeCount_ = static_cast<size_t>(std::count(fat_.begin(), fat_.end(), kFreeSect));
  return freeCount_;
}

// Changes one FAT entry and notes which FAT sector has to be rewritten: with 128 entries a sector,
// entry 300 is in sector 2. All changes of single entries must come this way, or the commit would
// miss them and the free count would drift.
void CompoundFile::setFat(uint32_t s, uint32_t value) {
  if (freeCount_ != kUncounted) {
    if (fat_[s] == kFreeSect && value != kFreeSect) --freeCount_;
    if (fat_[s] != kFreeSect && value == kFreeSect) ++freeCount_;
  }
  fat_[s] = value;
  uint32_t k = s / perSector_;
  if (k >= dirtyFat_.size()) dirtyFat_.resize(k + 1, 0);
  // The flag keeps a sector from being listed twice, since commitTables walks the list and writes
  // what it names.
  if (!dirtyFat_[k]) {
    dirtyFat_[k] = 1;
    dirtyFatList_.push_back(k);
  }
  dirty_ = true;
}

// Takes the lowest free sector from allocHint_ on, growing the table by one FAT sector's worth of
// entries when there is none. The sector comes back marked as the end of a chain and as fresh, so
// the caller may write to it directly. Its contents are whatever was there before.
HRESULT CompoundFile::allocSector(uint32_t& s) {
  if (HRESULT hr = residentFat(); FAILED(hr)) return hr;
  size_t i = allocHint_;
  for (;;) {
    size_t n = fat_.size();
    while (i < n && (fat_[i] != kFreeSect || (flag(i) & kPending))) ++i;
    if (i >= maxSectors_) return STG_E_MEDIUMFULL;
    if (i == n) {
      fat_.resize(n + perSector_, kFreeSect);
      if (freeCount_ != kUncounted) freeCount_ += perSector_;
    }
    // When the range-lock sector is reached it is reserved and the loop runs again; being no
    // longer free, it is stepped over the second time.
    if (i != rangeLock_) break;
    // The file grows past the range-lock sector: it is taken out of use, marked as the end of a chain.
    markable()[i] |= kFresh;
    touched_.push_back(static_cast<uint32_t>(i));
    setFat(static_cast<uint32_t>(i), kEndOfChain);
    rangeLockReserved_ = true;
  }
  // No usable free sector lies below the hint. Freeing a fresh sector lowers it at once, freeing a
  // committed one only when the commit completes.
  allocHint_ = static_cast<uint32_t>(i + 1);
  s = static_cast<uint32_t>(i);
  markable()[s] |= kFresh;
  touched_.push_back(s);
  setFat(s, kEndOfChain);
  return STG_OK;
}

// Once nothing above it is in use, the range-lock sector goes back to the free sectors, so the file can shrink
// below it again.
bool CompoundFile::releaseRangeLock() {
  // highest is one past the last sector in use, so it equals rangeLock_ + 1 exactly when the
  // reserved sector is the topmost one.
  if (!rangeLockReserved_ || rangeLock_ >= fat_.size()) return false;
  size_t highest = fat_.size();
  while (highest > 0 && fat_[highest - 1] == kFreeSect) --highest;
  if (highest != rangeLock_ + 1) return false;
  freeSector(static_cast<uint32_t>(rangeLock_));
  rangeLockReserved_ = false;
  return true;
}

// A fresh sector can be reused at once, because no committed table mentions it. A committed one
// becomes pending and stays untouched until commitTables has switched the header.
void CompoundFile::freeSector(uint32_t s) {
  if (s >= fat_.size()) return;
  std::vector<uint8_t>& flags = markable();
  if (flags[s] & kFresh) {
    flags[s] &= static_cast<uint8_t>(~kFresh);
    if (s < allocHint_) allocHint_ = s;
  } else {
    flags[s] |= kPending;
    touched_.push_back(s);
  }
  setFat(s, kFreeSect);
}

// The first sector of a chain is recorded in a different place for each kind: the header fields
// for the directory and mini FAT, the directory entry for a stream or, as the root entry, for the
// mini stream.
void CompoundFile::setChainStart(ChainOwner owner, uint32_t s) {
  switch (owner.kind) {
    case ChainKind::Directory:
      dirStart_ = s;
      break;
    case ChainKind::MiniFat:
      miniFatStart_ = s;
      break;
    case ChainKind::Entry:
      entries_[owner.id].start = s;
      markEntry(owner.id);
      break;
    case ChainKind::Detached:
      return;  // the caller links the chain in once it is complete
  }
  dirty_ = true;
}

// Appends sectors until the chain has count of them; a longer chain is left alone. allocSector
// ends each new sector with an end mark before it is linked, so the chain is well formed after
// each step, also when a later allocation fails. Sectors added before a failure stay on the chain.
HRESULT CompoundFile::extendChain(ChainOwner owner, std::vector<uint32_t>& chain, size_t count) {
  uint32_t highest = 0;
  bool grew = false;
  while (chain.size() < count) {
    uint32_t t;
    HRESULT hr = allocSector(t);
    if (FAILED(hr)) return hr;
    if (chain.empty())
      setChainStart(owner, t);
    else
      setFat(chain.back(), t);
    chain.push_back(t);
    highest = std::max(highest, t);
    grew = true;
  }
  // Reserve the space now, so that a sector allocated but not yet written reads as zeros, not as a short file.
  uint64_t end = sectorOffset(highest) + sectorSize_;
  if (grew && device_->size() < end && !device_->resize(end)) return STG_E_MEDIUMFULL;
  return STG_OK;
}

// Frees the sectors from count on and closes the chain again. The new last sector still names a
// freed one, so it must get an end mark; with nothing left, the start is reset instead.
void CompoundFile::truncateChain(ChainOwner owner, std::vector<uint32_t>& chain, size_t count) {
  if (chain.size() <= count) return;
  for (size_t i = count; i < chain.size(); ++i) freeSector(chain[i]);
  chain.resize(count);
  if (count == 0)
    setChainStart(owner, kEndOfChain);
  else
    setFat(chain.back(), kEndOfChain);
}

// Makes the sector at index one that may be overwritten. A fresh sector is used as it is; a
// committed one is replaced by a new sector at the same place in the chain. preserve copies the
// old contents and is needed when only part of the sector will be written.
HRESULT CompoundFile::makeWritable(ChainOwner owner, std::vector<uint32_t>& chain, size_t index, bool preserve) {
  HRESULT hr = residentFat();
  if (FAILED(hr)) return hr;
  uint32_t s = chain[index];
  if (!committedOwned(s)) return STG_OK;
  uint32_t t;
  hr = allocSector(t);
  if (FAILED(hr)) return hr;
  if (preserve) {
    std::vector<uint8_t> buf(sectorSize_);
    if (!readSector(s, buf.data())) {
      freeSector(t);
      return STG_E_READFAULT;
    }
    if (!writeSector(t, buf.data())) {
      freeSector(t);
      return STG_E_WRITEFAULT;
    }
  }
  // The new sector takes over the link to the next one. This must come before freeSector(s), which
  // overwrites that entry of the table.
  setFat(t, fat_[s]);
  // The predecessor has to point at the new sector; the first sector has none, so the recorded
  // start changes.
  if (index == 0)
    setChainStart(owner, t);
  else
    setFat(chain[index - 1], t);
  freeSector(s);
  chain[index] = t;
  return STG_OK;
}

// Reads n bytes at pos of a chain, joining neighbouring sectors into one device read. With
// 512-byte sectors and chain 5, 6, 7, 20, reading 1500 bytes at 100 takes 412 + 512 + 512 = 1436
// bytes in one call and the last 64 from sector 20.
HRESULT CompoundFile::readChainBytes(const std::vector<uint32_t>& chain, uint64_t pos, uint8_t* buf, size_t n) {
  const uint64_t mask = sectorSize_ - 1;
  if (pos + n > static_cast<uint64_t>(chain.size()) * sectorSize_) return STG_E_DOCFILECORRUPT;
  while (n > 0) {
    size_t idx = static_cast<size_t>(pos >> sectorShift_);
    uint64_t off = pos & mask;
    size_t len = static_cast<size_t>(sectorSize_ - off);
    size_t k = idx;
    while (len < n && k + 1 < chain.size() && chain[k + 1] == chain[k] + 1) {
      ++k;
      len += sectorSize_;
    }
    len = std::min(len, n);
    size_t got = 0;
    if (!device_->readAt(sectorOffset(chain[idx]) + off, buf, len, got)) return STG_E_READFAULT;
    if (got != len) return STG_E_DOCFILECORRUPT;
    buf += len;
    pos += len;
    n -= len;
  }
  return STG_OK;
}

// Overwrites bytes within the existing length of a chain; the chain must have been extended
// beforehand. It may change sector numbers in chain, and the owner's start with them.
HRESULT CompoundFile::writeChainBytes(ChainOwner owner, std::vector<uint32_t>& chain, uint64_t pos, const uint8_t* buf,
                                      size_t n) {
  if (n == 0) return STG_OK;
  const uint64_t mask = sectorSize_ - 1;
  if (pos + n > static_cast<uint64_t>(chain.size()) * sectorSize_) return STG_E_INVALIDPARAMETER;
  size_t first = static_cast<size_t>(pos >> sectorShift_);
  size_t last = static_cast<size_t>((pos + n - 1) >> sectorShift_);
  // Sectors are replaced in a first pass, so that the second sees the final numbers when it joins
  // neighbours. Only the ends can be partial: writing 1000 bytes at 100 touches sectors 0 to 2 of
  // 512 bytes, of which 0 and 2 keep some old bytes and are copied, while 1 is overwritten whole.
  for (size_t idx = first; idx <= last; ++idx) {
    bool partial = (idx == first && (pos & mask)) || (idx == last && ((pos + n) & mask));
    HRESULT hr = makeWritable(owner, chain, idx, partial);
    if (FAILED(hr)) return hr;
  }
  while (n > 0) {
    size_t idx = static_cast<size_t>(pos >> sectorShift_);
    uint64_t off = pos & mask;
    size_t len = static_cast<size_t>(sectorSize_ - off);
    size_t k = idx;
    while (len < n && k + 1 < chain.size() && chain[k + 1] == chain[k] + 1) {
      ++k;
      len += sectorSize_;
    }
    len = std::min(len, n);
    if (!device_->writeAt(sectorOffset(chain[idx]) + off, buf, len)) return STG_E_WRITEFAULT;
    buf += len;
    pos += len;
    n -= len;
  }
  return STG_OK;
}

// ---- streams ----

HRESULT CompoundFile::regularChain(uint32_t id, std::vector<uint32_t>*& chain) {
  // The cached chain is the current one: once it exists, changes are made to it and to the FAT
  // together, so it is not built again from the table.
  auto it = chains_.find(id);
  if (it != chains_.end()) {
    chain = &it->second;
    return STG_OK;
  }
  if (HRESULT hr = residentFat(); FAILED(hr)) return hr;
  std::vector<uint32_t> c;
  const DirEntry& e = entries_[id];
  if (e.size > 0) {
    size_t expected = static_cast<size_t>(std::min<uint64_t>((e.size >> sectorShift_) + 1, fat_.size()));
    if (FAILED(walkChain(e.start, fat_, fileSectors(), c, expected))) return STG_E_DOCFILECORRUPT;
    // A chain too short for the size recorded in the entry would end in the middle of a read; it
    // is reported as damage up front.
    if (static_cast<uint64_t>(c.size()) << sectorShift_ < e.size) return STG_E_DOCFILECORRUPT;
  }
  // Runs are a snapshot for reading. Once the chain may change they would go stale, so the two
  // caches do not exist side by side for one stream.
  runs_.erase(id);  // the chain is the one to change from now on
  chain = &(chains_[id] = std::move(c));
  return STG_OK;
}

// As regularChain, but over the mini FAT, which stays in memory. The numbers count mini sectors
// within the mini stream.
HRESULT CompoundFile::miniChain(uint32_t id, std::vector<uint32_t>*& chain) {
  auto it = miniChains_.find(id);
  if (it != miniChains_.end()) {
    chain = &it->second;
    return STG_OK;
  }
  std::vector<uint32_t> c;
  const DirEntry& e = entries_[id];
  if (e.size > 0) {
    uint64_t capacity = static_cast<uint64_t>(rootChain_.size()) * sectorSize_ / kMiniSectorSize;
    if (FAILED(walkChain(e.start, miniFat_, capacity, c))) return STG_E_DOCFILECORRUPT;
    if (static_cast<uint64_t>(c.size()) * kMiniSectorSize < e.size) return STG_E_DOCFILECORRUPT;
  }
  chain = &(miniChains_[id] = std::move(c));
  return STG_OK;
}

namespace {

// The last sector of the run from `s`: entries that each name the next sector, up to `limit`. A stream written in
// one piece is one long run, so the entries are compared sixteen at a time.
uint32_t FollowingSectors(const uint32_t* fat, uint32_t s, uint64_t limit) {
  using Lanes = uint32_t __attribute__((vector_size(16)));
  // While a whole block fits under limit, entries last to last + 15 are compared with last + 1 to
  // last + 16. The bound keeps the reads inside the table and the result no higher than limit.
  uint32_t last = s;
  if (uint64_t{last} + 16 <= limit) {
    Lanes next = {last + 1, last + 2, last + 3, last + 4};
    const Lanes four = {4, 4, 4, 4};
    while (uint64_t{last} + 16 <= limit) {
      Lanes a, b, c, d;
      // Copied with memcpy because last can be at an offset that is not aligned for a vector.
      std::memcpy(&a, fat + last, sizeof a);
      std::memcpy(&b, fat + last + 4, sizeof b);
      std::memcpy(&c, fat + last + 8, sizeof c);
      std::memcpy(&d, fat + last + 12, sizeof d);
      const Lanes differ = (a ^ next) | (b ^ (next + four)) | (c ^ (next + four + four)) |
                           (d ^ (next + four + four + four));
      // Any bit set means that some entry does not name its successor. The block is then left to
      // the loop below, which finds the exact place one entry at a time.
      uint64_t halves[2];
      std::memcpy(halves, &differ, sizeof halves);
      if (halves[0] | halves[1]) break;
      last += 16;
      next += four + four + four + four;
    }
  }
  while (last < limit && fat[last] == last + 1) ++last;
  return last;
}

}  // namespace

// Cached runs are returned before fileSectors() is called, so a repeated read does not have to ask
// the device for its size.
HRESULT CompoundFile::regularRuns(uint32_t id, std::vector<Run>*& runs) {
  auto it = runs_.find(id);
  if (it != runs_.end()) {
    runs = &it->second;
    return STG_OK;
  }
  return regularRuns(id, runs, fileSectors());
}

HRESULT CompoundFile::regularRuns(uint32_t id, std::vector<Run>*& runs, uint64_t sectors) {
  auto it = runs_.find(id);
  if (it != runs_.end()) {
    runs = &it->second;
    return STG_OK;
  }
  if (HRESULT hr = residentFat(); FAILED(hr)) return hr;
  // A run is its position in the stream, its first sector and its length. A stream starting at 10
  // with links 10, 11, 12, 40, end gives {0, 10, 3} and {3, 40, 1}: far less to keep than a long
  // chain.
  std::vector<Run> r;
  const DirEntry& e = entries_[id];
  if (e.size > 0) {
    const size_t bound = static_cast<size_t>(std::min<uint64_t>(sectors, fat_.size()));
    uint32_t length = 0;  // below bound, which is below 2^32
    for (uint32_t s = e.start; s != kEndOfChain;) {
      // As walkChain: a sector outside the file or the table is damage, and so is a chain longer than the
      // sectors it may use, which must loop.
      if (s >= bound || length >= bound) return STG_E_DOCFILECORRUPT;
      // The sectors that follow each other in the file, under the same checks: a run grows while its next sector
      // stays in the table and the chain under the sectors it may use.
      const uint64_t limit = std::min<uint64_t>(bound - 1, uint64_t{s} + bound - 1 - length);
      const uint32_t last = FollowingSectors(fat_.data(), s, limit);
      r.push_back({length, s, last - s + 1});
      length += last - s + 1;
      // The last sector of the run names the start of the next run or the end of the chain; the
      // checks at the top of the loop apply to it.
      s = fat_[last];
    }
    if (static_cast<uint64_t>(length) << sectorShift_ < e.size) return STG_E_DOCFILECORRUPT;
  }
  runs = &(runs_[id] = std::move(r));
  return STG_OK;
}

// Reads across runs with at least one device call for each run touched. The caller has cut n to
// the stream's size, and regularRuns has checked that the runs cover it.
HRESULT CompoundFile::readRuns(const std::vector<Run>& runs, uint64_t pos, uint8_t* buf, size_t n) {
  const uint64_t sectorIndex = pos >> sectorShift_;
  // The run holding the first sector: the last one starting at or before it.
  auto run = std::upper_bound(runs.begin(), runs.end(), sectorIndex,
                              [](uint64_t index, const Run& r) { return index < uint64_t{r.index}; });
  // With runs starting at 0 and 3, sector 2 finds the run at 3 and steps back to the one at 0.
  // Without runs there is nothing to step back to, which is damage for a stream that has bytes.
  if (run == runs.begin()) return STG_E_DOCFILECORRUPT;
  --run;
  while (n > 0) {
    if (run == runs.end()) return STG_E_DOCFILECORRUPT;
    const uint64_t offsetInRun = pos - (static_cast<uint64_t>(run->index) << sectorShift_);
    const uint64_t runBytes = static_cast<uint64_t>(run->count) << sectorShift_;
    if (offsetInRun >= runBytes) {
      ++run;
      continue;
    }
    const size_t len = static_cast<size_t>(std::min<uint64_t>(runBytes - offsetInRun, n));
    size_t got = 0;
    if (!device_->readAt(sectorOffset(run->first) + offsetInRun, buf, len, got)) return STG_E_READFAULT;
    if (got != len) return STG_E_DOCFILECORRUPT;
    buf += len;
    pos += len;
    n -= len;
  }
  return STG_OK;
}

// Checks a stream's chain without reading its data, by building the cache that a read would use.
// Runs are chosen unless a chain exists already, since they do not replace a chain that may have
// been changed.
HRESULT CompoundFile::validateStream(uint32_t id) {
  if (!isMini(id) && !chains_.contains(id)) {
    std::vector<Run>* runs = nullptr;
    return regularRuns(id, runs);
  }
  std::vector<uint32_t>* chain = nullptr;
  return isMini(id) ? miniChain(id, chain) : regularChain(id, chain);
}

// Takes the lowest free mini sector and makes sure that the mini stream reaches it. With 64-byte
// mini sectors and 512-byte sectors, number 8 needs (8 + 1) * 64 = 576 bytes and so two sectors.
HRESULT CompoundFile::allocMiniSector(uint32_t& m) {
  size_t i = miniHint_;
  while (i < miniFat_.size() && miniFat_[i] != kFreeSect) ++i;
  // Added as a free entry first: if extending the mini stream fails, the mini FAT has one more
  // free entry and nothing is lost.
  if (i == miniFat_.size()) miniFat_.push_back(kFreeSect);
  uint64_t need = (static_cast<uint64_t>(i) + 1) * kMiniSectorSize;
  size_t sectors = static_cast<size_t>((need + sectorSize_ - 1) >> sectorShift_);
  HRESULT hr = extendChain({ChainKind::Entry, kRootId}, rootChain_, sectors);
  if (FAILED(hr)) return hr;
  // The root entry's size is the length of the mini stream and must cover each mini sector in use,
  // or load would drop their table entries.
  if (entries_[kRootId].size < need) {
    entries_[kRootId].size = need;
    markEntry(kRootId);
  }
  miniHint_ = static_cast<uint32_t>(i + 1);
  m = static_cast<uint32_t>(i);
  setMini(m, kEndOfChain);
  return STG_OK;
}

// The counterpart of setFat for the mini FAT. commitTables goes through the flags of all its
// sectors, so no list of dirty ones is needed.
void CompoundFile::setMini(uint32_t m, uint32_t value) {
  miniFat_[m] = value;
  size_t k = m / perSector_;
  if (k >= dirtyMiniFat_.size()) dirtyMiniFat_.resize(k + 1, 0);
  dirtyMiniFat_[k] = 1;
  dirty_ = true;
}

// Releases the stream's mini sectors and forgets the cached chain. The chain may have to be built
// first, so the entry must still hold its old start and size.
void CompoundFile::freeMiniChain(uint32_t id) {
  std::vector<uint32_t>* chain = nullptr;
  if (SUCCEEDED(miniChain(id, chain))) freeMiniSectors(*chain, 0);
  miniChains_.erase(id);
  dirty_ = true;
}

// As freeMiniChain for a stream in regular sectors; the entry must still be unchanged here too.
// The FAT must be resident, because nothing is reported if the chain cannot be built.
void CompoundFile::freeRegularChain(uint32_t id) {
  std::vector<uint32_t>* chain = nullptr;
  if (SUCCEEDED(regularChain(id, chain)))
    for (uint32_t s : *chain) freeSector(s);
  chains_.erase(id);
  runs_.erase(id);
  dirty_ = true;
}

// A mini sector's number gives its place in the mini stream, which is read through rootChain_:
// byte 10 of mini sector 9 is byte 9 * 64 + 10 = 586, in the second 512-byte sector. Neighbouring
// mini sectors are joined into one call.
HRESULT CompoundFile::readMini(const std::vector<uint32_t>& chain, uint64_t pos, uint8_t* buf, size_t n) {
  while (n > 0) {
    size_t idx = static_cast<size_t>(pos / kMiniSectorSize);
    uint64_t off = pos % kMiniSectorSize;
    size_t len = static_cast<size_t>(kMiniSectorSize - off);
    size_t k = idx;
    while (len < n && k + 1 < chain.size() && chain[k + 1] == chain[k] + 1) {
      ++k;
      len += kMiniSectorSize;
    }
    len = std::min(len, n);
    HRESULT hr = readChainBytes(rootChain_, static_cast<uint64_t>(chain[idx]) * kMiniSectorSize + off, buf, len);
    if (FAILED(hr)) return hr;
    buf += len;
    pos += len;
    n -= len;
  }
  return STG_OK;
}

HRESULT CompoundFile::writeMini(const std::vector<uint32_t>& chain, uint64_t pos, const uint8_t* buf, size_t n) {
  while (n > 0) {
    size_t idx = static_cast<size_t>(pos / kMiniSectorSize);
    uint64_t off = pos % kMiniSectorSize;
    size_t len = static_cast<size_t>(kMiniSectorSize - off);
    size_t k = idx;
    while (len < n && k + 1 < chain.size() && chain[k + 1] == chain[k] + 1) {
      ++k;
      len += kMiniSectorSize;
    }
    len = std::min(len, n);
    // The owner is the root entry, so when the first sector of the mini stream is replaced, the
    // root's start follows. The mini sector numbers stay the same, since only the regular sectors
    // below them move.
    HRESULT hr = writeChainBytes({ChainKind::Entry, kRootId}, rootChain_,
                                 static_cast<uint64_t>(chain[idx]) * kMiniSectorSize + off, buf, len);
    if (FAILED(hr)) return hr;
    buf += len;
    pos += len;
    n -= len;
  }
  return STG_OK;
}

// Links the new mini sectors but does not record the chain's start: the caller sets it in the
// entry afterwards.
HRESULT CompoundFile::extendMiniChain(std::vector<uint32_t>& chain, size_t count) {
  while (chain.size() < count) {
    uint32_t m;
    HRESULT hr = allocMiniSector(m);
    if (FAILED(hr)) return hr;
    if (!chain.empty()) setMini(chain.back(), m);
    chain.push_back(m);
  }
  return STG_OK;
}

// Mini sectors can be reused at once, with no pending state: writing one goes through
// writeChainBytes, which copies the regular sector below it if that is committed. The new last
// mini sector is not closed here; a caller that keeps part of the chain does that.
void CompoundFile::freeMiniSectors(std::vector<uint32_t>& chain, size_t from) {
  for (size_t i = from; i < chain.size(); ++i) {
    uint32_t m = chain[i];
    setMini(m, kFreeSect);
    if (m < miniHint_) miniHint_ = m;
  }
  chain.resize(std::min(from, chain.size()));
}

// A stream that crosses the mini-stream cutoff moves: the new chain is built and filled first and the entry
// switched to it only then, so that a failure on the way (a full disk, the version-3 size limit) leaves the
// stream as it was.
HRESULT CompoundFile::resizeStorage(uint32_t id, uint64_t size) {
  uint64_t old = entries_[id].size;
  if (size == old) return STG_OK;
  // Version 3 keeps 32 bits of the size. The error is the one that makes writeStream and
  // setStreamSize upgrade the file and try again.
  if (major_ == 3 && size > 0xFFFFFFFFull) return STG_E_MEDIUMFULL;
  bool wasMini = old < kMiniCutoff, nowMini = size < kMiniCutoff;
  HRESULT hr = residentFat();
  if (FAILED(hr)) return hr;
  if (wasMini && nowMini) {
    std::vector<uint32_t>* chain = nullptr;
    if (FAILED(hr = miniChain(id, chain))) return hr;
    size_t need = static_cast<size_t>((size + kMiniSectorSize - 1) / kMiniSectorSize);
    hr = extendMiniChain(*chain, need);
    // Besides shrinking, this drops mini sectors that an earlier failed call left on the chain
    // beyond the size.
    if (chain->size() > need) {
      freeMiniSectors(*chain, need);
      if (need > 0) setMini(chain->back(), kEndOfChain);
    }
    entries_[id].start = chain->empty() ? kEndOfChain : chain->front();
    markEntry(id);
    if (FAILED(hr)) return hr;  // the sectors added so far stay on the chain, beyond the size
  } else if (wasMini != nowMini) {
    // One of the two sizes is below the cutoff, so the part to carry over is small enough to hold
    // in memory.
    std::vector<uint8_t> keep(static_cast<size_t>(std::min(old, size)));
    size_t got = 0;
    if (FAILED(hr = readStream(id, 0, keep.data(), keep.size(), got))) return hr;
    std::vector<uint32_t> fresh;
    if (nowMini) {
      hr = extendMiniChain(fresh, static_cast<size_t>((size + kMiniSectorSize - 1) / kMiniSectorSize));
      if (SUCCEEDED(hr)) hr = writeMini(fresh, 0, keep.data(), keep.size());
      if (FAILED(hr)) {
        freeMiniSectors(fresh, 0);
        return hr;
      }
      // The old chain is freed only now that the copy is complete, and while the entry still has
      // its old start and size, from which the chain may have to be built.
      freeRegularChain(id);
      miniChains_[id] = fresh;
    } else {
      // The detached owner keeps setChainStart from touching the entry while the new chain is
      // incomplete.
      const ChainOwner detached{ChainKind::Detached, id};
      hr = extendChain(detached, fresh, static_cast<size_t>((size + sectorSize_ - 1) >> sectorShift_));
      if (SUCCEEDED(hr)) hr = writeChainBytes(detached, fresh, 0, keep.data(), keep.size());
      if (FAILED(hr)) {
        for (uint32_t s : fresh) freeSector(s);
        return hr;
      }
      freeMiniChain(id);
      chains_[id] = fresh;
      runs_.erase(id);
    }
    entries_[id].start = fresh.empty() ? kEndOfChain : fresh.front();
  } else {
    std::vector<uint32_t>* chain = nullptr;
    if (FAILED(hr = regularChain(id, chain))) return hr;
    size_t need = static_cast<size_t>((size + sectorSize_ - 1) >> sectorShift_);
    if (chain->size() < need) {
      if (FAILED(hr = extendChain({ChainKind::Entry, id}, *chain, need))) return hr;
    } else {
      truncateChain({ChainKind::Entry, id}, *chain, need);
    }
  }
  // The size goes last because it decides through the cutoff which kind of chain the entry has;
  // the steps above still needed the old answer.
  entries_[id].size = size;
  markEntry(id);
  return STG_OK;
}

// Reading at or past the end succeeds with got 0, and a read across the end is cut short. On
// failure got stays 0 even if part of the buffer was filled.
HRESULT CompoundFile::readStream(uint32_t id, uint64_t pos, void* buf, size_t n, size_t& got) {
  got = 0;
  const DirEntry& e = entries_[id];
  if (pos >= e.size || n == 0) return STG_OK;
  n = static_cast<size_t>(std::min<uint64_t>(n, e.size - pos));
  std::vector<uint32_t>* chain = nullptr;
  HRESULT hr;
  if (isMini(id)) {
    if (FAILED(hr = miniChain(id, chain))) return hr;
    hr = readMini(*chain, pos, static_cast<uint8_t*>(buf), n);
  } else if (!chains_.contains(id)) {
    std::vector<Run>* runs = nullptr;
    if (FAILED(hr = regularRuns(id, runs))) return hr;
    hr = readRuns(*runs, pos, static_cast<uint8_t*>(buf), n);
  } else {
    if (FAILED(hr = regularChain(id, chain))) return hr;
    hr = readChainBytes(*chain, pos, static_cast<uint8_t*>(buf), n);
  }
  if (SUCCEEDED(hr)) got = n;
  return hr;
}

// setGeometry reads these two values, so they must be set before a file is created or opened;
// files already open keep their limits.
void CompoundFile::setVersion3LimitForTesting(uint64_t bytes) { gVersion3Limit = bytes; }

void CompoundFile::setRangeLockOffsetForTesting(uint64_t offset) { gRangeLockOffset = offset; }

// When a version 3 file has no room, it is converted to version 4 and the same write is repeated
// from its start, so bytes already written are simply written again. If the conversion fails, the
// caller gets the original error.
HRESULT CompoundFile::writeStream(uint32_t id, uint64_t pos, const void* buf, size_t n, size_t& put) {
  HRESULT hr = writeStreamOnce(id, pos, buf, n, put);
  if (hr == STG_E_MEDIUMFULL && major_ == 3 && SUCCEEDED(upgradeToVersion4()))
    hr = writeStreamOnce(id, pos, buf, n, put);
  return hr;
}

HRESULT CompoundFile::setStreamSize(uint32_t id, uint64_t size) {
  HRESULT hr = setStreamSizeOnce(id, size);
  if (hr == STG_E_MEDIUMFULL && major_ == 3 && SUCCEEDED(upgradeToVersion4())) hr = setStreamSizeOnce(id, size);
  return hr;
}

// The whole file is copied into a new version-4 file beside it, entry by entry under the same ids, which then
// replaces it; the engine takes over the new file's state, so open handles carry on.
HRESULT CompoundFile::upgradeToVersion4() {
  std::unique_ptr<StorageDevice> device = device_->createReplacement();
  if (!device) return STG_E_MEDIUMFULL;
  // Ownership of the device passes to the new file, but installReplacement needs it later; next
  // keeps it alive until then.
  StorageDevice* raw = device.get();
  std::shared_ptr<CompoundFile> next;
  HRESULT hr = create(std::move(device), 4, next);
  if (FAILED(hr)) return hr;
  // Copying the entries keeps ids, names, tree and open flags. Starts and sizes are cleared
  // because they refer to sectors of the old file; the copy loop builds them again.
  next->entries_ = entries_;
  next->freeEntries_ = freeEntries_;
  next->entries_[kRootId].start = kEndOfChain;
  next->entries_[kRootId].size = 0;
  for (uint32_t id = 0; id < next->entries_.size(); ++id) {
    DirEntry& e = next->entries_[id];
    if (e.type == kTypeStream) {
      e.start = kEndOfChain;
      e.size = 0;
    }
    // The trees are built afresh for the new file, so each storage is queued for the commit.
    if (e.type == kTypeStorage || e.type == kTypeRoot) next->dirtyTrees_.push_back(id);
    next->markEntry(id);
  }
  std::vector<uint8_t> buf(1u << 20);
  for (uint32_t id = 0; id < entries_.size() && SUCCEEDED(hr); ++id) {
    if (entries_[id].type != kTypeStream) continue;
    for (uint64_t pos = 0; pos < entries_[id].size && SUCCEEDED(hr);) {
      size_t n = static_cast<size_t>(std::min<uint64_t>(buf.size(), entries_[id].size - pos)), got = 0, put = 0;
      hr = readStream(id, pos, buf.data(), n, got);
      if (SUCCEEDED(hr)) hr = next->writeStreamOnce(id, pos, buf.data(), n, put);
      pos += n;
    }
  }
  if (SUCCEEDED(hr)) hr = next->commit();
  // The new file is committed in full before it takes the old one's place, so a failure up to here
  // leaves the old file in use.
  if (SUCCEEDED(hr) && !device_->installReplacement(*raw)) hr = STG_E_WRITEFAULT;
  if (FAILED(hr)) {
    next->writable_ = false;  // nothing of it is kept
    return hr;
  }
  swapState(*next);
  next->writable_ = false;  // the old file is gone; nothing more to write to it
  return STG_OK;
}

// Exchanges everything that describes a file's contents and tables. A new member of that kind must
// be added here, or it would keep describing the old file after an upgrade. writable_ is not
// exchanged; the caller clears it on the object that ends up with the old state.
void CompoundFile::swapState(CompoundFile& o) {
  std::swap(device_, o.device_);
  std::swap(dirty_, o.dirty_);
  std::swap(major_, o.major_);
  std::swap(sectorShift_, o.sectorShift_);
  std::swap(sectorSize_, o.sectorSize_);
  std::swap(perSector_, o.perSector_);
  std::swap(maxSectors_, o.maxSectors_);
  std::swap(rangeLock_, o.rangeLock_);
  std::swap(rangeLockReserved_, o.rangeLockReserved_);
  std::swap(fat_, o.fat_);
  std::swap(fatResident_, o.fatResident_);
  std::swap(freeCount_, o.freeCount_);
  std::swap(flags_, o.flags_);
  std::swap(touched_, o.touched_);
  std::swap(allocHint_, o.allocHint_);
  std::swap(fatLocs_, o.fatLocs_);
  std::swap(difatLocs_, o.difatLocs_);
  std::swap(dirtyFat_, o.dirtyFat_);
  std::swap(dirtyFatList_, o.dirtyFatList_);
  std::swap(difatChanged_, o.difatChanged_);
  std::swap(miniFat_, o.miniFat_);
  std::swap(miniFatChain_, o.miniFatChain_);
  std::swap(miniFatStart_, o.miniFatStart_);
  std::swap(dirtyMiniFat_, o.dirtyMiniFat_);
  std::swap(miniHint_, o.miniHint_);
  std::swap(entries_, o.entries_);
  std::swap(dirChain_, o.dirChain_);
  std::swap(dirStart_, o.dirStart_);
  std::swap(dirtyDir_, o.dirtyDir_);
  std::swap(dirtyTrees_, o.dirtyTrees_);
  std::swap(freeEntries_, o.freeEntries_);
  std::swap(rootChain_, o.rootChain_);
  std::swap(chains_, o.chains_);
  std::swap(runs_, o.runs_);
  std::swap(miniChains_, o.miniChains_);
}

HRESULT CompoundFile::writeStreamOnce(uint32_t id, uint64_t pos, const void* buf, size_t n, size_t& put) {
  put = 0;
  if (!writable_) return STG_E_ACCESSDENIED;
  if (n == 0) return STG_OK;
  uint64_t end = pos + n;
  // Catches a position so large that the sum wraps around.
  if (end < pos) return STG_E_INVALIDPARAMETER;
  HRESULT hr;
  // Writing past the end fills the gap with zeros first. For a stream of 100 bytes and 50 bytes at
  // 300, the size goes to 300 with bytes 100 to 299 zeroed, then to 350 without zeroing, since the
  // data covers the rest.
  if (pos > entries_[id].size && FAILED(hr = setStreamSizeOnce(id, pos))) return hr;
  if (end > entries_[id].size && FAILED(hr = resizeStorage(id, end))) return hr;
  std::vector<uint32_t>* chain = nullptr;
  if (isMini(id)) {
    if (FAILED(hr = miniChain(id, chain))) return hr;
    hr = writeMini(*chain, pos, static_cast<const uint8_t*>(buf), n);
  } else {
    if (FAILED(hr = regularChain(id, chain))) return hr;
    hr = writeChainBytes({ChainKind::Entry, id}, *chain, pos, static_cast<const uint8_t*>(buf), n);
  }
  if (SUCCEEDED(hr)) put = n;
  return hr;
}

HRESULT CompoundFile::setStreamSizeOnce(uint32_t id, uint64_t size) {
  if (!writable_) return STG_E_ACCESSDENIED;
  uint64_t old = entries_[id].size;
  // The size is set before the zeros are written, so the writeStreamOnce calls below stay within
  // it and do not call back here. When shrinking, the loop does not run.
  HRESULT hr = resizeStorage(id, size);
  if (FAILED(hr)) return hr;
  // Sectors given to the stream may hold bytes of deleted elements: the new tail reads as zeros.
  static const std::vector<uint8_t> zeros(65536, 0);
  for (uint64_t pos = old; pos < size;) {
    size_t n = static_cast<size_t>(std::min<uint64_t>(zeros.size(), size - pos));
    size_t put = 0;
    if (FAILED(hr = writeStreamOnce(id, pos, zeros.data(), n, put))) return hr;
    pos += n;
  }
  return STG_OK;
}

// ---- directory ----

void CompoundFile::markEntry(uint32_t id) {
  size_t k = id / (sectorSize_ / 128);
  if (k >= dirtyDir_.size()) dirtyDir_.resize(k + 1, 0);
  dirtyDir_[k] = 1;
  dirty_ = true;
}

// Reuses a free slot before the directory grows. entries_ may be reallocated here, so references
// to entries taken before the call must not be used after it.
HRESULT CompoundFile::newEntry(uint32_t& id) {
  if (!freeEntries_.empty()) {
    id = freeEntries_.back();
    freeEntries_.pop_back();
  } else {
    if (entries_.size() >= kMaxRegSect) return STG_E_MEDIUMFULL;
    entries_.emplace_back();
    id = static_cast<uint32_t>(entries_.size() - 1);
  }
  entries_[id] = DirEntry{};
  markEntry(id);
  return STG_OK;
}

HRESULT CompoundFile::findChild(uint32_t parent, const std::u16string& name, uint32_t& id) const {
  const auto& kids = entries_[parent].kids;
  auto it = kids.find(nameKey(name));
  if (it == kids.end()) return STG_E_FILENOTFOUND;
  id = it->second;
  return STG_OK;
}

// rebuildTree lays out the tree in the order given here, so kids must iterate in the order of
// NameLess.
std::vector<uint32_t> CompoundFile::children(uint32_t parent) const {
  std::vector<uint32_t> out;
  out.reserve(entries_[parent].kids.size());
  for (const auto& [key, id] : entries_[parent].kids) out.push_back(id);
  return out;
}

DWORD CompoundFile::elementType(uint32_t id) const {
  return entries_[id].type == kTypeStream ? STGTY_STREAM : STGTY_STORAGE;
}

// Looks for an open entry at or below id. Removing an element clears its entries and frees their
// ids for others, which a handle still open on one of them would not survive.
bool CompoundFile::subtreeOpen(uint32_t id) const {
  std::vector<uint32_t> stack{id};
  while (!stack.empty()) {
    uint32_t cur = stack.back();
    stack.pop_back();
    if (entries_[cur].open) return true;
    for (const auto& [key, kid] : entries_[cur].kids) stack.push_back(kid);
  }
  return false;
}

void CompoundFile::freeSubtree(uint32_t id) {
  uint32_t parent = entries_[id].parent;
  // The entry leaves its parent's map while its name is still known, and the parent's tree is
  // queued to be rebuilt at the commit.
  if (parent != kNoStream) {
    entries_[parent].kids.erase(nameKey(entries_[id].name));
    dirtyTrees_.push_back(parent);
  }
  std::vector<uint32_t> stack{id};
  while (!stack.empty()) {
    uint32_t cur = stack.back();
    stack.pop_back();
    // Children are queued before the entry is cleared, because clearing it empties its kids.
    for (const auto& [key, kid] : entries_[cur].kids) stack.push_back(kid);
    if (entries_[cur].type == kTypeStream) {
      if (isMini(cur))
        freeMiniChain(cur);
      else
        freeRegularChain(cur);
    }
    entries_[cur] = DirEntry{};
    freeEntries_.push_back(cur);
    markEntry(cur);
  }
}

HRESULT CompoundFile::createElement(uint32_t parent, const std::u16string& name, DWORD type, bool replace,
                                    uint32_t& id) {
  if (!writable_) return STG_E_ACCESSDENIED;
  if (!validName(name)) return STG_E_INVALIDNAME;
  uint32_t existing;
  if (SUCCEEDED(findChild(parent, name, existing))) {
    if (!replace) return STG_E_FILEALREADYEXISTS;
    if (subtreeOpen(existing)) return STG_E_ACCESSDENIED;
    // The FAT is loaded before anything is removed: freeSubtree has no way to report that it could
    // not be read.
    if (HRESULT hr = residentFat(); FAILED(hr)) return hr;
    freeSubtree(existing);
  }
  HRESULT hr = newEntry(id);
  if (FAILED(hr)) return hr;
  // Taken after newEntry, which may have moved the entries. The id can be the one just freed by
  // replacing an element of the same name.
  DirEntry& e = entries_[id];
  e.name = name;
  e.type = type == STGTY_STREAM ? kTypeStream : kTypeStorage;
  e.parent = parent;
  e.start = kEndOfChain;
  e.reachable = true;
  if (e.type == kTypeStorage) e.ctime = e.mtime = now();
  entries_[parent].kids.emplace(nameKey(name), id);
  // The id may have been used before, so old caches are dropped. A new stream has size 0 and
  // counts as mini, so it starts with an empty mini chain.
  if (e.type == kTypeStream) chains_.erase(id), runs_.erase(id), miniChains_[id].clear();
  dirtyTrees_.push_back(parent);
  // The storage that gained an element gets a new modification time; the root's is left as it is.
  if (parent != kRootId) {
    entries_[parent].mtime = now();
    markEntry(parent);
  }
  return STG_OK;
}

HRESULT CompoundFile::destroyElement(uint32_t parent, const std::u16string& name) {
  if (!writable_) return STG_E_ACCESSDENIED;
  uint32_t id;
  HRESULT hr = findChild(parent, name, id);
  if (FAILED(hr)) return hr;
  if (subtreeOpen(id)) return STG_E_ACCESSDENIED;
  if (FAILED(hr = residentFat())) return hr;
  freeSubtree(id);
  if (parent != kRootId) {
    entries_[parent].mtime = now();
    markEntry(parent);
  }
  return STG_OK;
}

HRESULT CompoundFile::renameElement(uint32_t parent, const std::u16string& oldName, const std::u16string& newName) {
  if (!writable_) return STG_E_ACCESSDENIED;
  uint32_t id;
  HRESULT hr = findChild(parent, oldName, id);
  if (FAILED(hr)) return hr;
  if (!validName(newName)) return STG_E_INVALIDNAME;
  uint32_t other;
  // Finding the element itself is allowed, so a rename may change the case alone: "data" to "Data"
  // has the same key and the same id.
  if (SUCCEEDED(findChild(parent, newName, other)) && other != id) return STG_E_FILEALREADYEXISTS;
  if (entries_[id].open) return STG_E_ACCESSDENIED;
  auto& kids = entries_[parent].kids;
  // Erased before the new key is added, since emplace would do nothing if both names share a key.
  kids.erase(nameKey(entries_[id].name));
  kids.emplace(nameKey(newName), id);
  entries_[id].name = newName;
  markEntry(id);
  dirtyTrees_.push_back(parent);
  return STG_OK;
}

// The root counts as a storage. Size is given for streams only: the root's own size is that of the
// mini stream, which is internal.
HRESULT CompoundFile::stat(uint32_t id, STATSTG& out, bool withName) const {
  const DirEntry& e = entries_[id];
  out = STATSTG{};
  if (withName) out.name = e.name;
  out.type = elementType(id);
  out.size = e.type == kTypeStream ? e.size : 0;
  out.ctime = {static_cast<DWORD>(e.ctime), static_cast<DWORD>(e.ctime >> 32)};
  out.mtime = {static_cast<DWORD>(e.mtime), static_cast<DWORD>(e.mtime >> 32)};
  out.clsid = e.clsid;
  out.stateBits = e.stateBits;
  return STG_OK;
}

HRESULT CompoundFile::setClass(uint32_t id, const CLSID& clsid) {
  if (!writable_) return STG_E_ACCESSDENIED;
  entries_[id].clsid = clsid;
  markEntry(id);
  return STG_OK;
}

HRESULT CompoundFile::setStateBits(uint32_t id, DWORD bits, DWORD mask) {
  if (!writable_) return STG_E_ACCESSDENIED;
  // Only the bits in mask change: state 1100 with bits 0011 and mask 0110 keeps 1000, adds 0010
  // and becomes 1010.
  entries_[id].stateBits = (entries_[id].stateBits & ~mask) | (bits & mask);
  markEntry(id);
  return STG_OK;
}

// A null pointer leaves that time as it is. FILETIME has two 32-bit halves, joined here into one
// number.
HRESULT CompoundFile::setTimes(uint32_t id, const FILETIME* ctime, const FILETIME* mtime) {
  if (!writable_) return STG_E_ACCESSDENIED;
  if (ctime) entries_[id].ctime = ctime->dwLowDateTime | (static_cast<uint64_t>(ctime->dwHighDateTime) << 32);
  if (mtime) entries_[id].mtime = mtime->dwLowDateTime | (static_cast<uint64_t>(mtime->dwHighDateTime) << 32);
  markEntry(id);
  return STG_OK;
}

// An entry can be open once at a time. The flag set here is what blocks removing and renaming
// until release clears it.
HRESULT CompoundFile::acquire(uint32_t id) {
  if (entries_[id].open) return STG_E_ACCESSDENIED;
  entries_[id].open = true;
  return STG_OK;
}

void CompoundFile::release(uint32_t id) {
  if (id < entries_.size()) entries_[id].open = false;
}

// The children of a storage are written as a balanced binary tree in name order; with every level black except
// an incomplete last one, which is red, it satisfies the red-black rules readers check.
uint32_t CompoundFile::buildBalanced(const std::vector<uint32_t>& ids, size_t lo, size_t hi, int depth, int maxDepth) {
  // An empty range gives kNoStream, the value for a missing child, so leaves need no case of their
  // own.
  if (lo >= hi) return kNoStream;
  size_t mid = lo + (hi - lo) / 2;
  uint32_t id = ids[mid];
  uint32_t left = buildBalanced(ids, lo, mid, depth + 1, maxDepth);
  uint32_t right = buildBalanced(ids, mid + 1, hi, depth + 1, maxDepth);
  // For five children maxDepth is 2: the middle one is the root, two more are black at depth 1,
  // and ids[0] and ids[3] are red at depth 2. A lone root is black, since depth 0 is excluded.
  uint8_t color = (depth == maxDepth && depth > 0) ? kRed : kBlack;
  DirEntry& e = entries_[id];
  // Entries whose links did not change are not marked, so a commit rewrites only the directory
  // sectors it has to.
  if (e.left != left || e.right != right || e.color != color) {
    e.left = left;
    e.right = right;
    e.color = color;
    markEntry(id);
  }
  return id;
}

// Rewrites the sibling tree of one storage from its kids map. An empty storage gets kNoStream as
// its child.
void CompoundFile::rebuildTree(uint32_t storage) {
  std::vector<uint32_t> ids = children(storage);
  int maxDepth = 0;
  while ((size_t{2} << maxDepth) <= ids.size()) ++maxDepth;  // floor(log2(n))
  uint32_t root = buildBalanced(ids, 0, ids.size(), 0, maxDepth);
  if (entries_[storage].child != root) {
    entries_[storage].child = root;
    markEntry(storage);
  }
}

// ---- commit ----

void CompoundFile::writeHeader(uint8_t* h) const {
  std::memset(h, 0, 512);
  std::memcpy(h, kSignature, 8);
  serial::store16(h + 24, 0x003E);
  serial::store16(h + 26, major_);
  serial::store16(h + 28, 0xFFFE);
  serial::store16(h + 30, static_cast<uint16_t>(sectorShift_));
  serial::store16(h + 32, 6);
  // Version 3 has no count of directory sectors; the field must be 0 there.
  serial::store32(h + 40, major_ == 4 ? static_cast<uint32_t>(dirChain_.size()) : 0);
  serial::store32(h + 44, static_cast<uint32_t>(fatLocs_.size()));
  serial::store32(h + 48, dirStart_);
  serial::store32(h + 56, kMiniCutoff);
  serial::store32(h + 60, miniFatChain_.empty() ? kEndOfChain : miniFatStart_);
  serial::store32(h + 64, static_cast<uint32_t>(miniFatChain_.size()));
  serial::store32(h + 68, difatLocs_.empty() ? kEndOfChain : difatLocs_[0]);
  serial::store32(h + 72, static_cast<uint32_t>(difatLocs_.size()));
  for (uint32_t i = 0; i < kHeaderDifat; ++i)
    serial::store32(h + 76 + 4 * i, i < fatLocs_.size() ? fatLocs_[i] : kFreeSect);
}

HRESULT CompoundFile::commit() {
  if (!writable_ || !dirty_) return STG_OK;
  if (HRESULT hr = residentFat(); FAILED(hr)) return hr;
  // Trees are rebuilt before the tables are written, as this changes directory entries. A queued
  // storage may have been deleted since or its id given to a stream, hence the type check.
  for (uint32_t s : dirtyTrees_)
    if (s < entries_.size() && (entries_[s].type == kTypeStorage || entries_[s].type == kTypeRoot)) rebuildTree(s);
  dirtyTrees_.clear();
  HRESULT hr = commitTables();
  // Tables written after freed data land above it, which keeps the file from shrinking; when much of the file
  // is free, move them down.
  for (int round = 0; SUCCEEDED(hr) && round < 16; ++round) {
    size_t highest = fat_.size();
    while (highest > 0 && fat_[highest - 1] == kFreeSect) --highest;
    if (highest == 0) break;
    // Free sectors below the highest one in use: the total less those above it. With highest at
    // 400, 120 of them count as much, since 120 * 4 >= 400, while 64 is the least worth another
    // round.
    size_t freeBelow = freeCount() - (fat_.size() - highest);
    if (freeBelow < 64 || freeBelow * 4 < highest) break;
    uint32_t top = static_cast<uint32_t>(highest - 1);
    // Moving the top sector helps only if a free one lies below it. A top sector that belongs to a
    // stream is not moved; markTableSector returns false and the loop ends.
    size_t hole = allocHint_;
    while (hole < top && fat_[hole] != kFreeSect) ++hole;
    if (hole >= top || !markTableSector(top)) break;
    hr = commitTables();
  }
  // Giving the range-lock sector back changes the FAT, so the tables are written once more.
  if (SUCCEEDED(hr) && releaseRangeLock()) hr = commitTables();
  return hr;
}

// Marks the table sector s as changed though its contents are not, so that the next commitTables
// moves it to a lower free sector. Returns false when s belongs to no table.
bool CompoundFile::markTableSector(uint32_t s) {
  auto at = [s](const std::vector<uint32_t>& v) { return std::find(v.begin(), v.end(), s) - v.begin(); };
  if (fat_[s] == kFatSect) {
    size_t k = static_cast<size_t>(at(fatLocs_));
    if (k >= fatLocs_.size()) return false;
    // Stores the value already there: the point is the dirty mark that setFat leaves on the FAT
    // sector.
    setFat(static_cast<uint32_t>(k * perSector_), fat_[k * perSector_]);
    return true;
  }
  if (fat_[s] == kDifSect) {
    difatChanged_ = true;
    dirty_ = true;
    return true;
  }
  size_t k = static_cast<size_t>(at(dirChain_));
  if (k < dirChain_.size()) {
    dirtyDir_[k] = 1;
    dirty_ = true;
    return true;
  }
  k = static_cast<size_t>(at(miniFatChain_));
  if (k < miniFatChain_.size()) {
    dirtyMiniFat_[k] = 1;
    dirty_ = true;
    return true;
  }
  return false;
}

// Writes the changed tables and makes them the file's state. The mini FAT and directory go first,
// because placing them allocates and frees sectors and so changes the FAT; the FAT and DIFAT
// follow once nothing else will move, and the header comes last. A failure before the header is
// written leaves the committed state on disk in force.
HRESULT CompoundFile::commitTables() {
  HRESULT hr;
  std::vector<uint8_t> buf(sectorSize_);
  const ChainOwner miniOwner{ChainKind::MiniFat, 0}, dirOwner{ChainKind::Directory, 0};

  // Mini FAT.
  size_t needMini = (miniFat_.size() + perSector_ - 1) / perSector_;
  if (miniFatChain_.size() < needMini) {
    size_t old = miniFatChain_.size();
    if (FAILED(hr = extendChain(miniOwner, miniFatChain_, needMini))) return hr;
    dirtyMiniFat_.resize(std::max(dirtyMiniFat_.size(), needMini), 0);
    for (size_t k = old; k < needMini; ++k) dirtyMiniFat_[k] = 1;
  }
  dirtyMiniFat_.resize(miniFatChain_.size(), 0);
  for (size_t k = 0; k < miniFatChain_.size(); ++k) {
    if (!dirtyMiniFat_[k]) continue;
    // No copy of the old contents is needed, since the whole sector is rebuilt from memory just
    // below.
    if (FAILED(hr = makeWritable(miniOwner, miniFatChain_, k, false))) return hr;
    for (uint32_t j = 0; j < perSector_; ++j) {
      size_t i = k * perSector_ + j;
      serial::store32(&buf[4 * j], i < miniFat_.size() ? miniFat_[i] : kFreeSect);
    }
    if (!writeSector(miniFatChain_[k], buf.data())) return STG_E_WRITEFAULT;
  }

  // Directory.
  const size_t perDir = sectorSize_ / 128;
  size_t needDir = (entries_.size() + perDir - 1) / perDir;
  if (dirChain_.size() < needDir) {
    size_t old = dirChain_.size();
    if (FAILED(hr = extendChain(dirOwner, dirChain_, needDir))) return hr;
    dirtyDir_.resize(std::max(dirtyDir_.size(), needDir), 0);
    for (size_t k = old; k < needDir; ++k) dirtyDir_[k] = 1;
  }
  dirtyDir_.resize(dirChain_.size(), 0);
  for (size_t k = 0; k < dirChain_.size(); ++k) {
    if (!dirtyDir_[k]) continue;
    if (FAILED(hr = makeWritable(dirOwner, dirChain_, k, false))) return hr;
    DirEntry unused;
    for (size_t j = 0; j < perDir; ++j) {
      size_t i = k * perDir + j;
      // Slots beyond the last entry are written as unused, so a reader does not take old bytes for
      // entries.
      serializeEntry(i < entries_.size() ? entries_[i] : unused, &buf[128 * j]);
    }
    if (!writeSector(dirChain_[k], buf.data())) return STG_E_WRITEFAULT;
  }

  // FAT and DIFAT: every FAT sector that changed moves to a fresh sector, which changes the FAT again; repeat
  // until nothing moves. Each FAT sector moves at most once per commit.
  std::vector<uint8_t> moved(fatLocs_.size(), 0);
  for (;;) {
    bool changed = false;
    size_t needFat = fat_.size() / perSector_;
    while (fatLocs_.size() < needFat) {
      uint32_t t;
      if (FAILED(hr = allocSector(t))) return hr;
      setFat(t, kFatSect);
      if (fatLocs_.size() >= kHeaderDifat) difatChanged_ = true;
      fatLocs_.push_back(t);
      moved.push_back(1);
      // Allocating may itself have enlarged the table, so the number of FAT sectors needed is
      // worked out again.
      needFat = fat_.size() / perSector_;
      changed = true;
    }
    // Indexed and not iterated, because allocSector and freeSector may append to the list while it
    // is walked.
    for (size_t i = 0; i < dirtyFatList_.size(); ++i) {
      uint32_t k = dirtyFatList_[i];
      // A part of the table without a sector yet is skipped; the next pass gives it one, already
      // counted as moved.
      if (k >= fatLocs_.size() || moved[k]) continue;
      moved[k] = 1;
      if (!committedOwned(fatLocs_[k])) continue;
      uint32_t t;
      if (FAILED(hr = allocSector(t))) return hr;
      setFat(t, kFatSect);
      freeSector(fatLocs_[k]);
      fatLocs_[k] = t;
      if (k >= kHeaderDifat) difatChanged_ = true;
      changed = true;
    }
    // Rounded up: 300 FAT sectors leave 300 - 109 = 191 for the DIFAT, and at 127 a sector that
    // takes (191 + 126) / 127 = 2.
    size_t needDifat =
        fatLocs_.size() > kHeaderDifat ? (fatLocs_.size() - kHeaderDifat + perSector_ - 2) / (perSector_ - 1) : 0;
    if (difatLocs_.size() != needDifat) difatChanged_ = true;
    if (difatChanged_) {
      bool anyOld = std::any_of(difatLocs_.begin(), difatLocs_.end(), [&](uint32_t s) { return committedOwned(s); });
      // One committed DIFAT sector is enough to replace them all, as each holds the number of the
      // next. The replacements are fresh, so this does not happen again in a later pass.
      if (anyOld) {
        for (uint32_t s : difatLocs_) freeSector(s);
        difatLocs_.clear();
        changed = true;
      }
      while (difatLocs_.size() > needDifat) {
        freeSector(difatLocs_.back());
        difatLocs_.pop_back();
        changed = true;
      }
      while (difatLocs_.size() < needDifat) {
        uint32_t t;
        if (FAILED(hr = allocSector(t))) return hr;
        setFat(t, kDifSect);
        difatLocs_.push_back(t);
        changed = true;
      }
    }
    if (!changed) break;
  }
  // Written after the loop, when the table has stopped changing. Writing earlier would put numbers
  // on disk that a later move makes wrong.
  for (uint32_t k : dirtyFatList_) {
    if (k >= fatLocs_.size()) continue;
    for (uint32_t j = 0; j < perSector_; ++j)
      serial::store32(&buf[4 * j], fat_[static_cast<size_t>(k) * perSector_ + j]);
    if (!writeSector(fatLocs_[k], buf.data())) return STG_E_WRITEFAULT;
  }
  if (difatChanged_) {
    for (size_t d = 0; d < difatLocs_.size(); ++d) {
      for (uint32_t j = 0; j + 1 < perSector_; ++j) {
        size_t i = kHeaderDifat + d * (perSector_ - 1) + j;
        serial::store32(&buf[4 * j], i < fatLocs_.size() ? fatLocs_[i] : kFreeSect);
      }
      serial::store32(&buf[4 * (perSector_ - 1)], d + 1 < difatLocs_.size() ? difatLocs_[d + 1] : kEndOfChain);
      if (!writeSector(difatLocs_[d], buf.data())) return STG_E_WRITEFAULT;
    }
  }

  // The file must hold every sector the tables reach.
  size_t highest = fat_.size();
  while (highest > 0 && fat_[highest - 1] == kFreeSect && !(flag(highest - 1) & kPending)) --highest;
  // The number of sectors serves as the index of the sector after the last, whose offset is where
  // the file must end. Pending sectors are included, as the committed state still uses them.
  uint64_t end = sectorOffset(static_cast<uint32_t>(highest));
  if (device_->size() < end && !device_->resize(end)) return STG_E_MEDIUMFULL;

  // The switch: from here on the file is the new state. The disk may reorder writes, so everything the new
  // header points at is made durable before it, and the header itself before the commit reports success.
  if (!device_->sync()) return STG_E_WRITEFAULT;
  uint8_t h[512];
  writeHeader(h);
  if (!device_->writeAt(0, h, sizeof h) || !device_->sync()) return STG_E_WRITEFAULT;

  // With the new header in place, the marks lose their meaning: fresh sectors are now committed
  // and pending ones really free, so the hint may drop to them.
  for (uint32_t s : touched_) {
    if (s >= flags_.size()) continue;
    if ((flags_[s] & kPending) && s < allocHint_) allocHint_ = s;
    flags_[s] = 0;
  }
  touched_.clear();
  for (uint32_t k : dirtyFatList_)
    if (k < dirtyFat_.size()) dirtyFat_[k] = 0;
  dirtyFatList_.clear();
  std::fill(dirtyMiniFat_.begin(), dirtyMiniFat_.end(), 0);
  std::fill(dirtyDir_.begin(), dirtyDir_.end(), 0);
  difatChanged_ = false;
  dirty_ = false;

  // Give freed space at the end back to the file system.
  highest = fat_.size();
  while (highest > 0 && fat_[highest - 1] == kFreeSect) --highest;
  end = sectorOffset(static_cast<uint32_t>(highest));
  if (device_->size() > end) device_->resize(end);
  return STG_OK;
}
