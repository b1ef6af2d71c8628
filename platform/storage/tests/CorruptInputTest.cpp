#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <random>

#include "platform/storage/StructuredStorage.h"
#include "platform/storage/tests/StorageTestSupport.h"

using namespace storagetest;

namespace {
constexpr DWORD kCreate = STGM_CREATE | STGM_READWRITE | STGM_SHARE_EXCLUSIVE;
constexpr DWORD kRW = STGM_READWRITE | STGM_SHARE_EXCLUSIVE;
constexpr DWORD kRO = STGM_READ | STGM_SHARE_EXCLUSIVE;

std::vector<uint8_t> sampleFile() {
  auto data = std::make_shared<SharedBytes>();
  {
    std::unique_ptr<Storage> root, sub;
    StgCreateOnDevice(std::make_unique<MemoryDevice>(data), 3, root);
    writeAll(*root, u"mini", pattern(700, 1));
    writeAll(*root, u"regular", pattern(9000, 2));
    root->CreateStorage(u"sub", kCreate, sub);
    writeAll(*sub, u"a", pattern(100, 3));
    writeAll(*sub, u"b", pattern(5000, 4));
  }
  return data->bytes;
}

// Opens the bytes and reads everything; returns whether that worked. Must never crash or hang. largestRead
// receives the most bytes one read asked for.
bool openAndWalk(const std::vector<uint8_t>& bytes, size_t* largestRead = nullptr) {
  auto data = std::make_shared<SharedBytes>();
  data->bytes = bytes;
  std::unique_ptr<Storage> root;
  bool ok = SUCCEEDED(StgOpenOnDevice(std::make_unique<MemoryDevice>(data), kRO, root)) && walkAll(*root);
  if (largestRead) *largestRead = data->largestRead;
  return ok;
}

HRESULT openForWriting(const std::vector<uint8_t>& bytes) {
  auto data = std::make_shared<SharedBytes>();
  data->bytes = bytes;
  std::unique_ptr<Storage> root;
  return StgOpenOnDevice(std::make_unique<MemoryDevice>(data), kRW, root);
}

// Opens the bytes for reading, then for writing in place; the reopen's status, with whether the root then
// refuses a change and still reads everything.
HRESULT reopenForWriting(const std::vector<uint8_t>& bytes, bool* stillReadOnly = nullptr) {
  auto data = std::make_shared<SharedBytes>();
  data->bytes = bytes;
  std::unique_ptr<Storage> root;
  HRESULT hr = StgOpenOnDevice(std::make_unique<MemoryDevice>(data), kRO, root);
  if (FAILED(hr)) return hr;
  hr = root->ReopenForWriting(kRW);
  std::unique_ptr<Stream> s;
  if (stillReadOnly) *stillReadOnly = root->CreateStream(u"new", kCreate, s) == STG_E_ACCESSDENIED && walkAll(*root);
  return hr;
}

void put32(std::vector<uint8_t>& b, size_t at, uint32_t v) {
  for (int i = 0; i < 4; ++i) b[at + i] = static_cast<uint8_t>(v >> (8 * i));
}
uint32_t get32(const std::vector<uint8_t>& b, size_t at) {
  return b[at] | (b[at + 1] << 8) | (b[at + 2] << 16) | (static_cast<uint32_t>(b[at + 3]) << 24);
}
// Byte offset of FAT entry s (in the FAT sectors the header lists) and of directory entry i.
size_t fatEntry(const std::vector<uint8_t>& b, uint32_t s) {
  return (get32(b, 76 + 4 * (s / 128)) + 1) * 512 + 4 * (s % 128);
}
size_t dirEntry(const std::vector<uint8_t>& b, uint32_t i) {
  uint32_t s = get32(b, 48);
  for (uint32_t k = 0; k < i / 4; ++k) s = get32(b, fatEntry(b, s));
  return (s + 1) * 512 + 128 * (i % 4);
}
uint32_t lastOfChain(const std::vector<uint8_t>& b, uint32_t s) {
  while (get32(b, fatEntry(b, s)) != 0xFFFFFFFEu) s = get32(b, fatEntry(b, s));
  return s;
}
uint32_t findEntry(const std::vector<uint8_t>& b, const std::string& name) {
  for (uint32_t i = 0; i < 8; ++i) {
    size_t e = dirEntry(b, i);
    std::string n;
    for (size_t k = 0; k < name.size(); ++k) n += static_cast<char>(b[e + 2 * k]);
    if (n == name && b[e + 2 * name.size()] == 0) return i;
  }
  return 0;
}
}  // namespace

