// The compound-file engine: the sector allocation tables, the mini stream, the directory and its trees of one
// open file, changed in place. Storage and Stream are the handles callers use; they reach the engine by
// element id.
//
// Durability: a change never overwrites a sector that the last committed state of the file uses. New and moved
// data, directory and table sectors are written to free sectors first and made durable (the device's sync);
// only then is the header, which alone points at the committed tables, written and synced in its turn. A write
// that fails midway, or a crash or power loss before the header is on disk, therefore leaves the file as it was
// at the last commit. Syncs happen once or twice per commit, never per write; stream data written between
// commits is durable only once a commit (of the storage, or of a stream) has returned.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <span>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/core/UninitAllocator.h"
#include "platform/core/WinTypes.h"
#include "platform/storage/StorageDevice.h"
#include "platform/storage/StorageTypes.h"

class CompoundFile {
 public:
  static constexpr uint32_t kNoStream = 0xFFFFFFFFu;
  static constexpr uint32_t kRootId = 0;

  // Orders element names as the file format does: shorter names first, then by code unit after upper-casing.
  struct NameLess {
    bool operator()(const std::u16string& a, const std::u16string& b) const;
  };
  static std::u16string nameKey(const std::u16string& name);
  static int compareNames(const std::u16string& a, const std::u16string& b);
  static bool validName(const std::u16string& name);

  ~CompoundFile();
  CompoundFile(const CompoundFile&) = delete;
  CompoundFile& operator=(const CompoundFile&) = delete;

  // A new, empty compound file of version 3 (512-byte sectors) or 4 (4096-byte sectors), written at once.
  static HRESULT create(std::unique_ptr<StorageDevice> device, uint16_t majorVersion,
                        std::shared_ptr<CompoundFile>& out);
  static HRESULT open(std::unique_ptr<StorageDevice> device, bool writable, std::shared_ptr<CompoundFile>& out);
  // A file opened for reading becomes writable without loading it again: its store is reopened for writing, and
  // its tables get the checks of a writable open. Refused (the file stays open for reading) when those checks
  // fail, or with STG_E_REVERTED when the header or the length of the file changed since it was loaded.
  HRESULT reopenForWriting();
  // True when the bytes start with the compound-file signature.
  static bool hasSignature(const uint8_t* bytes, size_t n);

  bool writable() const { return writable_; }
  uint16_t majorVersion() const { return major_; }
  uint32_t sectorSize() const { return sectorSize_; }
  void setDeleteOnRelease(bool on) { deleteOnRelease_ = on; }

  // Directory.
  HRESULT findChild(uint32_t parent, const std::u16string& name, uint32_t& id) const;
  std::vector<uint32_t> children(uint32_t parent) const;  // in the format's name order
  // Creates a storage or stream element under parent; an existing element of the same name (compared as the
  // format does) is replaced when replace is true, refused otherwise (STG_E_FILEALREADYEXISTS).
  HRESULT createElement(uint32_t parent, const std::u16string& name, DWORD type, bool replace, uint32_t& id);
  HRESULT destroyElement(uint32_t parent, const std::u16string& name);
  HRESULT renameElement(uint32_t parent, const std::u16string& oldName, const std::u16string& newName);
  HRESULT stat(uint32_t id, STATSTG& out, bool withName) const;
  HRESULT setClass(uint32_t id, const CLSID& clsid);
  HRESULT setStateBits(uint32_t id, DWORD bits, DWORD mask);
  HRESULT setTimes(uint32_t id, const FILETIME* ctime, const FILETIME* mtime);
  DWORD elementType(uint32_t id) const;

  // Exclusive access: an element is open through at most one handle; an open storage's descendants count too
  // when it is destroyed.
  HRESULT acquire(uint32_t id);
  void release(uint32_t id);

  // Streams.
  uint64_t streamSize(uint32_t id) const { return entries_[id].size; }
  HRESULT validateStream(uint32_t id);
  HRESULT readStream(uint32_t id, uint64_t pos, void* buf, size_t n, size_t& got);
  HRESULT writeStream(uint32_t id, uint64_t pos, const void* buf, size_t n, size_t& put);
  HRESULT setStreamSize(uint32_t id, uint64_t size);

  // Writes every change so far and switches the header over to it.
  HRESULT commit();

  // Version 3 files stop at 2 GB; a file that outgrows that is rewritten as version 4 (same elements, same
  // open handles) when its store can be replaced. Tests lower the limit.
  static void setVersion3LimitForTesting(uint64_t bytes);
  // Large files keep the sector over the bytes at this offset (just below 2 GB) out of use, as the format
  // requires; tests lower it.
  static void setRangeLockOffsetForTesting(uint64_t offset);

