#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

#include "platform/storage/CompoundFile.h"
#include "platform/storage/StructuredStorage.h"
#include "platform/storage/tests/StorageTestSupport.h"

using namespace storagetest;

namespace {
constexpr DWORD kCreate = STGM_CREATE | STGM_READWRITE | STGM_SHARE_EXCLUSIVE;
constexpr DWORD kRW = STGM_READWRITE | STGM_SHARE_EXCLUSIVE;
constexpr DWORD kRO = STGM_READ | STGM_SHARE_EXCLUSIVE;

// A disk with a write cache: writes reach the platter only at a sync, in any order. At every write the device
// takes the picture a power loss would leave in the worst case, where the cache had already written the header
// (the first 512 bytes) and nothing else since the last sync.
class CachedDisk : public StorageDevice {
 public:
  explicit CachedDisk(std::vector<uint8_t> bytes) : live_(bytes), durable_(std::move(bytes)) {}
  bool readAt(uint64_t off, void* buf, size_t n, size_t& got) override {
    got = off >= live_.size() ? 0 : static_cast<size_t>(std::min<uint64_t>(n, live_.size() - off));
    if (got) std::copy_n(live_.begin() + static_cast<long>(off), got, static_cast<uint8_t*>(buf));
    return true;
  }
  bool writeAt(uint64_t off, const void* buf, size_t n) override {
    const auto* p = static_cast<const uint8_t*>(buf);
    apply(live_, {off, std::vector<uint8_t>(p, p + n), 0, false});
    pending_.push_back({off, std::vector<uint8_t>(p, p + n), 0, false});
    std::vector<uint8_t> picture = durable_;
    for (const Op& op : pending_)
      if (!op.resize && op.off < 512) apply(picture, op);
    pictures.push_back(std::move(picture));
    return true;
  }
  uint64_t size() override { return live_.size(); }
  bool resize(uint64_t size) override {
    live_.resize(size);
    pending_.push_back({0, {}, size, true});
    return true;
  }
  bool sync() override {
    for (const Op& op : pending_) apply(durable_, op);
    pending_.clear();
    ++syncs;
    return true;
  }

  std::vector<std::vector<uint8_t>> pictures;
  size_t syncs = 0;

 private:
  struct Op {
    uint64_t off;
    std::vector<uint8_t> data;
    uint64_t size;
    bool resize;
  };
  static void apply(std::vector<uint8_t>& bytes, const Op& op) {
    if (op.resize) {
      bytes.resize(op.size);
      return;
    }
    if (bytes.size() < op.off + op.data.size()) bytes.resize(op.off + op.data.size());
    std::copy(op.data.begin(), op.data.end(), bytes.begin() + static_cast<long>(op.off));
  }
  std::vector<uint8_t> live_, durable_;
  std::vector<Op> pending_;
};

// Which committed state the bytes hold: "before", "after", or "damaged".
std::string stateOf(const std::vector<uint8_t>& bytes) {
  auto data = std::make_shared<SharedBytes>();
  data->bytes = bytes;
  std::unique_ptr<Storage> root;
  if (FAILED(StgOpenOnDevice(std::make_unique<MemoryDevice>(data), kRO, root))) return "damaged";
  bool ok = false;
  auto small = readAll(*root, u"small", &ok);
  if (!ok) return "damaged";
  std::unique_ptr<Storage> sub;
  bool hasSub = SUCCEEDED(root->OpenStorage(u"sub", kRO, sub));
  if (small == pattern(300, 1) && hasSub && readAll(*sub, u"inner") == pattern(5000, 3) &&
      readAll(*root, u"large") == pattern(70000, 2) && listNames(*root).size() == 3)
    return "before";
  if (small == pattern(250, 11) && !hasSub && readAll(*root, u"new") == pattern(200000, 13) &&
      readAll(*root, u"large") == pattern(70000, 2) && listNames(*root).size() == 3)
    return "after";
  return "damaged";
}
}  // namespace