TEST(CorruptInput, TheSampleIsReadable) { EXPECT_TRUE(openAndWalk(sampleFile())); }

TEST(CorruptInput, EveryTruncationFailsCleanly) {
  auto good = sampleFile();
  for (size_t len = 0; len < good.size(); len += 97) {
    std::vector<uint8_t> cut(good.begin(), good.begin() + static_cast<long>(len));
    EXPECT_FALSE(openAndWalk(cut)) << "length " << len;
  }
}

TEST(CorruptInput, DamagedStructuresAreRefused) {
  auto good = sampleFile();
  struct Case {
    const char* what;
    std::function<void(std::vector<uint8_t>&)> damage;
  };
  const std::vector<Case> cases = {
      {"bad signature", [](auto& b) { b[0] = 0; }},
      {"bad sector shift", [](auto& b) { b[30] = 10; }},
      {"absurd FAT count", [](auto& b) { put32(b, 44, 0x10000000); }},
      {"FAT sector out of range", [](auto& b) { put32(b, 76, 0x00FFFFFF); }},
      {"directory start out of range", [](auto& b) { put32(b, 48, 0x7FFFFFFF); }},
      {"cyclic directory chain", [](auto& b) { put32(b, fatEntry(b, get32(b, 48)), get32(b, 48)); }},
      {"cyclic stream chain",
       [](auto& b) {
         uint32_t e = findEntry(b, "regular");
         uint32_t start = get32(b, dirEntry(b, e) + 116);
         put32(b, fatEntry(b, start + 1), start);
       }},
      {"stream larger than its chain",
       [](auto& b) { put32(b, dirEntry(b, findEntry(b, "regular")) + 120, 0x7FFFFFF0); }},
      {"mini stream beyond the mini stream",
       [](auto& b) { put32(b, dirEntry(b, findEntry(b, "mini")) + 116, 0x00FFFFFF); }},
      {"directory loop", [](auto& b) { put32(b, dirEntry(b, findEntry(b, "sub")) + 76, 0); }},
      {"sibling out of range", [](auto& b) { put32(b, dirEntry(b, findEntry(b, "sub")) + 68, 0x00ABCDEF); }},
      {"odd name length", [](auto& b) { b[dirEntry(b, findEntry(b, "mini")) + 64] = 7; }},
  };
  for (const auto& c : cases) {
    auto bad = good;
    c.damage(bad);
    EXPECT_FALSE(openAndWalk(bad)) << c.what;
  }
}

// Bounded mutation fuzzing of the reader: a fixed series of random byte changes over a valid file.
TEST(CorruptInput, RandomMutationsNeverCrashOrHang) {
  auto good = sampleFile();
  std::mt19937 rng(1234);
  for (int runs = 0; runs < 10000; ++runs) {
    auto bad = good;
    int edits = 1 + static_cast<int>(rng() % 8);
    for (int i = 0; i < edits; ++i) {
      size_t at = rng() % (rng() % 2 ? 512 : bad.size());  // the header often
      switch (rng() % 3) {
        case 0:
          bad[at] = static_cast<uint8_t>(rng());
          break;
        case 1:
          bad[at] ^= static_cast<uint8_t>(1u << (rng() % 8));
          break;
        case 2:
          if (at + 4 <= bad.size()) put32(bad, at, rng() % 2 ? 0xFFFFFFFEu : rng() % 64);
          break;
      }
    }
    openAndWalk(bad);
  }
}