 private:
  using FatTable = std::vector<uint32_t, UninitAllocator<uint32_t>>;
  enum class ChainKind { Directory, MiniFat, Entry, Detached };
  struct ChainOwner {
    ChainKind kind;
    uint32_t id;
  };
  struct DirEntry {
    std::u16string name;
    uint8_t type = 0;  // 0 unused, 1 storage, 2 stream, 5 root
    uint8_t color = 1;
    uint32_t left = kNoStream, right = kNoStream, child = kNoStream;
    CLSID clsid;
    uint32_t stateBits = 0;
    uint64_t ctime = 0, mtime = 0;
    uint32_t start = 0xFFFFFFFEu;
    uint64_t size = 0;
    // Kept in memory only.
    uint32_t parent = kNoStream;
    bool open = false;
    bool reachable = false;
    std::map<std::u16string, uint32_t, NameLess> kids;  // by nameKey
  };

  CompoundFile(std::unique_ptr<StorageDevice> device, bool writable);

  HRESULT load(bool forWriting);
  // Reads the FAT from its sectors (fatLocs_) into out; out is left empty on failure.
  HRESULT readFat(FatTable& out);
  // Every use of fat_ after load comes after this: it reads the table back when it was released.
  HRESULT residentFat();
  void releaseFat();
  // `sectors`: the whole sectors the file holds after its header (fileSectors).
  HRESULT checkSectorOwners(uint64_t sectors);
  void setGeometry(uint32_t shift);
  HRESULT initEmpty(uint16_t majorVersion);
  // The sectors the file holds after its header.
  uint64_t fileSectors() const;
  uint64_t sectorsOf(uint64_t bytes) const { return bytes > sectorSize_ ? (bytes - 1) / sectorSize_ : 0; }
  HRESULT walkChain(uint32_t start, std::span<const uint32_t> table, uint64_t limit, std::vector<uint32_t>& out,
                    size_t expected = 0) const;
  HRESULT readSectors(const std::vector<uint32_t>& chain, std::vector<uint8_t>& out);
  bool readSector(uint32_t sector, uint8_t* buf);
  bool writeSector(uint32_t sector, const uint8_t* buf);
  uint64_t sectorOffset(uint32_t sector) const { return static_cast<uint64_t>(sector + 1) << sectorShift_; }

  // Sector allocation with the committed state kept intact.
  bool committedOwned(uint32_t s) const;
  HRESULT allocSector(uint32_t& s);
  bool releaseRangeLock();  // true when it freed the sector
  void freeSector(uint32_t s);
  void setFat(uint32_t s, uint32_t value);
  void setChainStart(ChainOwner owner, uint32_t s);
  HRESULT extendChain(ChainOwner owner, std::vector<uint32_t>& chain, size_t count);
  void truncateChain(ChainOwner owner, std::vector<uint32_t>& chain, size_t count);
  HRESULT makeWritable(ChainOwner owner, std::vector<uint32_t>& chain, size_t index, bool preserve);
  HRESULT readChainBytes(const std::vector<uint32_t>& chain, uint64_t pos, uint8_t* buf, size_t n);
  HRESULT writeChainBytes(ChainOwner owner, std::vector<uint32_t>& chain, uint64_t pos, const uint8_t* buf, size_t n);

  // Streams and the mini stream.
  bool isMini(uint32_t id) const { return id != kRootId && entries_[id].size < kMiniCutoff; }
  HRESULT regularChain(uint32_t id, std::vector<uint32_t>*& chain);
  // A regular stream that is only read is held as runs of adjacent sectors: a large stream laid out in one piece
  // then costs a few entries instead of one per sector. Walked with the checks of walkChain. A stream about to
  // change gets its chain sector by sector (regularChain), which then replaces its runs.
  struct Run {
    uint32_t index;  // the run's first position in the chain
    uint32_t first;  // its first sector
    uint32_t count;
  };
  HRESULT regularRuns(uint32_t id, std::vector<Run>*& runs);
  // As above, for a file of `sectors` sectors (fileSectors(), asked once by a caller that walks many streams).
  HRESULT regularRuns(uint32_t id, std::vector<Run>*& runs, uint64_t sectors);
  HRESULT readRuns(const std::vector<Run>& runs, uint64_t pos, uint8_t* buf, size_t n);
  HRESULT miniChain(uint32_t id, std::vector<uint32_t>*& chain);
  HRESULT allocMiniSector(uint32_t& m);
  HRESULT extendMiniChain(std::vector<uint32_t>& chain, size_t count);
  void freeMiniSectors(std::vector<uint32_t>& chain, size_t from);  // frees chain[from..] and drops them
  void setMini(uint32_t m, uint32_t value);
  void freeMiniChain(uint32_t id);
  void freeRegularChain(uint32_t id);
  HRESULT readMini(const std::vector<uint32_t>& chain, uint64_t pos, uint8_t* buf, size_t n);
  HRESULT writeMini(const std::vector<uint32_t>& chain, uint64_t pos, const uint8_t* buf, size_t n);
  HRESULT resizeStorage(uint32_t id, uint64_t size);