// The disk may keep the new header and lose the tables it points at; a commit must rule that out.
TEST(Durability, APowerLossAtAnyPointLeavesTheLastOrTheNewCommit) {
  auto original = std::make_shared<SharedBytes>();
  {
    std::unique_ptr<Storage> root, sub;
    ASSERT_EQ(StgCreateOnDevice(std::make_unique<MemoryDevice>(original), 3, root), STG_OK);
    ASSERT_TRUE(writeAll(*root, u"small", pattern(300, 1)));
    ASSERT_TRUE(writeAll(*root, u"large", pattern(70000, 2)));
    ASSERT_EQ(root->CreateStorage(u"sub", kCreate, sub), STG_OK);
    ASSERT_TRUE(writeAll(*sub, u"inner", pattern(5000, 3)));
  }
  ASSERT_EQ(stateOf(original->bytes), "before");
  auto disk = std::make_unique<CachedDisk>(original->bytes);
  CachedDisk* raw = disk.get();
  {
    std::unique_ptr<Storage> root;
    ASSERT_EQ(StgOpenOnDevice(std::move(disk), kRW, root), STG_OK);
    ASSERT_TRUE(writeAll(*root, u"small", pattern(250, 11)));
    ASSERT_EQ(root->DestroyElement(u"sub"), STG_OK);
    ASSERT_TRUE(writeAll(*root, u"new", pattern(200000, 13)));
    size_t before = raw->syncs;
    ASSERT_EQ(root->Commit(STGC_DEFAULT), STG_OK);
    EXPECT_LE(raw->syncs - before, 4u) << "syncs belong to the commit, not to each write";
    EXPECT_GE(raw->syncs - before, 2u);
    ASSERT_FALSE(raw->pictures.empty());
    size_t after = 0;
    for (size_t i = 0; i < raw->pictures.size(); ++i) {
      std::string state = stateOf(raw->pictures[i]);
      EXPECT_NE(state, "damaged") << "power loss at write " << i << " of " << raw->pictures.size();
      after += state == "after";
    }
    EXPECT_GT(after, 0u);
  }
}

// Large files keep the sector over the lock bytes just below 2 GB out of use (the offset is lowered here).
TEST(Durability, TheRangeLockSectorHoldsNoDataAndIsReleasedWhenTheFileShrinks) {
  constexpr uint64_t kLockOffset = 0x40000 - 0x100;  // the same place in its sector as the real one
  struct Lowered {
    Lowered() { CompoundFile::setRangeLockOffsetForTesting(kLockOffset); }
    ~Lowered() { CompoundFile::setRangeLockOffsetForTesting(0x7FFFFF00ull); }
  } lowered;
  for (uint16_t version : {3, 4}) {
    SCOPED_TRACE(version);
    const uint32_t ss = version == 3 ? 512 : 4096;
    const uint32_t lock = static_cast<uint32_t>(kLockOffset / ss) - 1;
    auto data = std::make_shared<SharedBytes>();
    {
      std::unique_ptr<Storage> root;
      ASSERT_EQ(StgCreateOnDevice(std::make_unique<MemoryDevice>(data), version, root), STG_OK);
      ASSERT_TRUE(writeAll(*root, u"small", pattern(100, 1)));
      ASSERT_TRUE(writeAll(*root, u"big", pattern(600000, 2)));
    }
    RawFile raw;
    ASSERT_TRUE(readRaw(data->bytes, raw));
    ASSERT_GT(data->bytes.size(), kLockOffset + 0x100);
    ASSERT_GT(raw.fat.size(), lock);
    EXPECT_EQ(raw.fat[lock], 0xFFFFFFFEu);
    // No chain reaches it: no entry starts there and no sector leads to it.
    EXPECT_EQ(std::count(raw.fat.begin(), raw.fat.end(), lock), 0);
    EXPECT_NE(raw.dirStart, lock);
    EXPECT_NE(raw.miniFatStart, lock);
    for (const RawEntry& e : raw.entries)
      if (e.type != 0) {
        EXPECT_NE(e.start, lock) << std::string(e.name.begin(), e.name.end());
      }
    {
      std::unique_ptr<Storage> root;
      ASSERT_EQ(StgOpenOnDevice(std::make_unique<MemoryDevice>(data), kRW, root), STG_OK);
      EXPECT_EQ(readAll(*root, u"big"), pattern(600000, 2));
      ASSERT_EQ(root->DestroyElement(u"big"), STG_OK);
    }
    EXPECT_LT(data->bytes.size(), kLockOffset);
    std::unique_ptr<Storage> root;
    ASSERT_EQ(StgOpenOnDevice(std::make_unique<MemoryDevice>(data), kRO, root), STG_OK);
    EXPECT_EQ(readAll(*root, u"small"), pattern(100, 1));
  }
}