// Chains that run past the end of the file through FAT entries that exist only to describe absent sectors:
// a small file must not make the reader ask for far more bytes than it holds.
TEST(CorruptInput, ChainsBeyondTheEndOfTheFileAreRefusedBeforeTheyAreRead) {
  const auto good = sampleFile();
  const uint32_t sectors = static_cast<uint32_t>(good.size() / 512 - 1);
  const uint32_t added = 60;  // FAT sectors appended at the end, each describing 128 sectors
  ASSERT_EQ(get32(good, 44), 1u);
  ASSERT_LE(sectors + added, 128u);
  auto crafted = good;
  crafted.resize(good.size() + added * 512, 0);
  put32(crafted, 44, 1 + added);
  for (uint32_t i = 0; i < added; ++i) {
    put32(crafted, 76 + 4 * (1 + i), sectors + i);
    put32(crafted, fatEntry(crafted, sectors + i), 0xFFFFFFFDu);
  }
  // One long chain over sectors 128 and up, none of which the file holds.
  const uint32_t first = 128, last = 128 * (1 + added) - 1;
  for (uint32_t s = first; s <= last; ++s) {
    size_t at = (sectors + (s / 128 - 1) + 1) * 512 + 4 * (s % 128);
    put32(crafted, at, s == last ? 0xFFFFFFFEu : s + 1);
  }
  ASSERT_TRUE(openAndWalk(crafted));
  ASSERT_EQ(openForWriting(crafted), STG_OK);
  struct Case {
    const char* what;
    std::function<void(std::vector<uint8_t>&)> damage;
  };
  const std::vector<Case> cases = {
      {"directory", [&](auto& b) { put32(b, fatEntry(b, lastOfChain(b, get32(b, 48))), first); }},
      {"mini FAT", [&](auto& b) { put32(b, fatEntry(b, lastOfChain(b, get32(b, 60))), first); }},
      {"stream",
       [&](auto& b) {
         size_t e = dirEntry(b, findEntry(b, "regular"));
         put32(b, fatEntry(b, lastOfChain(b, get32(b, e + 116))), first);
         put32(b, e + 120, 0x003C0000);  // within the chain: only the file's end is wrong
       }},
  };
  for (const auto& c : cases) {
    auto bad = crafted;
    c.damage(bad);
    size_t largest = 0;
    EXPECT_FALSE(openAndWalk(bad, &largest)) << c.what;
    EXPECT_LE(largest, bad.size()) << c.what;
    EXPECT_TRUE(FAILED(openForWriting(bad))) << c.what;
  }
}

// Writing trusts the tables, so tables that contradict each other keep a file from being opened for writing,
// also when a file open for reading is to become writable; reading it stays possible.
TEST(CorruptInput, InconsistentTablesOpenForReadingOnly) {
  const auto good = sampleFile();
  ASSERT_EQ(openForWriting(good), STG_OK);
  ASSERT_EQ(reopenForWriting(good), STG_OK);
  struct Case {
    const char* what;
    std::function<void(std::vector<uint8_t>&)> damage;
  };
  const std::vector<Case> cases = {
      {"FAT sector not marked as one", [](auto& b) { put32(b, fatEntry(b, get32(b, 76)), 0xFFFFFFFEu); }},
      {"two streams share sectors",
       [](auto& b) {
         uint32_t start = get32(b, dirEntry(b, findEntry(b, "regular")) + 116);
         put32(b, dirEntry(b, findEntry(b, "b")) + 116, start);
       }},
      {"two mini streams share mini sectors",
       [](auto& b) {
         uint32_t start = get32(b, dirEntry(b, findEntry(b, "mini")) + 116);
         put32(b, dirEntry(b, findEntry(b, "a")) + 116, start);
       }},
  };
  for (const auto& c : cases) {
    auto bad = good;
    c.damage(bad);
    EXPECT_EQ(openForWriting(bad), STG_E_DOCFILECORRUPT) << c.what;
    EXPECT_TRUE(openAndWalk(bad)) << c.what;
    bool stillReadOnly = false;
    EXPECT_EQ(reopenForWriting(bad, &stillReadOnly), STG_E_DOCFILECORRUPT) << c.what;
    EXPECT_TRUE(stillReadOnly) << c.what;
  }
}

// Streams of hundreds of sectors are claimed a word of sectors at a time: one that runs into another's sectors
// after its first words is refused for writing all the same, and still reads.
TEST(CorruptInput, LongStreamsSharingSectorsOpenForReadingOnly) {
  auto data = std::make_shared<SharedBytes>();
  {
    std::unique_ptr<Storage> root;
    StgCreateOnDevice(std::make_unique<MemoryDevice>(data), 3, root);
    writeAll(*root, u"big", pattern(150000, 5));
    writeAll(*root, u"other", pattern(60000, 6));
  }
  std::vector<uint8_t> bytes = data->bytes;
  ASSERT_EQ(reopenForWriting(bytes), STG_OK);
  uint32_t s = get32(bytes, dirEntry(bytes, findEntry(bytes, "big")) + 116);
  for (int k = 0; k < 130; ++k) s = get32(bytes, fatEntry(bytes, s));
  put32(bytes, dirEntry(bytes, findEntry(bytes, "other")) + 116, s);
  EXPECT_EQ(openForWriting(bytes), STG_E_DOCFILECORRUPT);
  bool stillReadOnly = false;
  EXPECT_EQ(reopenForWriting(bytes, &stillReadOnly), STG_E_DOCFILECORRUPT);
  EXPECT_TRUE(stillReadOnly);
}