  // Directory.
  HRESULT newEntry(uint32_t& id);
  void markEntry(uint32_t id);
  void freeSubtree(uint32_t id);
  bool subtreeOpen(uint32_t id) const;
  void rebuildTree(uint32_t storage);
  uint32_t buildBalanced(const std::vector<uint32_t>& ids, size_t lo, size_t hi, int depth, int maxDepth);
  void serializeEntry(const DirEntry& e, uint8_t* out) const;
  HRESULT parseEntry(const uint8_t* in, DirEntry& e) const;
  HRESULT buildTree();
  uint64_t now() const;

  HRESULT commitTables();
  HRESULT writeStreamOnce(uint32_t id, uint64_t pos, const void* buf, size_t n, size_t& put);
  HRESULT setStreamSizeOnce(uint32_t id, uint64_t size);
  HRESULT upgradeToVersion4();
  void swapState(CompoundFile& other);
  bool markTableSector(uint32_t s);
  void writeHeader(uint8_t* out) const;

  static constexpr uint32_t kMiniCutoff = 4096;
  static constexpr uint32_t kMiniSectorSize = 64;
  static constexpr uint8_t kFresh = 1, kPending = 2;

  std::unique_ptr<StorageDevice> device_;
  bool writable_;
  std::array<uint8_t, 512> loadedHeader_{};  // as read by load, with the length of the file then
  uint64_t loadedBytes_ = 0;
  bool deleteOnRelease_ = false;
  bool dirty_ = false;
  uint16_t major_ = 3;
  uint32_t sectorShift_ = 9;
  uint32_t sectorSize_ = 512;
  uint32_t perSector_ = 128;  // 32-bit entries per sector
  uint64_t maxSectors_ = 0;   // the most sectors a file of this version may hold
  uint64_t rangeLock_ = 0;    // the sector that holds no data
  bool rangeLockReserved_ = false;

  // Grows without zero-filling: the FAT of a large file is read from it straight into its storage. A file open
  // for writing drops it after load (its streams are read through their runs) until something needs it.
  FatTable fat_;
  bool fatResident_ = true;
  static constexpr size_t kUncounted = SIZE_MAX;
  size_t freeCount_ = 0;  // FREESECT entries in fat_, or kUncounted until first asked
  size_t freeCount();
  std::vector<uint8_t> flags_;  // kFresh / kPending per sector; empty until the first change
  uint8_t flag(size_t s) const { return s < flags_.size() ? flags_[s] : 0; }
  std::vector<uint8_t>& markable() {
    if (flags_.size() < fat_.size()) flags_.resize(fat_.size(), 0);
    return flags_;
  }
  std::vector<uint32_t> touched_;  // sectors with flags set since the last commit
  uint32_t allocHint_ = 0;
  std::vector<uint32_t> fatLocs_;  // where each FAT sector lives
  std::vector<uint32_t> difatLocs_;
  std::vector<uint8_t> dirtyFat_;  // per FAT sector
  std::vector<uint32_t> dirtyFatList_;
  bool difatChanged_ = false;

  std::vector<uint32_t> miniFat_;
  std::vector<uint32_t> miniFatChain_;
  uint32_t miniFatStart_ = 0xFFFFFFFEu;
  std::vector<uint8_t> dirtyMiniFat_;  // per mini-FAT sector
  uint32_t miniHint_ = 0;

  std::vector<DirEntry> entries_;
  std::vector<uint32_t> dirChain_;
  uint32_t dirStart_ = 0xFFFFFFFEu;
  std::vector<uint8_t> dirtyDir_;     // per directory sector
  std::vector<uint32_t> dirtyTrees_;  // storages whose child trees must be rebuilt
  std::vector<uint32_t> freeEntries_;

  std::vector<uint32_t> rootChain_;                                 // the mini stream's sectors
  std::unordered_map<uint32_t, std::vector<uint32_t>> chains_;      // regular streams, by id
  std::unordered_map<uint32_t, std::vector<Run>> runs_;             // the same, of streams not changed yet
  std::unordered_map<uint32_t, std::vector<uint32_t>> miniChains_;  // mini streams, by id
};