// A stream that cannot move between the mini stream and regular sectors (the disk is full) stays as it was,
// in memory and in the file.
TEST(Durability, AFailedMoveAcrossTheMiniCutoffKeepsTheStream) {
  struct Case {
    const char* what;
    size_t size;
    std::function<HRESULT(Stream&)> change;
  };
  const std::vector<Case> cases = {
      {"mini stream grows by writing", 1000,
       [](Stream& s) {
         auto more = pattern(6000, 9);
         ULONG n = 0;
         s.Seek(0, STREAM_SEEK_END, nullptr);
         return s.Write(more.data(), static_cast<ULONG>(more.size()), &n);
       }},
      {"mini stream grows by SetSize", 1000, [](Stream& s) { return s.SetSize(9000); }},
      {"regular stream shrinks into the mini stream", 10000, [](Stream& s) { return s.SetSize(1000); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto data = std::make_shared<SharedBytes>();
    const auto content = pattern(c.size, 5);
    std::unique_ptr<Storage> root;
    ASSERT_EQ(StgCreateOnDevice(std::make_unique<MemoryDevice>(data), 3, root), STG_OK);
    ASSERT_TRUE(writeAll(*root, u"s", content));
    ASSERT_EQ(root->Commit(STGC_DEFAULT), STG_OK);
    data->writeBudget = 0;
    {
      std::unique_ptr<Stream> s;
      ASSERT_EQ(root->OpenStream(u"s", kRW, s), STG_OK);
      EXPECT_TRUE(FAILED(c.change(*s)));
      STATSTG st;
      ASSERT_EQ(s->Stat(st, STATFLAG_NONAME), STG_OK);
      EXPECT_EQ(st.size, c.size);
    }
    EXPECT_EQ(readAll(*root, u"s"), content);
    data->writeBudget = -1;  // space again: the close commits what the engine holds
    root.reset();
    ASSERT_EQ(StgOpenOnDevice(std::make_unique<MemoryDevice>(data), kRO, root), STG_OK);
    EXPECT_EQ(readAll(*root, u"s"), content);
  }
}

// Committing a stream writes the tables, so its data is reachable in the file before the storage closes.
TEST(Durability, StreamCommitMakesWrittenDataReachable) {
  TempDir dir;
  std::string path = dir.file("commit.cfb");
  std::unique_ptr<Storage> root;
  ASSERT_EQ(StgCreateDocfile(path, kCreate, root), STG_OK);
  std::unique_ptr<Stream> s;
  ASSERT_EQ(root->CreateStream(u"data", kCreate, s), STG_OK);
  auto bytes = pattern(20000, 4);
  ULONG n = 0;
  ASSERT_EQ(s->Write(bytes.data(), static_cast<ULONG>(bytes.size()), &n), STG_OK);
  ASSERT_EQ(s->Commit(STGC_DEFAULT), STG_OK);
  auto copy = std::make_shared<SharedBytes>();
  copy->bytes = readFile(path);  // what a crash now would leave
  std::unique_ptr<Storage> seen;
  ASSERT_EQ(StgOpenOnDevice(std::make_unique<MemoryDevice>(copy), kRO, seen), STG_OK);
  EXPECT_EQ(readAll(*seen, u"data"), bytes);
}

// The move of a mini stream into regular sectors is what runs a full version-3 file out of room: the stream
// must survive that failure so that the upgrade to version 4 can copy it, and the write then succeeds.
TEST(Durability, AMiniStreamOutgrowingAFullVersion3FileIsKeptThroughTheUpgrade) {
  struct Limit {
    Limit() { CompoundFile::setVersion3LimitForTesting(1 << 20); }
    ~Limit() { CompoundFile::setVersion3LimitForTesting(0x80000000ull); }
  } limit;
  const auto small = pattern(1000, 1), more = pattern(4000, 2);
  auto fill = [&](Storage& root, size_t bytes) {
    return writeAll(root, u"m", small) && writeAll(root, u"big", pattern(bytes, 3));
  };
  // The largest filler that fits, found on a store that cannot be replaced (so nothing is upgraded).
  size_t lo = 0, hi = 1 << 20;
  while (hi - lo > 512) {
    size_t mid = (lo + hi) / 2 / 512 * 512;
    std::unique_ptr<Storage> root;
    ASSERT_EQ(StgCreateOnDevice(std::make_unique<MemoryDevice>(std::make_shared<SharedBytes>()), 3, root), STG_OK);
    (fill(*root, mid) ? lo : hi) = mid;
  }
  TempDir dir;
  std::string path = dir.file("full.cfb");
  {
    std::unique_ptr<Storage> root;
    ASSERT_EQ(StgCreateDocfile(path, kCreate, root), STG_OK);
    ASSERT_TRUE(fill(*root, lo));
    ASSERT_EQ(root->SectorSize(), 512u);
    std::unique_ptr<Stream> s;
    ASSERT_EQ(root->OpenStream(u"m", kRW, s), STG_OK);
    ULONG n = 0;
    ASSERT_EQ(s->Seek(0, STREAM_SEEK_END, nullptr), STG_OK);
    ASSERT_EQ(s->Write(more.data(), static_cast<ULONG>(more.size()), &n), STG_OK);
    EXPECT_EQ(root->SectorSize(), 4096u);
  }
  auto expected = small;
  expected.insert(expected.end(), more.begin(), more.end());
  std::unique_ptr<Storage> root;
  ASSERT_EQ(StgOpenStorage(path, kRO, root), STG_OK);
  EXPECT_EQ(readAll(*root, u"m"), expected);
  EXPECT_EQ(readAll(*root, u"big"), pattern(lo, 3));
}
